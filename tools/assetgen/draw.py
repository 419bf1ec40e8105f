"""Drawing primitives for the asset generator.

Pillow's shapes have hard edges, so every picture is drawn on a canvas SS times larger and scaled down with
LANCZOS at the end. Coordinates given to a Pic are in final pixels (floats allowed).
"""
import math

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
_fonts = {}


def font(px, bold=True):
    key = (round(px * SS), bold)
    if key not in _fonts:
        name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
        _fonts[key] = ImageFont.truetype(FONT_DIR + name, key[0])
    return _fonts[key]


def rgb(c, a=255):
    """'#rrggbb' or (r, g, b[, a]) to an RGBA tuple."""
    if isinstance(c, str):
        c = c.lstrip("#")
        return (int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16), a if len(c) < 8 else int(c[6:8], 16))
    if len(c) == 3:
        return (c[0], c[1], c[2], a)
    return tuple(c)


def mix(c1, c2, t):
    a, b = rgb(c1), rgb(c2)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def shade(c, f):
    """f < 1 darkens towards black, f > 1 lightens towards white."""
    c = rgb(c)
    if f < 1:
        return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])
    return mix(c, (255, 255, 255, c[3]), min(1.0, f - 1))


def alpha(c, a):
    c = rgb(c)
    return (c[0], c[1], c[2], int(a))


class Pic:
    def __init__(self, w, h):
        self.w, self.h = int(w), int(h)
        self.img = Image.new("RGBA", (self.w * SS, self.h * SS), (0, 0, 0, 0))

    # -- helpers --------------------------------------------------------------------------------------
    @staticmethod
    def s(v):
        return v * SS

    def _box(self, x0, y0, x1, y1):
        return [x0 * SS, y0 * SS, x1 * SS, y1 * SS]

    def _layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def _mask(self):
        return Image.new("L", self.img.size, 0)

    def over(self, layer):
        self.img.alpha_composite(layer)

    def paint_masked(self, paint, mask):
        """Composites the RGBA `paint` (canvas sized) through the L `mask`."""
        layer = self._layer()
        layer.paste(paint, (0, 0), mask)
        # paste replaces alpha with the mask: keep the paint's own alpha too
        pa = paint.getchannel("A")
        la = Image.composite(pa, Image.new("L", self.img.size, 0), mask)
        layer.putalpha(la)
        self.over(layer)

    # -- shapes ---------------------------------------------------------------------------------------
    def _local(self, xs, ys, pad, fn):
        """Draws `fn(draw, ox, oy)` on a layer just covering the bounds, then composites it.
        Full-canvas layers made the large map pictures far too slow."""
        x0 = max(0, int((min(xs) - pad) * SS) - 2)
        y0 = max(0, int((min(ys) - pad) * SS) - 2)
        x1 = min(self.img.width, int((max(xs) + pad) * SS) + 3)
        y1 = min(self.img.height, int((max(ys) + pad) * SS) + 3)
        if x1 <= x0 or y1 <= y0:
            return
        layer = Image.new("RGBA", (x1 - x0, y1 - y0), (0, 0, 0, 0))
        fn(ImageDraw.Draw(layer), x0, y0)
        self.img.alpha_composite(layer, (x0, y0))

    def ellipse(self, cx, cy, rx, ry=None, fill=None, outline=None, width=0):
        ry = rx if ry is None else ry
        self._local([cx - rx, cx + rx], [cy - ry, cy + ry], width,
                    lambda d, ox, oy: d.ellipse([(cx - rx) * SS - ox, (cy - ry) * SS - oy, (cx + rx) * SS - ox,
                                                 (cy + ry) * SS - oy], fill=rgb(fill) if fill else None,
                                                outline=rgb(outline) if outline else None,
                                                width=int(round(width * SS))))

    def ring(self, cx, cy, r, width, color):
        self.ellipse(cx, cy, r, fill=None, outline=color, width=width)

    def rrect(self, x0, y0, x1, y1, r, fill=None, outline=None, width=0):
        self._local([x0, x1], [y0, y1], width,
                    lambda d, ox, oy: d.rounded_rectangle([x0 * SS - ox, y0 * SS - oy, x1 * SS - ox, y1 * SS - oy],
                                                          radius=r * SS, fill=rgb(fill) if fill else None,
                                                          outline=rgb(outline) if outline else None,
                                                          width=int(round(width * SS))))

    def poly(self, pts, fill=None, outline=None, width=0):
        def fn(d, ox, oy):
            p = [(x * SS - ox, y * SS - oy) for x, y in pts]
            if fill:
                d.polygon(p, fill=rgb(fill))
            if outline and width:
                d.line(p + [p[0]], fill=rgb(outline), width=int(round(width * SS)), joint="curve")
        self._local([x for x, _ in pts], [y for _, y in pts], width, fn)

    def line(self, pts, color, width, round_caps=True):
        def fn(d, ox, oy):
            p = [(x * SS - ox, y * SS - oy) for x, y in pts]
            wpx = int(round(width * SS))
            d.line(p, fill=rgb(color), width=wpx, joint="curve")
            if round_caps:
                for x, y in (p[0], p[-1]):
                    d.ellipse([x - wpx / 2, y - wpx / 2, x + wpx / 2, y + wpx / 2], fill=rgb(color))
        self._local([x for x, _ in pts], [y for _, y in pts], width, fn)

    def pieslice(self, cx, cy, r, a0, a1, fill):
        self._local([cx - r, cx + r], [cy - r, cy + r], 0,
                    lambda d, ox, oy: d.pieslice([(cx - r) * SS - ox, (cy - r) * SS - oy, (cx + r) * SS - ox,
                                                  (cy + r) * SS - oy], a0, a1, fill=rgb(fill)))

    # -- gradients ------------------------------------------------------------------------------------
    def radial_circle(self, cx, cy, r, inner, outer, focus=(0.0, 0.0), spread=1.3):
        """A disc whose colour goes from `inner` at the focus (offset in radii) to `outer` at its rim."""
        size = max(2, int(2 * r * spread * SS))
        g = Image.radial_gradient("L").resize((size, size), Image.BILINEAR)
        paint = Image.new("RGBA", self.img.size, rgb(outer))
        inner_img = Image.new("RGBA", self.img.size, rgb(inner))
        gm = Image.new("L", self.img.size, 255)
        fx, fy = (cx + focus[0] * r) * SS, (cy + focus[1] * r) * SS
        gm.paste(g, (int(fx - size / 2), int(fy - size / 2)))
        paint = Image.composite(paint, inner_img, gm)
        mask = self._mask()
        ImageDraw.Draw(mask).ellipse(self._box(cx - r, cy - r, cx + r, cy + r), fill=255)
        self.paint_masked(paint, mask)

    def vgrad_rrect(self, x0, y0, x1, y1, r, top, bottom):
        paint = vertical_gradient(self.img.size, y0 * SS, y1 * SS, top, bottom)
        mask = self._mask()
        ImageDraw.Draw(mask).rounded_rectangle(self._box(x0, y0, x1, y1), radius=r * SS, fill=255)
        self.paint_masked(paint, mask)

    def vgrad_poly(self, pts, y0, y1, top, bottom):
        paint = vertical_gradient(self.img.size, y0 * SS, y1 * SS, top, bottom)
        mask = self._mask()
        ImageDraw.Draw(mask).polygon([(x * SS, y * SS) for x, y in pts], fill=255)
        self.paint_masked(paint, mask)

    def vgrad_rect(self, x0, y0, x1, y1, top, bottom):
        self.vgrad_rrect(x0, y0, x1, y1, 0, top, bottom)

    def glow(self, cx, cy, r, color, strength=1.0):
        """A soft round glow (blurred disc)."""
        layer = self._layer()
        # the blur must fade out inside r, or the canvas edge shows as a square
        ImageDraw.Draw(layer).ellipse(self._box(cx - r * 0.45, cy - r * 0.45, cx + r * 0.45, cy + r * 0.45),
                                      fill=alpha(color, int(255 * min(1.0, strength))))
        layer = layer.filter(ImageFilter.GaussianBlur(r * 0.2 * SS))
        self.over(layer)

    # -- text -----------------------------------------------------------------------------------------
    def text(self, cx, cy, s, px, fill, stroke=None, stroke_w=0, bold=True, anchor="mm", spacing=0):
        layer = self._layer()
        d = ImageDraw.Draw(layer)
        f = font(px, bold)
        kw = {}
        if stroke and stroke_w:
            kw = {"stroke_width": int(round(stroke_w * SS)), "stroke_fill": rgb(stroke)}
        if "\n" in s:
            d.multiline_text((cx * SS, cy * SS), s, font=f, fill=rgb(fill), anchor=anchor, align="center",
                             spacing=spacing * SS, **kw)
        else:
            d.text((cx * SS, cy * SS), s, font=f, fill=rgb(fill), anchor=anchor, **kw)
        self.over(layer)

    def shadowed(self, fn, dx=0, dy=2, color=(0, 0, 0, 90), blur=1.5):
        """Runs the drawing `fn(pic)` twice: once as a blurred shadow, once for real."""
        sh = Pic(self.w, self.h)
        fn(sh)
        a = sh.img.getchannel("A").point(lambda v: v * rgb(color)[3] // 255)
        shadow = Image.new("RGBA", self.img.size, rgb(color))
        shadow.putalpha(a)
        shadow = shadow.filter(ImageFilter.GaussianBlur(blur * SS))
        moved = self._layer()
        moved.paste(shadow, (int(dx * SS), int(dy * SS)))
        self.over(moved)
        fn(self)

    def paste_pic(self, other, x, y):
        """Draws another Pic (same supersampling) with its top-left at (x, y)."""
        layer = self._layer()
        layer.paste(other.img, (int(round(x * SS)), int(round(y * SS))))
        self.over(layer)

    def rotated(self, deg):
        self.img = self.img.rotate(deg, resample=Image.BICUBIC, center=(self.img.width / 2, self.img.height / 2))
        return self

    def opacity(self, f):
        a = self.img.getchannel("A").point(lambda v: int(v * max(0.0, min(1.0, f))))
        self.img.putalpha(a)
        return self

    def final(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def vertical_gradient(size, y0, y1, top, bottom):
    w, h = size
    g = Image.linear_gradient("L").resize((1, max(1, int(y1 - y0))), Image.BILINEAR)
    m = Image.new("L", (1, h), 0)
    m.paste(g, (0, int(y0)))
    if y1 < h:
        m.paste(255, (0, int(y1), 1, h))
    m = m.resize((w, h))
    return Image.composite(Image.new("RGBA", size, rgb(bottom)), Image.new("RGBA", size, rgb(top)), m)


def text_size(s, px, stroke_w=0, bold=True):
    f = font(px, bold)
    d = ImageDraw.Draw(Image.new("L", (1, 1)))
    if "\n" in s:
        b = d.multiline_textbbox((0, 0), s, font=f, stroke_width=int(stroke_w * SS), align="center")
    else:
        b = d.textbbox((0, 0), s, font=f, stroke_width=int(stroke_w * SS), anchor="lt")
    return (b[2] - b[0]) / SS, (b[3] - b[1]) / SS


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_points(cx, cy, s, steps=60):
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s / 32, cy - y * s / 32 - s * 0.05))
    return pts


def drop_points(cx, cy, s, steps=48):
    """A water drop, point up, about s tall."""
    pts = []
    r = s * 0.32
    by = cy + s * 0.5 - r
    for i in range(steps + 1):
        a = math.pi * (-0.17 + 1.34 * i / steps)
        pts.append((cx + r * math.cos(a), by + r * math.sin(a)))
    pts.append((cx, cy - s * 0.5))
    return pts


def leaf_points(cx, cy, s, steps=30):
    pts = []
    for i in range(steps + 1):
        t = math.pi * i / steps
        pts.append((cx - s * 0.5 * math.cos(t), cy - s * 0.3 * math.sin(t)))
    for i in range(steps + 1):
        t = math.pi * i / steps
        pts.append((cx + s * 0.5 * math.cos(t), cy + s * 0.3 * math.sin(t)))
    return pts


def rotate_pts(pts, cx, cy, deg):
    a = math.radians(deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in pts]


def bolt_points(cx, cy, s):
    u = s / 10
    p = [(1.5, -5), (-2.5, 0.6), (0, 0.6), (-1.5, 5), (2.8, -1), (0.2, -1), (1.8, -5)]
    return [(cx + x * u, cy + y * u) for x, y in p]
