#!/usr/bin/env python3
"""Writes docs/backend-contract.md from the contract data in app/demo/contract/*.tsv.

Run from the checkout root:  python3 tools/contract/make_doc.py [--check]
The demo backend reads the same files, so the document and the demo never disagree; the
schema file docs/backend-schema.sql comes from them too (tools/contract/make_schema.py)."""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contract_data  # noqa: E402

ROOT = contract_data.ROOT
OUT = os.path.join(ROOT, 'docs', 'backend-contract.md')


def cell(text):
    return text.replace('|', '\\|')


def main():
    c = contract_data.read()
    out = ['# Backend contract', '',
           'Every table, view, database function (RPC), edge function and storage bucket the '
           'program uses, area by area, with the columns it reads and writes and their PostgreSQL '
           'types, the keys, unique keys and foreign keys it relies on, and the realtime tables. '
           'The demo backend keeps this contract: a request naming anything outside it is '
           'answered as the hosted backend answers it (42P01, 42703, PGRST204, PGRST202, or the '
           'functions service\'s 404), an upsert whose on_conflict names no unique key with 42P10, '
           'an embed without a foreign key with PGRST200, a filter value or RPC argument its column\'s '
           'or parameter\'s type cannot take with 22P02 (as PostgreSQL refuses it), filters and orders '
           'follow the column\'s type, and no answer holds more than 1,000 rows. '
           'Generated from `app/demo/contract/*.tsv` by `tools/contract/make_doc.py`; edit the '
           'data, not this page. `docs/backend-schema.sql` is the same schema as PostgreSQL DDL.', '',
           'Ids are `text` holding a UUID. The records\' own data models give most ids as text or '
           'identifiers and some as UUIDs; the program compares and sends every id as text, and the '
           'demo\'s seeded rows and the fixtures of its tests hold ids that are not UUIDs ("inv-demo-1", '
           '"b1"), which a `uuid` column refuses (22P02). '
           'So the kind stays `text` throughout: a server may hold UUIDs in it, and the program '
           'makes UUIDs for the ids it sends. '
           'Every table the program inserts into has an `id` that accepts a UUID the '
           'client made (every insert carries its own id, so a retry after a lost answer stores one '
           'row); `id` defaults to a new UUID and `created_at` to `now()`. `tenant_id` is '
           'filled by the server from the signed-in user and scopes every read; other columns the '
           'server fills are marked "(server)". A column is "not null" where the records need a '
           'value; "= x" is its default on insert. A key below is the '
           'primary key; a table with an `id` and no key named has the key (`id`).', '',
           'An RPC answers a set of rows (its columns listed), one object (its fields listed) or one '
           'value of a type. An edge function answers a JSON object; it refuses with a status other '
           'than 2xx and a JSON body whose `error` holds the reason (the fields below under "error" '
           'where the program reads more). A storage bucket\'s objects are named as its path layout '
           'says; epoch ms is the device clock in milliseconds since 1970.', '']
    kinds = collections.Counter(col.type for r in c.relations.values() for col in r.columns)
    shaped = sum(1 for r in c.rpcs if r.fields or r.result not in ('jsonb', 'setof'))
    out += ['In all: %d tables, %d views, %d RPCs (%d read only, %d with their result\'s shape), %d edge '
            'functions (%d with their bodies), %d storage buckets '
            '(%d public), %d realtime tables; %d columns (%d not null, %d with a default, %d filled by the '
            'server), %d primary keys, %d unique keys, %d foreign keys.'
            % (len(c.tables), len(c.views), len(c.rpcs), sum(r.read_only for r in c.rpcs), shaped,
               len({b.function for b in c.bodies}),
               len(c.functions), len(c.buckets), sum(b.public for b in c.buckets), len(c.realtime),
               sum(kinds.values()),
               sum(col.not_null for r in c.relations.values() for col in r.columns),
               sum(bool(col.default) for r in c.relations.values() for col in r.columns),
               sum(col.server_fills for r in c.relations.values() for col in r.columns),
               sum(1 for t in c.tables if t.primary),
               sum(len(t.uniques) for t in c.tables), len(c.foreign_keys)), '',
            'Columns by type: %s.' % ', '.join('`%s` %d' % (k, n) for k, n in sorted(kinds.items())), '']
    additions = [(l, '%s.%s' % (l.name, l.member) if l.member else l.name) for l in c.lines if l.addition]
    out += ['## Additions', '',
            'Names the program needs beyond the published schema, each with its reason '
            '(marked * in the tables below).', '']
    if additions:
        out += ['| name | area | reason |', '|---|---|---|']
        out += ['| %s `%s` | %s | %s |' % (l.entry, n, l.area, cell(l.addition)) for l, n in additions]
    else:
        out.append('None.')
    out.append('')
    areas = collections.OrderedDict()
    for l in c.lines:
        areas.setdefault(l.area, collections.OrderedDict()).setdefault((l.entry, l.name), []).append(l)
    fks = collections.defaultdict(list)
    for fk in c.foreign_keys:
        fks[fk.table].append(fk)
    for area, entries in areas.items():
        title = area.split('-', 1)[1].replace('-', ' ').capitalize() if '-' in area else area
        out += ['## %s' % title, '']
        rel = [name for (entry, name) in entries if entry in ('table', 'view')]
        if rel:
            out += ['| table or view | columns (type) | keys |', '|---|---|---|']
            for name in rel:
                r = c.relations[name]
                here = {l.member for l in entries[('view' if r.view else 'table', name)]}
                cols = ', '.join('`%s` %s%s%s%s%s' % (col.name, col.type, ' not null' if col.not_null else '',
                                                      ' = %s' % col.default if col.default else '',
                                                      ' (server)' if col.server_fills else '',
                                                      ' *' if col.addition else '')
                                 for col in r.columns if col.name in here)
                keys = ['grain: %s' % r.grain] if r.grain else []
                if r.primary:
                    keys.append('key (%s)' % ', '.join(r.primary))
                keys += ['unique (%s)' % ', '.join(u) for u in r.uniques]
                keys += ['`%s` → `%s.%s`%s' % (fk.column, fk.target, fk.target_column,
                                               ' (embeds: %s)' % ', '.join('`%s`' % e for e in fk.embeds)
                                               if fk.embeds else '') for fk in fks[name]]
                if name in c.realtime:
                    keys.append('realtime')
                out.append('| %s`%s` | %s | %s |' % ('view ' if r.view else '', name, cell(cols),
                                                      cell('; '.join(keys))))
            out.append('')
        rpcs = [name for (entry, name) in entries if entry == 'rpc']
        if rpcs:
            out += ['| RPC | parameters | result | writes |', '|---|---|---|---|']
            for name in rpcs:
                r = c.rpcs_by_name[name]
                params = ', '.join('`%s` %s%s' % (p.name, p.type, ' (optional)' if p.optional else '')
                                   for p in r.params)
                result = r.shape
                if r.fields:
                    result += ': ' + ', '.join('`%s` %s%s' % (f.name, f.type, ' (%s)' % f.note if f.note else '')
                                               for f in r.fields)
                out.append('| `%s` | %s | %s | %s |' % (name, cell(params) or '—', cell(result),
                                                      'no' if r.read_only else 'yes'))
            out.append('')
        functions = [name for (entry, name) in entries if entry == 'function']
        if functions:
            out += ['Edge functions: %s.' % ', '.join('`%s`' % n for n in functions), '']
            bodies = [b for b in c.bodies if b.function in functions]
            if bodies:
                out += ['| edge function | body | field (type) |', '|---|---|---|']
                out += ['| `%s` | %s | %s %s%s |' % (b.function, b.part,
                                                   '(whole body)' if b.name == '*' else '`%s`' % b.name, b.type,
                                                   ': ' + cell(b.note) if b.note else '') for b in bodies]
                out.append('')
        buckets = [b for b in c.buckets if ('bucket', b.name) in entries]
        if buckets:
            out += ['| storage bucket | read through | object path |', '|---|---|---|']
            out += ['| `%s` | %s | %s |' % (b.name, 'public address' if b.public else 'signed links',
                                           cell(b.path) or '—') for b in buckets]
            out.append('')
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
