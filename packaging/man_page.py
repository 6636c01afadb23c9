#!/usr/bin/env python3
"""Turns a manual page written in a small Markdown subset into a gzipped roff man page.

The subset, one construct a line:
  % NAME SECTION            first line: the page's title and section
  # HEADING                 a section (NAME, SYNOPSIS, ...)
  text                      paragraph text; a blank line ends the paragraph
  **term**                  a term line followed by ": definition" lines (an option and what it does)
  : definition
  - item                    a bulleted item
      indented by 4         a literal block (an example command)
Inline: **bold**, *italic*, `literal` (bold). Everything else is plain text, escaped for roff.

The output is compressed with no name and no time stamp in its header, so that the same source
gives the same bytes on every build.
"""

import argparse
import gzip
import re
import sys


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    # groff reads its input as Latin-1 or ASCII: anything else goes in as a named code point.
    text = "".join(c if ord(c) < 128 else f"\\[u{ord(c):04X}]" for c in text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def inline(text):
    text = escape(text)
    text = re.sub(r"\*\*(.+?)\*\*", r"\\fB\1\\fR", text)
    text = re.sub(r"`(.+?)`", r"\\fB\1\\fR", text)
    text = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"\\fI\1\\fR", text)
    return text


def convert(lines, version, date, source):
    title = lines[0]
    match = re.fullmatch(r"%\s+(\S+)\s+(\d)", title)
    if not match:
        sys.exit(f"{source}:1: the first line must be '% NAME SECTION', not {title!r}")
    name, section = match.groups()
    out = [
        f'.TH "{name.upper()}" "{section}" "{date}" "Sonimet {version}" "User Commands"',
    ]
    in_literal = False
    for number, line in enumerate(lines[1:], start=2):
        literal = line.startswith("    ")
        if in_literal and not literal:
            out += [".fi", ".RE"]
            in_literal = False
        if literal:
            if not in_literal:
                out += [".PP", ".RS 4", ".nf"]
                in_literal = True
            out.append(escape(line[4:]))
        elif not line.strip():
            out.append(".PP")
        elif line.startswith("# "):
            out.append(f".SH {escape(line[2:].strip().upper())}")
        elif line.startswith(": "):
            out.append(inline(line[2:].strip()))
        elif line.startswith("- "):
            out += [".IP \\(bu 2", inline(line[2:].strip())]
        elif re.fullmatch(r"\*\*.+\*\*.*", line) and number < len(lines) and lines[number].startswith(": "):
            out += [".TP", inline(line.strip())]
        elif line.startswith(("#", "%", ":")):
            sys.exit(f"{source}:{number}: not understood: {line!r}")
        else:
            out.append(inline(line.strip()))
    if in_literal:
        out += [".fi", ".RE"]
    # Paragraph marks that start a section or follow one another say nothing to roff.
    tidy = []
    for line in out:
        if line == ".PP" and tidy and (tidy[-1] in (".PP", ".TP") or tidy[-1].startswith((".SH", ".TH"))):
            continue
        if line.startswith((".SH", ".TP", ".IP")) and tidy and tidy[-1] == ".PP":
            tidy.pop()
        tidy.append(line)
    while tidy and tidy[-1] == ".PP":
        tidy.pop()
    return "\n".join(tidy) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True, help="the program's version, for the footer")
    parser.add_argument("--date", required=True, help="the page's date, YYYY-MM-DD")
    parser.add_argument("source", help="the Markdown-subset page")
    parser.add_argument("output", help="the man page to write; gzipped when it ends in .gz")
    args = parser.parse_args()
    with open(args.source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if not lines:
        sys.exit(f"{args.source}: empty")
    page = convert(lines, args.version, args.date, args.source).encode("utf-8")
    with open(args.output, "wb") as f:
        if args.output.endswith(".gz"):
            with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=f, mtime=0) as z:
                z.write(page)
        else:
            f.write(page)


if __name__ == "__main__":
    main()
