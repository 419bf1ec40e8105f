"""icons.py ICON OUT_DIR SIZE...: writes OUT_DIR/NxN/apps/co.fennick.blib.png for each size, scaled from ICON."""
import os
import sys

from PIL import Image

icon, out, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
source = Image.open(icon).convert("RGBA")
for size in sizes:
    folder = os.path.join(out, f"{size}x{size}", "apps")
    os.makedirs(folder, exist_ok=True)
    image = source if source.size == (size, size) else source.resize((size, size), Image.LANCZOS)
    image.save(os.path.join(folder, "co.fennick.blib.png"))
