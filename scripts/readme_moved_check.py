#!/usr/bin/env python3
"""Checks that notes moved out of README.md were not lost on the way.

Every sentence, table row and code line of README.md as it was at a git revision must be found in the
docs/ pages of the work tree (and every screenshot it showed must still be shown there). Markdown
markup, link targets and line breaks are ignored, so a sentence may move between pages and
paragraphs. Prints what is missing and exits 1 when anything is.

    python3 scripts/readme_moved_check.py REVISION [--also README.md]
"""
import argparse
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def plain(text):
    """Markdown to comparable text: no images, link targets, emphasis, list marks or 'docs/' prefixes."""
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", " ", text)
    text = re.sub(r"\]\([^)]*\)", "]", text)
    text = text.replace("[", "").replace("]", "").replace("**", "").replace("docs/", "")
    return " ".join(text.split())


def units(markdown):
    """The README's statements: sentences of its prose, rows of its tables, lines of its code blocks."""
    prose, found, in_code = [], [], False
    for line in markdown.split("\n"):
        if line.startswith("```"):
            in_code = not in_code
            continue
        if in_code or line.startswith("|"):
            if line.strip() and not re.fullmatch(r"[|\-: ]+", line):
                found.append(plain(line))
            continue
        if line.startswith("#"):
            continue
        prose.append(re.sub(r"^\s*(- |\d+\. )", "\n", line))
    for paragraph in re.split(r"\n\s*\n", "\n".join(prose)):
        for sentence in re.split(r"(?<=[.!?])\s+(?=[A-Z`\"(])", plain(paragraph)):
            if sentence:
                found.append(sentence)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("revision")
    parser.add_argument("--also", action="append", default=[], help="another file that counts as docs")
    args = parser.parse_args()
    old = subprocess.run(["git", "-C", str(ROOT), "show", f"{args.revision}:README.md"], check=True,
                         capture_output=True, text=True).stdout
    pages = sorted((ROOT / "docs").glob("*.md")) + [ROOT / name for name in args.also]
    corpus = " ".join(plain(page.read_text()) for page in pages)
    shown = " ".join(page.read_text() for page in pages)

    statements = units(old)
    missing = [s for s in statements if s not in corpus]
    pictures = [p for p in re.findall(r"docs/([\w.-]+\.png)", old) if f"({p})" not in shown
                and f"(docs/{p})" not in shown]
    for sentence in missing:
        print(f"missing: {sentence}")
    for picture in sorted(set(pictures)):
        print(f"picture not shown: {picture}")
    print(f"{len(statements) - len(missing)} of {len(statements)} statements found, "
          f"{len(set(pictures))} pictures not shown")
    return 1 if missing or pictures else 0


if __name__ == "__main__":
    sys.exit(main())
