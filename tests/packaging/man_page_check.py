#!/usr/bin/env python3
"""Checks a manual page source against the program it describes.

- Every option that PROGRAM --help lists (a line starting with two blanks and a dash) is described
  under OPTIONS in the page, and every option the page describes is in --help.
- The page has an EXIT STATUS term for each status given with --status, and an ENVIRONMENT term
  for each variable given with --environment.
- With --json-runs, every key that the program writes in JSON for a steady tone, with and without
  --summary and --assist, for one input and for two, is described under JSON OUTPUT.

Usage: man_page_check.py PAGE.md PROGRAM [--status N...] [--environment NAME...] [--json-runs]
Prints one line for each thing missing, saying where to add it, and exits 1 if there is any.
"""

import argparse
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

OPTION = re.compile(r"-{1,2}[A-Za-z0-9][\w-]*|--(?=\s|,|$)")


def help_options(program):
    text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    options = set()
    for line in text.splitlines():
        # "  -h, --help  show ..." or "  --duration SECONDS": the names before the description.
        if re.match(r"  -", line):
            names = re.match(r"  ((?:-{1,2}[\w-]*(?:[ =][A-Z][A-Z.|_]*)?(?:, )?)+)", line).group(1)
            options |= set(OPTION.findall(names))
    return options


def sections(page_lines):
    """The page's lines by section name."""
    found, name = {}, None
    for line in page_lines:
        if line.startswith("# "):
            name = line[2:].strip().upper()
            found[name] = []
        elif name:
            found[name].append(line)
    return found


def terms(lines):
    """The bold words of each term line: a line of **bold** words followed by a ': ' line."""
    found = set()
    for line, following in zip(lines, lines[1:] + [""]):
        if line.startswith("**") and following.startswith(": "):
            found |= set(re.findall(r"\*\*(.+?)\*\*", line))
    return found


def sine_block_file(directory):
    """Half a second of a steady 440 Hz sine, raw signed 16-bit little-endian mono 44,100 Hz."""
    path = os.path.join(directory, "a440.raw")
    samples = (int(10000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(22050))
    with open(path, "wb") as f:
        f.write(b"".join(struct.pack("<h", s) for s in samples))
    return path


def json_keys(program):
    keys = set()
    with tempfile.TemporaryDirectory() as directory:
        raw = sine_block_file(directory)
        for extra in ([], ["--summary"], ["--assist"], ["--summary", "--assist"]):
            for inputs in ([raw], [raw, raw]):
                run = subprocess.run([program, "--raw", "--json", *extra, *inputs],
                                     check=True, capture_output=True, text=True)
                for line in run.stdout.splitlines():
                    keys |= set(json.loads(line))
    return keys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page")
    parser.add_argument("program")
    parser.add_argument("--status", nargs="*", default=[])
    parser.add_argument("--environment", nargs="*", default=[])
    parser.add_argument("--json-runs", action="store_true")
    args = parser.parse_args()

    with open(args.page, encoding="utf-8") as f:
        page = sections(f.read().splitlines())
    name = os.path.basename(args.program)
    problems = []

    listed = help_options(args.program)
    described = {t for t in terms(page.get("OPTIONS", [])) if t.startswith("-")}
    for option in sorted(listed - described):
        problems.append(f"{name} --help lists {option}, which {args.page} does not describe: "
                        f"add a '**{option}**' term with its ': ' lines under '# OPTIONS'")
    for option in sorted(described - listed):
        problems.append(f"{args.page} describes {option}, which {name} --help does not list: "
                        f"add it to the help text, or take it out of the page")

    for section, wanted in (("EXIT STATUS", args.status), ("ENVIRONMENT", args.environment)):
        have = terms(page.get(section, []))
        for item in wanted:
            if item not in have:
                problems.append(f"{args.page} has no '**{item}**' term under '# {section}'")

    if args.json_runs:
        have = terms(page.get("JSON OUTPUT", []))
        for key in sorted(json_keys(args.program) - have):
            problems.append(f"{name} writes the JSON key {key}, which {args.page} does not "
                            f"describe: add a '**{key}**' term under '# JSON OUTPUT'")

    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"ok: {args.page} matches {name}: options {' '.join(sorted(listed))}")


if __name__ == "__main__":
    main()
