"""The opening guide pictures: one main picture and two step panels for each thing a stage brings in.

They are drawn with the game's own frames (the bubble, buff and effect pictures of the fight sheet), so
a guide shows exactly what the player will meet on the board.
"""
import math

from PIL import Image

from draw import SS, Pic
from bubbles import OUTLINE

_FRAMES = None
_CACHE = {}
ROW = 0.866  # row pitch / bubble diameter of the hex board


def _frame(name, manifest_path):
    global _FRAMES
    if _FRAMES is None:
        import manifest
        _FRAMES = {f["name"]: f for f in manifest.load(manifest_path)["frames"]}
    if name not in _CACHE:
        import bubbles
        import effects
        import ui
        kinds = {"bubble": bubbles.colour_bubble, "special": bubbles.special_bubble, "buff": bubbles.buff,
                 "effect": effects.effect, "icon": ui.icon, "dot": bubbles.aim_dot}
        entry = _FRAMES[name]
        _CACHE[name] = kinds[entry["kind"]](entry)
    return _CACHE[name]


class Guide:
    def __init__(self, prm):
        self.w, self.h = prm["w"], prm["h"]
        self.p = Pic(self.w, self.h)
        self.manifest = prm["manifest"]

    def put(self, name, x, y, size=None, opacity=1.0, scale=1.0):
        """A frame of the game centred at (x, y); bubbles are drawn `size` wide (the board's are 56)."""
        img = _frame(name, self.manifest)
        f = (size / 56.0 if size else 1.0) * scale
        w, h = max(1, int(img.width * f * SS)), max(1, int(img.height * f * SS))
        img = img.resize((w, h), Image.LANCZOS)
        if opacity < 1:
            img.putalpha(img.getchannel("A").point(lambda v: int(v * opacity)))
        layer = Image.new("RGBA", self.p.img.size, (0, 0, 0, 0))
        layer.paste(img, (int(x * SS - w / 2), int(y * SS - h / 2)))
        self.p.over(layer)

    def put_fx(self, stem, x, y, scale=1.0):
        """The frame of an effect sequence that shows the most, so a still picture can show the effect."""
        _frame(stem + "0", self.manifest)
        names = sorted(n for n in _FRAMES if n.startswith(stem) and n[len(stem):].isdigit())
        best = max(names, key=lambda n: (sum(_frame(n, self.manifest).getchannel("A").getdata()), n))
        self.put(best, x, y, scale=scale)

    def mark(self, x, y, size):
        """A ring that points out the new thing on a busy board."""
        r = size * 0.62
        self.p.ring(x, y, r, 6, (255, 255, 255, 230))
        self.p.ring(x, y, r, 3.5, "#FFB000")

    def row(self, names, x0, y, size):
        for k, n in enumerate(names):
            if n:
                self.put(n, x0 + k * size, y, size)

    def board(self, rows, cx, y0, size):
        """Rows of frame names (None: empty), centred on cx: a row one cell shorter sits half a bubble in."""
        for r, names in enumerate(rows):
            x0 = cx - (len(names) - 1) * size / 2
            self.row(names, x0, y0 + r * size * ROW, size)

    def shot(self, name, x, y, size, dx=0.0, dots=4, colour="d_1"):
        """The fired bubble at (x, y) with its aim dots trailing down (tilted by dx per dot)."""
        for k in range(1, dots + 1):
            self.put(colour, x - dx * k, y + size * 0.45 + k * size * 0.32, scale=size / 56)
        self.put(name, x, y, size)

    def arrow(self, x0, y0, x1, y1, colour="#E8503A", width=5):
        self.p.line([(x0, y0), (x1, y1)], colour, width)
        a = math.atan2(y1 - y0, x1 - x0)
        for s in (-1, 1):
            self.p.line([(x1, y1), (x1 - 13 * math.cos(a + s * 0.55), y1 - 13 * math.sin(a + s * 0.55))], colour, width)

    def turn(self, cx, cy, r, a0, a1, colour="#E8503A", width=5):
        """A curved arrow around (cx, cy) from angle a0 to a1 (degrees, y down)."""
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * k / 24)),
                cy + r * math.sin(math.radians(a0 + (a1 - a0) * k / 24))) for k in range(25)]
        self.p.line(pts, colour, width)
        (xa, ya), (xb, yb) = pts[-2], pts[-1]
        self.arrow(xa, ya, xb, yb, colour, width)

    def cross(self, x, y, r=14):
        for s in (-1, 1):
            self.p.line([(x - r, y - r * s), (x + r, y + r * s)], "#FFFFFF", 9)
        for s in (-1, 1):
            self.p.line([(x - r, y - r * s), (x + r, y + r * s)], "#E8503A", 5)

    def ghost(self, x, y, size):
        """Where a bubble is but cannot be seen: a dashed circle."""
        r = size / 2 - 2
        for k in range(0, 360, 30):
            a0, a1 = math.radians(k), math.radians(k + 17)
            self.p.line([(x + r * math.cos(a0 + (a1 - a0) * i / 4), y + r * math.sin(a0 + (a1 - a0) * i / 4))
                         for i in range(5)], "#3A9BDC", 3)

    def red_line(self, y):
        for k in range(0, self.w - 20, 22):
            self.p.line([(10 + k, y), (24 + k, y)], "#E8503A", 4)

    def text(self, x, y, s, px):
        self.p.text(x, y, s, px, "#FFFFFF", OUTLINE, max(2, px // 8), spacing=2)


# The colours of the board, by value
C1, C2, C3, C4, C5 = "p.1", "p.2", "p.3", "p.4", "p.5"


def _panda(g, x, y, size):
    # the board draws the rescue target as the panda under a faint shield
    g.put("p.7", x, y, size)
    g.put("buff.1", x, y, size, opacity=200 / 255)


def _with(g, buff, x, y, size, base=C2, opacity=1.0):
    g.put(base, x, y, size)
    g.put(buff, x, y, size, opacity=opacity)


def _main(g, n, cx, top):
    """The big picture: a piece of board showing the new thing where the player will meet it."""
    s = 44
    y0, y1, y2 = top, top + s * ROW, top + 2 * s * ROW

    def r0(i):  # long rows (0 and 2): 7 cells
        return cx - 3 * s + i * s

    def r1(i):  # the short row between them: 6 cells, half a bubble in
        return cx - 2.5 * s + i * s

    top_row = [C2, C3, C1, C3, C2, C1, C3]
    if n == 1:
        g.board([[C1, C2, C2, C3, C3, C1, C2], [C3, None, C1, C1, None, C3]], cx, top, s)
        for x in (r1(1), r1(4)):
            _panda(g, x, y1, s)
            g.mark(x, y1, s)
        g.shot(C1, r0(3), y2 + 2, s, dots=2, dx=3)
    elif n == 2:
        g.board([top_row, [C1, C2, "p.8", C3, C2, C1]], cx, top, s)
        g.put("e_lead_idle_0", r1(2) + 20 * s / 56, y1 - 25 * s / 56 + 8, scale=s / 56)
        g.shot(C4, r0(2), y2 + 2, s, dots=2, dx=5)
    elif n == 3:
        g.board([[C1, C2, C3, C1, C2, C3, C1], [C3, C1, C2, C3, C1, C2]], cx, top, s)
        g.put("to_time", cx, y2 + 18, scale=1.5)
    elif n == 4:
        g.board([[C1, C3, "p.9", "p.9", C3, C1, C3], [C3, "p.9", C1, C1, "p.9", C1]], cx, top, s)
        g.shot(C2, r0(2), y2 + 2, s, dots=2, dx=4)
    elif n == 5:
        g.board([[C1, C1, C3, C3, C1, C3, C3], [C3, "p.10", "p.10", C1, C1, C3]], cx, top, s)
        g.shot(C1, r0(4), y2 + 2, s, dots=2, dx=-4)
    elif n == 6:
        g.board([[C1, C2, C3, C1, C2, C3, C1], [C3, C1, C2, C3, C1, C2]], cx, top - 6, s)
        for x in (cx - 200, cx + 200):
            g.arrow(x, y1 + 24, x, y1 + 64)
        g.red_line(y2 + 40)
    elif n == 7:
        g.board([top_row, [C1, C2, C1, C2, C3, C2]], cx, top, s)
        for x, y in ((r1(2), y1), (r0(4), y0)):
            g.put("buff.1", x, y, s, opacity=200 / 255)
            g.mark(x, y, s)
        g.shot(C1, r0(2), y2 + 2, s, dots=2, dx=4)
    elif n == 8:
        g.board([top_row, [C1, C2, "p.11", C2, C3, C2]], cx, top, s)
        g.shot(C4, r0(3), y2 + 2, s, dots=2, dx=4)
    elif n == 9:
        g.put("buff.4", cx, y1, scale=0.78)
        g.board([top_row, [C1, None, C4, C4, C3, C4]], cx, top, s)
        g.put("buff.3", r1(1), y1, s)
        g.put(C2, r1(1), y1, s)
        g.mark(r1(1), y1, s)
        g.shot(C2, r0(1), y2 + 2, s, dots=2, dx=4)
    elif n == 10:
        g.board([top_row, [C1, C4, "p.12", C2, C3, C4]], cx, top, s)
        g.put("e_dye1_run_0", r1(2), y1 - 10 * s / 56, scale=s / 56)
        g.shot(C5, r0(3), y2 + 2, s, dots=2, dx=4)
    elif n == 11:
        g.board([[C2, C5, C1, C5, C2, C1, C4], [C1, C4, C5, C2, C5, C4]], cx, top, s)
        for x, y in ((r1(2), y1), (r1(4), y1), (r0(1), y0)):
            g.put_fx("e_invisible_run_", x, y, scale=s / 56)
            g.mark(x, y, s)
        g.shot(C5, r0(2), y2 + 2, s, dots=2, dx=4)
    elif n == 12:
        g.board([top_row, [C1, C4, "p.14", C2, C3, C4]], cx, top, s)
        g.put("e_flash3_run_1", r1(2), y1, scale=s / 56)
        g.shot(C1, r0(2), y2 + 2, s, dots=2, dx=4)
    elif n == 13:
        g.board([top_row, [C1, C4, C5, C2, C3, C4]], cx, top, s)
        for x in (r1(2), r1(4)):
            g.put("buff.7", x, y1, s)
            g.mark(x, y1, s)
        g.shot(C5, r0(2), y2 + 2, s, dots=2, dx=4)
    elif n == 14:
        g.board([top_row, [C1, C4, None, C2, None, C4]], cx, top, s)
        for x in (r1(2), r1(4)):
            g.put_fx("e_transparent_run_", x, y1, scale=s / 56)
            g.mark(x, y1, s)
        g.shot(C2, r0(4), y2 + 2, s, dots=2, dx=4)
    elif n == 15:
        g.board([top_row, [C1, C4, None, C2, None, C4]], cx, top, s)
        for x in (r1(2), r1(4)):
            g.ghost(x, y1, s)
        g.shot(C4, r0(2), y2 + 2, s, dots=2, dx=4)
    elif n == 16:
        g.board([top_row, [C1, C4, "p.13", C2, C3, C4], [None, C5, C2, C1, None, None, None]], cx, top, s)
        g.turn(r1(2), y1, s * 1.45, 200, 340)
    elif n == 17:
        g.board([top_row, [None, None, None, None, C3, C4], [None, C2, C5, C5, None, None, None]], cx, top, s)
        g.put("buff.6", r0(3), y2, s)
        g.mark(r0(3), y2, s)


def _steps(g, n, part, cx, cy):
    """The two small panels: what the player does (a), and what happens (b)."""
    s = 34
    a = part == "a"
    if n == 1:
        if a:
            g.row([C1, C2, C1], cx - s, cy - 26, s)
            _panda(g, cx, cy - 26 + s * ROW, s)
            g.shot(C2, cx + s * 0.5, cy - 26 + 2 * s * ROW, s, dots=1)
        else:
            g.row([C1, None, C1], cx - s, cy - 30, s)
            _panda(g, cx, cy + 4, s)
            g.arrow(cx + 40, cy - 20, cx + 40, cy + 20)
    elif n == 2:
        if a:
            g.row([C1, "p.8", C3], cx - s, cy - 24, s)
            g.shot(C2, cx - s / 2, cy - 24 + s * ROW, s, dots=1)
        else:
            g.put("e_blowup_run_2", cx, cy - 10, scale=0.8)
    elif n == 3:
        if a:
            g.put("to_time", cx, cy - 10, scale=1.3)
        else:
            g.put("to_ball", cx - 22, cy - 10, scale=1.0)
            g.text(cx + 26, cy - 10, "\u221e", 44)
    elif n == 4:
        if a:
            g.row([C1, "p.9", C3], cx - s, cy - 24, s)
            g.shot(C2, cx - s / 2, cy - 24 + s * ROW, s, dots=1)
        else:
            g.row([C1, None, C3], cx - s, cy - 24, s)
            g.put("e_glass_run_3", cx, cy - 14, scale=0.6)
    elif n == 5:
        if a:
            g.row([C1, C1, C3], cx - s, cy - 30, s)
            g.put("p.10", cx - s / 2, cy - 30 + s * ROW, s)
            g.shot(C1, cx + s * 0.5, cy - 30 + s * ROW, s, dots=1)
        else:
            g.row([None, None, C3], cx - s, cy - 30, s)
            g.put("p.10", cx - s / 2, cy + 6, s)
            g.arrow(cx + 30, cy - 10, cx + 30, cy + 26)
    elif n == 6:
        if a:
            g.row([C1, C2, C3, C1], cx - s * 1.5, cy - 30, s)
            g.arrow(cx, cy - 6, cx, cy + 22)
        else:
            g.row([C1, C2, C3, C1], cx - s * 1.5, cy - 2, s)
            g.p.line([(14, cy + 26), (g.w - 14, cy + 26)], "#E8503A", 4)
    elif n in (7, 14):
        if a:
            g.row([C2, None, C2], cx - s, cy - 24, s)
            if n == 14:
                g.put_fx("e_transparent_run_", cx, cy - 24, scale=s / 56)
                g.mark(cx, cy - 24, s)
            else:
                _with(g, "buff.1", cx, cy - 24, s, opacity=200 / 255)
                g.mark(cx, cy - 24, s)
            g.shot(C2, cx + s / 2, cy - 24 + s * ROW, s, dots=1)
        else:
            g.row([None, C2, None], cx - s, cy - 24, s)
            g.put("e_2_run_1", cx - s, cy - 24, scale=0.6)
            g.put("e_2_run_1", cx + s, cy - 24, scale=0.6)
    elif n == 11:
        g.row([C1, None, C4], cx - s, cy - 24, s)
        g.put(C2, cx, cy - 24, s)
        if a:
            g.put_fx("e_invisible_run_", cx, cy - 24, scale=s / 56)
            g.mark(cx, cy - 24, s)
            g.shot(C5, cx + s / 2, cy - 24 + s * ROW, s, dots=1)
        else:
            g.put(C5, cx + s / 2, cy - 24 + s * ROW, s)
    elif n == 13:
        # the same changer on two rounds: a heart now, a moon after the next shot
        _with(g, "buff.7", cx, cy - 14, s * 1.3, base=C1 if a else C4)
    elif n in (8, 10, 12):
        special = {8: "p.11", 10: "p.12", 12: "p.14"}[n]
        if a:
            g.row([C1, special, C3], cx - s, cy - 24, s)
            g.shot(C5 if n == 10 else C2, cx - s / 2, cy - 24 + s * ROW, s, dots=1)
        elif n == 8:
            g.row([C1, "p.11", C3], cx - s, cy - 24, s)
            g.cross(cx - s / 2, cy - 24 + s * ROW)
        elif n == 10:
            g.row([C5, C5, C5], cx - s, cy - 24, s)
            g.put("e_dye2_run_4", cx, cy - 24, scale=0.7)
        else:
            g.put("e_flash3_run_1", cx, cy - 24, scale=0.8)
            g.p.line([(12, cy - 24), (g.w - 12, cy - 24)], (255, 240, 150, 220), 8)
    elif n == 9:
        if a:
            g.put("buff.4", cx, cy - 24, scale=0.3)
            g.row([C1, C2, C4], cx - s, cy - 24, s)
            g.put("buff.3", cx, cy - 24, s)
            g.put(C2, cx, cy - 24, s)
            g.shot(C2, cx + s / 2, cy - 24 + s * ROW, s, dots=1)
        else:
            for k in (-1, 0, 1):
                g.put("e_2_run_1", cx + k * s, cy - 24, scale=0.6)
    elif n == 15:
        if a:
            g.row([C2, None, C2], cx - s, cy - 24, s)
            g.ghost(cx, cy - 24, s)
        else:
            g.row([C2, None, C2], cx - s, cy - 24, s)
            g.ghost(cx, cy - 24, s)
            g.put(C4, cx + s / 2, cy - 24 + s * ROW, s)
    elif n == 16:
        ring = [C1, C2, C3, C4, C5, C1]
        r = s
        shift = 0 if a else 1
        for k in range(6):
            ang = math.radians(k * 60)
            g.put(ring[(k + shift) % 6], cx + r * math.cos(ang), cy - 14 + r * math.sin(ang), s * 0.9)
        g.put("p.13", cx, cy - 14, s * 0.9)
    elif n == 17:
        if a:
            g.row([C1, C3], cx - s / 2, cy - 38, s)
            _with(g, "buff.6", cx, cy - 38 + s * ROW, s, base=C4)
            g.row([C2, C2], cx - s / 2, cy - 38 + 2 * s * ROW, s)
            g.cross(cx - s / 2, cy - 38, 10)
        else:
            _with(g, "buff.6", cx, cy - 38 + s * ROW, s, base=C4)
            g.row([C2, C2], cx - s / 2, cy - 38 + 2 * s * ROW, s)


def _caption(g, s, px, bottom):
    """Short text at the bottom, on one line or two, shrunk until every line fits the picture."""
    import textwrap
    from draw import text_size
    for size in range(px, 13, -1):
        for width in (60, 40, 30, 20, 16, 12):
            lines = textwrap.wrap(s, width)
            if len(lines) <= 2 and all(text_size(ln, size, max(2, size // 8))[0] <= g.w - 16 for ln in lines):
                g.text(g.w / 2, bottom - (size * 0.6) * (len(lines) - 1), "\n".join(lines), size)
                return
    raise ValueError(f"caption {s!r} does not fit {g.w} units")


def guide(prm):
    n, part = int(prm["n"]), prm["part"]
    g = Guide(prm)
    w, h = g.w, g.h
    if part == "main":
        g.p.rrect(2, 2, w - 2, h - 2, 24, fill="#DFF3FF", outline="#3A9BDC", width=3)
        g.text(w / 2, 23, prm["title"], 26)
        _main(g, n, w / 2, 70)
        _caption(g, prm["text"], 20, h - 18)
    else:
        _steps(g, n, part, w / 2, 56)
        _caption(g, prm["text"], 18, h - 20)
    return g.p.final()
