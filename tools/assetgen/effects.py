"""Frame-by-frame battle effects: one picture per frame of each effect sequence."""
import math
import random

from draw import Pic, alpha, bolt_points, mix, shade, star_points

from bubbles import _fireball, ice_outline, ice_shell


def _ease(t):
    return 1 - (1 - t) ** 2


def effect(prm):
    v, i, n = prm["variant"], prm["frame"], prm["count"]
    # i / n: a one-shot's last frame is still faintly there, and a loop's last frame leads back to its first
    t = i / n
    size = prm.get("size", 96)
    p = Pic(size, size)
    c = size / 2
    rnd = random.Random(f"{v}")
    globals()["_fx_" + v](p, c, t, i, n, rnd, prm)
    return p.final()


def _fx_pop(p, c, t, i, n, rnd, prm):
    """A bubble bursting: a white ring that widens and fades, with droplets flying out."""
    e = _ease(t)
    a = int(255 * (1 - t) ** 0.8)
    p.ring(c, c, 18 + 22 * e, 5 * (1 - t) + 1, (255, 255, 255, a))
    for k in range(8):
        ang = math.radians(k * 45 + 22)
        d = 16 + 26 * e
        p.ellipse(c + d * math.cos(ang), c + d * math.sin(ang), 4.5 * (1 - t) + 1, fill=(255, 250, 220, a))
    if i < 2:
        p.glow(c, c, 40, (255, 255, 255), 0.8 - 0.3 * i)


def _fx_blowup(p, c, t, i, n, rnd, prm):
    """The lead bubble's explosion."""
    e = _ease(t)
    p.glow(c, c, 30 + 40 * e, "#FFD34A", 1.0 - t)
    for k in range(10):
        ang = math.radians(k * 36 + rnd.uniform(-10, 10))
        d = 20 + 34 * e
        r = (9 + rnd.uniform(0, 5)) * (1 - 0.6 * t)
        col = mix("#FFB22C", "#6A5A55", t)
        p.ellipse(c + d * math.cos(ang), c + d * math.sin(ang), r, fill=alpha(col, 255 * (1 - t ** 2)))
    p.ellipse(c, c, 26 * (1 - t) + 4, fill=alpha("#FFF3B0", 255 * (1 - t)))
    if t < 0.6:
        p.poly(star_points(c, c, 44 * e + 10, 16 * e + 5, 8, i * 10), fill=alpha("#FFFFFF", 220 * (1 - t / 0.6)))


def _fx_dye_swirl(p, c, t, i, n, rnd, prm):
    """The three paint drops that circle above a dye bubble (looping)."""
    cols = ["#D55E00", "#56B4E9", "#F0E442"]
    for k, col in enumerate(cols):
        ang = 2 * math.pi * (i / n + k / 3)
        x, y = c + 12 * math.cos(ang), c + 5 * math.sin(ang)
        p.ellipse(x, y, 4.2, fill=col, outline=shade(col, 0.5), width=0.8)
        p.ellipse(x - 1.2, y - 1.4, 1.2, fill=(255, 255, 255, 200))


def _fx_dye_sparkle(p, c, t, i, n, rnd, prm):
    """Sparkles of paint that orbit the dye bubble (looping)."""
    cols = ["#D55E00", "#56B4E9", "#F0E442", "#CC79A7", "#009E73"]
    for k in range(5):
        ang = 2 * math.pi * (i / n) + k * 2 * math.pi / 5
        r = 26 + 3 * math.sin(ang * 2)
        x, y = c + r * math.cos(ang), c + r * math.sin(ang)
        tw = 0.5 + 0.5 * math.sin(2 * math.pi * (i / n) * 2 + k)
        p.poly(star_points(x, y, 3 + 2.5 * tw, 1.2 + tw, 4, 45 * tw), fill=cols[k])


def _fx_dye_burst(p, c, t, i, n, rnd, prm):
    """The paint splash thrown onto the neighbours when the dye acts."""
    cols = ["#D55E00", "#56B4E9", "#F0E442"]
    e = _ease(t)
    for k in range(12):
        ang = math.radians(k * 30 + rnd.uniform(-8, 8))
        d = 14 + 42 * e
        col = cols[k % 3]
        p.ellipse(c + d * math.cos(ang), c + d * math.sin(ang), 7 * (1 - t) + 2, fill=alpha(col, 255 * (1 - t ** 1.5)))
    p.ellipse(c, c, 16 * (1 - e) + 2, fill=alpha("#FFFFFF", 200 * (1 - t)))


def _fx_fire_atk(p, c, t, i, n, rnd, prm):
    """The fireball leaving the launcher."""
    e = _ease(t)
    p.glow(c, c, 40 + 10 * e, "#FF7A1A", 1 - 0.5 * t)
    for k in range(8):
        ang = math.radians(k * 45 + i * 12)
        d = 14 + 26 * e
        p.ellipse(c + d * math.cos(ang), c + d * math.sin(ang), 8 * (1 - t) + 2, fill=alpha("#FFC640", 255 * (1 - t)))
    _fireball(p, c, c, 22 * (1 - 0.3 * t), phase=t)


def _fx_fire_loop(p, c, t, i, n, rnd, prm):
    """The fireball in flight: a flame that flickers around a hot core (looping)."""
    ph = i / n
    for k in range(3):
        sway = 3 * math.sin(2 * math.pi * (ph + k / 3))
        pts = []
        for s in range(24):
            a = 2 * math.pi * s / 24
            rr = 18 - k * 4
            y = math.sin(a)
            x = math.cos(a)
            if y < 0:
                pts.append((c + sway * (-y) + rr * x * (1 + y * 0.55), c + 6 + rr * y * (1.9 - 0.2 * k)))
            else:
                pts.append((c + rr * x, c + 6 + rr * y))
        col = ["#FF5A14", "#FF9A1E", "#FFE27A"][k]
        p.poly(pts, fill=col)
    p.glow(c, c + 6, 26, "#FFB347", 0.4)


def _fx_flash(p, c, t, i, n, rnd, prm):
    """Electric arcs around a flash bubble (looping)."""
    p.ring(c, c, 30, 2.5, alpha("#9FE8FF", 160 + 30 * i))
    r2 = random.Random(f"flash{i}")
    for k in range(4):
        a0 = math.radians(k * 90 + i * 30)
        pts = []
        for s in range(6):
            a = a0 + s * 0.22
            rr = 29 + r2.uniform(-4, 4)
            pts.append((c + rr * math.cos(a), c + rr * math.sin(a)))
        p.line(pts, "#FFFFFF", 1.6)
        p.line(pts, alpha("#7FD8FF", 200), 3.2)
        p.line(pts, "#FFFFFF", 1.2)


def _fx_glass(p, c, t, i, n, rnd, prm):
    """Glass breaking into shards."""
    e = _ease(t)
    for k in range(9):
        ang = math.radians(k * 40 + rnd.uniform(-12, 12))
        d = 6 + 38 * e
        x, y = c + d * math.cos(ang), c + d * math.sin(ang) + 14 * t * t
        s = rnd.uniform(6, 10) * (1 - 0.4 * t)
        rot = ang + t * rnd.uniform(2, 5)
        pts = [(x + s * math.cos(rot + q), y + s * math.sin(rot + q)) for q in (0, 2.2, 3.6)]
        p.poly(pts, fill=(210, 240, 255, int(220 * (1 - t))), outline=(90, 160, 210, int(255 * (1 - t))), width=1)
    if i == 0:
        p.ring(c, c, 27, 2, (90, 160, 210, 255))


def _fx_shimmer(p, c, t, i, n, rnd, prm):
    """The invisible buff: a faint wave that runs round the bubble (looping)."""
    ang = 2 * math.pi * i / n
    p.ring(c, c, 28, 2.2, (255, 255, 255, 70))
    for k in range(3):
        a = ang + k * 0.35
        x, y = c + 28 * math.cos(a), c + 28 * math.sin(a)
        p.glow(x, y, 12 - 3 * k, (255, 255, 255), 0.9 - 0.25 * k)
    p.poly(star_points(c + 16 * math.cos(ang + 2), c + 16 * math.sin(ang + 2), 4, 1.3, 4, 0), fill=(255, 255, 255, 200))


def _fx_fuse(p, c, t, i, n, rnd, prm):
    """The lead bubble's burning fuse (looping)."""
    r2 = random.Random(f"fuse{i}")
    p.glow(c, c, 11, "#FFB43A", 0.7 + 0.3 * math.sin(i * 1.7))
    for k in range(6):
        a = r2.uniform(0, 6.28)
        d = r2.uniform(3, 10)
        p.line([(c, c), (c + d * math.cos(a), c + d * math.sin(a))], "#FFF1A0", 1.2)
    p.ellipse(c, c, 2.6, fill="#FFFFFF")


def _fx_shine(p, c, t, i, n, rnd, prm):
    """A diagonal shine that sweeps across a round shape."""
    r = prm.get("radius", 27)
    t = (i + 0.5) / n  # every frame shows some of the sweep
    x = c - r * 1.4 + 2.8 * r * t
    mask_pic = Pic(p.w, p.h)
    mask_pic.poly([(x - 6, c - r), (x + 6, c - r), (x - 14, c + r), (x - 26, c + r)], fill=(255, 255, 255, 190))
    mask_pic.poly([(x + 10, c - r), (x + 14, c - r), (x - 6, c + r), (x - 10, c + r)], fill=(255, 255, 255, 140))
    disc = Pic(p.w, p.h)
    disc.ellipse(c, c, r, fill=(255, 255, 255, 255))
    a = mask_pic.img.getchannel("A")
    from PIL import ImageChops
    mask_pic.img.putalpha(ImageChops.multiply(a, disc.img.getchannel("A")))
    p.over(mask_pic.img)


def _fx_ice(p, c, t, i, n, rnd, prm):
    """The ice shell of a frozen bubble with a glint crossing it. The game rests on the last frame between
    replays (and the thaw is a different sequence), so the first and last frames are the bare shell and
    every frame shows all of it."""
    r = prm.get("radius", 28)
    ice_shell(p, c, c, r)
    if 0 < i < n - 1:
        x = c - r * 1.3 + 2.6 * r * (i - 0.5) / (n - 2)
        sweep = Pic(p.w, p.h)
        sweep.poly([(x - 4, c - r), (x + 6, c - r), (x - 12, c + r), (x - 22, c + r)], fill=(255, 255, 255, 200))
        sweep.poly([(x + 10, c - r), (x + 14, c - r), (x - 4, c + r), (x - 8, c + r)], fill=(255, 255, 255, 150))
        disc = Pic(p.w, p.h)
        disc.poly(ice_outline(c, c, r - 1.5), fill=(255, 255, 255, 255))
        from PIL import ImageChops
        sweep.img.putalpha(ImageChops.multiply(sweep.img.getchannel("A"), disc.img.getchannel("A")))
        p.over(sweep.img)
    if i in (2, 3):
        p.poly(star_points(c + r * 0.45, c - r * 0.45, 7 - i, 1.6, 4, 0), fill=(255, 255, 255, 240))
