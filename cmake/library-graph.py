#!/usr/bin/env python3
"""library-graph.py DOT: the libraries of blib and what each links directly, as text, from CMake's graph.

    cmake -S . -B build --graphviz=build/graph/blib.dot && python3 cmake/library-graph.py build/graph/blib.dot
"""
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
names = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', text))
links = {}
for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text):
    links.setdefault(names[a], set()).add(names[b])
# The game's and the engine's libraries; the tools' and the server's own are leaves of no interest here.
ours = sorted(n for n in names.values() if n.startswith("blib_") and not n.startswith(
    ("blib_sim", "blib_levelfuzz", "blib_stagec", "blib_server", "blib_chipmunk", "blib_version")))
for lib in ours:
    print(f"{lib:20s} -> {' '.join(sorted(d for d in links.get(lib, ()) if d in ours))}".rstrip())
