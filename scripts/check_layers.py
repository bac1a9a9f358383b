#!/usr/bin/env python3
"""The decoder's includes run one way: fails when a file under hdr/ includes one of a layer above
its own, when the two folders of the lowest layer (format/ and header/) include each other, or
when two files (a header and its source counted as one) need each other through their includes.
The layers, from the bottom: failure.h, format/ beside header/, scanline/, image/, tone/,
kernels/, path/, decode/ (docs/decoder.md)."""

import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = {"failure.h": 0, "format": 1, "header": 1, "scanline": 2, "image": 3, "tone": 4,
          "kernels": 5, "path": 6, "decode": 7}


def folder(path):
    return path.split("/")[1]


def main():
    os.chdir(ROOT)
    problems, needs = [], {}
    files = sorted(f for f in glob.glob("hdr/**/*", recursive=True) if f.endswith((".h", ".cpp")))
    for f in files:
        if folder(f) not in LAYERS:
            problems.append(f"{f}: in no layer")
            continue
        unit = os.path.splitext(f)[0]
        for inc in re.findall(r'#include "(hdr/[^"]+)"', open(f).read()):
            if folder(inc) not in LAYERS:
                problems.append(f"{f} includes {inc}, in no layer")
                continue
            if LAYERS[folder(inc)] > LAYERS[folder(f)]:
                problems.append(f"{f} includes {inc}, a layer above")
            elif LAYERS[folder(f)] == 1 and LAYERS[folder(inc)] == 1 and folder(inc) != folder(f):
                problems.append(f"{f} includes {inc}: format/ and header/ stand apart")
            if os.path.splitext(inc)[0] != unit:
                needs.setdefault(unit, set()).add(os.path.splitext(inc)[0])
    # A cycle among the units is two or more files that need each other.
    state = {}

    def visit(unit, trail):
        state[unit] = "open"
        for other in sorted(needs.get(unit, ())):
            if state.get(other) == "open":
                problems.append("files that need each other: " +
                                " -> ".join(trail[trail.index(other):] + [other]))
            elif other not in state:
                visit(other, trail + [other])
        state[unit] = "done"

    for unit in sorted(needs):
        if unit not in state:
            visit(unit, [unit])
    for p in problems:
        print("check_layers:", p, file=sys.stderr)
    if problems:
        return 1
    print(f"layers: {len(files)} files of hdr/ include only their own layer and those below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
