#!/usr/bin/env python3
"""fold-part-files.py [ROOT]: moves the sources of leftover part files (engine/, game/, host/ <folder>/*.cmake,
as branches made before the explicit lists still add them) into the folder's list in its CMakeLists.txt, sorted,
and deletes the part files. The libraries the part files linked are printed, not moved: inside the game they
are gone (one library), and an outside one goes by hand to the folder's target_link_libraries.
"""
import glob
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "."
LIST = re.compile(r"^((?:add_library\(\S+ STATIC|target_sources\(\S+ PRIVATE)\n)((?:  \S+\.cpp\n)*)\)", re.M)

for part in sorted(glob.glob(os.path.join(root, "*", "**", "*.cmake"), recursive=True)):
    rel = os.path.relpath(part, root)
    if not rel.startswith(("engine/", "game/", "host/")):
        continue
    text = open(part).read()
    sources = re.findall(r"[\w./-]+\.cpp", text)
    for links in re.findall(r"target_link_libraries\([^)]*\)", text):
        print(f"{rel}: not moved: {' '.join(links.split())}")
    lists = os.path.join(os.path.dirname(part), "CMakeLists.txt")
    body = open(lists).read()
    m = LIST.search(body)
    if not m:
        sys.exit(f"{lists}: no source list to add {' '.join(sources)} to; add them by hand")
    have = re.findall(r"\S+\.cpp", m.group(2))
    merged = sorted(set(have) | set(sources))
    body = body[: m.start(2)] + "".join(f"  {s}\n" for s in merged) + body[m.end(2):]
    open(lists, "w").write(body)
    os.remove(part)
    print(f"{rel}: {' '.join(sources) or 'no sources'} -> {os.path.relpath(lists, root)}")
