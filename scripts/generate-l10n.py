#!/usr/bin/env python3
"""Generates the L10n text accessors and the compiled string tables from the text catalogue.

Usage: generate-l10n.py [--allow-incomplete] [--fixtures DIR] CATALOGUE TRANSLATIONS_DIR OUTPUT_DIR

CATALOGUE is resources/localization/catalogue.tsv (the accessors and the English table);
TRANSLATIONS_DIR holds one <language>.tsv per further language ("key<TAB>text" lines).
Every problem found is reported with its file and line, and the script exits with status 1,
so that a broken catalogue fails the build. A language that lacks keys of the catalogue is a
fault too, unless --allow-incomplete is given: then the missing count is printed as a warning.
--fixtures names a folder of small test translations: each stands in for a language that
TRANSLATIONS_DIR does not have yet and may lack keys; a language of TRANSLATIONS_DIR wins.
Outputs are rewritten only when their content changes.
"""
import os
import re
import sys

CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline
int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
xor_eq signals slots emit""".split())
IDENTIFIER = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
KEY = re.compile(r'^[a-z0-9][A-Za-z0-9]*(-[a-z0-9][A-Za-z0-9]*)*(\.[a-z0-9][A-Za-z0-9]*(-[a-z0-9][A-Za-z0-9]*)*){1,3}$')
PLACEHOLDER = re.compile(r'%(.)?', re.S)
# "&" before a letter marks a mnemonic; "&&" is a literal ampersand, "& " the word "and".
MNEMONIC = re.compile(r'&(&|\w)')

errors = []


def error(where, message):
    errors.append(f"{where}: error: {message}")


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            nxt = text[i + 1] if i + 1 < len(text) else ''
            if nxt == 'n':
                out.append('\n')
            elif nxt == 't':
                out.append('\t')
            elif nxt == '\\':
                out.append('\\')
            else:
                error(where, f"unknown escape '\\{nxt}'")
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def placeholders(text, where):
    """The placeholder kinds of a format in order ('int' for %d, 'text' for %@); None when malformed."""
    kinds = []
    for m in PLACEHOLDER.finditer(text):
        spec = m.group(1)
        if spec == 'd':
            kinds.append('int')
        elif spec == '@':
            kinds.append('text')
        elif spec == '%':
            continue
        else:
            error(where, f"'%{spec or ''}' is not a placeholder: use %d, %@ or %%")
            return None
    return kinds


def mnemonics(text):
    return sum(1 for m in MNEMONIC.finditer(text) if m.group(1) != '&')


def read_catalogue(path):
    routes, entries = [], []
    seen_keys, seen_names = {}, {}
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            where = f"{path}:{number}"
            if not line.strip() or line.startswith('#'):
                continue
            cells = line.split('\t')
            if cells[0] == 'route':
                if len(cells) != 3:
                    error(where, "a route row has 3 columns: route, prefix, table")
                    continue
                prefix, table = cells[1], cells[2]
                if not prefix.endswith('.'):
                    error(where, f"route prefix '{prefix}' must end in a dot")
                if not IDENTIFIER.match(table):
                    error(where, f"table name '{table}' is not a name")
                routes.append((prefix, table))
                continue
            if len(cells) != 7:
                error(where, f"expected 7 tab-separated columns, found {len(cells)}")
                continue
            kind, group, name, key, params, text, note = cells
            entry = dict(kind=kind, group=group, name=name, key=key, where=where, note=unescape(note, where))
            if kind not in ('text', 'format', 'alias'):
                error(where, f"unknown kind '{kind}'")
                continue
            for ident in (group, name):
                if not IDENTIFIER.match(ident) or ident in CPP_KEYWORDS:
                    error(where, f"'{ident}' cannot name a C++ namespace or function")
            full = f"{group}.{name}"
            if full in seen_names:
                error(where, f"{full} is declared twice (first at line {seen_names[full]})")
            seen_names[full] = number
            if kind == 'alias':
                if key != '-' or text != '-':
                    error(where, "an alias has '-' as key and text")
                entry['target'] = params
                entries.append(entry)
                continue
            if not KEY.match(key):
                error(where, f"key '{key}' is not two to four dotted segments of hyphenated words")
            if key in seen_keys:
                error(where, f"key '{key}' is used twice (first at line {seen_keys[key]})")
            seen_keys[key] = number
            entry['text'] = unescape(text, where)
            if not entry['text']:
                error(where, "the English text is empty")
            if kind == 'text':
                if params != '-':
                    error(where, "a fixed text has '-' as parameters")
                if '%' in entry['text']:
                    error(where, "a fixed text holds '%': make it a format")
            else:
                entry['params'] = parse_params(params, where)
                kinds = placeholders(entry['text'], where)
                if kinds is not None and entry['params'] is not None:
                    expected = [p[1] for p in entry['params']]
                    if kinds != expected:
                        error(where, f"the format has placeholders {describe(kinds)} but the parameters "
                                     f"give {describe(expected)}")
            entries.append(entry)
    return routes, entries


def describe(kinds):
    return '(' + ', '.join('%d' if k == 'int' else '%@' for k in kinds) + ')'


def parse_params(params, where):
    if params in ('', '-'):
        error(where, "a format needs at least one parameter")
        return None
    result, names = [], set()
    for item in params.split(', '):
        m = re.fullmatch(r'="(.*)"', item)
        if m:
            result.append((None, 'text', m.group(1)))
            continue
        m = re.fullmatch(r'([A-Za-z_][A-Za-z0-9_]*):(int|text)', item)
        if not m or m.group(1) in CPP_KEYWORDS:
            error(where, f"parameter '{item}' is not name:int, name:text or =\"constant\"")
            return None
        if m.group(1) in names:
            error(where, f"parameter name '{m.group(1)}' is used twice")
        names.add(m.group(1))
        result.append((m.group(1), m.group(2), None))
    return result


def route(routes, key):
    for prefix, table in routes:
        if key.startswith(prefix):
            return table
    return None


def read_translations(folder, english, require_complete, fixture=False):
    languages = []
    if not os.path.isdir(folder):
        return languages
    for file in sorted(os.listdir(folder)):
        if not file.endswith('.tsv'):
            continue
        language = file[:-4]
        if not re.fullmatch(r'[a-z]{2,3}(-[A-Za-z0-9]+)*', language):
            error(os.path.join(folder, file), f"'{language}' is not a language identifier")
            continue
        path = os.path.join(folder, file)
        rows, seen = [], set()
        with open(path, encoding='utf-8') as f:
            for number, raw in enumerate(f, 1):
                line = raw.rstrip('\n')
                where = f"{path}:{number}"
                if not line.strip() or line.startswith('#'):
                    continue
                cells = line.split('\t')
                if len(cells) != 2:
                    error(where, "expected key<TAB>text")
                    continue
                key, text = cells[0], unescape(cells[1], where)
                if not text:
                    error(where, f"the translation of '{key}' is empty")
                    continue
                if key not in english:
                    error(where, f"key '{key}' is not in the catalogue")
                    continue
                if key in seen:
                    error(where, f"key '{key}' is translated twice")
                seen.add(key)
                source = english[key]
                if source['kind'] == 'format':
                    if placeholders(text, where) != placeholders(source['text'], where):
                        error(where, f"the translation of '{key}' must keep the placeholders of "
                                     f"\"{source['text']}\" in their order")
                elif '%' in text:
                    error(where, f"the translation of the fixed text '{key}' holds '%'")
                expected, found = mnemonics(source['text']), mnemonics(text)
                if found < expected:
                    error(where, f"the translation of '{key}' drops the mnemonic of \"{source['text']}\"")
                elif found > expected:
                    error(where, f"the translation of '{key}' adds a mnemonic (an '&' before a letter)")
                rows.append((key, text))
        missing = [key for key in english if key not in seen]
        if missing and not fixture:
            shown = ', '.join(missing[:5]) + (', ...' if len(missing) > 5 else '')
            message = f"{language} lacks {len(missing)} of {len(english)} keys of the catalogue ({shown})"
            if require_complete:
                error(path, message)
            else:
                print(f"{path}: warning: {message}; they show the English text", file=sys.stderr)
        languages.append((language, rows))
    return languages


def literal(text):
    out = ['u"']
    for ch in text:
        code = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        elif code < 0x20 or code == 0x7f:
            out.append(f'\\x{code:02x}""')
        elif code < 0x80:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append(f'\\u{code:04X}')
        else:
            out.append(f'\\U{code:08X}')
    out.append('"')
    return ''.join(out)


def utf16_length(text):
    return len(text.encode('utf-16-le')) // 2


class StringPool:
    """The strings of the tables, each written once, and where each begins in UTF-16 code units."""

    def __init__(self):
        self.texts, self.offsets, self.size = [], {}, 0

    def offset(self, text):
        if text not in self.offsets:
            self.offsets[text] = self.size
            self.texts.append(text)
            self.size += utf16_length(text)
            if self.size >= 1 << 32:
                error("tables", "the strings outgrow 32-bit offsets")
        return self.offsets[text]

    def ref(self, text):
        return f"{{{self.offset(text)}, {utf16_length(text)}}}"

    def entry(self, key, text):
        for s in (key, text):
            if utf16_length(s) >= 1 << 16:
                error("tables", f"the text of '{key}' is longer than 65535 UTF-16 code units")
        return f"{self.offset(key)}, {self.offset(text)}, {utf16_length(key)}, {utf16_length(text)}"


def comment(text):
    return ' '.join(text.split()).replace('*/', '* /')


def signature(entry):
    args = []
    for name, kind, constant in entry['params']:
        if constant is None:
            args.append(f"qint64 {name}" if kind == 'int' else f"const QString& {name}")
    return ', '.join(args)


def generate(routes, entries, languages):
    groups = []
    by_group = {}
    for e in entries:
        if e['group'] not in by_group:
            by_group[e['group']] = []
            groups.append(e['group'])
        by_group[e['group']].append(e)
    keyed = [e for e in entries if e['kind'] != 'alias']
    index = {e['key']: i for i, e in enumerate(keyed)}

    # One header a group, so that a new text rebuilds only the files that show texts of its group.
    headers = {}
    for g in groups:
        h = ["// Generated from resources/localization/catalogue.tsv by scripts/generate-l10n.py. Do not edit.",
             "#pragma once", "", '#include "Shared/Localization/L10n.h"', "", f"namespace L10n::{g} {{", ""]
        for e in by_group[g]:
            if e['kind'] == 'format':
                h.append(f"/** \"{comment(e['text'])}\": {comment(e['note'])} */")
                h.append(f"QString {e['name']}({signature(e)});")
            else:
                shown = e['text'] if e['kind'] == 'text' else f"same as {e['target']}"
                h.append(f"/** \"{comment(shown)}\" */")
                h.append(f"QString {e['name']}();")
        h += ["", f"}} // namespace L10n::{g}"]
        headers[g] = '\n'.join(h) + '\n'
    everything = ["// Generated from resources/localization/catalogue.tsv by scripts/generate-l10n.py. Do not edit.",
                  "// Every group's accessors, for the few places that need them all.", "#pragma once", ""]
    everything += [f'#include "Shared/Localization/Texts/{g}.h"' for g in sorted(groups)]

    c = ["// Generated from resources/localization/catalogue.tsv by scripts/generate-l10n.py. Do not edit.",
         '#include "Shared/Localization/L10nAccessors.h"', '#include "Shared/Localization/L10nCatalogueData.h"', "",
         "namespace L10n::detail {", ""]
    pool = StringPool()
    route_rows = [f"    {{{pool.ref(prefix)}, {pool.ref(table)}}}," for prefix, table in routes]
    english_rows = [f"    {{{pool.entry(e['key'], e['text'])}}}," for e in keyed]
    translation_rows, language_rows = [], []
    for language, rows in languages:
        language_rows.append(f"    {{{pool.ref(language)}, {len(translation_rows)}, {len(rows)}}},")
        translation_rows += [f"    {{{pool.entry(key, text)}}}," for key, text in rows]
    # One array holds every string once, so that the tables below are plain numbers: constant data
    # the loader maps as it stands, where pointers would have to be relocated into private pages.
    c += ["// clang-format off", "#pragma GCC diagnostic push", "#pragma GCC diagnostic ignored \"-Woverlength-strings\"",
          "const char16_t strings[] ="]
    c += [f"    {literal(text)}" for text in pool.texts] or ['    u""']
    c += ["    ;", "#pragma GCC diagnostic pop", "",
          "const Route routes[] = {"] + (route_rows or ["    {{0, 0}, {0, 0}},"]) + ["};",
          f"const int routeCount = {len(routes)};", "",
          "const CatalogueEntry catalogue[] = {"] + (english_rows or ["    {0, 0, 0, 0},"]) + ["};",
          f"const int catalogueCount = {len(keyed)};", "",
          "const CatalogueEntry translationEntries[] = {"] + (translation_rows or ["    {0, 0, 0, 0},"]) + ["};",
          "const Translation translations[] = {"] + (language_rows or ["    {{0, 0}, 0, 0},"]) + ["};",
          f"const int translationCount = {len(languages)};", "// clang-format on", "",
          "} // namespace L10n::detail", "", "namespace L10n {", ""]
    for g in groups:
        c.append(f"namespace {g} {{")
        for e in by_group[g]:
            if e['kind'] == 'text':
                c.append(f"QString {e['name']}() {{ static const QString text = detail::fixedText({index[e['key']]}); "
                         f"return text; }}")
            elif e['kind'] == 'alias':
                tg, tn = e['target'].split('.', 1)
                c.append(f"QString {e['name']}() {{ static const QString text = {tg}::{tn}(); return text; }}")
            else:
                args = []
                for name, kind, constant in e['params']:
                    if constant is not None:
                        args.append(f"FormatArgument(QStringLiteral({literal(constant)[1:]}))")
                    else:
                        args.append(f"FormatArgument({name})")
                c.append(f"QString {e['name']}({signature(e)}) {{")
                c.append(f"    return detail::formattedText({index[e['key']]}, {{{', '.join(args)}}});")
                c.append("}")
        c.append(f"}} // namespace {g}")
        c.append("")
    c.append("} // namespace L10n")
    return headers, '\n'.join(everything) + '\n', '\n'.join(c) + '\n'


def accessor_table(entries):
    """Every accessor with its key and the English text it must give, for the catalogue test."""
    t = ["// Generated from resources/localization/catalogue.tsv by scripts/generate-l10n.py. Do not edit.",
         "// { group, accessor, key, expected English text, call }", "// clang-format off"]
    for e in entries:
        name = f"{e['group']}::{e['name']}"
        if e['kind'] == 'text':
            t.append(f"{{u\"{e['group']}\", u\"{e['name']}\", {literal(e['key'])}, {literal(e['text'])}, "
                     f"&L10n::{name}}},")
        elif e['kind'] == 'alias':
            target = next(x for x in entries if f"{x['group']}.{x['name']}" == e['target'])
            t.append(f"{{u\"{e['group']}\", u\"{e['name']}\", {literal(target['key'])}, {literal(target['text'])}, "
                     f"&L10n::{name}}},")
        else:
            args, values = [], []
            for n, (pname, kind, constant) in enumerate(e['params']):
                if constant is not None:
                    values.append(constant)
                elif kind == 'int':
                    args.append(str(1000 + 7 * n))
                    values.append(str(1000 + 7 * n))
                else:
                    args.append(f'QStringLiteral("<{pname}>")')
                    values.append(f"<{pname}>")
            expected = re.sub(r'%([d@%])', lambda m: '%' if m.group(1) == '%' else values.pop(0), e['text'])
            t.append(f"{{u\"{e['group']}\", u\"{e['name']}\", {literal(e['key'])}, {literal(expected)}, "
                     f"[] {{ return L10n::{name}({', '.join(args)}); }}}},")
    t.append("// clang-format on")
    return '\n'.join(t) + '\n'


def check_links(routes, entries):
    fixed = {f"{e['group']}.{e['name']}": e for e in entries}
    for e in entries:
        if e['kind'] == 'alias':
            target = fixed.get(e['target'])
            if target is None or target['kind'] != 'text':
                error(e['where'], f"alias target '{e['target']}' is not a fixed text of the catalogue")
        elif route(routes, e['key']) is None:
            error(e['where'], f"key '{e['key']}' begins with none of the route prefixes")
    for i, (prefix, _) in enumerate(routes):
        for earlier, _ in routes[:i]:
            if prefix == earlier:
                error("routes", f"prefix '{prefix}' is listed twice")


def write_if_changed(path, content):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(content)
    os.replace(tmp, path)


def main(argv):
    require_complete = '--allow-incomplete' not in argv
    argv = [a for a in argv if a != '--allow-incomplete']
    fixtures = None
    if '--fixtures' in argv:
        at = argv.index('--fixtures')
        fixtures = argv[at + 1] if at + 1 < len(argv) else None
        argv = argv[:at] + argv[at + 2:]
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    catalogue, translations_dir, out = argv[1:]
    routes, entries = read_catalogue(catalogue)
    check_links(routes, entries)
    english = {e['key']: e for e in entries if e['kind'] != 'alias'}
    languages = read_translations(translations_dir, english, require_complete)
    if fixtures:
        shipped = {language for language, _ in languages}
        languages += [l for l in read_translations(fixtures, english, False, fixture=True) if l[0] not in shipped]
        languages.sort()
    if errors:
        for message in errors:
            print(message, file=sys.stderr)
        return 1
    headers, header, source = generate(routes, entries, languages)
    if errors:
        for message in errors:
            print(message, file=sys.stderr)
        return 1
    texts = os.path.join(out, 'Shared', 'Localization', 'Texts')
    for group, text in headers.items():
        write_if_changed(os.path.join(texts, f'{group}.h'), text)
    # A group the catalogue no longer has must not leave a header that still compiles.
    for name in os.listdir(texts):
        if name.endswith('.h') and name[:-2] not in headers:
            os.remove(os.path.join(texts, name))
    write_if_changed(os.path.join(out, 'Shared', 'Localization', 'L10nAccessors.h'), header)
    write_if_changed(os.path.join(out, 'L10nCatalogue.cpp'), source)
    write_if_changed(os.path.join(out, 'Shared', 'Localization', 'L10nAccessorTable.inc'), accessor_table(entries))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
