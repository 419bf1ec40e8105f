#!/usr/bin/env python3
"""include_rules.py SOURCE_DIR: fails (exit 1) naming each #include that crosses the layers.

Each folder may include from the folders listed for it (project-root paths, "engine/core/Node.h"), and the
outside libraries are reached only from the folders that wrap them; docs/architecture.md explains the layers.
The most specific folder of a file decides (engine/render before engine).
"""
import os
import re
import sys

ENGINE_BASE = ["engine/platform"]
LAYERS = {
    "engine/platform": ENGINE_BASE,
    "engine/core": ENGINE_BASE + ["engine/core"],
    "engine/render": ENGINE_BASE + ["engine/core", "engine/render"],
    "engine/widgets": ENGINE_BASE + ["engine/core", "engine/render", "engine/widgets"],
    "engine/fx": ENGINE_BASE + ["engine/core", "engine/render", "engine/fx"],
    "engine/physics": ENGINE_BASE + ["engine/core", "engine/physics"],
    "engine/audio": ENGINE_BASE + ["engine/audio"],
    "engine/gallery": ENGINE_BASE + ["engine/core", "engine/render", "engine/widgets", "engine/fx", "engine/gallery"],
    "host": ["engine/platform", "engine/core", "host", "blib"],
    "game": ["engine", "host", "game", "blib"],
    "tools/stagec": ["engine/platform", "game/board", "tools/stagec", "blib"],
    "tools/sim": ["engine", "host", "game", "tools/sim", "blib"],
    "server": ["server", "blib"],
}
# Outside headers by their first path part (or file name), and the folders that may include them.
OUTSIDE = {
    "SDL2": ["engine/render", "engine/audio", "engine/gallery"],
    "chipmunk": ["engine/physics"],
    "sqlite3.h": ["engine/platform", "server"],
    "curl": ["engine/platform"],
    "httplib.h": ["server"],
    "libpq-fe.h": ["server"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    best = None
    for folder in LAYERS:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def allowed(target, folders):
    return any(target == f or target.startswith(f + "/") for f in folders)


def problems(root):
    found = []
    for top in ("engine", "host", "game", "tools", "server"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                layer = layer_of(path)
                if layer is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, target = m.groups()
                        where = f"{path}:{number}: {quote}{target}{'>' if quote == '<' else quote}"
                        if quote == '"':
                            if target.startswith("."):
                                found.append(f"{where}: include from the project root, not with ..")
                            elif "/" not in target:
                                found.append(f"{where}: include from the project root (folder/File.h)")
                            elif not allowed(target, LAYERS[layer]):
                                found.append(f"{where}: {layer} may include only {', '.join(LAYERS[layer])}")
                        else:
                            key = target.split("/")[0]
                            if key in OUTSIDE and not allowed(path, OUTSIDE[key]):
                                found.append(f"{where}: only {', '.join(OUTSIDE[key])} may use {key}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = problems(root)
    for p in found:
        print(p)
    if found:
        print(f"{len(found)} includes cross the layers (docs/architecture.md)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
