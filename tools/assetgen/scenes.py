"""Large pictures: level backgrounds, home map sections, the start screen, logo, clouds and battle frame pieces."""
import math
import random

from draw import Pic, alpha, mix, shade, star_points

from bubbles import OUTLINE, _panda_face
from ui import PALETTE, col, _icon_into

THEMES = {
    1: {"sky": ("#7FD3FF", "#D8F4FF"), "ground": ("#FFE3A3", "#F2C46D"), "far": "#3FB6C9", "accent": "#FF8A5B"},
    2: {"sky": ("#9BE28E", "#E4FFD2"), "ground": ("#5FA83A", "#3C7A22"), "far": "#2E8B3E", "accent": "#FFD23F"},
    3: {"sky": ("#FFB6E1", "#FFE8F5"), "ground": ("#FF9CCB", "#E86FAE"), "far": "#C98BF0", "accent": "#7FE3FF"},
    4: {"sky": ("#A9D8F5", "#F2FAFF"), "ground": ("#F7FBFF", "#CFE6F7"), "far": "#7FA8CC", "accent": "#7FD0F0"},
    5: {"sky": ("#E8673A", "#FFC98A"), "ground": ("#6E4032", "#45261E"), "far": "#4A2C2C", "accent": "#FF6A1A"},
    6: {"sky": ("#6FAEFF", "#E6F2FF"), "ground": ("#FFFFFF", "#D8E8FF"), "far": "#A8C4F0", "accent": "#FFD23F"},
}


def _palm(p, x, y, s):
    """A palm: a curved, ringed trunk and six filled fronds."""
    trunk = [(x + s * 0.2 * (k / 10) ** 1.6, y - s * k / 10) for k in range(11)]
    p.line(trunk, "#6B4216", s * 0.1)
    p.line(trunk, "#A86A32", s * 0.07)
    for k in range(1, 10):
        tx, ty = trunk[k]
        p.line([(tx - s * 0.035, ty), (tx + s * 0.035, ty + s * 0.01)], "#6B4216", max(1.0, s * 0.012))
    tx, ty = trunk[-1]
    for a, c in ((-170, "#23733A"), (-135, "#2E9E44"), (-95, "#3FB357"), (-55, "#2E9E44"), (-15, "#23733A"),
                 (200, "#2E9E44")):
        r = math.radians(a)
        ln = s * 0.5
        mx, my = tx + ln * 0.5 * math.cos(r), ty + ln * 0.5 * math.sin(r) + s * 0.06
        ex, ey = tx + ln * math.cos(r), ty + ln * math.sin(r) + s * 0.22
        nx, ny = -math.sin(r) * s * 0.07, math.cos(r) * s * 0.07
        p.poly([(tx, ty), (mx + nx, my + ny), (ex, ey), (mx - nx, my - ny)], fill=c, outline=shade(c, 0.6), width=1.5)
    for dx in (-1, 1):
        p.ellipse(tx + dx * s * 0.04, ty + s * 0.04, s * 0.045, fill="#7A4A1E")


def _tree(p, x, y, s, c="#2E8B3E"):
    p.rrect(x - s * 0.06, y - s * 0.45, x + s * 0.06, y, 2, fill="#7A4A1E")
    for k, (dy, r) in enumerate(((0.55, 0.32), (0.75, 0.26), (0.92, 0.18))):
        p.ellipse(x, y - s * dy, s * r, fill=shade(c, 1 + 0.12 * k), outline=shade(c, 0.6), width=2)


def _lolly(p, x, y, s, c):
    p.line([(x, y), (x, y - s * 0.6)], "#FFFFFF", s * 0.06)
    p.ellipse(x, y - s * 0.75, s * 0.22, fill=c, outline=shade(c, 0.6), width=2)
    pts = [(x + s * 0.16 * (k / 20) * math.cos(k * 0.8), y - s * 0.75 + s * 0.16 * (k / 20) * math.sin(k * 0.8))
           for k in range(21)]
    p.line(pts, "#FFFFFF", s * 0.04)


def _pine(p, x, y, s, c="#2F6B4F"):
    """A snowy fir: three stacked triangles with white caps."""
    p.rrect(x - s * 0.05, y - s * 0.2, x + s * 0.05, y, 2, fill="#6B4A2E")
    for k, (base, top, half) in enumerate(((0.15, 0.55, 0.36), (0.4, 0.78, 0.28), (0.62, 1.0, 0.2))):
        p.poly([(x - s * half, y - s * base), (x + s * half, y - s * base), (x, y - s * top)],
               fill=shade(c, 1 + 0.1 * k), outline=shade(c, 0.6), width=2)
        p.poly([(x - s * half * 0.35, y - s * (top - (top - base) * 0.35)), (x + s * half * 0.35,
                y - s * (top - (top - base) * 0.35)), (x, y - s * top)], fill="#FFFFFF")


def _rock(p, x, y, s, c="#3A2424"):
    """A dark volcanic rock with a glowing crack."""
    pts = [(x - s * 0.5, y), (x - s * 0.38, y - s * 0.42), (x - s * 0.05, y - s * 0.6), (x + s * 0.35, y - s * 0.45),
           (x + s * 0.5, y)]
    p.poly(pts, fill=c, outline=shade(c, 0.6), width=2)
    p.line([(x - s * 0.2, y - s * 0.1), (x - s * 0.05, y - s * 0.3), (x + s * 0.12, y - s * 0.4)], "#FF8A2A", 3)


def _puff(p, x, y, s, c=(255, 255, 255, 230)):
    """A cloud: four overlapping ellipses."""
    for dx, dy, r in ((-0.5, 0, 0.35), (-0.15, -0.2, 0.45), (0.25, -0.1, 0.4), (0.55, 0.05, 0.3)):
        p.ellipse(x + dx * s, y + dy * s, r * s, r * s * 0.75, fill=c)


def _waves(p, y, w, c, amp=6, step=40, width=4):
    pts = [(x, y + amp * math.sin(x / step * math.pi)) for x in range(-10, w + 12, 6)]
    p.line(pts, c, width)


def background(prm):
    th = THEMES[prm["theme"]]
    w, h = prm.get("w", 640), prm.get("h", 700)
    p = Pic(w, h)
    rnd = random.Random(f"bg{prm['theme']}{prm['part']}")
    if prm["part"] == "a":
        p.vgrad_rect(0, 0, w, h, th["sky"][0], th["sky"][1])
        for _ in range(6):
            x, y = rnd.uniform(0, w), rnd.uniform(40, h * 0.6)
            for k in range(3):
                p.ellipse(x + k * 28 - 28, y - (k == 1) * 12, 34, 22, fill=(255, 255, 255, 120))
        if prm["theme"] == 1:
            p.ellipse(w * 0.82, 120, 60, fill=(255, 244, 170, 230))
            p.vgrad_rect(0, h - 180, w, h, "#56B4E9", "#2F86C6")
            for k in range(5):
                _waves(p, h - 160 + k * 34, w, (255, 255, 255, 110), amp=5, step=30 + k * 4, width=3)
        elif prm["theme"] == 2:
            for k in range(9):
                _tree(p, k * 80 + rnd.uniform(-20, 20), h + 10, rnd.uniform(200, 300), th["far"])
        elif prm["theme"] == 3:
            for k in range(7):
                x = k * 100 + rnd.uniform(-10, 10)
                p.ellipse(x, h - 20, 70, 110, fill=alpha(th["far"], 200))
                _lolly(p, x + 40, h, rnd.uniform(150, 230), ["#FF5A8A", "#7FE3FF", "#FFD23F"][k % 3])
        elif prm["theme"] == 4:
            p.poly([(0, h), (w * 0.2, h - 260), (w * 0.45, h - 120), (w * 0.7, h - 300), (w, h - 140), (w, h)],
                   fill=alpha(th["far"], 220))
            for k in range(8):
                _pine(p, k * 90 + rnd.uniform(-20, 20), h + 5, rnd.uniform(160, 240))
        elif prm["theme"] == 5:
            p.poly([(w * 0.15, h), (w * 0.42, h - 330), (w * 0.58, h - 330), (w * 0.85, h)], fill=th["far"])
            p.poly([(w * 0.42, h - 330), (w * 0.5, h - 300), (w * 0.58, h - 330)], fill="#FF6A1A")
            for k in range(5):
                p.ellipse(w * 0.5 + rnd.uniform(-40, 40), h - 380 - k * 50, 40 + k * 10, 26 + k * 6,
                          fill=(90, 70, 70, 140))
        else:
            for k in range(6):
                _puff(p, k * 120 + rnd.uniform(-20, 20), h - rnd.uniform(20, 90), rnd.uniform(140, 200))
    else:
        p.vgrad_rect(0, 0, w, h, th["ground"][0], th["ground"][1])
        for _ in range(140):
            x, y = rnd.uniform(0, w), rnd.uniform(0, h)
            p.ellipse(x, y, rnd.uniform(1, 3), fill=alpha(shade(th["ground"][1], 0.8), 90))
        if prm["theme"] == 1:
            _waves(p, 14, w, (255, 255, 255, 160), amp=6, step=45, width=6)
            for k in range(4):
                x, y = rnd.uniform(30, w - 30), rnd.uniform(h * 0.5, h - 30)
                p.poly(star_points(x, y, 16, 7), fill="#FF8A5B", outline=shade("#FF8A5B", 0.6), width=2)
        elif prm["theme"] == 2:
            for k in range(16):
                x, y = rnd.uniform(0, w), rnd.uniform(h * 0.3, h)
                p.ellipse(x, y, rnd.uniform(20, 40), rnd.uniform(10, 18), fill=alpha("#7BCB4A", 160))
        elif prm["theme"] == 3:
            for k in range(12):
                x, y = rnd.uniform(0, w), rnd.uniform(h * 0.3, h - 10)
                c = ["#FFFFFF", "#FFD23F", "#7FE3FF"][k % 3]
                p.rrect(x - 14, y - 6, x + 14, y + 6, 6, fill=c, outline=shade(c, 0.6), width=1.5)
        elif prm["theme"] == 4:
            for k in range(30):
                x, y = rnd.uniform(0, w), rnd.uniform(h * 0.2, h)
                p.poly(star_points(x, y, rnd.uniform(5, 9), 6), fill=alpha("#9CCBEA", 170))
        elif prm["theme"] == 5:
            for k in range(10):
                _rock(p, rnd.uniform(0, w), rnd.uniform(h * 0.3, h), rnd.uniform(40, 80))
        else:
            for k in range(8):
                _puff(p, rnd.uniform(0, w), rnd.uniform(h * 0.2, h), rnd.uniform(60, 110), (235, 243, 255, 200))
    return p.final()


def _spline(pts, steps=24):
    """Catmull-Rom through the points: the footpath bends smoothly at every stage."""
    ext = [pts[0]] + list(pts) + [pts[-1]]
    out = []
    for i in range(1, len(ext) - 2):
        p0, p1, p2, p3 = ext[i - 1], ext[i], ext[i + 1], ext[i + 2]
        for k in range(steps):
            t = k / steps
            out.append(tuple(0.5 * (2 * p1[j] + (p2[j] - p0[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t * t
                                    + (3 * p1[j] - p0[j] - 3 * p2[j] + p3[j]) * t ** 3) for j in (0, 1)))
    out.append(tuple(pts[-1]))
    return out


def _every(curve, gap):
    """Points at equal distances along a polyline."""
    out, left = [curve[0]], gap
    for (x0, y0), (x1, y1) in zip(curve, curve[1:]):
        seg = math.hypot(x1 - x0, y1 - y0)
        pos = 0.0
        while seg - pos >= left:
            pos += left
            out.append((x0 + (x1 - x0) * pos / seg, y0 + (y1 - y0) * pos / seg))
            left = gap
        left -= seg - pos
    return out


def _trail(prm):
    """The footpath of the whole map in this section's picture coordinates (y down), or []."""
    pts = prm.get("trail")
    if not isinstance(pts, list) or not pts:
        return []
    # from the bottom edge through every point, then on towards the coming-soon sign
    path = [(pts[0][0] - 30, -40)] + [tuple(q) for q in pts] + [tuple(q) for q in prm.get("tail", [])]
    top = prm.get("bottom", 0) + prm["h"]
    return [(x, top - y) for x, y in _every(_spline(path), 6)]


def _near(trail, x, y, r):
    return any((tx - x) ** 2 + (ty - y) ** 2 < r * r for tx, ty in trail)


TRAIL_STYLE = {1: ((214, 170, 96, 120), "#FFF3D6", "#B4844A"), 2: ((150, 104, 52, 190), "#E6CF9E", "#6E5028"),
               3: ((255, 255, 255, 150), "#FFF7FB", "#E86FAE"), 4: ((150, 190, 220, 140), "#FFFFFF", "#7FA8CC"),
               5: ((40, 20, 18, 170), "#B06A3A", "#2A1410"), 6: ((255, 230, 150, 150), "#FFF7D6", "#D4A93A")}


def _draw_trail(p, trail, t):
    if not trail:
        return
    band, stone, edge = TRAIL_STYLE[t]
    inside = [q for q in trail if -40 <= q[1] <= p.h + 40]
    if len(inside) < 2:
        return
    p.line(inside, band, 30)
    for k, (x, y) in enumerate(inside[::4]):
        off = 5 if k % 2 else -5
        p.ellipse(x + off, y, 8, 5.5, fill=stone, outline=edge, width=1.5)


def _bridge(p, trail, water, half):
    """Wooden planks where the footpath crosses a river (`water`: the river's centre line, `half`: its half width)."""
    over = [q for q in trail if _near(water, q[0], q[1], half + 12)]
    if len(over) < 2:
        return
    p.line(over, "#6B4216", 40, round_caps=False)
    p.line(over, "#C08A4E", 32, round_caps=False)
    for (x0, y0), (x1, y1) in list(zip(over, over[1:]))[::2]:
        d = math.hypot(x1 - x0, y1 - y0) or 1
        nx, ny = -(y1 - y0) / d * 16, (x1 - x0) / d * 16
        p.line([(x0 + nx, y0 + ny), (x0 - nx, y0 - ny)], "#8A5A2A", 1.5)
    for side in (-1, 1):
        rail = []
        for (x0, y0), (x1, y1) in zip(over, over[1:]):
            d = math.hypot(x1 - x0, y1 - y0) or 1
            rail.append((x0 - (y1 - y0) / d * 18 * side, y0 + (x1 - x0) / d * 18 * side))
        p.line(rail, "#5A3410", 4)


def map_section(prm):
    """One of the five stacked sections of the home map: beach, jungle, candy land, snow, volcano (bottom up)."""
    t = prm["theme"]
    w, h = prm.get("w", 640), prm.get("h", 1800)
    p = Pic(w, h)
    rnd = random.Random(f"map{t}")
    th = THEMES[t]
    trail = _trail(prm)
    if t == 1:
        p.vgrad_rect(0, 0, w, h, "#F7DE9C", "#F2C46D")
        p.poly([(0, 0), (w * 0.25, 0), (w * 0.18, h * 0.3), (w * 0.3, h * 0.55), (w * 0.12, h * 0.8), (w * 0.2, h),
                (0, h)], fill="#4FB3E6")
        p.poly([(w, h * 0.2), (w * 0.85, h * 0.35), (w * 0.9, h * 0.65), (w, h * 0.75)], fill="#4FB3E6")
        for k in range(30):
            y = h * k / 30
            _waves(p, y, int(w * 0.16), (255, 255, 255, 120), amp=4, step=20, width=3)
        # the jungle's river comes down onto the beach and runs into the sea
        stream = [(460 - 370 * (1 - math.cos(math.pi * k / 40)) / 2, -10 + 660 * k / 40) for k in range(41)]
        p.line(stream, "#3FA7D6", 70, round_caps=False)
        p.line(stream, "#7FD0F0", 30, round_caps=False)
        _draw_trail(p, trail, t)
        _bridge(p, trail, stream, 35)
        for _ in range(12):
            x, y, s = (rnd.choice([rnd.uniform(w * 0.3, w * 0.4), rnd.uniform(w * 0.7, w * 0.82)]),
                       rnd.uniform(100, h - 20), rnd.uniform(90, 130))
            # palms stand beside the path: a crown over a stage button would hide it
            if not (_near(trail, x, y, 40) or _near(trail, x + s * 0.2, y - s, 60 + s * 0.5)):
                _palm(p, x, y, s)
        for _ in range(20):
            x, y = rnd.uniform(w * 0.3, w * 0.9), rnd.uniform(0, h)
            if not _near(trail, x, y, 24):
                p.poly(star_points(x, y, 10, 4), fill="#FF8A5B")
    elif t == 2:
        p.vgrad_rect(0, 0, w, h, "#7CC95A", "#4E9A32")
        # the river runs under the map's water and jumping-fish decorations (map units, y up)
        bottom = prm.get("bottom", 0)
        pts = [(460 + 60 * math.sin((bottom + h - y - 2796) / 300), y) for y in range(-10, h + 20, 20)]
        p.line(pts, "#3FA7D6", 70, round_caps=False)
        p.line(pts, "#7FD0F0", 30, round_caps=False)
        for _ in range(50):
            x, y = rnd.uniform(0, w), rnd.uniform(0, h)
            p.ellipse(x, y, rnd.uniform(8, 16), rnd.uniform(4, 8), fill=alpha("#A6E07A", 150))
        _draw_trail(p, trail, t)
        for _ in range(40):
            x = rnd.choice([rnd.uniform(-20, w * 0.22), rnd.uniform(w * 0.9, w + 20)])
            y, s, c = rnd.uniform(80, h), rnd.uniform(120, 200), rnd.choice(["#2E8B3E", "#3FA34D", "#23733A"])
            if not _near(trail, x, y - s * 0.7, 60 + s * 0.32):
                _tree(p, x, y, s, c)
    elif t == 3:
        p.vgrad_rect(0, 0, w, h, "#FFD1EA", "#FFA9D5")
        for y in range(0, h, 90):
            p.line([(0, y), (w, y + 40)], (255, 255, 255, 60), 18)
        for _ in range(26):
            x = rnd.choice([rnd.uniform(10, w * 0.2), rnd.uniform(w * 0.8, w - 10)])
            y, s, c = rnd.uniform(120, h), rnd.uniform(100, 150), rnd.choice(["#FF5A8A", "#7FE3FF", "#FFD23F", "#9B7BFF"])
            if not _near(trail, x, y - s * 0.6, 40 + s * 0.22):
                _lolly(p, x, y, s, c)
        for _ in range(60):
            x, y = rnd.uniform(0, w), rnd.uniform(0, h)
            c = rnd.choice(["#FFFFFF", "#FFD23F", "#7FE3FF", "#9B7BFF"])
            p.rrect(x - 8, y - 3, x + 8, y + 3, 3, fill=c)
        _draw_trail(p, trail, t)
    elif t == 4:
        p.vgrad_rect(0, 0, w, h, "#F4FAFF", "#D2E8F8")
        # a frozen lake on the east side, hills of snow on the west
        p.ellipse(w * 0.92, h * 0.45, w * 0.16, h * 0.22, fill="#A9D8F5", outline="#7FB8DD", width=4)
        for _ in range(40):
            x, y = rnd.uniform(0, w), rnd.uniform(0, h)
            p.poly(star_points(x, y, rnd.uniform(4, 8), 6), fill=alpha("#9CCBEA", 160))
        _draw_trail(p, trail, t)
        for _ in range(40):
            x = rnd.choice([rnd.uniform(-20, w * 0.2), rnd.uniform(w * 0.82, w + 20)])
            y, sz = rnd.uniform(80, h), rnd.uniform(110, 180)
            on_lake = ((x - w * 0.92) / (w * 0.2)) ** 2 + ((y - h * 0.45) / (h * 0.24)) ** 2 < 1
            if not on_lake and not _near(trail, x, y - sz * 0.5, 60 + sz * 0.3):
                _pine(p, x, y, sz, rnd.choice(["#2F6B4F", "#3A7A5A", "#245A40"]))
    elif t == 5:
        p.vgrad_rect(0, 0, w, h, "#7A4A3A", "#4A2A22")
        # a lava river down the east side
        pts = [(560 + 40 * math.sin(y / 210), y) for y in range(-10, h + 20, 20)]
        p.line(pts, "#C83A10", 64, round_caps=False)
        p.line(pts, "#FF9A2A", 26, round_caps=False)
        for _ in range(50):
            x, y = rnd.uniform(0, w), rnd.uniform(0, h)
            p.ellipse(x, y, rnd.uniform(3, 7), fill=alpha("#2A1410", 150))
        _draw_trail(p, trail, t)
        for _ in range(34):
            x = rnd.choice([rnd.uniform(-20, w * 0.2), rnd.uniform(w * 0.7, w * 0.8)])
            y, sz = rnd.uniform(60, h), rnd.uniform(60, 110)
            if not _near(trail, x, y - sz * 0.3, 56 + sz * 0.3):
                _rock(p, x, y, sz)
    else:
        p.vgrad_rect(0, 0, w, h, "#CFE4FF", "#8FBFFF")
        for _ in range(30):
            x, y = rnd.uniform(-40, w + 40), rnd.uniform(0, h)
            if not _near(trail, x, y, 90):
                _puff(p, x, y, rnd.uniform(80, 150))
        _draw_trail(p, trail, t)
    # each section's bottom edge overlaps the one below: a row of bushes or candy clouds hides the seam
    if t == 2:
        for k in range(-1, 18):
            x = k * 40 + rnd.uniform(-6, 6)
            p.ellipse(x, h - 6, rnd.uniform(26, 36), rnd.uniform(18, 26), fill=rnd.choice(["#3FA34D", "#2E8B3E"]),
                      outline="#1E6B2E", width=2)
    elif t in (3, 4, 6):
        fills, edge = {3: (["#FFFFFF", "#FFE1EE"], "#E86FAE"), 4: (["#FFFFFF", "#EAF4FC"], "#7FA8CC"),
                       6: (["#FFFFFF", "#EEF5FF"], "#8FB0E0")}[t]
        for k in range(-1, 18):
            x = k * 40 + rnd.uniform(-6, 6)
            p.ellipse(x, h - 4, rnd.uniform(26, 34), rnd.uniform(16, 22), fill=rnd.choice(fills), outline=edge, width=2)
    elif t == 5:
        for k in range(-1, 18):
            x = k * 40 + rnd.uniform(-6, 6)
            p.ellipse(x, h - 4, rnd.uniform(26, 34), rnd.uniform(16, 22), fill=rnd.choice(["#3A2424", "#4A2C2C"]),
                      outline="#1E1010", width=2)
    return p.final()


def start_bg(prm):
    w, h = prm.get("w", 640), prm.get("h", 1136)
    p = Pic(w, h)
    rnd = random.Random("start")
    p.vgrad_rect(0, 0, w, h * 0.55, "#5CC8FF", "#C8F0FF")
    p.ellipse(w * 0.8, h * 0.12, 70, fill=(255, 246, 180, 240))
    for _ in range(5):
        x, y = rnd.uniform(0, w), rnd.uniform(60, h * 0.35)
        for k in range(3):
            p.ellipse(x + k * 34 - 34, y - (k == 1) * 14, 40, 26, fill=(255, 255, 255, 200))
    p.vgrad_rect(0, h * 0.5, w, h * 0.72, "#3FA9E0", "#2478B8")
    for k in range(7):
        _waves(p, h * 0.52 + k * 30, w, (255, 255, 255, 100), amp=5, step=34 + k * 3, width=3)
    p.vgrad_rect(0, h * 0.7, w, h, "#FFE6A8", "#F2C46D")
    _waves(p, h * 0.7, w, (255, 255, 255, 200), amp=7, step=50, width=8)
    _palm(p, 70, h * 0.86, 260)
    _palm(p, w - 40, h * 0.8, 200)
    for _ in range(8):
        x, y = rnd.uniform(20, w - 20), rnd.uniform(h * 0.78, h - 20)
        p.poly(star_points(x, y, 14, 6), fill="#FF8A5B", outline="#B3502A", width=2)
    return p.final()


def logo(prm):
    w, h = prm.get("w", 480), prm.get("h", 240)
    p = Pic(w, h)
    letters = prm.get("text", "blib")
    colours = ["#D55E00", "#56B4E9", "#F0E442", "#009E73", "#CC79A7"]
    px = prm.get("px", 150)
    x = w / 2 - (len(letters) - 1) * px * 0.32
    for i, ch in enumerate(letters):
        c = colours[i % len(colours)]
        p.ellipse(x + i * px * 0.64, h / 2 + 10, px * 0.42, fill=alpha(shade(c, 1.5), 120))
        p.text(x + i * px * 0.64, h / 2, ch, px, c, OUTLINE, px * 0.07)
        p.ellipse(x + i * px * 0.64 - px * 0.12, h / 2 - px * 0.2, px * 0.06, fill=(255, 255, 255, 200))
    if prm.get("subtitle"):
        p.text(w / 2, h - 22, prm["subtitle"], 26, "#FFFFFF", OUTLINE, 3)
    return p.final()


def cloud(prm):
    k = prm["kind_no"]
    rnd = random.Random(f"cloud{k}")
    w, h = prm.get("w", 220), prm.get("h", 110)
    p = Pic(w, h)
    shadow = prm.get("shadow", False)
    c = (40, 70, 110, 255) if shadow else (255, 255, 255, 255)
    n = 3 + k % 3
    for i in range(n):
        x = w * (0.2 + 0.6 * i / (n - 1))
        r = h * rnd.uniform(0.28, 0.4)
        p.ellipse(x, h * 0.55 - r * 0.3, r, fill=c)
    p.rrect(w * 0.12, h * 0.45, w * 0.88, h * 0.85, h * 0.2, fill=c)
    if not shadow:
        p.rrect(w * 0.14, h * 0.7, w * 0.86, h * 0.86, h * 0.12, fill=(210, 230, 245, 255))
    else:
        # puffs are drawn opaque and faded once, so overlaps do not show as darker blobs
        p.opacity(0.2)
    return p.final()


def piece(prm):
    """Frame pieces of the level screen and other one-off shapes, by variant."""
    v = prm["variant"]
    w, h = prm.get("w", 64), prm.get("h", 64)
    p = Pic(w, h)
    wood, wood_d = "#B9793A", "#6B4216"
    if v == "border":
        p.vgrad_rect(0, 0, w, h, "#C98A4A", "#A8682C")
        p.rrect(0, 0, w, h, 0, outline=wood_d, width=3)
        for y in range(30, h, 120):
            p.ellipse(w / 2, y, 3, fill="#E8C36B", outline=wood_d, width=1)
    elif v == "top":
        # the frame hangs 25 units into the board (it is anchored at 815 of 840), so only a soft shadow goes
        # there and the top row of bubbles stays visible
        lip = 25
        p.vgrad_rect(0, h - lip, w, h, (40, 20, 0, 90), (40, 20, 0, 0))
        p.vgrad_rrect(0, 0, w, h - lip, 12, "#D99A55", wood)
        p.rrect(0, 0, w, h - lip, 12, outline=wood_d, width=4)
        p.rrect(12, (h - lip) * 0.3, w - 12, (h - lip) * 0.7, 6, fill=(255, 255, 255, 40))
    elif v == "bottom":
        p.vgrad_rrect(0, 0, w, h, 18, "#D99A55", "#8B5A2B")
        p.rrect(0, 0, w, h, 18, outline=wood_d, width=5)
        for x in range(40, w, 80):
            p.line([(x, 12), (x + 20, h - 12)], (255, 255, 255, 30), 6)
    elif v == "bins_back":
        p.rrect(0, 0, w, h, 10, fill=(40, 30, 60, 120))
        xs = [20, 116, 154, 240, 272, 348, 382, 468, 506, 598]
        cols = ["#56B4E9", "#009E73", "#F0E442", "#009E73", "#56B4E9"]
        for k in range(5):
            x0, x1 = xs[2 * k] - 4, xs[2 * k + 1] + 4
            p.rrect(x0 * w / 616, 6, x1 * w / 616, h - 4, 12, fill=alpha(cols[k], 170))
    elif v == "bins_front":
        xs = [20, 116, 154, 240, 272, 348, 382, 468, 506, 598]
        for k in range(4):
            x0, x1 = xs[2 * k + 1], xs[2 * k + 2]
            p.rrect(x0 * w / 616 - 2, 0, x1 * w / 616 + 2, h, 8, fill=wood, outline=wood_d, width=3)
        for edge in (0, w - 20):
            p.rrect(edge, 0, edge + 20, h, 6, fill=wood, outline=wood_d, width=3)
    elif v == "bin_piece":
        p.rrect(2, 2, w - 2, h - 2, 10, fill=wood, outline=wood_d, width=3)
        p.text(w / 2, h / 2, "500", h * 0.4, "#FFFFFF", OUTLINE, 3)
    elif v == "barrel":
        p.vgrad_rrect(w * 0.2, 0, w * 0.8, h, 10, "#8A93A3", "#4A5262")
        p.rrect(w * 0.2, 0, w * 0.8, h, 10, outline=OUTLINE, width=3)
        p.rrect(w * 0.12, 2, w * 0.88, 16, 6, fill="#FFC83A", outline=OUTLINE, width=2.5)
        p.rrect(w * 0.3, 20, w * 0.4, h - 10, 4, fill=(255, 255, 255, 70))
    elif v == "shooter_base":
        p.ellipse(w / 2, h * 0.6, w / 2 - 2, h * 0.4 - 2, fill="#5A4880", outline=OUTLINE, width=3)
        p.ellipse(w / 2, h * 0.5, w / 2 - 8, h * 0.35 - 4, fill="#8A72C0", outline=OUTLINE, width=2.5)
        p.ellipse(w / 2, h * 0.42, w * 0.2, h * 0.14, fill=(255, 255, 255, 70))
    elif v == "claw":
        p.poly([(w * 0.8, h), (w * 0.2, h * 0.75), (w * 0.1, h * 0.3), (w * 0.5, 2), (w * 0.7, h * 0.35),
                (w * 0.5, h * 0.55), (w * 0.9, h * 0.7)], fill="#FFC83A", outline=OUTLINE, width=2.5)
    elif v == "pedestal":
        p.ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2, fill="#3B2A55", outline=OUTLINE, width=2.5)
        p.ellipse(w / 2, h / 2 - 2, w / 2 - 8, h / 2 - 8, fill="#6A58A0")
    elif v == "top_bar":
        p.vgrad_rect(0, 0, w, h, "#8B5A2B", "#B9793A")
        p.line([(0, h - 2), (w, h - 2)], wood_d, 3)
    elif v == "sign_board":
        p.rrect(w * 0.46, h * 0.5, w * 0.54, h, 3, fill=wood_d)
        p.rrect(4, 4, w - 4, h * 0.7, 16, fill="#F7E3B5", outline=wood_d, width=5)
    elif v == "guide_frame":
        p.rrect(4, 4, w - 4, h - 4, 40, fill=(255, 248, 230, 245), outline=PALETTE["brown"], width=7)
        if prm.get("label"):
            p.text(w / 2, h - 56, prm["label"], 30, PALETTE["brown"])
    elif v == "plate":
        p.rrect(2, 2, w - 2, h - 2, 24, fill="#DDF3FF", outline="#3A9BDC", width=4)
    elif v == "top_frame":
        p.vgrad_rect(0, 0, w, h, (59, 42, 85, 230), (59, 42, 85, 0))
    elif v == "rays":
        for k in range(16):
            a0 = math.radians(k * 22.5)
            pts = [(w / 2, h / 2), (w / 2 + w * math.cos(a0), h / 2 + h * math.sin(a0)),
                   (w / 2 + w * math.cos(a0 + 0.2), h / 2 + h * math.sin(a0 + 0.2))]
            p.poly(pts, fill=(255, 240, 150, 110 if k % 2 == 0 else 60))
        from PIL import ImageChops
        disc = Pic(w, h)
        disc.radial_circle(w / 2, h / 2, w / 2, (255, 255, 255, 255), (255, 255, 255, 0), spread=1.0)
        p.img.putalpha(ImageChops.multiply(p.img.getchannel("A"), disc.img.getchannel("A")))
    elif v == "win_fg":
        # The win page centres this picture just over its title letters, which cover all but its top band:
        # the panda peeks over the title there, paws on the letters, and keeps clear of them.
        band = prm.get("band", 62)
        s = band / 0.95
        cy = 2 + s * 0.5
        _icon_into(p, "panda", w / 2, cy, s)
        for dx in (-1, 1):
            p.ellipse(w / 2 + dx * s * 0.3, cy + s * 0.4, s * 0.13, s * 0.08, fill="#2A2A30")
            p.poly(star_points(w / 2 + dx * w * 0.3, cy, 13, 5.5), fill="#FFD23F", outline="#B86E00", width=2)
            p.poly(star_points(w / 2 + dx * w * 0.42, cy + band * 0.3, 8, 3.5), fill="#FFF3A0", outline="#B86E00",
                   width=1.5)
    elif v == "fail_fg":
        _icon_into(p, "panda", w / 2, h / 2, min(w, h) * 0.7)
        p.ellipse(w / 2 + min(w, h) * 0.18, h / 2 + 6, 4, 7, fill="#6EC6FF")
    elif v == "speech_cloud":
        # puffs drawn twice: first grown by the outline width in the outline colour, then filled
        rnd = random.Random(f"speech{w}x{h}")
        puffs = [(w / 2, h / 2, w * 0.36, h * 0.34)]
        n = max(6, int(w / 40))
        for k in range(n):
            a = 2 * math.pi * k / n
            puffs.append((w / 2 + (w / 2 - h * 0.2) * 0.82 * math.cos(a), h / 2 + (h / 2 - h * 0.2) * 0.8 * math.sin(a),
                          h * rnd.uniform(0.17, 0.22), h * rnd.uniform(0.17, 0.22)))
        ew = max(2.5, h * 0.03)
        for x, y, rx, ry in puffs:
            p.ellipse(x, y + ew, rx + ew, ry + ew, fill=(0, 0, 0, 40))
        for x, y, rx, ry in puffs:
            p.ellipse(x, y, rx + ew, ry + ew, fill=PALETTE["brown"])
        for x, y, rx, ry in puffs:
            p.ellipse(x, y, rx, ry, fill="#FFFDF5")
    elif v == "helper":
        s = min(w, h)
        p.ellipse(w / 2, h * 0.78, s * 0.3, s * 0.22, fill="#FFFFFF", outline="#2A2A30", width=2.5)
        for dx in (-1, 1):
            p.ellipse(w / 2 + dx * s * 0.3, h * 0.72 - (dx > 0) * s * 0.18, s * 0.1, s * 0.13, fill="#2A2A30")
        _panda_face(p, w / 2, h * 0.4, s * 0.62)
    elif v == "pointer":
        p.poly([(w / 2, h - 2), (4, 4), (w - 4, 4)], fill=PALETTE["cream"], outline=PALETTE["brown"], width=4)
    elif v == "knot":
        p.ellipse(w / 2, h / 2, w / 2 - 3, fill=PALETTE["cream"], outline=PALETTE["brown"], width=4)
    elif v == "scroll_arrow":
        p.poly([(w / 2, 3), (w - 3, h - 3), (3, h - 3)], fill="#FFD23F", outline=OUTLINE, width=3)
    elif v == "line":
        p.vgrad_rrect(0, 0, w, h, h / 2, "#E6C28A", "#B9793A")
    elif v == "day_frame":
        c = prm.get("color", "#FFF0C8")
        p.rrect(3, 3, w - 3, h - 3, 18, fill=c, outline=prm.get("edge", PALETTE["brown"]), width=4)
        p.rrect(10, 10, w - 10, h * 0.45, 12, fill=(255, 255, 255, 70))
    elif v == "day7":
        _day7(p, w, h, prm)
    elif v == "apron":
        p.vgrad_rrect(0, 0, w, h, h / 2, "#FFE27A", "#F2A800")
        p.rrect(0, 0, w, h, h / 2, outline=OUTLINE, width=2.5)
    elif v == "cap_lid":
        # A wooden lid for a bin, in the bins' own wood: its top face is the line bubbles bounce off, the
        # handle stands above it (the top `knob` units of the picture), iron bands hold the planks.
        knob = prm.get("knob", 9)
        y0, y1 = knob, h - 2
        p.rrect(w / 2 - 13, 1, w / 2 + 13, knob + 4, 5, fill="#FFC83A", outline=wood_d, width=2.5)
        p.rrect(w / 2 - 6, 4, w / 2 + 6, knob, 2, fill=(255, 255, 255, 90))
        p.rrect(1, y0 + 3, w - 1, y1, 7, fill=shade(wood_d, 0.8))
        p.vgrad_rrect(1, y0, w - 1, y1 - 3, 7, "#D99A55", wood)
        for x in (w * 0.34, w * 0.66):
            p.line([(x, y0 + 4), (x, y1 - 5)], shade(wood, 0.75), 2)
        p.rrect(4, y0 + 3, w - 4, y0 + 7, 2, fill=(255, 255, 255, 60))
        for x in (12, w - 12):
            p.rrect(x - 6, y0 - 1, x + 6, y1, 3, fill="#8A93A3", outline=OUTLINE, width=1.5)
            p.ellipse(x, (y0 + y1) / 2 - 1, 2, fill="#4A5262")
        p.rrect(1, y0, w - 1, y1, 7, outline=wood_d, width=3)
    elif v == "apron_seg":
        c = prm.get("color", "#E8503A")
        p.rrect(1, 1, w - 1, h - 1, h / 2, fill=c, outline=OUTLINE, width=1.5)
    elif v == "apron_glow":
        p.rrect(2, 2, w - 2, h - 2, h / 2 - 2, fill=(255, 240, 150, 90))
        p.rrect(6, 6, w - 6, h - 6, h / 2 - 6, fill=(255, 255, 220, 160))
    elif v == "combo_badge":
        p.poly(star_points(w / 2, h / 2, w / 2 - 2, w / 2 - 14, 12), fill="#FF5A8A", outline=OUTLINE, width=3)
        p.text(w / 2, h / 2, "COMBO", h * 0.2, "#FFFFFF", OUTLINE, 3)
    elif v == "aim_bg":
        p.rrect(0, 0, w, h, 0, fill=(20, 14, 40, 255))
        p.rrect(0, 0, w, 13, 0, fill=(255, 210, 63, 255))
    elif v == "tip_bg":
        p.rrect(2, 2, w - 2, h - 2, 31, fill=(40, 30, 60, prm.get("alpha", 225)), outline=(255, 255, 255, 230), width=3)
    elif v == "star_row":
        p.rrect(4, 10, w - 4, h - 4, 28, fill=(59, 42, 85, 200), outline=PALETTE["brown"], width=4)
    elif v == "stamp":
        p.ellipse(w / 2, h / 2, w / 2 - 3, outline="#E8503A", width=5)
        p.ellipse(w / 2, h / 2, w / 2 - 10, outline="#E8503A", width=2)
        p.text(w / 2, h / 2, prm.get("label", "DONE"), w * 0.22, "#E8503A")
    elif v == "badge":
        p.ellipse(w / 2, h / 2, w / 2 - 2, fill="#E8503A", outline="#FFFFFF", width=3)
    elif v == "opt_fan":
        # A quarter disc around the options button's corner (the bottom left of the picture): the panel shows
        # it at scale 2 and fans the three switches out along the light track.
        # (circles centred on that corner: the picture keeps only their quarter)
        r = min(w, h) - 2
        p.ellipse(0, h, r, fill=(59, 42, 85, 215), outline=(255, 255, 255, 210), width=2.5)
        track = prm.get("track", 0.8) * r
        p.ring(0, h, track, 20, (255, 255, 255, 40))
        p.ring(0, h, track + 10, 1.5, (255, 255, 255, 90))
        p.ring(0, h, track - 10, 1.5, (255, 255, 255, 90))
        p.ellipse(0, h, r * 0.42, fill=(255, 255, 255, 22))
    elif v == "counter":
        p.rrect(2, 6, w - 2, h - 2, (h - 8) / 2, fill=(40, 30, 60, 200), outline=(255, 255, 255, 220), width=3)
    elif v == "slot_round":
        p.ellipse(w / 2, h / 2, w / 2 - 2, fill="#FFF4D6", outline=PALETTE["brown"], width=3)
    elif v == "stage_btn":
        on = prm.get("on", True)
        c = "#FFC83A" if on else "#A8A2B4"
        p.ellipse(w / 2, h / 2 + 4, w / 2 - 4, fill=shade(c, 0.5))
        p.radial_circle(w / 2, h / 2, w / 2 - 5, shade(c, 1.5), c, focus=(0, -0.5), spread=1.6)
        p.ellipse(w / 2, h / 2, w / 2 - 5, outline=shade(c, 0.4), width=4)
        p.ellipse(w / 2, h / 2, w / 2 - 16, fill=shade(c, 1.25), outline=shade(c, 0.7), width=2)
    else:
        raise ValueError(f"unknown piece {v!r}")
    return p.final()


# Reward names of the sign-in data and the icons that stand for them (the item icons of the fight sheet).
REWARD_ICONS = {"Line": "item_line", "Board": "item_board", "Cover": "item_cover", "Ultra": "item_ultra",
                "Bomb": "item_bomb", "Through": "item_through", "Life": "item_life", "Coin": "item_coins"}


def _day7(p, w, h, prm):
    """The seventh day's panel: its three rewards with their counts, where the page puts a sparkle on each."""
    c, edge = prm.get("color", "#FFD9E8"), prm.get("edge", "#C2185B")
    p.rrect(3, 3, w - 3, h - 3, 18, fill=c, outline=edge, width=4)
    p.rrect(10, 10, w - 10, h * 0.45, 12, fill=(255, 255, 255, 70))
    p.text(62, 24, "Day 7", 24, "#FFFFFF", edge, 3)
    # the page's sparkles sit at (-130, 0), (10, 5) and (150, 10) from the centre, in the rewards' order
    spots = [(-130, 0), (10, 5), (150, 10)]
    for (dx, dy), (name, count) in zip(spots, prm["rewards"]):
        cx, cy = w / 2 + dx, h / 2 - dy + 4
        p.ellipse(cx, cy, 37, fill=(255, 255, 255, 150), outline=alpha(edge, 90), width=2)
        _icon_into(p, REWARD_ICONS[name], cx, cy, 64)
        # the count rides at the upper right: below the icon, the share button's hint arrow would cover it
        p.text(cx + 16, cy - 30, f"\u00d7{count}", 26, "#FFFFFF", OUTLINE, 3.5, anchor="lm")


def text_panel(prm):
    from ui import panel
    from draw import text_size
    import textwrap
    from PIL import Image
    w, h = prm["w"], prm["h"]
    base = panel({"w": w, "h": h, "r": 50})
    p = Pic(w, h)
    p.img.paste(base.resize((w * 4, h * 4), Image.LANCZOS), (0, 0))
    p.text(w / 2, 52, prm["title"], 34, "#FFD23F", "#7A4A1E", 4)
    body = "\n".join(textwrap.wrap(prm["text"], prm.get("wrap", 30)))
    p.text(w / 2, h / 2 + 20, body, prm.get("px", 24), "#7A4A1E", spacing=6)
    return p.final()


def app_icon(prm):
    w, h = prm["w"], prm["h"]
    p = Pic(w, h)
    p.vgrad_rrect(0, 0, w, h, w * 0.22, "#7FD3FF", "#2F86C6")
    from bubbles import colour_bubble
    from PIL import Image
    for (x, y, c, s, sz) in ((0.36, 0.62, "#D55E00", "heart", 0.42), (0.66, 0.62, "#56B4E9", "drop", 0.42),
                             (0.51, 0.36, "#009E73", "leaf", 0.42)):
        img = colour_bubble({"color": c, "symbol": s, "size": int(w * sz)})
        layer = Pic(w, h)
        layer.img.paste(img.resize((img.width * 4, img.height * 4), Image.LANCZOS),
                        (int((x * w - img.width / 2) * 4), int((y * h - img.height / 2) * 4)))
        p.over(layer.img)
    return p.final()
