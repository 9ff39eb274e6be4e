#!/usr/bin/env python3
"""Checks that the includes of the product's code run one way.

The folders stand in layers: core/ at the bottom, fat/ and win32/ above it,
linux/ and ui/ on top. Inside fat/ and linux/ each sub-folder is a room, and
each file at their own level a room of one; the rooms' includes must not
close a circle, and neither must the files' own below ui/. Prints each folder's rooms from the top down with their
module counts, then every fault; exits 1 when there is one.

Usage: check-layers.py [SOURCE_DIR]
"""

import os
import re
import sys

# Which top-level folders each may include, besides itself.
ALLOWED = {
    "core": set(),
    "fat": {"core"},
    "win32": {"core"},
    "linux": {"core", "fat"},
    "ui": {"core", "win32"},
}
ROOMED = ("fat", "linux")
# A control and the form that holds it know each other, as in the class
# library ui/ copies; every other folder is free of circles between files.
CIRCLE_FREE = ("core", "fat", "win32", "linux")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# core/ is the same on every platform: no system's header, no platform test.
PLATFORM = re.compile(r'^\s*#\s*(?:include\s*<(?:sys/|unistd\.h|fcntl\.h|windows\.h|io\.h)|if.*\b_WIN32\b)', re.M)
SOURCE_ENDINGS = (".h", ".cpp", ".h.in")


def module_of(path):
    for ending in SOURCE_ENDINGS:
        if path.endswith(ending):
            return path[: -len(ending)]
    return None


def room_of(module):
    parts = module.split("/")
    if parts[0] in ROOMED and len(parts) > 2:
        return "/".join(parts[:2]) + "/"
    return module


def read_includes(root, faults):
    arrows = {}
    for top in ALLOWED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                path = os.path.relpath(os.path.join(folder, name), root)
                module = module_of(path)
                if module is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if top == "core" and PLATFORM.search(text):
                    faults.append(f"{path} knows a platform: " + PLATFORM.search(text).group(0).strip())
                targets = arrows.setdefault(module, set())
                for included in INCLUDE.findall(text):
                    target = module_of(included)
                    if target and target.split("/")[0] in ALLOWED and target != module:
                        targets.add(target)
    return arrows


def find_circle(graph):
    """One circle of the graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def floors(graph):
    level = {}

    def height(node, seen=()):
        if node in level:
            return level[node]
        below = [height(n, seen + (node,)) for n in graph.get(node, ()) if n not in seen]
        level[node] = 1 + max(below, default=0)
        return level[node]

    for node in graph:
        height(node)
    return level


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = []
    arrows = read_includes(root, faults)

    for module, targets in sorted(arrows.items()):
        top = module.split("/")[0]
        for target in sorted(targets):
            other = target.split("/")[0]
            if other != top and other not in ALLOWED[top]:
                faults.append(f"{module} includes {target}: {top}/ may not use {other}/")

    circle = find_circle({m: t for m, t in arrows.items() if m.split("/")[0] in CIRCLE_FREE})
    if circle:
        faults.append("files include each other: " + " -> ".join(circle))

    for top in ROOMED:
        rooms = {}
        members = {}
        for module, targets in arrows.items():
            if module.split("/")[0] != top:
                continue
            room = room_of(module)
            members.setdefault(room, set()).add(module)
            outward = rooms.setdefault(room, set())
            for target in targets:
                if target.split("/")[0] == top and room_of(target) != room:
                    outward.add(room_of(target))
        circle = find_circle(rooms)
        if circle:
            faults.append(f"rooms of {top}/ include each other: " + " -> ".join(circle))
            continue
        level = floors(rooms)
        print(f"{top}/, from the top floor down:")
        for room in sorted(rooms, key=lambda r: (-level[r], r)):
            count = len(members[room])
            size = f"  ({count} modules)" if room.endswith("/") else ""
            print(f"  floor {level[room]}  {room}{size}")

    for fault in faults:
        print("fault: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
