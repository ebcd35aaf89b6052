#!/usr/bin/env python3
"""Writes the user sections of README.md from the user guide, docs/vx20-guide.html.

The guide is the one source: every <section class="readme"> of it is turned into Markdown
and put between the BEGIN and END markers of README.md; the rest of the README is left as
it is. With --check nothing is written: the exit status is 1, with a diff, when the README
does not hold what the guide says (edit the guide, then run this script without --check).

The guide keeps to a small set of HTML elements; any other element is refused, so that
nothing in it can be lost on the way into the README.
"""

import argparse
import difflib
import html.parser
import pathlib
import re
import sys
import textwrap

ROOT = pathlib.Path(__file__).resolve().parent.parent
GUIDE = ROOT / "docs" / "vx20-guide.html"
README = ROOT / "README.md"
BEGIN = "<!-- BEGIN user guide: generated from docs/vx20-guide.html by scripts/guide-to-readme.py; edit the guide, not this part -->"
END = "<!-- END user guide -->"
WIDTH = 92
# Images and links in the guide are relative to docs/; in the README to the repository root.
GUIDE_DIR = "docs/"

INLINE = {"code", "strong", "em", "a", "img", "br"}
BLOCK = {"h2", "h3", "p", "ul", "ol", "li", "pre", "table", "tr", "th", "td"}


class Node:
    def __init__(self, tag, attrs):
        self.tag = tag
        self.attrs = dict(attrs)
        self.children = []


class TreeBuilder(html.parser.HTMLParser):
    """Builds a tree of the guide's <section class="readme"> elements only."""

    VOID = {"img", "br", "meta", "link"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.sections = []
        self.stack = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if not self.stack:
            if tag == "section" and "readme" in attrs.get("class", "").split():
                node = Node(tag, attrs)
                self.sections.append(node)
                self.stack.append(node)
            return
        if tag not in INLINE and tag not in BLOCK:
            line, _ = self.getpos()
            raise SystemExit(f"{GUIDE}:{line}: <{tag}> cannot be written into the README")
        node = Node(tag, attrs)
        self.stack[-1].children.append(node)
        if tag not in self.VOID:
            self.stack.append(node)

    def handle_endtag(self, tag):
        if not self.stack or tag in self.VOID:
            return
        if self.stack[-1].tag != tag:
            line, _ = self.getpos()
            raise SystemExit(f"{GUIDE}:{line}: </{tag}> closes <{self.stack[-1].tag}>")
        self.stack.pop()

    def handle_data(self, data):
        if self.stack:
            self.stack[-1].children.append(data)


def relative(target):
    if re.match(r"^[a-z]+:|^#|^/", target):
        return target
    return GUIDE_DIR + target


def inline(children, in_code=False):
    """The Markdown of inline content, with white space folded to single blanks."""
    out = []
    for child in children:
        if isinstance(child, str):
            text = re.sub(r"\s+", " ", child)
            if not in_code:
                text = text.replace("*", r"\*")
            out.append(text)
        elif child.tag == "code":
            out.append("`" + inline(child.children, in_code=True) + "`")
        elif child.tag == "strong":
            out.append("**" + inline(child.children) + "**")
        elif child.tag == "em":
            out.append("*" + inline(child.children) + "*")
        elif child.tag == "a":
            href = child.attrs.get("href", "")
            text = inline(child.children)
            # Links within the guide lead nowhere in the README: keep their text only.
            out.append(text if href.startswith("#") else f"[{text}]({relative(href)})")
        elif child.tag == "img":
            out.append(f"![{child.attrs.get('alt', '')}]({relative(child.attrs['src'])})")
        elif child.tag == "br":
            out.append("\n")
        else:
            raise SystemExit(f"{GUIDE}: <{child.tag}> inside running text")
    return "".join(out)


def wrap(text, first="", rest=""):
    """Fills `text` to WIDTH columns without breaking a code span or a link."""
    words = re.findall(r"`[^`]*`\S*|\[[^\]]*\]\([^)]*\)\S*|\S+", text.strip())
    lines, line, empty = [], first, True
    for word in words:
        if not empty and len(line) + 1 + len(word) > WIDTH:
            lines.append(line)
            line = rest + word
        else:
            line = line + ("" if empty else " ") + word
        empty = False
    lines.append(line)
    return "\n".join(lines)


def pre_text(node):
    parts = []
    for child in node.children:
        parts.append(child if isinstance(child, str) else pre_text(child))
    return "".join(parts)


def block(node):
    """The Markdown of a block element: a list of paragraphs (strings)."""
    if node.tag == "h2":
        return ["## " + inline(node.children).strip()]
    if node.tag == "h3":
        return ["### " + inline(node.children).strip()]
    if node.tag == "p":
        return [wrap(inline(node.children))]
    if node.tag == "pre":
        text = textwrap.dedent(pre_text(node)).strip("\n")
        return ["\n".join(("    " + line).rstrip() for line in text.split("\n"))]
    if node.tag in ("ul", "ol"):
        items = [c for c in node.children if not isinstance(c, str)]
        lines = []
        for number, item in enumerate(items, 1):
            if item.tag != "li":
                raise SystemExit(f"{GUIDE}: <{item.tag}> inside <{node.tag}>")
            marker = "- " if node.tag == "ul" else f"{number}. "
            lines.append(wrap(inline(item.children), marker, " " * len(marker)))
        return ["\n".join(lines)]
    if node.tag == "table":
        rows = [c for c in node.children if not isinstance(c, str)]
        lines = []
        for index, row in enumerate(rows):
            cells = [c for c in row.children if not isinstance(c, str)]
            texts = [inline(c.children).strip().replace("|", r"\|") for c in cells]
            lines.append("| " + " | ".join(texts) + " |")
            if index == 0:
                lines.append("|" + "---|" * len(cells))
        return ["\n".join(lines)]
    raise SystemExit(f"{GUIDE}: <{node.tag}> where a block was expected")


def markdown(sections):
    paragraphs = []
    for section in sections:
        for child in section.children:
            if isinstance(child, str):
                if child.strip():
                    raise SystemExit(f"{GUIDE}: text outside a block: {child.strip()[:40]}")
                continue
            paragraphs.extend(block(child))
    return "\n\n".join(paragraphs) + "\n"


def expected_readme(readme_text, guide_text):
    builder = TreeBuilder()
    builder.feed(guide_text)
    builder.close()
    if not builder.sections:
        raise SystemExit(f"{GUIDE}: no <section class=\"readme\">")
    begin = readme_text.find(BEGIN)
    end = readme_text.find(END)
    if begin < 0 or end < begin:
        raise SystemExit(f"{README}: the markers\n  {BEGIN}\n  {END}\nare missing")
    return readme_text[: begin + len(BEGIN)] + "\n\n" + markdown(builder.sections) + "\n" + readme_text[end:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="only compare; exit 1 with a diff when the README differs")
    args = parser.parse_args()
    readme_text = README.read_text(encoding="utf-8")
    wanted = expected_readme(readme_text, GUIDE.read_text(encoding="utf-8"))
    if wanted == readme_text:
        return 0
    if args.check:
        sys.stdout.writelines(difflib.unified_diff(
            readme_text.splitlines(True), wanted.splitlines(True),
            "README.md", "README.md as the guide has it"))
        print("\nREADME.md and docs/vx20-guide.html disagree: edit the guide, then run "
              "scripts/guide-to-readme.py")
        return 1
    README.write_text(wanted, encoding="utf-8")
    print("README.md written from docs/vx20-guide.html")
    return 0


if __name__ == "__main__":
    sys.exit(main())
