"""Packing frames into pages and writing the sprite-sheet plist and the skeletal text atlas."""
from PIL import Image

PAD = 2
MAX_PAGE = 2048


class PackError(Exception):
    pass


def pack(sizes):
    """Shelf packing of {name: (w, h)}: tallest first, then by name, so the layout only depends on the input.
    Returns ((page_w, page_h), {name: (x, y)})."""
    order = sorted(sizes, key=lambda n: (-sizes[n][1], -sizes[n][0], n))
    area = sum((w + PAD) * (h + PAD) for w, h in sizes.values())
    widest = max(w for w, _ in sizes.values()) + 2 * PAD
    for page_w in (256, 512, 1024, 2048):
        if page_w < widest or page_w * page_w * 2 < area:
            continue
        pos, x, y, shelf = {}, PAD, PAD, 0
        for n in order:
            w, h = sizes[n]
            if x + w + PAD > page_w:
                x, y, shelf = PAD, y + shelf + PAD, 0
            pos[n] = (x, y)
            x += w + PAD
            shelf = max(shelf, h)
        height = y + shelf + PAD
        page_h = 64
        while page_h < height:
            page_h *= 2
        if page_h <= MAX_PAGE:
            return (page_w, page_h), pos
    raise PackError(f"frames do not fit one {MAX_PAGE}x{MAX_PAGE} page (area {area})")


def compose(images, page, pos):
    out = Image.new("RGBA", page, (0, 0, 0, 0))
    for n, img in images.items():
        out.paste(img, pos[n])
    return out


def _esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def plist_text(png_name, page, pos, images):
    """Texture-packer XML plist, format 2."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>", "    <key>frames</key>", "    <dict>"]
    for n in sorted(images):
        w, h = images[n].size
        x, y = pos[n]
        lines += [f"        <key>{_esc(n)}</key>", "        <dict>",
                  "            <key>frame</key>", f"            <string>{{{{{x},{y}}},{{{w},{h}}}}}</string>",
                  "            <key>offset</key>", "            <string>{0,0}</string>",
                  "            <key>rotated</key>", "            <false/>",
                  "            <key>sourceColorRect</key>", f"            <string>{{{{0,0}},{{{w},{h}}}}}</string>",
                  "            <key>sourceSize</key>", f"            <string>{{{w},{h}}}</string>",
                  "        </dict>"]
    lines += ["    </dict>", "    <key>metadata</key>", "    <dict>",
              "        <key>format</key>", "        <integer>2</integer>",
              "        <key>realTextureFileName</key>", f"        <string>{png_name}</string>",
              "        <key>size</key>", f"        <string>{{{page[0]},{page[1]}}}</string>",
              "        <key>textureFileName</key>", f"        <string>{png_name}</string>",
              "    </dict>", "</dict>", "</plist>", ""]
    return "\n".join(lines)


def atlas_text(png_name, page, pos, images):
    """libGDX / Spine text atlas with one page."""
    lines = [png_name, f"size: {page[0]},{page[1]}", "format: RGBA8888", "filter: Linear,Linear", "repeat: none"]
    for n in sorted(images):
        w, h = images[n].size
        x, y = pos[n]
        lines += [n, "  rotate: false", f"  xy: {x}, {y}", f"  size: {w}, {h}", f"  orig: {w}, {h}",
                  "  offset: 0, 0", "  index: -1"]
    return "\n".join(lines) + "\n"


def save_png(img, path):
    # Pillow writes no time stamps, so the same pixels give the same bytes.
    img.save(path, "PNG", optimize=False, compress_level=6)
