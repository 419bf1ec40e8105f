"""Skeletons in the subset of the Spine 3.8 JSON format that docs/skeleton-format.md describes.

The manifest gives each part (one bone, one slot, one region attachment) its setup pose, and each animation a
duration and per-part tracks: "rot" [[t, deg]], "move" [[t, dx, dy]] (offsets from the setup position), "scale"
[[t, sx, sy]] (absolute scales), "alpha" [[t, a]] with t as a fraction of the duration, or the shorthands "spin",
"sway", "bob", "pulse" and "blink".
"""
import json

MAX_ROT_STEP = 90  # Spine takes the short way between two angle keys, so keys of a spin must stay close


def region_name(skel, part):
    return f"{skel}_{part}"


def _expand_track(tr):
    out = {k: list(v) for k, v in tr.items() if k in ("rot", "move", "scale", "alpha")}
    if "spin" in tr:
        out["rot"] = [[0, 0], [1, tr["spin"]]]
    if "sway" in tr:
        d = tr["sway"]
        out["rot"] = [[0, 0], [0.25, d], [0.75, -d], [1, 0]]
    if "bob" in tr:
        dx, dy = tr["bob"]
        out["move"] = [[0, 0, 0], [0.5, dx, dy], [1, 0, 0]]
    if "pulse" in tr:
        s = tr["pulse"]
        out["pulse"] = [[0, 1, 1], [0.5, s, s], [1, 1, 1]]
    if "blink" in tr:
        a0, a1 = tr["blink"]
        out["alpha"] = [[0, a0], [0.5, a1], [1, a0]]
    if "rot" in out:
        out["rot"] = _split_turns(out["rot"])
    return out


def _split_turns(keys):
    """Adds keys between two angle keys that are MAX_ROT_STEP or more apart."""
    res = [keys[0]]
    for (t0, a0), (t1, a1) in zip(keys, keys[1:]):
        n = int(abs(a1 - a0) // MAX_ROT_STEP)
        for k in range(1, n + 1):
            f = k / (n + 1)
            res.append([t0 + (t1 - t0) * f, a0 + (a1 - a0) * f])
        res.append([t1, a1])
    return res


def _r(v):
    return round(float(v), 4)


def _color(rgba, a=None):
    rgb = rgba[:6]
    alpha = rgba[6:8] if a is None else f"{max(0, min(255, round(a * 255))):02x}"
    return rgb + alpha


def build(sk, sizes):
    """The skeleton JSON (as a dict) of manifest entry `sk`; `sizes` maps region name to (w, h)."""
    name = sk["name"]
    bones = [{"name": "root", "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1}]
    slots, attachments, setup = [], {}, {}
    for part in sk["parts"]:
        pn = part["name"]
        sx, sy = part.get("scale", [1, 1])
        setup[pn] = {"scale": (sx, sy), "color": part.get("color", "ffffffff")}
        bones.append({"name": pn, "parent": part.get("parent", "root"), "x": _r(part.get("x", 0)),
                      "y": _r(part.get("y", 0)), "rotation": _r(part.get("rot", 0)), "scaleX": _r(sx),
                      "scaleY": _r(sy)})
        reg = region_name(name, pn)
        slots.append({"name": pn, "bone": pn, "attachment": reg, "color": setup[pn]["color"]})
        w, h = sizes[reg]
        attachments[pn] = {reg: {"x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1, "width": w, "height": h}}
    anims = {}
    for an, anim in sk["anims"].items():
        dur = anim["dur"]
        bt, st = {}, {}
        for pn, tr in anim["tracks"].items():
            tr = _expand_track(tr)
            b = {}
            if "rot" in tr:
                b["rotate"] = [{"time": _r(t * dur), "angle": _r(a)} for t, a in tr["rot"]]
            if "move" in tr:
                b["translate"] = [{"time": _r(t * dur), "x": _r(x), "y": _r(y)} for t, x, y in tr["move"]]
            if "scale" in tr:
                sx, sy = setup[pn]["scale"]
                # Spine multiplies a scale key with the setup scale; the manifest gives absolute scales.
                b["scale"] = [{"time": _r(t * dur), "x": _r(x / sx), "y": _r(y / sy)} for t, x, y in tr["scale"]]
            if "pulse" in tr:
                b["scale"] = [{"time": _r(t * dur), "x": _r(x), "y": _r(y)} for t, x, y in tr["pulse"]]
            if b:
                bt[pn] = b
            if "alpha" in tr:
                st[pn] = {"color": [{"time": _r(t * dur), "color": _color(setup[pn]["color"], a)}
                                    for t, a in tr["alpha"]]}
        for timeline in list(bt.values()) + list(st.values()):
            for keys in timeline.values():
                # every timeline reaches the end, so the length of an animation is its duration
                if keys[-1]["time"] < _r(dur):
                    keys.append(dict(keys[-1], time=_r(dur)))
        a = {}
        if bt:
            a["bones"] = bt
        if st:
            a["slots"] = st
        anims[an] = a
    return {"skeleton": {"width": sk["size"][0], "height": sk["size"][1]}, "bones": bones, "slots": slots,
            "skins": [{"name": "default", "attachments": attachments}], "animations": anims}


def dumps(doc):
    return json.dumps(doc, indent=1, sort_keys=False) + "\n"
