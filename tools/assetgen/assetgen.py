#!/usr/bin/python3
"""Draws every picture, skeleton, particle file, sound and music file of the game into a Resources folder.

    assetgen.py --manifest manifest.json --source-root REPO --out build/Resources [--stamp FILE]
                [--contact-sheet FILE] [--jobs N] [--no-sound]

The same manifest and sources always give the same bytes.
"""
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__

import argparse
import json
import os
import shutil
import time
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

try:
    from PIL import Image
except ImportError:
    sys.exit("assetgen: Pillow is missing; install the Debian package python3-pil")

import manifest as manifest_mod  # noqa: E402
import sheets  # noqa: E402
import skeleton  # noqa: E402


def painters():
    import bubbles
    import effects
    import guides
    import scenes
    import shapes
    import ui
    return {
        "bubble": bubbles.colour_bubble, "special": bubbles.special_bubble, "blank": bubbles.blank,
        "dot": bubbles.aim_dot, "buff": bubbles.buff, "effect": effects.effect, "text": ui.text,
        "button": ui.button, "round_button": ui.round_button, "panel": ui.panel, "slot": ui.slot,
        "ribbon": ui.ribbon, "bar": ui.bar, "glyph": ui.glyph, "icon": ui.icon, "piece": scenes.piece,
        "background": scenes.background, "map": scenes.map_section, "start_bg": scenes.start_bg,
        "logo": scenes.logo, "cloud": scenes.cloud, "guide": guides.guide, "text_panel": scenes.text_panel,
        "app_icon": scenes.app_icon, "shape": shapes.shape,
    }


_PAINTERS = None


def render(entry):
    """Runs in a worker process: one manifest entry to PNG-ready RGBA."""
    global _PAINTERS
    if _PAINTERS is None:
        _PAINTERS = painters()
    try:
        img = _PAINTERS[entry["kind"]](entry)
    except Exception as e:  # name the asset, the traceback alone does not say which one failed
        raise RuntimeError(f"drawing {entry.get('name')!r} ({entry['kind']}) failed: {e!r}") from e
    return entry["name"], img.size, img.tobytes()


def render_all(entries, pool):
    out = {}
    for name, size, data in pool.map(render, entries, chunksize=4):
        out[name] = Image.frombytes("RGBA", size, data)
    return out


def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def make_sheets(m, frames, out):
    for sheet in sorted(m["sheets"]):
        imgs = {f["name"]: frames[f["name"]] for f in m["frames"] if f["sheet"] == sheet}
        page, pos = sheets.pack({n: i.size for n, i in imgs.items()})
        sheets.save_png(sheets.compose(imgs, page, pos), os.path.join(out, sheet + ".png"))
        write_text(os.path.join(out, sheet + ".plist"), sheets.plist_text(sheet + ".png", page, pos, imgs))


def skeleton_parts(m):
    entries = []
    for sk in m["skeletons"]:
        for part in sk["parts"]:
            entries.append(dict(part["draw"], name=skeleton.region_name(sk["name"], part["name"])))
    return entries


def make_skeletons(m, regions, out):
    for sk in m["skeletons"]:
        mine = {skeleton.region_name(sk["name"], p["name"]): regions[skeleton.region_name(sk["name"], p["name"])]
                for p in sk["parts"]}
        page, pos = sheets.pack({n: i.size for n, i in mine.items()})
        sheets.save_png(sheets.compose(mine, page, pos), os.path.join(out, sk["name"] + ".png"))
        write_text(os.path.join(out, sk["name"] + ".atlas"), sheets.atlas_text(sk["name"] + ".png", page, pos, mine))
        doc = skeleton.build(sk, {n: i.size for n, i in mine.items()})
        write_text(os.path.join(out, sk["name"] + ".json"), skeleton.dumps(doc))
    fa = m["fight_atlas"]
    shared = {}
    for sk in m["skeletons"]:
        if sk["name"] in fa["skeletons"]:
            for p in sk["parts"]:
                rn = skeleton.region_name(sk["name"], p["name"])
                shared[rn] = regions[rn]
    page, pos = sheets.pack({n: i.size for n, i in shared.items()})
    sheets.save_png(sheets.compose(shared, page, pos), os.path.join(out, fa["name"] + ".png"))
    write_text(os.path.join(out, fa["name"] + ".atlas"), sheets.atlas_text(fa["name"] + ".png", page, pos, shared))


def particle_plist(p):
    def real(k, v):
        return f"    <key>{k}</key>\n    <real>{float(v):g}</real>"

    items = [f"    <key>configName</key>\n    <string>{p['name']}</string>",
             f"    <key>textureFileName</key>\n    <string>{p['texture']}</string>",
             "    <key>emitterType</key>\n    <integer>0</integer>"]
    for k in ("duration", "maxParticles", "particleLifespan", "particleLifespanVariance", "angle", "angleVariance",
              "speed", "speedVariance", "gravityx", "gravityy", "startParticleSize", "startParticleSizeVariance",
              "finishParticleSize", "finishParticleSizeVariance", "rotationStart", "rotationEnd"):
        items.append(real(k, p[k]))
    for k in ("sourcePositionx", "sourcePositiony", "sourcePositionVariancex", "sourcePositionVariancey",
              "radialAcceleration", "radialAccelVariance", "tangentialAcceleration", "tangentialAccelVariance",
              "rotationStartVariance", "rotationEndVariance"):
        items.append(real(k, p.get(k, 0)))
    for prefix, key in (("startColor", "start"), ("startColorVariance", "startVar"), ("finishColor", "finish"),
                        ("finishColorVariance", "finishVar")):
        for ch, v in zip(("Red", "Green", "Blue", "Alpha"), p[key]):
            items.append(real(prefix + ch, v))
    items.append(f"    <key>blendFuncSource</key>\n    <integer>{p['blendFuncSource']}</integer>")
    items.append(f"    <key>blendFuncDestination</key>\n    <integer>{p['blendFuncDestination']}</integer>")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n' + "\n".join(items) + "\n</dict>\n</plist>\n")


def attach_trails(m, source_root):
    """Map sections draw the footpath through the stage points, so the map art follows the map data."""
    for im in m["images"]:
        if isinstance(im.get("trail"), str):
            with open(os.path.join(source_root, im["trail"]), encoding="utf-8") as f:
                im["trail"] = [[p["x"], p["y"]] for p in json.load(f)]


def attach_rewards(m, source_root):
    """The seventh sign-in day's picture shows that day's rewards, so it follows the sign-in data: the two
    extra rewards first, then the day's own, the order the page lists them in."""
    for f in m["frames"]:
        if isinstance(f.get("rewards"), str):
            with open(os.path.join(source_root, f["rewards"]), encoding="utf-8") as fh:
                day = json.load(fh)[f.get("day", 7) - 1]
            f["rewards"] = [(e["reward"], e["count"]) for e in day.get("extra", [])] + [(day["reward"], day["count"])]


def copy_sources(m, source_root, out):
    res = os.path.join(source_root, "Resources")
    for root, _, files in os.walk(res):
        for f in sorted(files):
            src = os.path.join(root, f)
            dst = os.path.join(out, os.path.relpath(src, res))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    for f in m["fonts"]:
        shutil.copyfile(os.path.join("/usr/share/fonts/truetype/dejavu", f), os.path.join(out, "fonts", f))


def make_sounds(m, out, jobs):
    import tempfile
    import sounds
    for tool in ("sox", "lame", "fluidsynth"):
        if shutil.which(tool) is None:
            sys.exit(f"assetgen: {tool} is missing; install the Debian package {tool}")
    # The pieces of music take longest: they start first.
    order = sorted(m["sounds"], key=lambda s: s["kind"] != "music")
    with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(jobs) as ex:
        music = [ex.submit(sounds.make, s, os.path.join(out, s["name"] + ".mp3")) for s in order
                 if s["kind"] == "music"]
        layers = sounds.render_gm_layers(m["sounds"], tmp)
        effects = [ex.submit(sounds.make, s, os.path.join(out, s["name"] + ".mp3"), layers.get(s["name"]))
                   for s in order if s["kind"] != "music"]
        for f in music + effects:
            f.result()


def contact_sheet(m, frames, regions, path):
    """Every frame and skeleton part on a grey checker, labelled, for eyes."""
    from PIL import ImageDraw, ImageFont
    items = [(f["sheet"], f["name"], frames[f["name"]]) for f in m["frames"]]
    items += [("image", im["name"], frames[im["name"]]) for im in m["images"]]
    items += [("skeleton", n, img) for n, img in sorted(regions.items())]
    cell, cols = 150, 12
    rows = (len(items) + cols - 1) // cols
    sheet = Image.new("RGBA", (cols * cell, rows * cell), (92, 96, 110, 255))
    d = ImageDraw.Draw(sheet)
    f = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 10)
    for i, (sh, name, img) in enumerate(items):
        x, y = (i % cols) * cell, (i // cols) * cell
        d.rectangle([x + 1, y + 1, x + cell - 2, y + cell - 2], fill=(120, 124, 138, 255))
        im = img.copy()
        im.thumbnail((cell - 8, cell - 22))
        sheet.alpha_composite(im, (x + (cell - im.width) // 2, y + 4 + (cell - 22 - im.height) // 2))
        d.text((x + 4, y + cell - 16), f"{name} [{sh}]"[:28], fill=(255, 255, 255, 255), font=f)
    sheet.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--manifest", default=os.path.join(HERE, "manifest.json"))
    ap.add_argument("--source-root", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp")
    ap.add_argument("--contact-sheet")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--no-sound", action="store_true", help="skip the sounds (faster when only looking at art)")
    a = ap.parse_args()

    t0 = time.monotonic()
    m = manifest_mod.load(a.manifest)
    attach_trails(m, a.source_root)
    attach_rewards(m, a.source_root)
    for f in m["frames"]:
        if f["kind"] == "guide":  # guides draw the game's own bubble frames
            f["manifest"] = os.path.abspath(a.manifest)
    os.makedirs(a.out, exist_ok=True)
    copy_sources(m, a.source_root, a.out)
    with ProcessPoolExecutor(a.jobs) as pool:
        frames = render_all(m["frames"] + m["images"], pool)
        regions = render_all(skeleton_parts(m), pool)
    make_sheets(m, frames, a.out)
    for im in m["images"]:
        sheets.save_png(frames[im["name"]], os.path.join(a.out, im["name"] + ".png"))
    make_skeletons(m, regions, a.out)
    for p in m["particles"]:
        write_text(os.path.join(a.out, p["name"] + ".plist"), particle_plist(p))
    if not a.no_sound:
        make_sounds(m, a.out, a.jobs)
    if a.contact_sheet:
        contact_sheet(m, frames, regions, a.contact_sheet)
    if a.stamp:
        write_text(a.stamp, json.dumps({"files": len(manifest_mod.resource_files(m))}) + "\n")
    print(f"assetgen: {len(m['frames'])} frames, {len(m['skeletons'])} skeletons, {len(m['sounds'])} sounds "
          f"in {time.monotonic() - t0:.1f} s")


if __name__ == "__main__":
    main()
