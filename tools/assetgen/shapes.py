"""Simple shapes, mostly the parts that skeletons are built from."""
import math

from PIL import Image, ImageChops, ImageFilter

from draw import SS, Pic, alpha, bolt_points, drop_points, leaf_points, rotate_pts, shade, star_points

from bubbles import OUTLINE, _fireball
from ui import col


def shape(prm):
    v = prm["shape"]
    w = prm.get("w", prm.get("size", 64))
    h = prm.get("h", w)
    c = col(prm.get("color", "#FFFFFF"))
    p = Pic(w, h)
    cx, cy = w / 2, h / 2
    s = min(w, h)
    if v == "disc":
        p.ellipse(cx, cy, w / 2 - 1, h / 2 - 1, fill=c)
    elif v == "soft":
        p.glow(cx, cy, s / 2, c, prm.get("strength", 1.0))
    elif v == "ring":
        p.ellipse(cx, cy, w / 2 - prm.get("width", 4), h / 2 - prm.get("width", 4), outline=c,
                  width=prm.get("width", 4))
    elif v == "rect":
        p.rrect(0, 0, w, h, prm.get("r", 0), fill=c)
    elif v == "star":
        p.poly(star_points(cx, cy, s / 2 - 2, s * prm.get("inner", 0.22), prm.get("points", 5)), fill=c,
               outline=shade(c, 0.55), width=max(1.5, s * 0.04))
    elif v == "sparkle":
        p.glow(cx, cy, s / 2, c, 0.8)
        p.poly(star_points(cx, cy, s / 2 - 1, s * 0.07, 4, 0), fill="#FFFFFF")
    elif v == "glint":
        # a shine that crosses a round icon: a soft slanted band, faded towards both ends so that it never
        # shows as a hard line beyond the icon's rim
        band = Pic(w, h)
        band.poly([(w * 0.42, 0), (w * 0.78, 0), (w * 0.58, h), (w * 0.22, h)], fill=alpha(c, prm.get("alpha", 170)))
        band.img = band.img.filter(ImageFilter.GaussianBlur(w * 0.06 * SS))
        ends = Image.linear_gradient("L").resize((1, band.img.height), Image.BILINEAR)
        ends = ends.point(lambda t: int(255 * math.sin(math.pi * t / 255) ** 1.5)).resize(band.img.size)
        band.img.putalpha(ImageChops.multiply(band.img.getchannel("A"), ends))
        p.over(band.img)
    elif v == "beam":
        p.vgrad_rect(0, 0, w, h / 2, alpha(c, 0), alpha(c, 230))
        p.vgrad_rect(0, h / 2, w, h, alpha(c, 230), alpha(c, 0))
        p.rrect(0, h * 0.42, w, h * 0.58, h * 0.08, fill="#FFFFFF")
    elif v == "bolt":
        p.poly(bolt_points(cx, cy, s * 0.95), fill=c, outline=shade(c, 0.5), width=1.5)
    elif v == "drop":
        p.poly(drop_points(cx, cy, s * 0.9), fill=c, outline=shade(c, 0.55), width=1.5)
    elif v == "leaf":
        p.poly(rotate_pts(leaf_points(cx, cy, s * 0.95), cx, cy, -30), fill=c, outline=shade(c, 0.55), width=2)
    elif v == "fireball":
        _fireball(p, cx, cy, s * 0.42)
    elif v == "crab_body":
        p.ellipse(cx, cy + h * 0.08, w * 0.46, h * 0.34, fill="#E8503A", outline=OUTLINE, width=3)
        for dx in (-1, 1):
            p.line([(cx + dx * w * 0.12, cy - h * 0.18), (cx + dx * w * 0.16, cy - h * 0.38)], OUTLINE, 3)
            p.ellipse(cx + dx * w * 0.16, cy - h * 0.4, w * 0.07, fill="#FFFFFF", outline=OUTLINE, width=2)
            p.ellipse(cx + dx * w * 0.17, cy - h * 0.4, w * 0.03, fill=OUTLINE)
            for k in range(3):
                x = cx + dx * w * (0.3 + 0.06 * k)
                p.line([(x, cy + h * 0.2), (x + dx * w * 0.08, cy + h * 0.42)], OUTLINE, 3)
        p.line([(cx - w * 0.1, cy + h * 0.14), (cx, cy + h * 0.2), (cx + w * 0.1, cy + h * 0.14)], OUTLINE, 2.5)
    elif v == "claw":
        r = s * 0.45
        p.pieslice(cx, cy, r + 2.5, -150, 150, OUTLINE)
        p.pieslice(cx, cy, r, -146, 146, "#E8503A")
        p.ellipse(cx - r * 0.35, cy - r * 0.35, r * 0.18, fill=(255, 255, 255, 120))
    elif v == "croc_head":
        p.rrect(2, h * 0.25, w - 2, h - 2, h * 0.3, fill="#4FA83A", outline=OUTLINE, width=3)
        for dx in (0.25, 0.5):
            p.ellipse(w * dx, h * 0.25, w * 0.1, fill="#4FA83A", outline=OUTLINE, width=3)
            p.ellipse(w * dx, h * 0.22, w * 0.05, fill="#FFFFFF")
            p.ellipse(w * dx + 1, h * 0.22, w * 0.022, fill=OUTLINE)
        for k in range(5):
            x = w * (0.45 + 0.1 * k)
            p.poly([(x, h * 0.7), (x + w * 0.04, h * 0.88), (x + w * 0.08, h * 0.7)], fill="#FFFFFF")
        p.ellipse(w * 0.9, h * 0.4, w * 0.02, fill=OUTLINE)
    elif v == "fish":
        p.ellipse(w * 0.45, cy, w * 0.36, h * 0.3, fill="#FF9A2E", outline=OUTLINE, width=2.5)
        p.poly([(w * 0.78, cy), (w - 2, cy - h * 0.3), (w - 2, cy + h * 0.3)], fill="#FF9A2E", outline=OUTLINE,
               width=2.5)
        p.ellipse(w * 0.28, cy - h * 0.06, w * 0.05, fill="#FFFFFF", outline=OUTLINE, width=1.5)
        p.line([(w * 0.45, cy - h * 0.25), (w * 0.5, cy + h * 0.25)], (255, 255, 255, 150), 2)
    elif v == "wing":
        p.ellipse(cx, cy - h * 0.12, w * 0.46, h * 0.36, fill=c, outline=OUTLINE, width=2)
        p.ellipse(cx - w * 0.05, cy + h * 0.26, w * 0.32, h * 0.22, fill=shade(c, 0.85), outline=OUTLINE, width=2)
        p.ellipse(cx, cy - h * 0.14, w * 0.14, fill=(255, 255, 255, 170))
    elif v == "bug_body":
        p.rrect(cx - w * 0.14, 4, cx + w * 0.14, h - 2, w * 0.14, fill=OUTLINE)
        for dx in (-1, 1):
            p.line([(cx, 6), (cx + dx * w * 0.35, 0 + 1)], OUTLINE, 1.5)
    elif v == "flag":
        p.rrect(2, 0, 8, h, 2, fill="#7A4A1E")
        p.poly([(8, 4), (w - 2, h * 0.2), (8, h * 0.42)], fill=c, outline=shade(c, 0.5), width=2)
    elif v == "finger":
        p.rrect(cx - w * 0.14, 2, cx + w * 0.14, h * 0.6, w * 0.14, fill="#FFD9B0", outline=OUTLINE, width=2.5)
        p.rrect(cx - w * 0.34, h * 0.42, cx + w * 0.34, h - 2, w * 0.2, fill="#FFD9B0", outline=OUTLINE, width=2.5)
        p.ellipse(cx, h * 0.12, w * 0.08, h * 0.06, fill="#FFFFFF")
    elif v == "door":
        p.rrect(2, 2, w - 2, h - 2, 6, fill="#B9793A", outline=OUTLINE, width=3)
        for y in (h * 0.3, h * 0.7):
            p.line([(4, y), (w - 4, y)], "#6B4216", 3)
    elif v == "arch":
        # a stone arch: two pillars under a round top, open in the middle for the doors
        ro, ri, base = w / 2 - 3, w / 2 - 3 - w * 0.16, h * 0.48
        outer = [(cx + ro * math.cos(math.radians(a)), base - ro * 0.85 * math.sin(math.radians(a)))
                 for a in range(0, 181, 10)]
        inner = [(cx + ri * math.cos(math.radians(a)), base - ri * 0.85 * math.sin(math.radians(a)))
                 for a in range(180, -1, -10)]
        pts = [(w - 3, h - 2)] + outer + [(3, h - 2), (3 + w * 0.16, h - 2)] + inner + [(w - 3 - w * 0.16, h - 2)]
        p.poly(pts, fill="#A8A39D", outline=OUTLINE, width=3)
        for a in range(20, 180, 32):
            r = math.radians(a)
            p.line([(cx + ri * math.cos(r), base - ri * 0.85 * math.sin(r)),
                    (cx + ro * math.cos(r), base - ro * 0.85 * math.sin(r))], "#6E6A66", 2)
        p.poly(star_points(cx, base - ro * 0.85 + w * 0.08, w * 0.07, w * 0.03), fill="#FFD23F", outline=OUTLINE,
               width=1.5)
    elif v == "padlock":
        p.ellipse(cx, cy - h * 0.12, w * 0.24, h * 0.24, outline="#7A8290", width=w * 0.09)
        p.rrect(cx - w * 0.34, cy - h * 0.08, cx + w * 0.34, cy + h * 0.42, w * 0.1, fill="#FFC83A", outline=OUTLINE,
                width=2.5)
        p.ellipse(cx, cy + h * 0.14, w * 0.07, fill=OUTLINE)
    elif v == "wheel_fire":
        for k in range(8):
            a = math.radians(k * 45)
            _fireball(p, cx + s * 0.36 * math.cos(a), cy + s * 0.36 * math.sin(a), s * 0.12)
        p.ellipse(cx, cy, s * 0.3, outline="#6B4216", width=5)
        for k in range(4):
            a = math.radians(k * 45)
            p.line([(cx - s * 0.3 * math.cos(a), cy - s * 0.3 * math.sin(a)),
                    (cx + s * 0.3 * math.cos(a), cy + s * 0.3 * math.sin(a))], "#6B4216", 4)
        p.ellipse(cx, cy, s * 0.07, fill="#FFC83A", outline=OUTLINE, width=2)
    elif v == "candy":
        p.poly([(2, cy - h * 0.3), (w * 0.28, cy), (2, cy + h * 0.3)], fill=shade(c, 0.85), outline=OUTLINE, width=2)
        p.poly([(w - 2, cy - h * 0.3), (w * 0.72, cy), (w - 2, cy + h * 0.3)], fill=shade(c, 0.85), outline=OUTLINE,
               width=2)
        p.ellipse(cx, cy, w * 0.26, h * 0.3, fill=c, outline=OUTLINE, width=2.5)
        for k in range(3):
            p.line([(cx - w * 0.16 + k * w * 0.12, cy - h * 0.25), (cx - w * 0.2 + k * w * 0.12, cy + h * 0.25)],
                   (255, 255, 255, 200), 3)
    elif v == "rays":
        for k in range(12):
            a0 = math.radians(k * 30)
            p.poly([(cx, cy), (cx + s * 0.5 * math.cos(a0), cy + s * 0.5 * math.sin(a0)),
                    (cx + s * 0.5 * math.cos(a0 + 0.18), cy + s * 0.5 * math.sin(a0 + 0.18))],
                   fill=alpha(c, prm.get("alpha", 120)))
        if prm.get("fade"):
            # light rather than wedges: soft edges, and fading out towards the tips, so that whatever the
            # rays turn over (the win page's title) stays crisp
            p.img = p.img.filter(ImageFilter.GaussianBlur(s * 0.006 * SS))
            fade = Image.radial_gradient("L").resize(p.img.size, Image.BILINEAR)
            fade = fade.point(lambda d: int(255 * max(0.0, 1 - d / 255) ** prm["fade"]))
            p.img.putalpha(ImageChops.multiply(p.img.getchannel("A"), fade))
    elif v == "arrow_down":
        p.poly([(cx, h - 2), (w - 2, h * 0.45), (w * 0.68, h * 0.45), (w * 0.68, 2), (w * 0.32, 2), (w * 0.32, h * 0.45),
                (2, h * 0.45)], fill=c, outline=OUTLINE, width=3)
    elif v == "cloud_big":
        from scenes import cloud
        return cloud({"kind_no": prm.get("kind_no", 3), "w": w, "h": h})
    elif v == "cloud_dark":
        from scenes import cloud
        img = cloud({"kind_no": prm.get("kind_no", 2), "w": w, "h": h})
        from PIL import ImageEnhance
        return ImageEnhance.Brightness(img).enhance(0.7)
    else:
        raise ValueError(f"unknown shape {v!r}")
    return p.final()
