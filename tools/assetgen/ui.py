"""Interface pictures: text, buttons, panels, slots, icons, digit glyphs, bars."""
import math
import textwrap

from draw import Pic, alpha, mix, rgb, shade, star_points, heart_points, text_size, bolt_points

from bubbles import _panda_face, OUTLINE

# One palette for the whole interface (ART.md: rounded, thick outlines, friendly colours).
PALETTE = {
    "green": "#5DBB2F", "orange": "#FF9A2E", "blue": "#3A9BDC", "red": "#E8503A", "purple": "#8A5CD0",
    "yellow": "#FFD23F", "grey": "#9AA0A8", "cream": "#FFF4D6", "brown": "#7A4A1E", "pink": "#FF7BAC",
    "teal": "#22B5A8", "white": "#FFFFFF", "dark": OUTLINE, "gold": "#FFC83A", "sky": "#8FD3FF",
}


def col(c):
    return PALETTE.get(c, c) if isinstance(c, str) else c


def _stroke_w(prm, px, stroke):
    # a light outline around dark letters has to stay thin, or it swallows them
    light = stroke in ("#FFFFFF", "white")
    return prm.get("stroke_w", max(1.2, px * 0.07) if light else max(1.5, px * 0.12))


def text(prm):
    if "rows" in prm:
        return _text_around_numbers(prm)
    s = prm["text"]
    px = prm.get("px", 30)
    fill = col(prm.get("fill", "white"))
    stroke = col(prm.get("stroke", "dark"))
    if "wrap" in prm:
        s = "\n".join(textwrap.wrap(s, prm["wrap"]))
    sw = _stroke_w(prm, px, stroke)
    w, h = text_size(s, px, sw)
    # `max_w`: the words must fit that width where the game draws them (a title placed off centre), so a
    # longer text is drawn smaller rather than cut by the screen's edge
    while "max_w" in prm and w > prm["max_w"] and px > 12:
        px -= 1
        sw = _stroke_w(prm, px, stroke)
        w, h = text_size(s, px, sw)
    pad = int(sw + 3)
    # `lead`: empty units left of the text, so that a sprite placed by its middle shows the words half that
    # much further right (the item buttons' corner tips, which would otherwise run off the screen's edge)
    lead = int(prm.get("lead", 0))
    W, H = int(math.ceil(w)) + 2 * pad + lead, int(math.ceil(h)) + 2 * pad + 2
    p = Pic(W, H)
    draw = lambda q: q.text(lead + (W - lead) / 2, H / 2, s, px, fill, stroke, sw, spacing=px * 0.15)
    p.shadowed(draw, dy=max(1, px * 0.06), color=(0, 0, 0, 80), blur=1.0)
    return p.final()


def _text_around_numbers(prm):
    """A sentence the game completes with number labels of its own, drawn at fixed points of the picture.

    `rows` are the lines from top to bottom; the line holding numbers is `middle` and lies on the picture's
    middle, where the game puts its labels. A number is {"at": x from the middle, "w": its width}; a piece of
    text between two numbers is centred between them, one before the first ends `gap` units before it, one
    after the last begins `gap` units after it, and a line without numbers is centred.
    """
    px = prm.get("px", 28)
    fill = col(prm.get("fill", "white"))
    stroke = col(prm.get("stroke", "dark"))
    sw = _stroke_w(prm, px, stroke)
    gap = prm.get("gap", 6)
    pitch = prm.get("pitch", round(px * 1.32))
    middle = prm.get("middle", 0)
    rows = prm["rows"]
    placed = []  # (x centre, y from the middle, text, width)
    for i, row in enumerate(rows):
        y = (i - middle) * pitch
        items = [row] if isinstance(row, str) else row
        nums = [k for k, it in enumerate(items) if not isinstance(it, str)]
        if nums and i != middle:
            raise ValueError(f"{prm['name']}: numbers only on the middle line")
        for k, it in enumerate(items):
            if not isinstance(it, str):
                continue
            w = text_size(it, px, sw)[0]
            before = [items[j] for j in nums if j < k]
            after = [items[j] for j in nums if j > k]
            if before and after:
                lo = before[-1]["at"] + before[-1]["w"] / 2 + gap
                hi = after[0]["at"] - after[0]["w"] / 2 - gap
                if hi - lo < w:
                    raise ValueError(f"{prm['name']}: {it!r} ({w:.0f}) does not fit between its numbers "
                                     f"({hi - lo:.0f})")
                x = (lo + hi) / 2
            elif before:
                x = before[-1]["at"] + before[-1]["w"] / 2 + gap + w / 2
            elif after:
                x = after[0]["at"] - after[0]["w"] / 2 - gap - w / 2
            else:
                x = 0
            placed.append((x, y, it, w))
    half_w = max(abs(x) + w / 2 for x, _, _, w in placed)
    if half_w > prm.get("max_half_w", 310):
        raise ValueError(f"{prm['name']}: the text reaches {half_w:.0f} units from the middle")
    pad = int(sw + 3)
    W = 2 * (int(math.ceil(half_w)) + pad)
    H = 2 * (max(middle, len(rows) - 1 - middle) * pitch + pitch // 2 + pad)
    p = Pic(W, H)

    def draw(q):
        for x, y, s, _ in placed:
            q.text(W / 2 + x, H / 2 + y, s, px, fill, stroke, sw)
    p.shadowed(draw, dy=max(1, px * 0.06), color=(0, 0, 0, 80), blur=1.0)
    return p.final()


def _body(p, x0, y0, x1, y1, r, c, edge=None, w=3.5):
    """A raised, glossy rounded body: dark edge, vertical gradient, light top band, darker bottom lip."""
    c = col(c)
    edge = col(edge) if edge else shade(c, 0.45)
    p.rrect(x0, y0 + 3, x1, y1, r, fill=shade(c, 0.55))
    p.vgrad_rrect(x0, y0, x1, y1 - 4, r, shade(c, 1.35), shade(c, 0.92))
    p.rrect(x0, y0, x1, y1 - 4, r, outline=edge, width=w)
    p.rrect(x0, y0 + 3, x1, y1, r, outline=edge, width=w)
    inset = w + 2
    p.rrect(x0 + inset, y0 + inset, x1 - inset, y0 + (y1 - y0) * 0.42, max(2, r - inset),
            fill=(255, 255, 255, 70))


def button(prm):
    w, h = prm.get("w", 200), prm.get("h", 80)
    p = Pic(w, h)
    _body(p, 2, 2, w - 2, h - 2, prm.get("r", min(h / 2 - 2, 24)), prm.get("color", "green"))
    if "label" in prm:
        px = prm.get("px", h * 0.4)
        p.text(w / 2, h / 2 - 2, prm["label"], px, "#FFFFFF", OUTLINE, px * 0.12)
    if "icon" in prm:
        s = min(w, h) * 0.55
        _icon_into(p, prm["icon"], w / 2, h / 2 - 2, s)
    return p.final()


def round_button(prm):
    s = prm.get("size", 90)
    p = Pic(s, s)
    c = col(prm.get("color", "blue"))
    r = s / 2 - 2
    p.ellipse(s / 2, s / 2 + 2, r, fill=shade(c, 0.5))
    p.radial_circle(s / 2, s / 2 - 1, r - 1, shade(c, 1.4), shade(c, 0.9), focus=(0, -0.5), spread=1.6)
    p.ellipse(s / 2, s / 2 - 1, r - 1, outline=shade(c, 0.42), width=3.2)
    p.ellipse(s / 2, s / 2 - r * 0.45, r * 0.62, r * 0.3, fill=(255, 255, 255, 70))
    if "icon" in prm:
        _icon_into(p, prm["icon"], s / 2, s / 2 - 1, s * prm.get("icon_scale", 0.52))
    if "label" in prm:
        px = prm.get("px", s * 0.3)
        p.text(s / 2, s / 2 - 1, prm["label"], px, "#FFFFFF", OUTLINE, px * 0.13)
    if prm.get("badge") == "cross":
        # a switched-off look that keeps the icon readable: a small cross in the lower right corner
        bx, by, br = s * 0.76, s * 0.74, s * 0.2
        p.ellipse(bx, by + 1, br, fill=(0, 0, 0, 90))
        p.ellipse(bx, by, br, fill="#E8503A", outline=OUTLINE, width=max(1.5, s * 0.035))
        for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
            p.line([(bx + a[0] * br * 0.42, by + a[1] * br * 0.42), (bx + b[0] * br * 0.42, by + b[1] * br * 0.42)],
                   "#FFFFFF", br * 0.34)
    return p.final()


def panel(prm):
    """The thick-outlined, rounded frame the dialogs stretch as a nine-slice."""
    w, h = prm.get("w", 256), prm.get("h", 256)
    r = prm.get("r", 60)
    p = Pic(w, h)
    fill = col(prm.get("color", "cream"))
    edge = col(prm.get("edge", "brown"))
    p.rrect(4, 8, w - 4, h - 2, r, fill=(0, 0, 0, 60))
    p.rrect(4, 4, w - 4, h - 6, r, fill=shade(fill, 0.9), outline=edge, width=prm.get("edge_w", 7))
    p.rrect(16, 16, w - 16, h - 18, max(4, r - 12), fill=fill)
    p.rrect(16, 16, w - 16, h - 18, max(4, r - 12), outline=shade(fill, 0.82), width=3)
    return p.final()


def slot(prm):
    """A recessed box used behind lists, counters and inputs (nine-slice)."""
    w, h = prm.get("w", 100), prm.get("h", 100)
    r = prm.get("r", min(w, h) / 3)
    p = Pic(w, h)
    fill = col(prm.get("color", "#F3DDAF"))
    p.rrect(1, 1, w - 1, h - 1, r, fill=shade(fill, 0.8))
    p.rrect(1, 3, w - 1, h - 1, r, fill=fill)
    p.rrect(1, 1, w - 1, h - 1, r, outline=col(prm.get("edge", shade(fill, 0.55))), width=prm.get("edge_w", 2.5))
    return p.final()


def ribbon(prm):
    """A title strip with folded ends."""
    w, h = prm.get("w", 380), prm.get("h", 80)
    c = col(prm.get("color", "red"))
    p = Pic(w, h)
    e = h * 0.3
    for sx in (-1, 1):
        x = w / 2 + sx * (w / 2 - 2)
        xi = w / 2 + sx * (w / 2 - e * 2.2)
        p.poly([(x, h * 0.3), (xi, h * 0.3), (xi, h - 6), (x, h - 6), (x - sx * e * 0.8, h * 0.64)],
               fill=shade(c, 0.7), outline=shade(c, 0.4), width=2.5)
    p.vgrad_rrect(e * 1.6, 4, w - e * 1.6, h - 14, 10, shade(c, 1.3), c)
    p.rrect(e * 1.6, 4, w - e * 1.6, h - 14, 10, outline=shade(c, 0.45), width=3)
    if "label" in prm:
        px = prm.get("px", h * 0.42)
        p.text(w / 2, (h - 14) / 2 + 2, prm["label"], px, "#FFFFFF", OUTLINE, px * 0.12)
    return p.final()


def bar(prm):
    w, h = prm["w"], prm["h"]
    p = Pic(w, h)
    if prm.get("variant") == "bg":
        p.rrect(1, 1, w - 1, h - 1, h / 2 - 1, fill="#3B2A55", outline="#1B1230", width=2)
        p.rrect(4, 4, w - 4, h - 4, h / 2 - 4, fill="#5A4880")
    else:
        c = col(prm.get("color", "yellow"))
        p.vgrad_rrect(0, 0, w, h, h / 2, shade(c, 1.4), shade(c, 0.8))
        p.rrect(3, 2, w - 3, h * 0.45, h / 4, fill=(255, 255, 255, 90))
    return p.final()


def glyph(prm):
    """One digit or symbol of a number-label style; every glyph of a style has the same cell size."""
    ch = prm["char"]
    px, w, h = prm["px"], prm["w"], prm["h"]
    fill, stroke = col(prm.get("fill", "white")), col(prm.get("stroke", "dark"))
    sw = prm.get("stroke_w", px * 0.14)
    shown = {"mul": "×", "add": "+", "sub": "-", "dot": ".", "slash": "/", "colon": ":", "comma": ","}.get(ch, ch)
    p = Pic(w, h)
    yoff = prm.get("yoff", 0)
    if "top" in prm:
        _gradient_text(p, w / 2, h / 2 + yoff, shown, px, col(prm["top"]), fill, stroke, sw)
    else:
        p.shadowed(lambda q: q.text(w / 2, h / 2 + yoff, shown, px, fill, stroke, sw), dy=max(1, px * 0.05),
                   color=(0, 0, 0, 90), blur=0.8)
    return p.final()


def _gradient_text(p, cx, cy, s, px, top, bottom, stroke, sw):
    from draw import vertical_gradient
    outline = Pic(p.w, p.h)
    outline.text(cx, cy, s, px, stroke, stroke, sw)
    p.over(outline.img)
    fillpic = Pic(p.w, p.h)
    fillpic.text(cx, cy, s, px, "#FFFFFF")
    grad = vertical_gradient(p.img.size, (cy - px * 0.45) * 4, (cy + px * 0.45) * 4, top, bottom)
    grad.putalpha(fillpic.img.getchannel("A"))
    p.over(grad)


# -- icons ------------------------------------------------------------------------------------------------
def icon(prm):
    w = prm.get("w", prm.get("size", 64))
    h = prm.get("h", w)
    p = Pic(w, h)
    _icon_into(p, prm["variant"], w / 2, h / 2, min(w, h) * prm.get("scale", 0.9), prm)
    return p.final()


def _coin(p, cx, cy, s):
    r = s / 2
    p.ellipse(cx, cy + 1.5, r, fill="#B86E00")
    p.radial_circle(cx, cy, r, "#FFF1A0", "#F2A800", focus=(-0.3, -0.4))
    p.ellipse(cx, cy, r, outline="#8A5000", width=max(1.5, s * 0.06))
    p.ellipse(cx, cy, r * 0.7, outline="#D58A00", width=max(1.2, s * 0.05))
    p.poly(star_points(cx, cy + s * 0.02, r * 0.45, r * 0.2), fill="#FFF7C8", outline="#C07800", width=1)


def _heart(p, cx, cy, s, c="#FF4F6D"):
    p.poly(heart_points(cx, cy + s * 0.04, s), fill=shade(c, 0.6))
    p.poly(heart_points(cx, cy, s * 0.96), fill=c, outline=shade(c, 0.45), width=max(1.5, s * 0.06))
    p.ellipse(cx - s * 0.2, cy - s * 0.17, s * 0.1, s * 0.07, fill=(255, 255, 255, 190))


def _star(p, cx, cy, s, c="#FFD23F", edge="#B86E00"):
    p.poly(star_points(cx, cy + s * 0.05, s * 0.5, s * 0.24), fill=shade(c, 0.6))
    p.poly(star_points(cx, cy, s * 0.5, s * 0.24), fill=c, outline=edge, width=max(1.5, s * 0.05))
    p.poly(star_points(cx - s * 0.04, cy - s * 0.06, s * 0.25, s * 0.11), fill=(255, 255, 255, 110))


def _bomb(p, cx, cy, s):
    p.line([(cx + s * 0.18, cy - s * 0.25), (cx + s * 0.3, cy - s * 0.42)], "#8B6B3E", s * 0.07)
    p.glow(cx + s * 0.32, cy - s * 0.45, s * 0.18, "#FFB43A", 1.0)
    p.radial_circle(cx - s * 0.04, cy + s * 0.06, s * 0.38, "#7C8296", "#1D2030", focus=(-0.4, -0.4))
    p.ellipse(cx - s * 0.04, cy + s * 0.06, s * 0.38, outline="#0E1018", width=max(1.5, s * 0.04))
    p.ellipse(cx - s * 0.18, cy - s * 0.08, s * 0.08, fill=(255, 255, 255, 150))


def _clock(p, cx, cy, s):
    r = s / 2
    p.ellipse(cx, cy, r, fill="#FFFFFF", outline=OUTLINE, width=max(2, s * 0.08))
    p.line([(cx, cy), (cx, cy - r * 0.6)], OUTLINE, max(1.5, s * 0.07))
    p.line([(cx, cy), (cx + r * 0.45, cy + r * 0.1)], OUTLINE, max(1.5, s * 0.07))
    p.ellipse(cx, cy - r - s * 0.05, s * 0.1, fill=OUTLINE)


def _icon_into(p, v, cx, cy, s, prm=None):
    prm = prm or {}
    if v == "coin":
        _coin(p, cx, cy, s)
    elif v == "heart":
        _heart(p, cx, cy, s)
    elif v == "heart_broken":
        _heart(p, cx, cy, s, "#B9A3AA")
        p.line([(cx - s * 0.02, cy - s * 0.32), (cx + s * 0.08, cy - s * 0.1), (cx - s * 0.08, cy + s * 0.06),
                (cx + s * 0.04, cy + s * 0.3)], "#5A3A44", max(2, s * 0.06))
    elif v == "star":
        _star(p, cx, cy, s)
    elif v == "star_empty":
        _star(p, cx, cy, s, "#8E86A0", "#4A4260")
    elif v == "plus":
        p.ellipse(cx, cy, s / 2, fill="#5DBB2F", outline="#2A6010", width=max(2, s * 0.07))
        p.line([(cx - s * 0.24, cy), (cx + s * 0.24, cy)], "#FFFFFF", s * 0.14)
        p.line([(cx, cy - s * 0.24), (cx, cy + s * 0.24)], "#FFFFFF", s * 0.14)
    elif v == "tick":
        p.line([(cx - s * 0.35, cy), (cx - s * 0.08, cy + s * 0.28), (cx + s * 0.38, cy - s * 0.3)], OUTLINE, s * 0.24)
        p.line([(cx - s * 0.35, cy), (cx - s * 0.08, cy + s * 0.28), (cx + s * 0.38, cy - s * 0.3)], "#6EE03C",
               s * 0.14)
    elif v == "cross":
        for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
            pts = [(cx + a[0] * s * 0.28, cy + a[1] * s * 0.28), (cx + b[0] * s * 0.28, cy + b[1] * s * 0.28)]
            p.line(pts, OUTLINE, s * 0.26)
        for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
            pts = [(cx + a[0] * s * 0.28, cy + a[1] * s * 0.28), (cx + b[0] * s * 0.28, cy + b[1] * s * 0.28)]
            p.line(pts, "#FF5A4A", s * 0.15)
    elif v == "x_white":
        for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
            p.line([(cx + a[0] * s * 0.26, cy + a[1] * s * 0.26), (cx + b[0] * s * 0.26, cy + b[1] * s * 0.26)],
                   "#FFFFFF", s * 0.17)
    elif v == "pause":
        for dx in (-1, 1):
            p.rrect(cx + dx * s * 0.17 - s * 0.09, cy - s * 0.28, cx + dx * s * 0.17 + s * 0.09, cy + s * 0.28, 2,
                    fill="#FFFFFF")
    elif v == "gear":
        pts = []
        for i in range(32):
            a = 2 * math.pi * i / 32
            r = s * (0.5 if (i // 2) % 2 == 0 else 0.38)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        p.poly(pts, fill="#FFFFFF")
        p.ellipse(cx, cy, s * 0.15, fill=shade(PALETTE["blue"], 0.9))
    elif v == "music":
        p.line([(cx - s * 0.12, cy + s * 0.25), (cx - s * 0.12, cy - s * 0.3), (cx + s * 0.28, cy - s * 0.38),
                (cx + s * 0.28, cy + s * 0.17)], "#FFFFFF", s * 0.1, round_caps=False)
        p.ellipse(cx - s * 0.22, cy + s * 0.27, s * 0.14, s * 0.11, fill="#FFFFFF")
        p.ellipse(cx + s * 0.18, cy + s * 0.19, s * 0.14, s * 0.11, fill="#FFFFFF")
    elif v == "sound":
        p.poly([(cx - s * 0.38, cy - s * 0.12), (cx - s * 0.2, cy - s * 0.12), (cx + s * 0.02, cy - s * 0.34),
                (cx + s * 0.02, cy + s * 0.34), (cx - s * 0.2, cy + s * 0.12), (cx - s * 0.38, cy + s * 0.12)],
               fill="#FFFFFF")
        for k, rr in enumerate((0.2, 0.36)):
            pts = [(cx + s * 0.06 + s * rr * math.cos(math.radians(a)), cy + s * rr * math.sin(math.radians(a)))
                   for a in range(-50, 51, 10)]
            p.line(pts, "#FFFFFF", s * 0.07)
    elif v == "back":
        p.line([(cx + s * 0.25, cy), (cx - s * 0.25, cy)], "#FFFFFF", s * 0.14)
        p.line([(cx - s * 0.02, cy - s * 0.26), (cx - s * 0.28, cy), (cx - s * 0.02, cy + s * 0.26)], "#FFFFFF",
               s * 0.14)
    elif v == "gamepad":
        # the controls: a controller with its cross and two buttons
        p.rrect(cx - s * 0.44, cy - s * 0.24, cx + s * 0.44, cy + s * 0.26, s * 0.2, fill="#FFFFFF", outline=OUTLINE,
                width=max(1.5, s * 0.035))
        p.line([(cx - s * 0.32, cy), (cx - s * 0.1, cy)], OUTLINE, s * 0.08)
        p.line([(cx - s * 0.21, cy - s * 0.11), (cx - s * 0.21, cy + s * 0.11)], OUTLINE, s * 0.08)
        p.ellipse(cx + s * 0.16, cy + s * 0.06, s * 0.06, fill="#E8503A")
        p.ellipse(cx + s * 0.29, cy - s * 0.06, s * 0.06, fill="#5DBB2F")
    elif v == "info":
        p.text(cx, cy, "i", s * 0.8, "#FFFFFF", OUTLINE, 1.5)
    elif v == "more":
        for dx in (-1, 0, 1):
            p.ellipse(cx + dx * s * 0.3, cy, s * 0.11, fill="#FFFFFF")
    elif v == "calendar":
        p.rrect(cx - s * 0.4, cy - s * 0.32, cx + s * 0.4, cy + s * 0.4, s * 0.08, fill="#FFFFFF", outline=OUTLINE,
                width=2)
        p.rrect(cx - s * 0.4, cy - s * 0.32, cx + s * 0.4, cy - s * 0.1, s * 0.08, fill="#E8503A", outline=OUTLINE,
                width=2)
        p.text(cx, cy + s * 0.15, "7", s * 0.38, "#E8503A")
        for dx in (-1, 1):
            p.line([(cx + dx * s * 0.2, cy - s * 0.42), (cx + dx * s * 0.2, cy - s * 0.24)], OUTLINE, s * 0.08)
    elif v == "bag":
        p.line([(cx - s * 0.16, cy - s * 0.18), (cx - s * 0.14, cy - s * 0.4), (cx + s * 0.14, cy - s * 0.4),
                (cx + s * 0.16, cy - s * 0.18)], OUTLINE, s * 0.08)
        p.rrect(cx - s * 0.38, cy - s * 0.2, cx + s * 0.38, cy + s * 0.42, s * 0.1, fill="#FFD23F", outline=OUTLINE,
                width=2)
        _coin(p, cx, cy + s * 0.1, s * 0.34)
    elif v == "friends":
        for dx, c in ((-0.18, "#FFB36B"), (0.18, "#FFD29B")):
            p.ellipse(cx + dx * s, cy - s * 0.15, s * 0.16, fill=c, outline=OUTLINE, width=1.8)
            p.pieslice(cx + dx * s, cy + s * 0.4, s * 0.28, 180, 360, c)
    elif v == "gift":
        p.rrect(cx - s * 0.4, cy - s * 0.12, cx + s * 0.4, cy + s * 0.42, 3, fill="#E8503A", outline=OUTLINE, width=2)
        p.rrect(cx - s * 0.45, cy - s * 0.26, cx + s * 0.45, cy - s * 0.08, 3, fill="#FF6E5A", outline=OUTLINE,
                width=2)
        p.rrect(cx - s * 0.07, cy - s * 0.26, cx + s * 0.07, cy + s * 0.42, 1, fill="#FFD23F")
        for dx in (-1, 1):
            p.ellipse(cx + dx * s * 0.15, cy - s * 0.34, s * 0.14, s * 0.09, outline="#FFD23F", width=s * 0.06)
    elif v == "lock":
        p.ellipse(cx, cy - s * 0.12, s * 0.24, outline="#7A8290", width=s * 0.09)
        p.rrect(cx - s * 0.32, cy - s * 0.1, cx + s * 0.32, cy + s * 0.4, s * 0.08, fill="#FFC83A", outline=OUTLINE,
                width=2)
        p.ellipse(cx, cy + s * 0.12, s * 0.07, fill=OUTLINE)
    elif v == "ball":
        p.radial_circle(cx, cy, s * 0.45, "#BFE6FF", "#3A9BDC", focus=(-0.3, -0.4))
        p.ellipse(cx, cy, s * 0.45, outline="#1C4E7A", width=max(1.5, s * 0.06))
        p.ellipse(cx - s * 0.15, cy - s * 0.17, s * 0.1, fill=(255, 255, 255, 200))
    elif v == "clock":
        _clock(p, cx, cy, s)
    elif v == "bomb":
        _bomb(p, cx, cy, s)
    elif v == "panda":
        _panda_face(p, cx, cy, s)
    elif v == "infinity":
        p.text(cx, cy, "∞", s * 0.9, "#FF4F6D", OUTLINE, s * 0.06)
    elif v == "swap":
        pts = [(cx + s * 0.4 * math.cos(math.radians(a)), cy + s * 0.28 * math.sin(math.radians(a)))
               for a in range(200, 340, 10)]
        p.line(pts, OUTLINE, s * 0.2)
        p.line(pts, "#FFFFFF", s * 0.11)
        end = pts[-1]
        p.poly([(end[0] + s * 0.16, end[1] - s * 0.02), (end[0] - s * 0.08, end[1] - s * 0.16),
                (end[0] - s * 0.02, end[1] + s * 0.14)], fill="#FFFFFF", outline=OUTLINE, width=1.5)
    elif v == "arrow_up":
        p.poly([(cx, cy - s * 0.4), (cx + s * 0.36, cy + s * 0.05), (cx + s * 0.14, cy + s * 0.05),
                (cx + s * 0.14, cy + s * 0.4), (cx - s * 0.14, cy + s * 0.4), (cx - s * 0.14, cy + s * 0.05),
                (cx - s * 0.36, cy + s * 0.05)], fill="#FFFFFF", outline=OUTLINE, width=2)
    elif v == "arrow_down":
        p.poly([(cx, cy + s * 0.4), (cx + s * 0.36, cy - s * 0.05), (cx + s * 0.14, cy - s * 0.05),
                (cx + s * 0.14, cy - s * 0.4), (cx - s * 0.14, cy - s * 0.4), (cx - s * 0.14, cy - s * 0.05),
                (cx - s * 0.36, cy - s * 0.05)], fill="#FFFFFF", outline=OUTLINE, width=2)
    elif v == "bubbles":
        for (dx, dy, c) in ((-0.2, 0.14, "#D55E00"), (0.2, 0.14, "#56B4E9"), (0, -0.2, "#009E73")):
            p.radial_circle(cx + dx * s, cy + dy * s, s * 0.22, shade(c, 1.5), c, focus=(-0.3, -0.3))
            p.ellipse(cx + dx * s, cy + dy * s, s * 0.22, outline=shade(c, 0.45), width=1.5)
    elif v == "item_line":
        p.radial_circle(cx, cy, s * 0.46, "#E8F6FF", "#7FC4EE", focus=(-0.3, -0.3))
        p.ellipse(cx, cy, s * 0.46, outline="#1C4E7A", width=max(2, s * 0.05))
        for k in range(5):
            t = k / 4
            p.ellipse(cx - s * 0.3 + s * 0.5 * t, cy + s * 0.3 - s * 0.55 * t, s * 0.05 + s * 0.02 * t,
                      fill="#E8503A")
        p.line([(cx + s * 0.22, cy - s * 0.25), (cx + s * 0.34, cy - s * 0.06)], "#1C4E7A", s * 0.05)
    elif v == "item_board":
        p.radial_circle(cx, cy, s * 0.46, "#FFF3D0", "#FFC36B", focus=(-0.3, -0.3))
        p.ellipse(cx, cy, s * 0.46, outline="#8A5000", width=max(2, s * 0.05))
        p.rrect(cx - s * 0.34, cy + s * 0.08, cx + s * 0.34, cy + s * 0.24, s * 0.07, fill="#3A9BDC",
                outline=OUTLINE, width=2)
        p.ellipse(cx, cy - s * 0.14, s * 0.14, fill="#E8503A", outline=OUTLINE, width=1.5)
        p.line([(cx + s * 0.16, cy - s * 0.34), (cx + s * 0.05, cy - s * 0.26)], OUTLINE, s * 0.04)
    elif v == "item_cover":
        p.radial_circle(cx, cy, s * 0.46, "#E9FFE0", "#8ED67A", focus=(-0.3, -0.3))
        p.ellipse(cx, cy, s * 0.46, outline="#2A6010", width=max(2, s * 0.05))
        p.poly([(cx - s * 0.3, cy - s * 0.2), (cx, cy - s * 0.3), (cx + s * 0.3, cy - s * 0.2),
                (cx + s * 0.26, cy + s * 0.1), (cx, cy + s * 0.34), (cx - s * 0.26, cy + s * 0.1)],
               fill="#5DBB2F", outline=OUTLINE, width=2)
        p.poly(star_points(cx, cy, s * 0.14, s * 0.06), fill="#FFFFFF")
    elif v == "item_ultra":
        for i, c in enumerate(["#E8453C", "#F7A21B", "#F3E23B", "#4CC35A", "#3A9BDC", "#8A5CD0"]):
            p.pieslice(cx, cy, s * 0.46, -90 + i * 60, -30 + i * 60, c)
        p.ellipse(cx, cy, s * 0.46, outline=OUTLINE, width=max(2, s * 0.05))
        p.poly(star_points(cx, cy, s * 0.2, s * 0.09), fill="#FFFFFF", outline=OUTLINE, width=1.2)
    elif v == "item_bomb":
        _bomb(p, cx, cy + s * 0.04, s * 0.95)
    elif v == "item_through":
        from bubbles import _fireball
        _fireball(p, cx, cy, s * 0.42)
    elif v == "item_life":
        _heart(p, cx, cy, s * 0.9)
    elif v == "item_coins":
        _coin(p, cx + s * 0.12, cy + s * 0.1, s * 0.6)
        _coin(p, cx - s * 0.14, cy - s * 0.08, s * 0.6)
    elif v == "castle":
        p.rrect(cx - s * 0.26, cy - s * 0.2, cx + s * 0.26, cy + s * 0.45, 2, fill="#C7B299", outline=OUTLINE,
                width=2)
        for k in range(3):
            x = cx - s * 0.26 + k * s * 0.2
            p.rrect(x, cy - s * 0.36, x + s * 0.12, cy - s * 0.18, 1, fill="#C7B299", outline=OUTLINE, width=2)
        p.rrect(cx - s * 0.08, cy + s * 0.15, cx + s * 0.08, cy + s * 0.45, s * 0.08, fill="#6B4216")
    elif v == "ticket":
        p.rrect(cx - s * 0.45, cy - s * 0.25, cx + s * 0.45, cy + s * 0.25, 4, fill="#FFD23F", outline=OUTLINE,
                width=2)
        p.line([(cx + s * 0.18, cy - s * 0.2), (cx + s * 0.18, cy + s * 0.2)], OUTLINE, 1.5)
        p.text(cx - s * 0.12, cy, "%", s * 0.3, "#E8503A")
    elif v == "mode_clear":
        _icon_into(p, "bubbles", cx, cy, s)
    elif v == "mode_timed":
        _clock(p, cx, cy, s * 0.86)
    elif v == "mode_down":
        _icon_into(p, "arrow_down", cx, cy, s)
    elif v == "mode_rescue":
        _panda_face(p, cx, cy, s * 0.9)
    elif v == "spark":
        p.glow(cx, cy, s * 0.5, prm.get("color", "#FFFFFF"), 1.0)
        p.poly(star_points(cx, cy, s * 0.45, s * 0.08, 4, 0), fill="#FFFFFF")
    elif v == "dot":
        p.glow(cx, cy, s * 0.5, prm.get("color", "#FFFFFF"), 1.2)
    elif v == "confetti":
        c = col(prm.get("color", "red"))
        p.rrect(cx - s * 0.4, cy - s * 0.22, cx + s * 0.4, cy + s * 0.22, 2, fill=c, outline=shade(c, 0.6), width=1)
    elif v == "score_ball":
        p.glow(cx, cy, s * 0.6, "#FFE27A", 0.9)
        p.ellipse(cx, cy, s * 0.28, fill="#FFFFFF")
    elif v == "tip_frame":
        pass
    else:
        raise ValueError(f"unknown icon variant {v!r}")
