#!/usr/bin/env python3
"""Checks that every message the user guide quotes is one the programs can show.

Each <code class="msg"> of docs/vx20-guide.html must be found, white space folded, in the
text of a string literal under src/ (adjacent literals joined, as the compiler joins them).
Exit status 1, with the quotes not found, when a message was reworded in the code and not
in the guide, or the other way round.
"""

import html.parser
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GUIDE = ROOT / "docs" / "vx20-guide.html"

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Literals separated by nothing but white space (or comments) are one string.
JOINED = re.compile(r'(?:"(?:[^"\\\n]|\\.)*"(?:\s|//[^\n]*\n)*)+')


class Quotes(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.quotes = []
        self.depth = 0

    def handle_starttag(self, tag, attrs):
        if tag == "code" and "msg" in (dict(attrs).get("class") or "").split():
            self.depth = 1
            self.quotes.append("")
        elif self.depth:
            self.depth += 1

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.quotes[-1] += data


def fold(text):
    return re.sub(r"\s+", " ", text)


def program_texts():
    texts = []
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        source = path.read_text(encoding="utf-8")
        for run in JOINED.finditer(source):
            joined = "".join(LITERAL.findall(run.group(0)))
            texts.append(fold(joined.replace("\\n", "\n").replace('\\"', '"')))
    return texts


def main():
    parser = Quotes()
    parser.feed(GUIDE.read_text(encoding="utf-8"))
    if not parser.quotes:
        print(f"{GUIDE}: no <code class=\"msg\"> found")
        return 1
    texts = program_texts()
    missing = [q for q in parser.quotes if not any(fold(q) in t for t in texts)]
    for quote in missing:
        print(f"not shown by any program: \"{fold(quote)}\"")
    if missing:
        print(f"Make {GUIDE.relative_to(ROOT)} quote the messages as src/ words them.")
        return 1
    print(f"{len(parser.quotes)} quoted messages found in src/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
