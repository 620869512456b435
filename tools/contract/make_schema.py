#!/usr/bin/env python3
"""Writes docs/backend-schema.sql (PostgreSQL 15) from the contract data in app/demo/contract/*.tsv.

Run from the checkout root:  python3 tools/contract/make_schema.py [--check]
The file holds, in this order: the tables with their columns, primary and unique keys; the
line "-- Foreign keys" and the foreign keys; the views as typed stubs; the database functions
as stubs that raise "not implemented"; the realtime publication and the storage buckets
(applied only where the Supabase schemas exist). The PostgreSQL load test runs the part
before "-- Foreign keys", inserts the demo's seeded rows, then runs the rest."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contract_data  # noqa: E402

ROOT = contract_data.ROOT
OUT = os.path.join(ROOT, 'docs', 'backend-schema.sql')
FK_MARK = '-- Foreign keys'


def ident(name):
    return '"%s"' % name if name in contract_data.RESERVED else name


def column_sql(column):
    parts = ['    %s %s' % (ident(column.name), column.type)]
    if column.not_null:
        parts.append('NOT NULL')
    if column.default:
        parts.append('DEFAULT %s' % column.default)
    return ' '.join(parts)


def listed(items):
    """Lines of a parenthesised list, each with its comma, a comment after the comma."""
    out = []
    for i, (sql, comment) in enumerate(items):
        line = sql + (',' if i + 1 < len(items) else '')
        out.append(line + ('  -- %s' % comment if comment else ''))
    return '\n'.join(out)


def result_sql(rpc):
    """The RETURNS clause of a database function, from its result shape."""
    if rpc.result == 'setof':
        if not rpc.fields:
            raise ValueError('%s returns a set of rows but names no columns' % rpc.name)
        return 'TABLE(%s)' % ', '.join('%s %s' % (ident(f.name), f.type) for f in rpc.fields)
    return rpc.result


def main():
    c = contract_data.read()
    out = ['-- The backend schema the program expects (PostgreSQL 15).',
           '-- Generated from app/demo/contract/*.tsv by tools/contract/make_schema.py; edit the data, '
           'not this file.',
           '--',
           '-- Ids are text holding a UUID, as the program treats them (compared and sent as text);',
           '-- text and not uuid because the demo\'s seeded rows and the tests\' fixtures hold ids that',
           '-- are not UUIDs ("inv-demo-1", "b1").',
           '-- Every table the program inserts into has an `id` that defaults to a new UUID and',
           '-- accepts a UUID the client made: every insert carries its own id',
           '-- (on_conflict=id), so a retry after a lost answer stores one row. `created_at` defaults to',
           '-- now(). `tenant_id` is the tenant of the signed-in user: the server fills it on insert and',
           '-- scopes every read to it (row-level security, not part of this file).',
           '',
           'SET client_min_messages = warning;',
           '']
    for t in c.tables:
        lines = [(column_sql(col), 'filled by the server' if col.server_fills else '') for col in t.columns]
        if t.primary:
            lines.append(('    CONSTRAINT %s_pkey PRIMARY KEY (%s)' % (t.name, ', '.join(map(ident, t.primary))), ''))
        for u in t.uniques:
            lines.append(('    CONSTRAINT %s_%s_key UNIQUE (%s)' % (t.name, '_'.join(u), ', '.join(map(ident, u))),
                          ''))
        out.append('CREATE TABLE public.%s (\n%s\n);' % (t.name, listed(lines)))
    out += ['', FK_MARK, '']
    for fk in c.foreign_keys:
        out.append('ALTER TABLE public.%s ADD CONSTRAINT %s_%s_fkey FOREIGN KEY (%s) REFERENCES public.%s (%s);'
                   % (fk.table, fk.table, fk.column, ident(fk.column), fk.target, ident(fk.target_column)))
    out += ['', '-- Views: typed stubs; the server defines what each one computes.', '']
    for v in c.views:
        if v.grain:
            out.append('-- %s: %s.' % (v.name, v.grain))
        cols = ',\n'.join('    NULL::%s AS %s' % (col.type, ident(col.name)) for col in v.columns)
        out.append('CREATE VIEW public.%s AS SELECT\n%s\nWHERE false;' % (v.name, cols))
    out += ['', '-- Database functions: signatures only; each raises until the server implements it.', '']
    for r in c.rpcs:
        if r.result == 'jsonb' and r.fields:
            out.append('-- %s answers one object: %s.' % (r.name, ', '.join(
                '%s %s' % (f.name, f.type) + (' (%s)' % f.note if f.note else '') for f in r.fields)))
        params = ', '.join('%s %s%s' % (p.name, p.type, ' DEFAULT NULL' if p.optional else '')
                           for p in r.params)
        out.append('CREATE FUNCTION public.%s(%s) RETURNS %s LANGUAGE plpgsql %s AS $$\nBEGIN\n'
                   '    RAISE EXCEPTION \'not implemented\';\nEND\n$$;'
                   % (r.name, params, result_sql(r), 'STABLE' if r.read_only else 'VOLATILE'))
    out += ['', '-- Realtime: the tables whose changes the program listens to.',
            'DO $$', 'BEGIN',
            '    IF EXISTS (SELECT 1 FROM pg_publication WHERE pubname = \'supabase_realtime\') THEN']
    for name in c.realtime:
        out.append('        ALTER PUBLICATION supabase_realtime ADD TABLE public.%s;' % name)
    out += ['    END IF;', 'END', '$$;', '',
            '-- Storage buckets: public ones are read through their public address, the others',
            '-- through signed links. The object paths the program writes:']
    for b in c.buckets:
        out.append('--   %s (%s): %s' % (b.name, 'public' if b.public else 'signed', b.path or 'any'))
    out += ['DO $$', 'BEGIN',
            '    IF to_regclass(\'storage.buckets\') IS NOT NULL THEN']
    for b in c.buckets:
        out.append('        INSERT INTO storage.buckets (id, name, public) VALUES (\'%s\', \'%s\', %s) '
                   'ON CONFLICT (id) DO NOTHING;' % (b.name, b.name, 'true' if b.public else 'false'))
    out += ['    END IF;', 'END', '$$;', '',
            '-- Edge functions (served by the functions service, not by this database), with the',
            '-- request, answer and refusal fields the program relies on. A refusal is a status',
            '-- other than 2xx whose JSON body carries the reason in "error".']
    for name in c.functions:
        out.append('--   %s' % name)
        for b in c.bodies:
            if b.function == name:
                out.append('--     %s %s%s' % ('%s (whole body)' % b.part if b.name == '*' else '%s.%s' % (b.part, b.name),
                                              b.type, ': ' + b.note if b.note else ''))
    text = '\n'.join(out) + '\n'
    if '--check' in sys.argv:
        current = open(OUT, encoding='utf-8').read() if os.path.exists(OUT) else ''
        if current != text:
            sys.exit('docs/backend-schema.sql is out of date: run tools/contract/make_schema.py')
        return
    with open(OUT, 'w', encoding='utf-8') as fh:
        fh.write(text)


if __name__ == '__main__':
    main()
