"""Checks the built Resources against the asset manifest.

    check_assets.py --resources build/Resources --manifest tools/assetgen/manifest.json [--regenerate]

--regenerate draws everything again into a temporary folder and compares the bytes (determinism).
"""
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__

import argparse
import array
import json
import os
import plistlib
import re
import subprocess
import tempfile
import unittest
import wave

from PIL import Image

ARGS = None


def rect(s):
    return [int(v) for v in re.findall(r"-?\d+", s)]


def parse_atlas(path):
    """The page line, its header and the regions of a one-page text atlas."""
    with open(path, encoding="utf-8") as f:
        lines = [ln.rstrip("\n") for ln in f]
    page = {"name": lines[0]}
    i = 1
    while i < len(lines) and ":" in lines[i] and not lines[i].startswith(" "):
        k, v = lines[i].split(":", 1)
        page[k.strip()] = v.strip()
        i += 1
    regions = {}
    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        name, props = lines[i], {}
        i += 1
        while i < len(lines) and lines[i].startswith("  "):
            k, v = lines[i].strip().split(":", 1)
            props[k] = v.strip()
            i += 1
        regions[name] = props
    return page, regions


class Built(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.dirname(os.path.abspath(ARGS.manifest)))
        import manifest
        cls.manifest_mod = manifest
        cls.m = manifest.load(ARGS.manifest)
        cls.res = ARGS.resources
        cls.plists = {}
        for sheet in cls.m["sheets"]:
            with open(os.path.join(cls.res, sheet + ".plist"), "rb") as f:
                cls.plists[sheet] = plistlib.load(f)

    def path(self, name):
        return os.path.join(self.res, name)


class Manifest(Built):
    def test_every_file_exists(self):
        missing = [f for f in self.manifest_mod.resource_files(self.m) if not os.path.isfile(self.path(f))]
        self.assertEqual(missing, [])

    def test_every_frame_is_in_its_sheet(self):
        missing = [f["name"] for f in self.m["frames"] if f["name"] not in self.plists[f["sheet"]]["frames"]]
        self.assertEqual(missing, [])

    def test_frame_names_are_unique_across_sheets(self):
        seen = {}
        for sheet, pl in self.plists.items():
            for n in pl["frames"]:
                self.assertNotIn(n, seen, f"{n} is in both {seen.get(n)} and {sheet}")
                seen[n] = sheet

    def test_hand_written_resources_are_copied(self):
        src = os.path.join(os.path.dirname(ARGS.manifest), "..", "..", "Resources")
        for root, _, files in os.walk(src):
            for f in files:
                rel = os.path.relpath(os.path.join(root, f), src)
                with open(os.path.join(root, f), "rb") as a, open(self.path(rel), "rb") as b:
                    self.assertEqual(a.read(), b.read(), rel)


class Sheets(Built):
    def test_frames_lie_inside_their_page_and_do_not_overlap(self):
        for sheet, pl in self.plists.items():
            meta = pl["metadata"]
            self.assertEqual(meta["format"], 2)
            pw, ph = rect(meta["size"])
            with Image.open(self.path(meta["textureFileName"])) as page:
                self.assertEqual(page.size, (pw, ph), sheet)
            self.assertLessEqual(max(pw, ph), 2048, sheet)
            boxes = []
            for n, fr in pl["frames"].items():
                x, y, w, h = rect(fr["frame"])
                self.assertTrue(0 <= x and 0 <= y and x + w <= pw and y + h <= ph, f"{sheet}:{n} {fr['frame']}")
                self.assertFalse(fr["rotated"])
                self.assertEqual(rect(fr["sourceSize"]), [w, h])
                self.assertEqual(rect(fr["sourceColorRect"]), [0, 0, w, h])
                boxes.append((x, y, x + w, y + h, n))
            boxes.sort()
            for i, a in enumerate(boxes):
                for b in boxes[i + 1:]:
                    if b[0] >= a[2]:
                        break
                    overlap = a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
                    self.assertFalse(overlap, f"{sheet}: {a[4]} overlaps {b[4]}")

    def test_pictures_are_not_empty(self):
        # s_blank is the one frame meant to show nothing
        for sheet, pl in self.plists.items():
            with Image.open(self.path(pl["metadata"]["textureFileName"])) as page:
                alpha = page.getchannel("A")
                for n, fr in pl["frames"].items():
                    if n == "s_blank":
                        continue
                    x, y, w, h = rect(fr["frame"])
                    self.assertIsNotNone(alpha.crop((x, y, x + w, y + h)).getbbox(), f"{sheet}:{n} is blank")

    def test_digit_styles_have_every_glyph_at_one_width(self):
        glyphs = [str(d) for d in range(10)] + ["mul", "add", "sub", "dot", "slash", "colon"]
        frames = self.plists["fight"]["frames"]
        for prefix in ("f0_", "f1_", "f2_", "f3_", "f4_", "f6_", "f8_"):
            sizes = {tuple(rect(frames[prefix + g]["frame"])[2:]) for g in glyphs}
            self.assertEqual(len(sizes), 1, f"{prefix} glyph sizes differ: {sizes}")
        self.assertIn("ff_dot", frames)

    def test_effect_sequences_have_the_counts_the_game_plays(self):
        counts = {"e_2_run_%d": 6, "e_blowup_run_%d": 7, "e_dye1_run_%d": 6, "e_dye2_run_%d": 17,
                  "e_dye3_run_%d": 9, "e_fireball_atk_%d": 4, "e_fireball2_run_%d": 4, "e_flash3_run_%d": 3,
                  "e_glass_run_%d": 8, "e_invisible_run_%d": 7, "e_lead_idle_%d": 5, "e_reflectlight_run_%d": 6,
                  "e_transparent_run_%d": 6}
        frames = self.plists["fight"]["frames"]
        for pattern, n in counts.items():
            have = [i for i in range(n + 1) if pattern % i in frames]
            self.assertEqual(have, list(range(n)), pattern)

    def test_bubble_pictures_are_the_bubble_size(self):
        frames = self.plists["fight"]["frames"]
        for n in ["p.%d" % v for v in (0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15)]:
            self.assertEqual(rect(frames[n]["frame"])[2:], [56, 56], n)

    def test_ice_covers_the_frozen_bubble_in_every_frame(self):
        # The frozen bubble's colour is hidden and its picture rests on whichever frame a replay ended on,
        # so each frame alone has to show the whole bubble.
        fr = self.plists["fight"]["frames"]
        with Image.open(self.path(self.plists["fight"]["metadata"]["textureFileName"])) as page:
            alpha = page.getchannel("A")
            for i in range(6):
                n = "e_transparent_run_%d" % i
                x, y, w, h = rect(fr[n]["frame"])
                a = alpha.crop((x, y, x + w, y + h)).load()
                disc = [(u, v) for u in range(w) for v in range(h)
                        if (u + 0.5 - w / 2) ** 2 + (v + 0.5 - h / 2) ** 2 <= 26 ** 2]
                solid = sum(1 for u, v in disc if a[u, v] >= 200)
                self.assertGreaterEqual(solid / len(disc), 0.9, f"{n} covers {solid / len(disc):.0%} of the bubble")

    def test_nine_slices_are_larger_than_their_caps(self):
        # (frame, cap x, cap y, cap w, cap h) as the game slices them
        caps = [("dialog_1", 126, 126, 1, 1), ("s_tip", 33, 33, 1, 1), ("s_score", 20, 20, 2, 2),
                ("slot_s_1", 68, 68, 1, 1), ("slot_s_2", 40, 40, 1, 1), ("slot_s_3", 20, 17, 1, 1),
                ("s_shop", 20, 20, 2, 2), ("f_aim_bg", 1, 13, 1, 1)]
        frames = {}
        for pl in self.plists.values():
            frames.update(pl["frames"])
        for n, cx, cy, cw, ch in caps:
            w, h = rect(frames[n]["frame"])[2:]
            self.assertTrue(w > cx + cw and h > cy + ch, f"{n} {w}x{h} too small for its caps")


class Skeletons(Built):
    def load(self, name):
        with open(self.path(name + ".json"), encoding="utf-8") as f:
            return json.load(f)

    def test_atlases_are_well_formed_and_regions_lie_inside_pages(self):
        names = [s["name"] for s in self.m["skeletons"]] + [self.m["fight_atlas"]["name"]]
        for n in names:
            page, regions = parse_atlas(self.path(n + ".atlas"))
            self.assertEqual(page["name"], n + ".png")
            self.assertEqual((page["format"], page["filter"], page["repeat"]), ("RGBA8888", "Linear,Linear", "none"))
            pw, ph = rect(page["size"])
            with Image.open(self.path(page["name"])) as img:
                self.assertEqual(img.size, (pw, ph))
            for rn, r in regions.items():
                x, y = rect(r["xy"])
                w, h = rect(r["size"])
                self.assertEqual(r["rotate"], "false")
                self.assertEqual(rect(r["orig"]), [w, h])
                self.assertEqual((r["offset"], r["index"]), ("0, 0", "-1"))
                self.assertTrue(x >= 0 and y >= 0 and x + w <= pw and y + h <= ph, f"{n}:{rn}")

    def test_attachments_name_regions_of_their_atlases(self):
        _, shared = parse_atlas(self.path(self.m["fight_atlas"]["name"] + ".atlas"))
        for sk in self.m["skeletons"]:
            doc = self.load(sk["name"])
            _, own = parse_atlas(self.path(sk["name"] + ".atlas"))
            bones = {b["name"] for b in doc["bones"]}
            for b in doc["bones"]:
                self.assertTrue(b["name"] == "root" or b["parent"] in bones, b)
            for slot in doc["slots"]:
                self.assertIn(slot["bone"], bones)
                self.assertRegex(slot["color"], r"^[0-9a-f]{8}$")
                att = doc["skins"][0]["attachments"][slot["name"]]
                self.assertIn(slot["attachment"], att)
                for reg, a in att.items():
                    self.assertIn(reg, own, f"{sk['name']}: {reg}")
                    self.assertEqual([a["width"], a["height"]], rect(own[reg]["size"]))
                    if sk["name"] in self.m["fight_atlas"]["skeletons"]:
                        self.assertIn(reg, shared, f"{sk['name']} plays from the fight atlas: {reg}")

    def test_animations_the_game_plays_exist(self):
        wanted = {"e_cloud": ["open", "close"], "e_start3": ["run", "idle"], "e_gate": ["run", "atk", "atk2"],
                  "e_butfly": ["idle", "atk"], "e_line": ["idle", "idle2", "idle3"], "e_3": ["animation"]}
        for sk in self.m["skeletons"]:
            anims = self.load(sk["name"])["animations"]
            for a in wanted.get(sk["name"], ["run"]):
                self.assertIn(a, anims, sk["name"])

    def timelines(self, anim):
        for part, tl in anim.get("bones", {}).items():
            for kind, keys in tl.items():
                yield part, kind, keys
        for part, tl in anim.get("slots", {}).items():
            for kind, keys in tl.items():
                yield part, kind, keys

    def test_loops_are_seamless_and_one_shots_are_short(self):
        for sk in self.m["skeletons"]:
            doc = self.load(sk["name"])
            for an, entry in sk["anims"].items():
                anim = doc["animations"][an]
                length = max(k["time"] for _, _, keys in self.timelines(anim) for k in keys)
                if not entry.get("loop"):
                    self.assertTrue(0.3 <= length <= 1.0, f"{sk['name']}.{an} lasts {length} s")
                for part, kind, keys in self.timelines(anim):
                    times = [k["time"] for k in keys]
                    self.assertEqual(times, sorted(times), f"{sk['name']}.{an}.{part}.{kind}")
                    if kind == "rotate":
                        steps = [abs(b["angle"] - a["angle"]) for a, b in zip(keys, keys[1:])]
                        self.assertTrue(all(s < 180 for s in steps), f"{sk['name']}.{an}.{part} turns the short way")
                    if entry.get("loop"):
                        # a whole turn is back at the start
                        same = lambda k, v: v % 360 if k == "angle" else v
                        first = {k: same(k, v) for k, v in keys[0].items() if k not in ("time", "curve")}
                        last = {k: same(k, v) for k, v in keys[-1].items() if k not in ("time", "curve")}
                        self.assertEqual(first, last, f"{sk['name']}.{an}.{part}.{kind} does not loop back")

    def test_cloud_covers_the_screen_at_the_end_of_open_and_uncovers_it_in_close(self):
        doc = self.load("e_cloud")
        fill = next(b for b in doc["bones"] if b["name"] == "fill")
        w = doc["skins"][0]["attachments"]["fill"]["e_cloud_fill"]["width"] * fill["scaleX"]
        h = doc["skins"][0]["attachments"]["fill"]["e_cloud_fill"]["height"] * fill["scaleY"]
        # the tallest fitted screen is 640 wide and under 1400 high (19.5:9)
        self.assertTrue(w >= 640 and h >= 1400, (w, h))
        alpha = lambda key: int(key["color"][6:8], 16)
        self.assertEqual(alpha(doc["animations"]["open"]["slots"]["fill"]["color"][-1]), 255)
        self.assertEqual(alpha(doc["animations"]["close"]["slots"]["fill"]["color"][-1]), 0)
        for part in ("c1", "c2", "c3", "c4", "c5", "c6", "c7"):
            bone = next(b for b in doc["bones"] if b["name"] == part)
            end = doc["animations"]["close"]["bones"][part]["translate"][-1]
            self.assertGreater(abs(bone["x"] + end["x"]), 640, f"{part} stays on screen after close")


class Particles(Built):
    REQUIRED = ["duration", "maxParticles", "particleLifespan", "particleLifespanVariance", "angle", "angleVariance",
                "speed", "speedVariance", "gravityx", "gravityy", "startParticleSize", "finishParticleSize",
                "startParticleSizeVariance", "finishParticleSizeVariance", "sourcePositionx", "sourcePositiony",
                "sourcePositionVariancex", "sourcePositionVariancey", "emitterType", "textureFileName",
                "blendFuncSource", "blendFuncDestination", "rotationStart", "rotationEnd"] + \
               [p + c for p in ("startColor", "startColorVariance", "finishColor", "finishColorVariance")
                for c in ("Red", "Green", "Blue", "Alpha")]

    def test_particle_files_have_every_key_and_their_texture(self):
        for p in self.m["particles"]:
            with open(self.path(p["name"] + ".plist"), "rb") as f:
                d = plistlib.load(f)
            self.assertEqual([k for k in self.REQUIRED if k not in d], [], p["name"])
            self.assertEqual(d["emitterType"], 0)
            self.assertTrue(os.path.isfile(self.path(d["textureFileName"])), d["textureFileName"])
        for n in (5, 6, 7, 8):
            self.assertTrue(os.path.isfile(self.path(f"fx_{n}.png")))


class Sounds(Built):
    PADDING = 0.06  # the MP3 encoder's delay and padding, which the game's decoder drops

    def stat(self, name):
        r = subprocess.run(["sox", self.path(name + ".mp3"), "-n", "stat"], capture_output=True, text=True, check=True)
        vals = dict(re.findall(r"^(.+?):\s+(-?[\d.]+)$", r.stderr, re.M))
        return float(vals["Length (seconds)"]), float(vals["Maximum amplitude"]), float(vals["Minimum amplitude"])

    def test_effects_are_short_and_peak_near_minus_3_dbfs(self):
        for s in self.m["sounds"]:
            if s["kind"] == "music":
                continue
            length, mx, mn = self.stat(s["name"])
            peak = max(mx, -mn)
            self.assertTrue(0.01 <= length <= 0.4 + self.PADDING, f"{s['name']} lasts {length} s")
            self.assertTrue(0.55 <= peak <= 0.8, f"{s['name']} peaks at {peak}")

    def decoded(self, name):
        """The piece as the game's decoder gives it (lame honours the gapless header as the game's does):
        16-bit samples of the left channel."""
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "d.wav")
            subprocess.run(["lame", "--quiet", "--decode", self.path(name + ".mp3"), wav], check=True)
            with wave.open(wav) as w:
                data = array.array("h", w.readframes(w.getnframes()))
                return data[0::w.getnchannels()], w.getframerate()

    def test_music_is_minutes_long_at_minus_18_lufs_unclipped_and_loops_without_a_click(self):
        sys.path.insert(0, os.path.dirname(os.path.abspath(ARGS.manifest)))
        import loudness
        for s in (s for s in self.m["sounds"] if s["kind"] == "music"):
            left, rate = self.decoded(s["name"])
            seconds = len(left) / rate
            self.assertTrue(120 <= seconds <= 180, f"{s['name']} lasts {seconds:.1f} s")
            lufs = loudness.integrated(self.path(s["name"] + ".mp3"))
            self.assertLess(abs(lufs + 18), 0.5, f"{s['name']} plays at {lufs:.2f} LUFS")
            _, mx, mn = self.stat(s["name"])
            self.assertLess(max(mx, -mn), 0.9, f"{s['name']} peaks too near full scale")
            # The step from the last sample to the first is no larger than an ordinary step inside the piece.
            steps = sorted(abs(left[i + 1] - left[i]) for i in range(0, len(left) - 1, 5))
            self.assertLessEqual(abs(left[0] - left[-1]), steps[len(steps) * 9 // 10], s["name"])
            # No stretch of ten seconds is near silence: a section that lost its parts would show here.
            for at in range(0, len(left) - 10 * rate, 10 * rate):
                window = left[at:at + 10 * rate:7]
                rms = (sum(v * v for v in window) / len(window)) ** 0.5 / 32768
                self.assertGreater(rms, 0.01, f"{s['name']} is near silent {at // rate} s in")

    def test_combo_pops_rise_in_pitch(self):
        # the pops of one burst, and the group bursts as a combo climbs
        for names in (["s_blow", "s_blow_1", "s_blow_2", "s_blow_3", "s_blow_n"],
                      ["s_blow_3"] + ["s_blow_3_%d" % c for c in range(2, 9)],
                      ["s_blow_n"] + ["s_blow_n_%d" % c for c in range(2, 9)]):
            pitch = []
            for n in names:
                r = subprocess.run(["sox", self.path(n + ".mp3"), "-n", "stat"], capture_output=True, text=True,
                                   check=True)
                pitch.append(int(re.search(r"Rough\s+frequency:\s+(\d+)", r.stderr).group(1)))
            self.assertEqual(pitch, sorted(pitch), dict(zip(names, pitch)))
            self.assertEqual(len(set(pitch)), len(pitch), dict(zip(names, pitch)))


class Levels(Built):
    """The stages and the map points against the art they name."""

    # Where the home map puts its decorations (map units, centred), and the size of a point's button
    DECORATIONS = {"e_crocodile": (63, 550), "e_firewheel": (100, 4990), "e_light": (432, 4600), "e_jump": (402, 4410),
                   "e_flag": (510, 4910), "e_water": (510, 3640), "e_leaves": (365, 3877), "e_candy": (625, 2690)}
    STAGE = (96, 96)
    GATE = (150, 120)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        root = ARGS.source_root
        cls.stages = {}
        for f in sorted(os.listdir(os.path.join(root, "levels"))):
            if f.endswith(".lvl"):
                keys = {}
                with open(os.path.join(root, "levels", f), encoding="utf-8") as src:
                    for line in src:
                        words = line.split("#", 1)[0].split()
                        if len(words) == 2 and words[0] in ("stage", "background", "guide"):
                            keys[words[0]] = int(words[1])
                cls.stages[keys["stage"]] = keys
        with open(os.path.join(root, "data", "waypoints.json"), encoding="utf-8") as f:
            cls.points = json.load(f)
        cls.sections = sorted((im["bottom"], im["bottom"] + im["h"]) for im in cls.m["images"] if im["kind"] == "map")

    def frame_size(self, sheet, name):
        return tuple(rect(self.plists[sheet]["frames"][name]["frame"])[2:4])

    def test_every_guide_and_background_a_stage_names_is_drawn_and_fits_its_frame(self):
        missing = []
        for number, st in sorted(self.stages.items()):
            g, b = st.get("guide", 0), st["background"]
            names = [("b_%d" % b, "b_%d_a" % b), ("b_%d" % b, "b_%d_b" % b)]
            if g:
                names += [("guide", "g_%d" % g), ("guide", "g_%d_1" % g), ("guide", "g_%d_2" % g)]
            missing += [(number, n) for sh, n in names if sh not in self.plists or n not in self.plists[sh]["frames"]]
        self.assertEqual(missing, [])
        frame_w, frame_h = self.frame_size("guide", "g_frame")
        plate = self.frame_size("guide", "wizard_bg_1")
        for g in sorted({st["guide"] for st in self.stages.values() if st.get("guide")}):
            w, h = self.frame_size("guide", "g_%d" % g)
            # the main picture sits 170 above the frame's centre, the two plates side by side below it
            self.assertLessEqual(w, frame_w, g)
            self.assertLessEqual(170 + h / 2, frame_h / 2, g)
            for part in (1, 2):
                size = self.frame_size("guide", "g_%d_%d" % (g, part))
                self.assertTrue(size[0] <= plate[0] and size[1] <= plate[1], (g, part, size, plate))
            self.assertLess(-50 + plate[1] / 2, 170 - h / 2, "plates overlap the main picture of guide %d" % g)

    def box(self, p):
        w, h = self.GATE if p.get("gate") else self.STAGE
        return (p["x"] - w / 2, p["y"] - h / 2, p["x"] + w / 2, p["y"] + h / 2)

    def clash(self, p, box):
        """Whether point p's button (round for a stage, the gate's box for a gate) overlaps a box."""
        if p.get("gate"):
            b = self.box(p)
            return b[0] < box[2] and box[0] < b[2] and b[1] < box[3] and box[1] < b[3]
        nx, ny = min(max(p["x"], box[0]), box[2]), min(max(p["y"], box[1]), box[3])
        return (nx - p["x"]) ** 2 + (ny - p["y"]) ** 2 < (self.STAGE[0] / 2) ** 2

    def test_each_map_section_holds_its_stages_and_a_gate_stands_on_each_border(self):
        section = 0
        for pos, p in enumerate(self.points):
            bottom, top = self.sections[section]
            x0, y0, x1, y1 = self.box(p)
            self.assertTrue(0 <= x0 and x1 <= 640, (pos, p))
            if p.get("gate"):
                section += 1
                border = self.sections[section][0]
                self.assertTrue(y0 < border < y1, "gate at position %d stands off the border at %d" % (pos, border))
            else:
                self.assertTrue(bottom <= y0 and y1 <= top, "stage %d leaves its map section %s" % (p["stage"],
                                                                                                (bottom, top)))
        inner = self.sections[-1][1] - 4
        self.assertLess(self.points[-1]["y"] + 60, inner - 400 - 46, "the last gate runs into the coming-soon sign")

    def test_points_overlap_neither_each_other_nor_the_decorations(self):
        sizes = {sk["name"]: sk["size"] for sk in self.m["skeletons"]}
        clashes = []
        for i, p in enumerate(self.points):
            for j, q in enumerate(self.points[i + 1:], i + 1):
                if p.get("gate") or q.get("gate"):
                    hit = self.clash(q, self.box(p)) if p.get("gate") else self.clash(p, self.box(q))
                else:
                    hit = (p["x"] - q["x"]) ** 2 + (p["y"] - q["y"]) ** 2 < self.STAGE[0] ** 2
                if hit:
                    clashes.append((i, j))
            for name, (x, y) in self.DECORATIONS.items():
                w, h = sizes[name]
                if self.clash(p, (x - w / 2, y - h / 2, x + w / 2, y + h / 2)):
                    clashes.append((i, name))
        self.assertEqual(clashes, [])

class Deterministic(Built):
    def test_a_second_generation_gives_the_same_bytes(self):
        if not ARGS.regenerate:
            self.skipTest("run with --regenerate")
        gen = os.path.join(os.path.dirname(ARGS.manifest), "assetgen.py")
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, gen, "--manifest", ARGS.manifest, "--out", tmp], check=True,
                           stdout=subprocess.DEVNULL)
            differ = []
            for f in self.manifest_mod.resource_files(self.m):
                with open(os.path.join(tmp, f), "rb") as a, open(self.path(f), "rb") as b:
                    if a.read() != b.read():
                        differ.append(f)
            self.assertEqual(differ, [])


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--resources", required=True)
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--regenerate", action="store_true")
    ap.add_argument("--source-root", default=os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                           "..", "..")))
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
