"""Reads the contract data (app/demo/contract/*.tsv) into tables, views, keys, functions and buckets.

One line a fact, tab-separated:  entry, name, member, type, addition, schema.
- "table"/"view" NAME COLUMN TYPE: a column and its PostgreSQL type; the schema field may say
  "not null", "default EXPR" and "server fills" (the server sets it on insert; the program
  never sends it), separated by ";". A view's own line (no column) gives its grain in the
  schema field ("grain: one row per ...").
- "key" TABLE COLUMNS: the primary key (columns separated by ","); a table with an `id` and no
  key line has the primary key (id).
- "unique" TABLE COLUMNS: a unique key (the program's upserts name it in on_conflict).
- "fk" TABLE COLUMN TARGET.COLUMN: a foreign key; the schema field names the embeds that use it.
- "realtime" TABLE: the table is in the realtime publication.
- "rpc" NAME PARAMETER TYPE: a parameter (schema "optional" when it may be left out: the
  filters of a report or list, which the program leaves out or sends null); the
  function's own line (no member) gives its result and "read only" or "writes": "setof" (a
  set of rows, the columns in "result.COLUMN" lines), "jsonb" (one object, its fields in
  "result.FIELD" lines) or a scalar type ("integer", "text", "boolean", "void").
- "function" NAME: an edge function; with a member "request.FIELD", "answer.FIELD" or
  "error.FIELD", a field of its request body, its answer or the body of its refusal, and its
  type (the schema field says what it holds); FIELD "*" stands for the whole body.
- "bucket" NAME: a storage bucket, its type "public" or "signed"; the schema field gives the
  object path layout the program writes.
The addition field gives the reason for a name the program needs beyond the published schema."""
import collections
import glob
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ENTRIES = ('table', 'view', 'key', 'unique', 'fk', 'realtime', 'rpc', 'function', 'bucket')
RESERVED = {'all', 'both', 'current', 'default', 'end', 'from', 'limit', 'offset', 'one', 'order',
            'table', 'to', 'user', 'when', 'where', 'desc', 'asc', 'check', 'primary', 'references',
            'select', 'group', 'on', 'only', 'analyse', 'analyze', 'and', 'any', 'array', 'as',
            'case', 'cast', 'collate', 'column', 'constraint', 'create', 'distinct', 'do', 'else',
            'except', 'false', 'fetch', 'for', 'foreign', 'grant', 'having', 'in', 'initially',
            'intersect', 'into', 'lateral', 'leading', 'not', 'null', 'or', 'placing', 'returning',
            'some', 'symmetric', 'then', 'trailing', 'true', 'union', 'unique', 'using', 'variadic',
            'window', 'with'}

Line = collections.namedtuple('Line', 'area entry name member type addition schema')
Column = collections.namedtuple('Column', 'name type not_null default addition server_fills')
Param = collections.namedtuple('Param', 'name type optional')
ForeignKey = collections.namedtuple('ForeignKey', 'table column target target_column embeds addition')
Bucket = collections.namedtuple('Bucket', 'name public path')
ResultField = collections.namedtuple('ResultField', 'name type note')
BodyField = collections.namedtuple('BodyField', 'function part name type note')


class Relation:
    def __init__(self, name, view):
        self.name, self.view = name, view
        self.columns, self.primary, self.uniques = [], [], []
        self.grain = ''


class Rpc:
    def __init__(self, name):
        self.name, self.params, self.result, self.read_only = name, [], 'jsonb', False
        self.fields = []

    @property
    def shape(self):
        """The result in words: a set of rows, one object, or a value of a type."""
        if self.result == 'setof':
            return 'set of rows'
        if self.result == 'jsonb':
            return 'object' if self.fields else 'jsonb'
        return self.result


class Contract:
    def __init__(self):
        self.lines = []
        self.relations = collections.OrderedDict()
        self.foreign_keys, self.realtime, self.functions, self.buckets = [], [], [], []
        self.rpcs_by_name = collections.OrderedDict()
        self.bodies = []

    @property
    def tables(self):
        return [r for r in self.relations.values() if not r.view]

    @property
    def views(self):
        return [r for r in self.relations.values() if r.view]

    @property
    def rpcs(self):
        return list(self.rpcs_by_name.values())


def read_lines():
    out = []
    for path in sorted(glob.glob(os.path.join(ROOT, 'app', 'demo', 'contract', '*.tsv'))):
        area = os.path.basename(path)[:-4]
        for number, line in enumerate(open(path, encoding='utf-8'), 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            f = (line.split('\t') + [''] * 6)[:6]
            if f[0] not in ENTRIES or not f[1]:
                raise ValueError('%s:%d: cannot read %r' % (path, number, line))
            out.append(Line(area, *f))
    return out


def flags(text):
    return [p.strip() for p in text.split(';') if p.strip()]


def read():
    c = Contract()
    c.lines = read_lines()
    keys = {}
    for l in c.lines:
        if l.entry in ('table', 'view'):
            r = c.relations.setdefault(l.name, Relation(l.name, l.entry == 'view'))
            if l.member:
                f = flags(l.schema)
                default = next((x[len('default '):] for x in f if x.startswith('default ')), '')
                r.columns.append(Column(l.member, l.type or 'text', 'not null' in f, default, l.addition,
                                        'server fills' in f))
            elif l.schema.startswith('grain: '):
                r.grain = l.schema[len('grain: '):]
        elif l.entry == 'key':
            keys[l.name] = l.member.split(',')
        elif l.entry == 'unique':
            c.relations[l.name].uniques.append(l.member.split(','))
        elif l.entry == 'fk':
            target, _, column = l.type.partition('.')
            embeds = [e.strip() for e in l.schema.split(',') if e.strip()]
            c.foreign_keys.append(ForeignKey(l.name, l.member, target, column or 'id', embeds, l.addition))
        elif l.entry == 'realtime':
            c.realtime.append(l.name)
        elif l.entry == 'rpc':
            r = c.rpcs_by_name.setdefault(l.name, Rpc(l.name))
            if l.member.startswith('result.'):
                r.fields.append(ResultField(l.member[len('result.'):], l.type or 'text', l.schema))
            elif l.member:
                r.params.append(Param(l.member, l.type or 'text', 'optional' in flags(l.schema)))
            else:
                r.result = l.type or 'jsonb'
                r.read_only = 'read only' in flags(l.schema)
        elif l.entry == 'function':
            if l.name not in c.functions:
                c.functions.append(l.name)
            if l.member:
                part, _, field = l.member.partition('.')
                c.bodies.append(BodyField(l.name, part, field, l.type, l.schema))
        elif l.entry == 'bucket':
            c.buckets.append(Bucket(l.name, l.type == 'public', l.schema))
    for r in c.relations.values():
        names = [col.name for col in r.columns]
        if r.view:
            continue
        r.primary = keys.get(r.name) or (['id'] if 'id' in names else [])
        for i, col in enumerate(r.columns):
            default = col.default
            if not default and col.name == 'id' and r.primary == ['id']:
                default = 'gen_random_uuid()' if col.type == 'uuid' else 'gen_random_uuid()::text'
            if not default and col.name == 'created_at' and col.type == 'timestamptz':
                default = 'now()'
            r.columns[i] = col._replace(not_null=col.not_null or col.name in r.primary, default=default)
    for r in c.rpcs_by_name.values():
        # PostgreSQL wants the parameters with defaults after those without.
        r.params.sort(key=lambda p: p.optional)
    return c
