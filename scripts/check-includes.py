#!/usr/bin/env python3
"""Holds the folder floors: a source file includes only folders below its own.

    scripts/check-includes.py [source root]

The folders, lowest first:

    platform/ < kit/ < suite/ < board/, schematic/ < photoplot/ < programs

and board/ and schematic/ never include each other. The programs are
boardeditor/, photoplotter/, circuiteditor/, symbolutility/ and packager/.
Tests of a folder (tests/<folder>/...) may include what that folder may
include, plus the shared test support (tests/support/) and the test support
of the folders they may include (tests/board/support/ counts as board/).
tests/fuzz/, bench/ and tools/ sit above everything and are not checked.

Only quoted includes that start with a folder of the tree are looked at;
headers generated into the build folder ("AsciiTables.h") and system headers
are not. Prints file:line and the include for every one that goes upwards or
sideways, and exits with 1 when there is any.
"""

import os
import re
import sys

PROGRAMS = ("boardeditor", "photoplotter", "circuiteditor", "symbolutility", "packager")

# What each folder may not include.
FORBIDDEN = {
    "platform": ("kit", "suite", "board", "schematic", "photoplot") + PROGRAMS,
    "kit": ("suite", "board", "schematic", "photoplot") + PROGRAMS,
    "suite": ("board", "schematic", "photoplot") + PROGRAMS,
    "board": ("schematic", "photoplot") + PROGRAMS,
    "schematic": ("board", "photoplot") + PROGRAMS,
    "photoplot": ("schematic",) + PROGRAMS,
}
# A program includes the libraries it is built from, never another program.
for program in PROGRAMS:
    others = tuple(p for p in PROGRAMS if p != program)
    if program in ("boardeditor", "photoplotter"):
        FORBIDDEN[program] = ("schematic",) + others
    else:
        FORBIDDEN[program] = ("board", "photoplot") + others
# The shared test support serves the tests of every folder, the lowest too,
# so it stands where suite/ stands.
FORBIDDEN["tests/support"] = FORBIDDEN["suite"]

TOP_FOLDERS = {folder.split("/")[0] for folder in FORBIDDEN}
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

# Includes that are let through for now, as (file, include) pairs. Each one is
# a file that another piece of work is moving out of the way; remove its line
# when that work lands (the script names lines that no longer match anything).
TEMPORARY_ALLOWED = set()


def floor_of(path):
    """The folder whose floor a source file (relative to the root) stands on,
    or None for files that are not checked."""
    parts = path.split("/")
    if parts[0] != "tests":
        return parts[0] if parts[0] in FORBIDDEN else None
    if len(parts) > 2 and parts[1] == "support":
        return "tests/support"
    if len(parts) > 2 and parts[1] in FORBIDDEN:
        return parts[1]
    return None


def folder_included(include):
    """The folder an include reaches into, counting a folder's test support as
    the folder itself; None for includes outside the tree's folders."""
    parts = include.split("/")
    if len(parts) < 2 or parts[0] not in TOP_FOLDERS:
        return None
    if parts[0] != "tests":
        return parts[0]
    if parts[1] == "support":
        return "tests/support"
    return parts[1] if parts[1] in FORBIDDEN else None


def check(root):
    problems = []
    used_allowances = set()
    for top in sorted(TOP_FOLDERS):
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                floor = floor_of(path)
                if floor is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        include = match.group(1)
                        reached = folder_included(include)
                        if reached is None:
                            continue
                        if reached not in FORBIDDEN[floor]:
                            continue
                        if (path, include) in TEMPORARY_ALLOWED:
                            used_allowances.add((path, include))
                            continue
                        who = f"{floor}/" if path.startswith(floor + "/") else f"tests of {floor}/"
                        problems.append(f'{path}:{number}: includes "{include}": '
                                        f"{who} may not include {reached}/")
    return problems, TEMPORARY_ALLOWED - used_allowances


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    problems, stale = check(root)
    for path, include in sorted(stale):
        print(f'note: the temporary allowance for {path} including "{include}" '
              "is no longer needed; remove it", file=sys.stderr)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the folder floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
