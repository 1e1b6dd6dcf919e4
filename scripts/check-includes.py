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

Inside a library the sub-folders have floors too. A library folder (one with
a CMakeLists.txt) writes its order in a comment there, lowest first, sub-folders
of one floor separated by commas and floors by "<", ended by a full stop:

    # Sub-folder floors, lowest first: records < connectivity < exports, files <
    #   ascii.

A sub-folder includes only sub-folders of lower floors of its library (never
one beside it), the files directly in the library folder stand below all of
its sub-folders, and every sub-folder of the library has a place in the order.
A folder that holds libraries of its own (schematic/: database < outputs <
editor) writes the order of those the same way; each library inside it keeps
its own order as well. In a folder with a CMakeLists.txt that writes no order,
two sub-folders may still not include each other, directly or round a longer
loop: the script names every loop with one include of each step.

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
# The same for includes between the sub-folders of one library.
TEMPORARY_FLOOR_ALLOWED = set()

FLOORS_MARK = re.compile(r"sub-folder floors, lowest first[^:]*:(.*)", re.IGNORECASE)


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


def read_floors(root):
    """{library folder: {sub-folder: floor}} from the CMakeLists.txt comments,
    the folders with a CMakeLists.txt that write no order, and the problems of
    the orders themselves."""
    libraries, unordered, problems = {}, [], []
    for top in sorted(TOP_FOLDERS):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "CMakeLists.txt" not in files:
                continue
            library = os.path.relpath(folder, root).replace(os.sep, "/")
            text, reading = "", False
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                for line in f:
                    if not line.lstrip().startswith("#"):
                        if reading:
                            break
                        continue
                    body = line.lstrip()[1:]
                    if not reading:
                        match = FLOORS_MARK.search(body)
                        if not match:
                            continue
                        body, reading = match.group(1), True
                    text += " " + body
                    if "." in body:
                        break
            if not reading:
                unordered.append(library)
                continue
            if "." not in text:
                problems.append(f"{library}/CMakeLists.txt: the sub-folder floors end without a full stop")
            floors = {}
            for number, floor in enumerate(text.split(".")[0].split("<")):
                for name in floor.split(","):
                    name = name.strip()
                    if not name:
                        continue
                    if name in floors:
                        problems.append(f"{library}/CMakeLists.txt: {name}/ stands on two floors")
                    floors[name] = number
            present = {d for d in os.listdir(folder) if os.path.isdir(os.path.join(folder, d))}
            for name in sorted(present - set(floors)):
                problems.append(f"{library}/{name}/: not in the sub-folder floors of {library}/CMakeLists.txt")
            for name in sorted(set(floors) - present):
                problems.append(f"{library}/CMakeLists.txt: the floors name {name}/, which is no sub-folder")
            libraries[library] = floors
    return libraries, unordered, problems


def sub_folder_of(path, library):
    """The sub-folder of a library that holds a path (None for a file of the
    library folder itself), or False when the library does not hold it."""
    if not path.startswith(library + "/"):
        return False
    rest = path[len(library) + 1:].split("/")
    return rest[0] if len(rest) > 1 else None


def floor_problem(path, include, libraries):
    """Why an include of a library's file breaks the sub-folder floors of a
    library that holds both (the innermost first), or None."""
    for library in sorted(libraries, key=len, reverse=True):
        source, target = sub_folder_of(path, library), sub_folder_of(include, library)
        if source is False or target is False or target is None or target == source:
            continue
        floors = libraries[library]
        if source is None:
            return f"the files of {library}/ itself stand below its sub-folders"
        if source not in floors or target not in floors:
            continue  # told once as a sub-folder that is not in the order
        if floors[target] == floors[source]:
            return f"{source}/ and {target}/ stand on one floor of {library}/"
        if floors[target] > floors[source]:
            return f"{target}/ stands above {source}/ in {library}/"
    return None


def loops(edges):
    """The loops of a graph {(from, to): example}, each as the list of its
    steps (from, to), found as the strongly connected components of two or more
    nodes; a shortest loop through the component's first node is named."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    found = []
    for component in components:
        start, members = component[0], set(component)
        came_from, queue = {start: None}, [start]
        while queue:  # breadth first: the shortest way back to start
            node = queue.pop(0)
            if node != start and start in graph[node]:
                break
            for nxt in sorted(graph[node] & members):
                if nxt not in came_from:
                    came_from[nxt] = node
                    queue.append(nxt)
        steps, node = [(node, start)], node
        while came_from[node] is not None:
            steps.insert(0, (came_from[node], node))
            node = came_from[node]
        found.append(steps)
    return found


def check(root):
    libraries, unordered, problems = read_floors(root)
    used_allowances = set()
    # {folder without an order: {(sub-folder, sub-folder): first include}}
    unordered_edges = {folder: {} for folder in unordered}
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
                        why = floor_problem(path, include, libraries)
                        if why and (path, include) in TEMPORARY_FLOOR_ALLOWED:
                            used_allowances.add((path, include))
                        elif why:
                            problems.append(f'{path}:{number}: includes "{include}": {why}')
                        for outer, edges in unordered_edges.items():
                            source, target = sub_folder_of(path, outer), sub_folder_of(include, outer)
                            if source and target and source != target:
                                edges.setdefault((source, target), f'{path}:{number} includes "{include}"')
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
    for outer, edges in sorted(unordered_edges.items()):
        for steps in loops(edges):
            ring = " -> ".join(f"{a}/" for a, _ in steps) + f" -> {steps[0][0]}/"
            problems.append(f"{outer}/: its sub-folders include each other in a loop ({ring}): " +
                            "; ".join(edges[step] for step in steps))
    return problems, (TEMPORARY_ALLOWED | TEMPORARY_FLOOR_ALLOWED) - used_allowances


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
        print(f"{len(problems)} problem(s) with the folder floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
