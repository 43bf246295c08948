#!/usr/bin/env python3
"""Checks that the catalogue generator rejects faulty catalogues and translations and accepts good ones."""
import ast
import os
import re
import subprocess
import sys
import tempfile

GENERATOR = sys.argv[1]

ROUTES = "route\taction.\tCommon\nroute\tcombine.\tCombine\n"
GOOD = ROUTES + (
    "text\tActions\tcaptureArea\taction.capture-area\t-\tRovozizoro\tName of a shortcut action\n"
    "format\tCombine\timage\tcombine.image-index\tnumber:int, total:text\tImage %d of %@ (100%%)\tnote\n"
    "alias\tCombine\tcapture\t-\tActions.captureArea\t-\tnote\n"
    "text\tActions\tquit\taction.quit\t-\t&Quit\tnote\n")
# A complete German table; a case replaces or drops one of its texts.
GERMAN = {"action.capture-area": "Bildschirmfoto & Aufnahme", "combine.image-index": "Bild %d von %@ (100%%)",
          "action.quit": "&Beenden"}


def german(**changes):
    table = dict(GERMAN)
    for key, text in changes.items():
        key = key.replace("_", "-").replace("-", ".", 1)
        if text is None:
            del table[key]
        else:
            table[key] = text
    return "".join(f"{key}\t{text}\n" for key, text in table.items())

failures = []


def run(catalogue, translations=None, flags=(), fixtures=None):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "catalogue.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(catalogue)
        tdir = os.path.join(folder, "translations")
        os.makedirs(tdir)
        for language, text in (translations or {}).items():
            with open(os.path.join(tdir, language + ".tsv"), "w", encoding="utf-8") as f:
                f.write(text)
        if fixtures:
            fdir = os.path.join(folder, "fixtures")
            os.makedirs(fdir)
            for language, text in fixtures.items():
                with open(os.path.join(fdir, language + ".tsv"), "w", encoding="utf-8") as f:
                    f.write(text)
            flags = [*flags, "--fixtures", fdir]
        out = os.path.join(folder, "out")
        result = subprocess.run([sys.executable, GENERATOR, *flags, path, tdir, out], capture_output=True, text=True)
        source = ""
        if result.returncode == 0:
            with open(os.path.join(out, "L10nCatalogue.cpp"), encoding="utf-8") as f:
                source = f.read()
        return result.returncode, result.stderr, source


def expect_error(name, catalogue, message, translations=None):
    code, stderr, _ = run(catalogue, translations)
    if code != 1 or message not in stderr:
        failures.append(f"{name}: expected failure with '{message}', got {code}: {stderr.strip()}")


def good_line(kind, group, name, key, params, text):
    return f"{kind}\t{group}\t{name}\t{key}\t{params}\t{text}\tnote\n"


code, stderr, source = run(GOOD, {"de": german(action_quit="B&eenden")})
if code != 0:
    failures.append(f"good catalogue rejected: {stderr}")
elif 'u"de"' not in source or "Bildschirmfoto" not in source:
    failures.append("the German table is missing from the generated source")

# Texts left out fail the build unless it allows an incomplete language; then they are counted.
expect_error("translation lacks a key", GOOD, "de lacks 1 of 3 keys of the catalogue (action.quit)",
             {"de": german(action_quit=None)})
code, stderr, source = run(GOOD, {"de": german(action_quit=None)}, flags=["--allow-incomplete"])
if code != 0 or "warning: de lacks 1 of 3 keys" not in stderr or "Bildschirmfoto" not in source:
    failures.append(f"an incomplete language is not accepted with a warning: {code}: {stderr.strip()}")

def compiled_tables(source):
    """The (key, text) rows of each table, read back from the string array and the offsets."""
    lines = source.split("\n")
    start = lines.index("const char16_t strings[] =") + 1
    literals = lines[start:lines.index("    ;", start)]
    pool = "".join(ast.literal_eval(line.strip()[1:]) for line in literals)
    units = pool.encode("utf-16-le", "surrogatepass")

    def text(offset, length):
        return units[2 * offset:2 * (offset + length)].decode("utf-16-le")

    def rows(name):
        body = source.split(f"const CatalogueEntry {name}[] = {{\n", 1)[1].split("};", 1)[0]
        return [(text(k, kl), text(t, tl)) for k, t, kl, tl in
                (map(int, re.findall(r"\d+", row)) for row in body.strip().split("\n"))]
    return rows("catalogue"), rows("translationEntries")


# Offsets count UTF-16 code units, so a character outside the BMP takes two; quotes, backslashes
# and escapes come back as they were.
TRICKY = ROUTES + (
    "text\tActions\tcaptureArea\taction.capture-area\t-\tRo \U0001F600 \"v\\\\z\\n\tnote\n"
    "text\tActions\tquit\taction.quit\t-\t&Quit\tnote\n")
code, stderr, source = run(TRICKY, {"de": "action.capture-area\t\U0001F600\u00fc\\t\naction.quit\t&Ende\n"})
if code != 0:
    failures.append(f"a catalogue with characters outside the BMP is rejected: {stderr}")
else:
    english, translated = compiled_tables(source)
    expected = ([("action.capture-area", 'Ro \U0001F600 "v\\z\n'), ("action.quit", "&Quit")],
                [("action.capture-area", "\U0001F600\u00fc\t"), ("action.quit", "&Ende")])
    if (english, translated) != expected:
        failures.append(f"the compiled tables do not read back as written: {english} {translated}")

expect_error("too few parameters", ROUTES + good_line("format", "Combine", "image", "combine.image", "number:int",
                                                      "%d of %d"), "placeholders (%d, %d) but the parameters give (%d)")
expect_error("wrong kind", ROUTES + good_line("format", "Combine", "image", "combine.image", "name:text", "Image %d"),
             "placeholders (%d) but the parameters give (%@)")
expect_error("positional placeholder", ROUTES + good_line("format", "Combine", "image", "combine.image", "n:int",
                                                          "Image %1$d"), "is not a placeholder")
expect_error("percent in a fixed text", ROUTES + good_line("text", "Combine", "full", "combine.full", "-", "100%"),
             "make it a format")
expect_error("unrouted key", ROUTES + good_line("text", "Menu", "quit", "menu.quit", "-", "Quit"),
             "begins with none of the route prefixes")
expect_error("duplicate key", GOOD + good_line("text", "Actions", "again", "action.capture-area", "-", "Again"),
             "is used twice")
expect_error("keyword name", ROUTES + good_line("text", "Combine", "auto", "combine.auto", "-", "Auto"),
             "cannot name a C++")
expect_error("bad key", ROUTES + good_line("text", "Combine", "top", "combine", "-", "Top"), "is not two to four")
expect_error("empty text", ROUTES + good_line("text", "Combine", "top", "combine.top", "-", ""), "text is empty")
expect_error("alias to nothing", ROUTES + "alias\tCombine\tx\t-\tActions.missing\t-\tnote\n", "alias target")
expect_error("route without dot", "route\taction\tCommon\n", "must end in a dot")
# A test fixture stands in for a language not shipped yet, incomplete; a shipped language wins.
code, stderr, source = run(GOOD, {"de": german()}, fixtures={"ja": "action.quit\t終了(&Q)\n", "de": "action.quit\t&Ende\n"})
if code != 0 or "\\u7D42\\u4E86" not in source or "Ende" in source or "&Beenden" not in source:
    failures.append(f"fixture languages are not merged as expected: {code}: {stderr.strip()}")

for name, changed, message in [
    ("drops a placeholder", dict(combine_image_index="Bild %d (100%%)"), "must keep the placeholders"),
    ("swaps placeholders", dict(combine_image_index="Bild %@ von %d (100%%)"), "must keep the placeholders"),
    ("changes a placeholder's kind", dict(combine_image_index="Bild %@ von %@ (100%%)"), "must keep the placeholders"),
    ("adds a placeholder", dict(action_capture_area="100%"), "holds '%'"),
    ("drops the mnemonic", dict(action_quit="Beenden"), "drops the mnemonic of \"&Quit\""),
    ("adds a stray mnemonic", dict(action_capture_area="&Bildschirmfoto"), "adds a mnemonic"),
    ("has two mnemonics", dict(action_quit="&Be&enden"), "adds a mnemonic"),
    ("is empty", dict(action_quit=""), "is empty"),
]:
    expect_error(f"translation {name}", GOOD, message, {"de": german(**changed)})
expect_error("translation of an unknown key", GOOD, "is not in the catalogue",
             {"de": german() + "action.nothing\tNichts\n"})

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
