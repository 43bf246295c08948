#!/usr/bin/env python3
"""Checks that the catalogue generator rejects faulty catalogues and translations and accepts good ones."""
import os
import subprocess
import sys
import tempfile

GENERATOR = sys.argv[1]

ROUTES = "route\taction.\tCommon\nroute\tcombine.\tCombine\n"
GOOD = ROUTES + (
    "text\tActions\tcaptureArea\taction.capture-area\t-\tRovozizoro\tName of a shortcut action\n"
    "format\tCombine\timage\tcombine.image-index\tnumber:int, total:text\tImage %d of %@ (100%%)\tnote\n"
    "alias\tCombine\tcapture\t-\tActions.captureArea\t-\tnote\n")

failures = []


def run(catalogue, translations=None):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "catalogue.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(catalogue)
        tdir = os.path.join(folder, "translations")
        os.makedirs(tdir)
        for language, text in (translations or {}).items():
            with open(os.path.join(tdir, language + ".tsv"), "w", encoding="utf-8") as f:
                f.write(text)
        out = os.path.join(folder, "out")
        result = subprocess.run([sys.executable, GENERATOR, path, tdir, out], capture_output=True, text=True)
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


code, stderr, source = run(GOOD, {"de": "action.capture-area\tBildschirmfoto\ncombine.image-index\tBild %d von %@\n"})
if code != 0:
    failures.append(f"good catalogue rejected: {stderr}")
elif 'u"de"' not in source or "Bildschirmfoto" not in source:
    failures.append("the German table is missing from the generated source")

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
expect_error("translation drops a placeholder", GOOD, "must keep the placeholders",
             {"de": "combine.image-index\tBild %d\n"})
expect_error("translation swaps placeholders", GOOD, "must keep the placeholders",
             {"de": "combine.image-index\tBild %@ von %d (100%%)\n"})
expect_error("translation of an unknown key", GOOD, "is not in the catalogue", {"de": "action.nothing\tNichts\n"})
expect_error("percent in a translated fixed text", GOOD, "holds '%'", {"fr": "action.capture-area\t100%\n"})

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
