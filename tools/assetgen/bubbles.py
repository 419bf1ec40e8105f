"""Bubbles, their special kinds, buffs and aim dots."""
import math
import random

from draw import (Pic, alpha, bolt_points, drop_points, heart_points, leaf_points, mix, rgb, rotate_pts, shade,
                  star_points)

OUTLINE = "#2B2140"


def _shell(p, cx, cy, r, base, rim=None, light=0.55, dark=0.78):
    """The body every bubble shares: radial gradient, dark rim, highlight at the upper left."""
    p.radial_circle(cx, cy, r, shade(base, 1 + light), shade(base, dark), focus=(-0.35, -0.4), spread=1.5)
    p.ring(cx, cy, r - 1.1, 2.2, rim or shade(base, 0.42))
    _highlight(p, cx, cy, r)


def _highlight(p, cx, cy, r, a=200):
    p.poly(rotate_pts([(cx - r * 0.36 + r * 0.30 * math.cos(t / 20 * 2 * math.pi),
                        cy - r * 0.50 + r * 0.15 * math.sin(t / 20 * 2 * math.pi)) for t in range(20)],
                      cx - r * 0.36, cy - r * 0.5, -35), fill=(255, 255, 255, a))
    p.ellipse(cx - r * 0.62, cy - r * 0.12, r * 0.07, fill=(255, 255, 255, int(a * 0.8)))


def symbol(p, kind, cx, cy, s, fill, edge, weight=0.09):
    w = max(1.6, s * weight)
    if kind == "heart":
        p.poly(heart_points(cx, cy, s), fill=fill, outline=edge, width=w)
    elif kind == "drop":
        p.poly(drop_points(cx, cy, s), fill=fill, outline=edge, width=w)
    elif kind == "star":
        p.poly(star_points(cx, cy + s * 0.04, s * 0.55, s * 0.24), fill=fill, outline=edge, width=w)
    elif kind == "moon":
        # a crescent: a disc minus an offset disc, drawn as a polygon so it can be outlined
        r, r2, off = s * 0.46, s * 0.38, s * 0.26
        pts = []
        for i in range(41):
            a = math.radians(-140 + 280 * i / 40)
            pts.append((cx + r * math.cos(a + math.pi), cy + r * math.sin(a + math.pi)))
        for i in range(41):
            a = math.radians(140 - 280 * i / 40)
            x, y = cx - off * 0.3 + r2 * math.cos(a + math.pi) * 0.9, cy + r2 * math.sin(a + math.pi)
            pts.append((x + off * 0.75, y))
        p.poly(pts, fill=fill, outline=edge, width=w)
    elif kind == "leaf":
        pts = rotate_pts(leaf_points(cx, cy, s * 1.02), cx, cy, -40)
        p.poly(pts, fill=fill, outline=edge, width=w)
        vein = rotate_pts([(cx - s * 0.42, cy), (cx + s * 0.42, cy)], cx, cy, -40)
        p.line(vein, edge, w * 0.8)
    elif kind == "bolt":
        p.poly(bolt_points(cx, cy, s), fill=fill, outline=edge, width=w)


def colour_bubble(prm):
    size = prm.get("size", 56)
    p = Pic(size, size)
    c, r = size / 2, size / 2 - 0.5
    base = prm["color"]
    _shell(p, c, c, r, base)
    if prm.get("contrast"):
        # High contrast: a thick near-black rim and a larger white symbol with a black edge.
        p.ring(c, c, r - size * 0.03, size * 0.06, "#000000")
        symbol(p, prm["symbol"], c + 0.5, c + 1, size * 0.52, "#FFFFFF", "#000000", weight=0.12)
        return p.final()
    sym_fill = prm.get("symbol_fill", "#FFFFFF")
    symbol(p, prm["symbol"], c + 1, c + 2, size * 0.46, sym_fill, shade(base, 0.38))
    return p.final()


def _ultra(p, c, r):
    cols = ["#E8453C", "#F7A21B", "#F3E23B", "#4CC35A", "#3A9BDC", "#8A5CD0"]
    for i, col in enumerate(cols):
        p.pieslice(c, c, r, -90 + i * 60, -30 + i * 60, col)
    p.radial_circle(c, c, r * 0.55, (255, 255, 255, 235), (255, 255, 255, 0), spread=1.0)
    p.ring(c, c, r - 1.1, 2.2, "#3A2A5A")
    _highlight(p, c, c, r)
    p.poly(star_points(c, c + 1, r * 0.36, r * 0.16), fill="#FFFFFF", outline="#8A5CD0", width=1.5)


def _panda_face(p, cx, cy, s):
    ear = s * 0.2
    for dx in (-1, 1):
        p.ellipse(cx + dx * s * 0.32, cy - s * 0.3, ear, fill="#2A2A30")
    p.ellipse(cx, cy, s * 0.46, s * 0.42, fill="#FFFFFF", outline="#2A2A30", width=max(1.2, s * 0.04))
    for dx in (-1, 1):
        p.poly(rotate_pts([(cx + dx * s * 0.17 + s * 0.11 * math.cos(t / 12 * 2 * math.pi),
                            cy - s * 0.02 + s * 0.14 * math.sin(t / 12 * 2 * math.pi)) for t in range(12)],
                          cx + dx * s * 0.17, cy - s * 0.02, dx * 30), fill="#2A2A30")
        p.ellipse(cx + dx * s * 0.16, cy - s * 0.04, s * 0.045, fill="#FFFFFF")
    p.ellipse(cx, cy + s * 0.14, s * 0.07, s * 0.05, fill="#2A2A30")
    p.line([(cx - s * 0.08, cy + s * 0.21), (cx, cy + s * 0.26), (cx + s * 0.08, cy + s * 0.21)], "#2A2A30",
           max(1.0, s * 0.03))
    for dx in (-1, 1):
        p.ellipse(cx + dx * s * 0.3, cy + s * 0.14, s * 0.06, s * 0.04, fill="#F6A5B6")


def special_bubble(prm):
    size = prm.get("size", 56)
    p = Pic(size, size)
    c, r = size / 2, size / 2 - 0.5
    v = prm["variant"]
    rnd = random.Random(v)
    if v == "ultra":
        _ultra(p, c, r)
    elif v == "panda":
        p.radial_circle(c, c, r, (225, 245, 255, 150), (120, 190, 235, 190), focus=(-0.3, -0.3))
        _panda_face(p, c, c + 3, size * 0.62)
        p.ring(c, c, r - 1, 2, (70, 140, 200, 255))
        _highlight(p, c, c, r, 220)
    elif v == "lead":
        p.line([(c + r * 0.45, c - r * 0.55), (c + r * 0.62, c - r * 0.82), (c + r * 0.72, c - r * 0.92)],
               "#8B6B3E", 3)
        p.rrect(c + r * 0.25, c - r * 0.78, c + r * 0.7, c - r * 0.45, 2, fill="#55596A", outline="#1E2028",
                width=1.2)
        _shell(p, c, c + 2, r - 3, "#4A4E5E", rim="#15161C", light=0.35, dark=0.45)
    elif v == "glass":
        # clear and nearly colourless, so it never reads as the blue bubble
        p.radial_circle(c, c, r, (255, 255, 255, 90), (215, 230, 236, 200), focus=(-0.3, -0.3))
        p.ring(c, c, r - 1, 2.4, (120, 140, 150, 255))
        cracks = [[(c - 4, c - 2), (c - 12, c - 10), (c - 15, c - 20)], [(c - 4, c - 2), (c + 8, c - 4), (c + 18, c - 12)],
                  [(c - 4, c - 2), (c + 2, c + 10), (c + 6, c + 20)], [(c + 2, c + 10), (c - 10, c + 16)]]
        for crack in cracks:
            p.line(crack, (255, 255, 255, 255), 2.6)
            p.line(crack, (70, 90, 100, 230), 1.1)
        _highlight(p, c, c, r, 230)
    elif v == "stone":
        _shell(p, c, c, r, "#8D8A86", rim="#3E3B38", light=0.3, dark=0.6)
        for _ in range(26):
            a, d = rnd.uniform(0, 6.28), rnd.uniform(0, r * 0.8)
            x, y = c + d * math.cos(a), c + d * math.sin(a)
            p.ellipse(x, y, rnd.uniform(1.0, 2.6), fill=(60, 56, 52, rnd.randint(90, 170)))
        p.line([(c - 14, c + 4), (c - 4, c + 8), (c + 2, c + 2), (c + 12, c + 10)], (55, 50, 46, 220), 1.4)
        p.line([(c + 2, c + 2), (c + 5, c - 8)], (55, 50, 46, 220), 1.2)
    elif v == "iron":
        _shell(p, c, c, r, "#9AA7B4", rim="#2F3A46", light=0.5, dark=0.55)
        p.rrect(c - r * 0.62, c - 4, c + r * 0.62, c + 4, 2, fill="#6E7C8A", outline="#3B4652", width=1)
        p.rrect(c - 4, c - r * 0.62, c + 4, c + r * 0.62, 2, fill="#6E7C8A", outline="#3B4652", width=1)
        for i in range(8):
            a = math.radians(22.5 + 45 * i)
            x, y = c + r * 0.74 * math.cos(a), c + r * 0.74 * math.sin(a)
            p.ellipse(x, y, 2.6, fill="#D7DEE6", outline="#3B4652", width=0.9)
        _highlight(p, c, c, r, 150)
    elif v == "dye":
        _shell(p, c, c, r, "#F4F1EA", rim="#6C6A7A", light=0.1, dark=0.85)
        for (dx, dy, col) in ((-8, -6, "#D55E00"), (9, -4, "#56B4E9"), (0, 10, "#F0E442")):
            for k in range(7):
                a = k * 2 * math.pi / 7 + rnd.uniform(-0.3, 0.3)
                p.ellipse(c + dx + 7 * math.cos(a), c + dy + 7 * math.sin(a), rnd.uniform(2.2, 3.2), fill=col)
            p.ellipse(c + dx, c + dy, 7, fill=col, outline=shade(col, 0.6), width=0.8)
        _highlight(p, c, c, r, 180)
    elif v == "wheel":
        _shell(p, c, c, r, "#C98A3C", rim="#4E2F10", light=0.4, dark=0.6)
        p.ring(c, c, r * 0.72, 3, "#6B4216")
        for i in range(6):
            a = math.radians(i * 60)
            p.line([(c, c), (c + r * 0.72 * math.cos(a), c + r * 0.72 * math.sin(a))], "#6B4216", 3.2)
        p.ellipse(c, c, r * 0.2, fill="#E8C36B", outline="#6B4216", width=1.5)
        for i in range(12):
            a = math.radians(i * 30 + 15)
            p.ellipse(c + r * 0.88 * math.cos(a), c + r * 0.88 * math.sin(a), 1.4, fill="#F3D89B")
    elif v == "flash":
        p.glow(c, c, r * 1.1, "#9FE8FF", 0.8)
        _shell(p, c, c, r - 2, "#3B49C8", rim="#141A5A", light=0.7, dark=0.5)
        p.rrect(c - r * 0.9, c - 4, c + r * 0.9, c + 4, 4, fill=(255, 250, 190, 150))
        p.poly(bolt_points(c, c, size * 0.62), fill="#FFE94A", outline="#A35A00", width=1.6)
    elif v == "fire":
        _fireball(p, c, c, r)
    elif v == "goal_top":
        for (dx, dy, col) in ((-9, 5, "#D55E00"), (9, 5, "#56B4E9"), (0, -10, "#009E73")):
            _shell(p, c + dx, c + dy, r * 0.44, col)
        p.poly([(c, c - 26), (c + 7, c - 18), (c - 7, c - 18)], fill="#FFFFFF", outline=OUTLINE, width=1)
    return p.final()


def _fireball(p, cx, cy, r, phase=0.0):
    p.glow(cx, cy, r * 1.2, "#FF8A1E", 0.9)
    pts = []
    for i in range(40):
        a = 2 * math.pi * i / 40
        k = 1 + 0.18 * math.sin(5 * a + phase * 6.28) if math.sin(a) < 0.2 else 1
        rr = r * 0.8 * k
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a) * (1.25 if math.sin(a) < 0 else 1)))
    p.poly(pts, fill="#FF6A1A")
    p.radial_circle(cx, cy + r * 0.15, r * 0.55, "#FFF6B0", "#FFB020", focus=(0, 0.2), spread=1.2)


def blank(prm):
    return Pic(prm.get("w", 4), prm.get("h", 4)).final()


def aim_dot(prm):
    s = prm.get("size", 14)
    p = Pic(s, s)
    c = s / 2
    p.radial_circle(c, c, c - 0.5, shade(prm["color"], 1.6), prm["color"], focus=(-0.3, -0.3))
    p.ring(c, c, c - 1, 1.4, shade(prm["color"], 0.45))
    return p.final()


def buff(prm):
    v = prm["variant"]
    size = prm.get("size", 60)
    if v == "chain_link":
        return _chain_strip(prm.get("w", 616), prm.get("h", 18))
    p = Pic(size, size)
    c, r = size / 2, 28
    if v == "reflect":
        p.ring(c, c, r + 0.5, 3.2, (235, 245, 255, 230))
        p.ring(c, c, r - 1.6, 1.2, (140, 170, 200, 220))
        shine = Pic(size, size)
        for off, w in ((-8, 6), (2, 3)):
            shine.poly([(c - r, c + off), (c + off, c - r), (c + off + w, c - r), (c - r, c + off + w)],
                       fill=(255, 255, 255, 170))
        shine.poly([(c + r * 0.55, c + r * 0.2), (c + r * 0.2, c + r * 0.55), (c + r * 0.3, c + r * 0.62),
                    (c + r * 0.62, c + r * 0.3)], fill=(255, 255, 255, 150))
        disc = Pic(size, size)
        disc.ellipse(c, c, r - 1.5, fill="#FFFFFF")
        from PIL import ImageChops
        shine.img.putalpha(ImageChops.multiply(shine.img.getchannel("A"), disc.img.getchannel("A")))
        p.over(shine.img)
    elif v == "shimmer":
        for i in range(7):
            a = math.radians(i * 51)
            x, y = c + r * 0.8 * math.cos(a), c + r * 0.8 * math.sin(a)
            p.poly(star_points(x, y, 4.5, 1.4, 4, 0), fill=(255, 255, 255, 220))
        p.ring(c, c, r, 1.5, (255, 255, 255, 120))
    elif v == "chain_ring":
        p.ring(c, c, r + 1, 4.5, "#6D7480")
        p.ring(c, c, r + 1, 2.0, "#B9C1CC")
        for dx in (-1, 1):
            p.rrect(c + dx * (r + 1) - 4, c - 6, c + dx * (r + 1) + 4, c + 6, 3, fill="#9AA3AF", outline="#3F4550",
                    width=1.2)
    elif v == "frozen":
        ice_shell(p, c, c, r)
    elif v == "anchor":
        bx, by, br = c + 17, c + 17, 10.5
        p.ellipse(bx, by, br, fill="#2C4F8A", outline="#FFFFFF", width=1.8)
        p.ring(bx, by - 5.2, 2.2, 1.3, "#FFFFFF")
        p.line([(bx, by - 3), (bx, by + 6)], "#FFFFFF", 1.6)
        p.line([(bx - 3.5, by - 1), (bx + 3.5, by - 1)], "#FFFFFF", 1.4)
        p.line([(bx - 5.5, by + 2), (bx - 3, by + 6), (bx, by + 6.6), (bx + 3, by + 6), (bx + 5.5, by + 2)],
               "#FFFFFF", 1.4)
    elif v == "changer":
        cols = ["#E8453C", "#F7A21B", "#4CC35A", "#3A9BDC", "#8A5CD0"]
        for i, col in enumerate(cols):
            a0 = i * 72
            pts = [(c + (r + 1) * math.cos(math.radians(a)), c + (r + 1) * math.sin(math.radians(a)))
                   for a in range(a0, a0 + 55, 5)]
            p.line(pts, col, 3.4)
            a = math.radians(a0 + 55)
            tip = (c + (r + 1) * math.cos(a + 0.18), c + (r + 1) * math.sin(a + 0.18))
            l = (c + (r - 4) * math.cos(a), c + (r - 4) * math.sin(a))
            o = (c + (r + 6) * math.cos(a), c + (r + 6) * math.sin(a))
            p.poly([l, tip, o], fill=col)
    return p.final()


def _chain_strip(w, h):
    p = Pic(w, h)
    step = 22
    x = 2
    i = 0
    while x < w - 2:
        if i % 2 == 0:
            p.rrect(x, 2, x + 26, h - 2, (h - 4) / 2, outline="#4B525C", width=4.2)
            p.rrect(x, 2, x + 26, h - 2, (h - 4) / 2, outline="#B7C0CB", width=2)
        else:
            p.rrect(x + 2, h / 2 - 2.2, x + 24, h / 2 + 2.2, 2, fill="#5D6570", outline="#2F343B", width=1)
        x += step
        i += 1
    return p.final()


def ice_outline(cx, cy, r):
    """The faceted edge of the ice shell; the same for every frame that shows the shell."""
    rnd = random.Random(7)
    pts = []
    for i in range(14):
        a = 2 * math.pi * (i + 0.5) / 14
        rr = r + rnd.uniform(-1.6, 1.2)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def ice_shell(p, cx, cy, r):
    """A frozen bubble: the game hides the colour underneath, so the shell alone has to read as a bubble
    on any background: nearly opaque ice with facets, a frosted rim and a snowflake."""
    pts = ice_outline(cx, cy, r)
    p.vgrad_poly(pts, cy - r, cy + r, (226, 246, 255, 245), (128, 192, 236, 245))
    # darker facets on the lower right, lighter on the upper left, meeting off centre like cut ice
    hub = (cx + r * 0.12, cy + r * 0.08)
    for k in range(len(pts)):
        a, b = pts[k], pts[(k + 1) % len(pts)]
        if k % 3 == 0:
            p.poly([hub, a, b], fill=(70, 140, 200, 70))
        elif k % 3 == 1 and a[1] < cy:
            p.poly([hub, a, b], fill=(255, 255, 255, 60))
    for k in range(0, len(pts), 2):
        p.line([hub, pts[k]], (255, 255, 255, 120), 1.0)
    p.poly(pts, outline=(44, 112, 178, 255), width=2.2)
    inner = [(cx + (x - cx) * 0.88, cy + (y - cy) * 0.88) for x, y in pts]
    p.poly(inner, outline=(255, 255, 255, 150), width=1.2)
    # frost at the upper left
    p.poly([(cx - r * 0.62, cy - r * 0.18), (cx - r * 0.24, cy - r * 0.64), (cx - r * 0.08, cy - r * 0.5),
            (cx - r * 0.46, cy - r * 0.04)], fill=(255, 255, 255, 215))
    p.ellipse(cx - r * 0.1, cy - r * 0.7, r * 0.07, fill=(255, 255, 255, 200))
    snowflake(p, cx + r * 0.05, cy + r * 0.1, r * 0.38)


def snowflake(p, cx, cy, s):
    for k in range(6):
        a = math.radians(90 + k * 60)
        tip = (cx + s * math.cos(a), cy - s * math.sin(a))
        p.line([(cx, cy), tip], (40, 104, 170, 230), 3.2)
    for k in range(6):
        a = math.radians(90 + k * 60)
        tip = (cx + s * math.cos(a), cy - s * math.sin(a))
        p.line([(cx, cy), tip], (255, 255, 255, 255), 1.6)
        mx, my = cx + 0.6 * s * math.cos(a), cy - 0.6 * s * math.sin(a)
        for side in (-1, 1):
            b = a + side * math.radians(45)
            p.line([(mx, my), (mx + 0.3 * s * math.cos(b), my - 0.3 * s * math.sin(b))], (255, 255, 255, 255), 1.3)
