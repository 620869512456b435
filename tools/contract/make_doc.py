#!/usr/bin/env python3
"""Writes docs/backend-contract.md from the contract data in app/demo/contract/*.tsv.

Run from the checkout root:  python3 tools/contract/make_doc.py
The demo backend reads the same files, so the document and the demo never disagree."""
import collections
import glob
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, 'docs', 'backend-contract.md')


def read_area(path):
    entries = collections.OrderedDict()
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        f = (line.split('\t') + [''] * 5)[:5]
        entries.setdefault((f[0], f[1]), []).append((f[2], f[3], f[4]))
    return entries


def cell(text):
    return text.replace('|', '\\|')


def main():
    files = sorted(glob.glob(os.path.join(ROOT, 'app', 'demo', 'contract', '*.tsv')))
    out = ['# Backend contract', '',
           'Every table, view, database function (RPC), edge function and storage bucket the '
           'program uses, area by area, with the columns it reads and writes and their kinds. '
           'The demo backend keeps this contract: a request naming anything outside it is '
           'answered as the hosted backend answers it (42P01, 42703, PGRST204, PGRST202, or the '
           'functions service\'s 404), and no answer holds more than 1,000 rows. '
           'Generated from `app/demo/contract/*.tsv` by `tools/contract/make_doc.py`; edit the '
           'data, not this page.', '']
    additions = []
    totals = collections.Counter()
    body = []
    for path in files:
        area = os.path.basename(path)[:-4]
        entries = read_area(path)
        title = area.split('-', 1)[1].replace('-', ' ').capitalize() if '-' in area else area
        body += ['## %s' % title, '']
        rel = [(k, v) for k, v in entries.items() if k[0] in ('table', 'view')]
        if rel:
            body += ['| table or view | columns (kind) |', '|---|---|']
            for (kind, name), members in rel:
                totals[kind] += 1
                cols = ', '.join('`%s` (%s)%s' % (m, k or 'text', ' *' if a else '')
                                 for m, k, a in members if m)
                body.append('| %s`%s` | %s |' % ('view ' if kind == 'view' else '', name, cell(cols)))
                additions += [('%s.%s' % (name, m) if m else name, a, area) for m, k, a in members if a]
            body.append('')
        rpcs = [(k, v) for k, v in entries.items() if k[0] == 'rpc']
        if rpcs:
            body += ['| RPC | parameters | result |', '|---|---|---|']
            for (kind, name), members in rpcs:
                totals['rpc'] += 1
                params = ', '.join('`%s` (%s)' % (m, k or 'text') for m, k, a in members if m)
                result = next((k for m, k, a in members if not m), '') or 'json'
                body.append('| `%s` | %s | %s |' % (name, cell(params) or '—', cell(result)))
                additions += [('rpc %s%s' % (name, '(' + m + ')' if m else ''), a, area) for m, k, a in members if a]
            body.append('')
        for word, label in (('function', 'Edge functions'), ('bucket', 'Storage buckets')):
            names = [(k[1], v) for k, v in entries.items() if k[0] == word]
            if names:
                totals[word] += len(names)
                body += ['%s: %s.' % (label, ', '.join('`%s`' % n for n, _ in names)), '']
                additions += [('%s %s' % (word, n), a, area) for n, v in names for m, k, a in v if a]
    out += ['In all: %d tables, %d views, %d RPCs, %d edge functions, %d storage buckets.'
            % (totals['table'], totals['view'], totals['rpc'], totals['function'], totals['bucket']), '']
    out += ['## Additions', '',
            'Names the program needs beyond the published schema, each with its reason '
            '(marked * in the tables below).', '']
    if additions:
        out += ['| name | area | reason |', '|---|---|---|']
        out += ['| `%s` | %s | %s |' % (n, area, cell(a)) for n, a, area in additions]
    else:
        out.append('None.')
    out.append('')
    out += body
    text = '\n'.join(out).rstrip('\n') + '\n'
    if '--check' in sys.argv:
        current = open(OUT, encoding='utf-8').read() if os.path.exists(OUT) else ''
        if current != text:
            sys.exit('docs/backend-contract.md is out of date: run tools/contract/make_doc.py')
        return
    with open(OUT, 'w', encoding='utf-8') as fh:
        fh.write(text)


if __name__ == '__main__':
    main()
