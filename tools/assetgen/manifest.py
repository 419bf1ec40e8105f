"""Reads manifest.json and expands its templated entries. Shared by the generator and the asset test."""
import itertools
import json
import re

_WHOLE = re.compile(r"^\{(\w+)\}$")


def _subst(value, env):
    if isinstance(value, str):
        m = _WHOLE.match(value)
        if m and m.group(1) in env:
            return env[m.group(1)]
        return value.format(**env) if "{" in value else value
    if isinstance(value, list):
        return [_subst(v, env) for v in value]
    if isinstance(value, dict):
        return {k: _subst(v, env) for k, v in value.items()}
    return value


def _values(v):
    if isinstance(v, dict) and "range" in v:
        a, b = v["range"]
        return list(range(a, b + 1))
    return list(v)


def expand(entries, defaults=None):
    """Entries with a "for" {var: values} become one entry per combination; "{var}" in strings is replaced.
    Each entry may also carry "table" {var: {key: value}} to look values up by a loop variable."""
    out = []
    for e in entries:
        e = dict(defaults or {}, **e)
        loops = e.pop("for", None)
        tables = e.pop("table", {})
        if not loops:
            out.append(e)
            continue
        names = list(loops)
        for combo in itertools.product(*(_values(loops[n]) for n in names)):
            env = dict(zip(names, combo))
            for var, tab in tables.items():
                row = tab.get(str(env[var]), {})
                env.update(row)
            item = _subst(e, env)
            for var, tab in tables.items():
                item.update(tab.get(str(env[var]), {}))
            out.append(item)
    return out


def _contrast_twins(frames):
    """Words marked "hc": true get a twin "<name>.hc" in white letters with a dark edge, which the game
    shows under its high-contrast setting: on the darkened panels in place of dark letters, and over the
    map's art in place of the thinner-edged captions."""
    twins = []
    for f in frames:
        if f.pop("hc", False):
            twin = {k: v for k, v in f.items() if k not in ("fill", "stroke", "stroke_w")}
            twin["name"] = f["name"] + ".hc"
            # Letters that were already light get an edge half as heavy again; dark letters turned light
            # keep the usual edge, so that the twin stays the size of its place on the panel.
            if f.get("stroke", "dark") == "dark":
                twin["stroke_w"] = round(max(2.5, f.get("px", 30) * 0.18), 1)
            twins.append(twin)
    return twins


def load(path):
    with open(path, encoding="utf-8") as f:
        m = json.load(f)
    frames = []
    for group in m["frames"]:
        frames.extend(expand(group["items"], {k: v for k, v in group.items() if k != "items"}))
    frames.extend(_contrast_twins(frames))
    m["frames"] = frames
    m["images"] = expand(m.get("images", []))
    m["sounds"] = expand(m.get("sounds", []))
    names = [f["name"] for f in frames]
    dup = {n for n in names if names.count(n) > 1}
    if dup:
        raise ValueError(f"frame names used twice in the manifest: {sorted(dup)}")
    return m


def resource_files(m):
    """Every file the generator writes into Resources, relative to it."""
    files = set()
    for sheet in m["sheets"]:
        files.update({sheet + ".plist", sheet + ".png"})
    for sk in m["skeletons"]:
        files.update({sk["name"] + ".json", sk["name"] + ".atlas", sk["name"] + ".png"})
    files.update({m["fight_atlas"]["name"] + ".atlas", m["fight_atlas"]["name"] + ".png"})
    for pt in m["particles"]:
        files.add(pt["name"] + ".plist")
    for im in m["images"]:
        files.add(im["name"] + ".png")
    for s in m["sounds"]:
        files.add(s["name"] + ".mp3")
    for f in m["fonts"]:
        files.add("fonts/" + f)
    return sorted(files)
