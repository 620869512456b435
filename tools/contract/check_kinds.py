#!/usr/bin/env python3
"""Lists the contract columns whose kind differs from the type that the record's own data model gives.

Run from the checkout root:  python3 tools/contract/check_kinds.py [--all] [--types] DOCS_DIR
DOCS_DIR is the folder of the written record descriptions (Markdown files; $QUILLORA_RECORDS_DIR
when no folder is given). A record description is a Markdown table whose first heading is "column" (or
"field") and which has a "type" (or "kind") heading, placed after a line that names exactly one table of the
contract in backticks. Each row whose first cell is a backticked column name gives that column's
type; the type text is mapped to a contract kind (id, text, number, boolean, date, moment, json,
array). Tables headed | column | meaning | count where the meaning opens with a type word
("optional date, ...", "boolean; ..."). Tables of the form | name | kind | columns … | with "column (type)" items count too.
Rows whose type text maps to no kind are listed with --types and otherwise skipped.

Prints one line per difference:  table.column  contract-kind  record-kind  (record type text)
and a summary. --all also lists columns of described tables that the contract lacks. Exits 0."""
import collections
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def kind_of_type(pg_type, column):
    """The kind a contract column's PostgreSQL type gives (ids are text named id or *_id)."""
    if pg_type.endswith('[]'):
        return 'array'
    if pg_type in ('text', 'uuid'):
        return 'id' if pg_type == 'uuid' or column == 'id' or column.endswith('_id') else 'text'
    return {'numeric': 'number', 'integer': 'number', 'bigint': 'number', 'timestamptz': 'moment',
            'timestamp': 'moment', 'date': 'date', 'boolean': 'boolean', 'jsonb': 'json'}.get(pg_type, pg_type)


def read_contract():
    """(kind of entry, name) -> {member: kind}, in file order."""
    contract = collections.OrderedDict()
    for path in sorted(glob.glob(os.path.join(ROOT, 'app', 'demo', 'contract', '*.tsv'))):
        for line in open(path, encoding='utf-8'):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            f = (line.split('\t') + [''] * 5)[:5]
            contract.setdefault((f[0], f[1]), collections.OrderedDict())
            if f[2]:
                contract[(f[0], f[1])][f[2]] = kind_of_type(f[3] or 'text', f[2])
    return contract


def cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def kind_of(type_text, column):
    """The contract kind a record type text means, or None when it names none."""
    t = type_text.lower().replace('`', '')
    t = re.sub(r'^an? ', '', t)
    t = re.sub(r'\(.*?\)', '', t)  # asides in brackets
    t = t.split(',')[0].split(';')[0].strip()
    t = re.sub(r'\s+or null$|\s+or none$|,? nullable$|^nullable\s+', '', t).strip()
    words = t.split()
    if not words:
        return None
    if re.match(r'^(text |date text )?"yyyy-mm-dd"|^date text', t):
        return 'date'
    if re.match(r'^iso-8601 (text|moment|timestamp)|^date or moment', t):
        return 'moment'
    if re.match(r'^([a-z_]+ ){0,2}(identifier|key|row key|row id|id)\b|^(reference to|key of)\b', t):
        return 'id'
    if re.match(r'^(list|array)s?\b|\[\]$', t) or t.startswith('text[]') or 'array' in words[:2]:
        return 'array'
    if re.match(r'^(json|jsonb|object|map)\b', t):
        return 'json'
    if re.match(r'^(uuid|id)\b', t):
        return 'id'
    if re.match(r'^(bool|boolean|flag|yes/no|true/false)\b', t):
        return 'boolean'
    if re.match(r'^(timestamp|timestamptz|moment|date-time|datetime|date and time|instant|time stamp)\b', t):
        return 'moment'
    if re.match(r'^(iso-8601 )?date\b', t) and 'time' not in t:
        return 'date'
    if re.match(r'^(number|numeric|integer|int|int4|int8|bigint|decimal|float|double|real|money|'
                 r'whole number|count|amount|numbers)\b', t):
        return 'number'
    if re.match(r'^(text|string|time of day|time|enum|email|phone|url|one of)\b', t):
        # ids are text holding a uuid or a backend key: the contract's kind for them is id
        if re.match(r'^text,? (generated|given) by the backend', type_text.lower()) or column == 'id' \
                or column.endswith('_id'):
            return 'id'
        return 'text'
    return None


# Columns whose record type text says less than its meaning: kept at the contract's kind.
KEPT = {
    ('signed_receipts', 'flagged_at'): 'typed "text", but its meaning is a local ISO-8601 moment',
}


# Columns whose record gives their type in its prose rather than in a type column.
PROSE = {
    ('stock_on_hand', 'qty_on_hand'): 'number',   # "every figure read from a row becomes a number"
    ('stock_on_hand', 'avg_cost'): 'number',
    ('stock_on_hand', 'total_value'): 'number',
    ('journal_lines', 'credit'): 'number',        # read beside debit, the other side of a line
    ('v_trial_balance', 'debit_total'): 'number', # "debit_total, credit_total (numbers)"
    ('branch_targets', 'target_amount'): 'number', # read "by the shared number rule"
}


def loose_type(meaning):
    """The type a meaning text opens with ("optional date, ...", "number of ...": none), or ''."""
    m = re.match(r'^(optional |nullable )?(date|moment|timestamp|boolean|integer|whole number|decimal number|'
                 r'number|json object|json list|list of text|uuid)\b(?! of)', meaning.lower())
    return m.group(2) if m else ''


def read_records(docs):
    """table -> {column: (kind or None, type text, where)} from the record descriptions."""
    records = collections.OrderedDict()
    tables = {n for (k, n) in read_contract() if k in ('table', 'view')}
    for path in sorted(glob.glob(os.path.join(docs, '*.md'))):
        lines = open(path, encoding='utf-8').read().split('\n')
        heading = ''
        for i, line in enumerate(lines):
            if line.startswith('#'):
                heading = line.lstrip('#').strip()[:40]
            if not line.startswith('|') or i + 1 >= len(lines) or not re.match(r'^\|\s*-', lines[i + 1]):
                continue
            head = [c.lower() for c in cells(line)]
            if head[0] in ('name', 'table') and len(head) > 2 and head[1] == 'kind' and \
                    head[2].startswith('columns'):
                read_listed(lines, i + 2, tables, records, '%s: %s' % (os.path.basename(path), heading))
                continue
            if head[0] not in ('column', 'field'):
                continue
            if 'type' in head or 'kind' in head:
                type_at, loose = head.index('type') if 'type' in head else head.index('kind'), False
            elif len(head) > 1 and head[1] == 'meaning':
                type_at, loose = 1, True  # the meaning may open with the type
            else:
                continue
            # the paragraph that introduces the table: the last non-empty line before it
            j = i - 1
            while j >= 0 and not lines[j].strip():
                j -= 1
            if j < 0 or lines[j].startswith('|'):
                continue
            named = [n for n in re.findall(r'`([a-z_][a-z0-9_]*)`', lines[j]) if n in tables]
            named = list(collections.OrderedDict.fromkeys(named))
            if len(named) != 1:
                if '--types' in sys.argv:
                    print('skipped table after: %s' % lines[j][:100])
                continue
            table = named[0]
            k = i + 2
            while k < len(lines) and lines[k].startswith('|'):
                row = cells(lines[k])
                k += 1
                if len(row) <= type_at:
                    continue
                text = row[type_at]
                if loose:
                    text = loose_type(text)
                    if not text:
                        continue
                for column in re.findall(r'`([a-z_][a-z0-9_]*)`', row[0]):
                    records.setdefault(table, collections.OrderedDict())[column] = (
                        kind_of(text, column), text,
                        '%s: %s' % (os.path.basename(path), heading))
    return records


def read_listed(lines, k, tables, records, where):
    """Rows of the form  | `table` | table | col (type), col, … | … |  (types in brackets)."""
    while k < len(lines) and lines[k].startswith('|'):
        row = cells(lines[k])
        k += 1
        names = re.findall(r'`([a-z_][a-z0-9_]*)`', row[0])
        if len(names) != 1 or names[0] not in tables or len(row) < 3:
            continue
        depth, part, parts = 0, '', []
        for ch in row[2]:
            depth += ch == '('
            depth -= ch == ')'
            if ch == ',' and depth == 0:
                parts.append(part)
                part = ''
            else:
                part += ch
        parts.append(part)
        for item in parts:
            m = re.match(r'^\s*`?([a-z_][a-z0-9_]*)`?\s*\((.*)\)', item)
            if m:
                for column in [m.group(1)]:
                    records.setdefault(names[0], collections.OrderedDict())[column] = (
                        kind_of(m.group(2), column), m.group(2), where)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    docs = args[0] if args else os.environ.get('QUILLORA_RECORDS_DIR', '')
    if not docs or not os.path.isdir(docs):
        sys.exit('usage: check_kinds.py [--all] [--types] DOCS_DIR')
    contract = read_contract()
    kinds = {}
    for (entry, name), members in contract.items():
        if entry in ('table', 'view'):
            for member, kind in members.items():
                kinds[(name, member)] = kind
    records = read_records(docs)
    for (table, column), kind in PROSE.items():
        records.setdefault(table, collections.OrderedDict()).setdefault(column, (kind, kind, 'prose'))
    differ, missing, unmapped, compared = [], [], [], 0
    for table, columns in records.items():
        for column, (kind, text, where) in columns.items():
            if kind == 'json' and any((entry, column) in contract for entry in ('table', 'view')):
                continue  # an embedded relation, not a column
            if kind is None:
                unmapped.append((table, column, text, where))
                continue
            if (table, column) not in kinds:
                missing.append((table, column, kind, where))
                continue
            compared += 1
            # ids are text columns: an id the contract names otherwise is still text
            same = kinds[(table, column)] == kind or {kinds[(table, column)], kind} == {'id', 'text'}
            if not same and (table, column) not in KEPT:
                differ.append((table, column, kinds[(table, column)], kind, text))
    for table, column, have, want, text in differ:
        print('%s.%s\t%s\t%s\t(%s)' % (table, column, have, want, text))
    if '--all' in sys.argv:
        for table, column, kind, where in missing:
            print('missing %s.%s\t%s\t%s' % (table, column, kind, where))
    if '--types' in sys.argv:
        for table, column, text, where in unmapped:
            print('unmapped %s.%s\t%s\t%s' % (table, column, text, where))
    print('# %d described tables, %d columns compared, %d differ, %d not in the contract, %d types unmapped'
          % (len(records), compared, len(differ), len(missing), len(unmapped)))


if __name__ == '__main__':
    main()
