"""Checks the items of a side-panel page in a screenshot.

Usage: side_panel_pixels.py PNG ITEMS
  ITEMS: "x,y,w,h,hh,open;..." per item in page order: its rectangle on the screen, the height
  of its header and whether it is open (1) or folded (0).
Every header is #595959 (within 4) over at least 90 % of its width on a row clear of its text;
an open header's text reaches 0xF0, a folded one's stays at or below 0xD8; an open body is at
least 40 pixels high and shows at least 8 colours; the header after a folded item begins within
2 pixels of the folded item's header.
"""
import sys
from PIL import Image

img = Image.open(sys.argv[1]).convert("RGB")
items = [tuple(int(v) for v in part.split(",")) for part in sys.argv[2].split(";") if part]
bad = []
for i, (x, y, w, h, hh, is_open) in enumerate(items):
    row = y + 2
    grey = sum(1 for px in range(x, x + w) if all(abs(c - 0x59) <= 4 for c in img.getpixel((px, row))))
    if grey < 0.9 * w:
        bad.append(f"item {i}: header grey over {grey} of {w} columns")
    brightest = max(max(img.getpixel((px, py))) for px in range(x, x + w) for py in range(y, y + hh))
    if is_open and brightest < 0xF0:
        bad.append(f"item {i}: open header text {brightest:#x}")
    if not is_open and brightest > 0xD8:
        bad.append(f"item {i}: folded header text {brightest:#x}")
    if is_open:
        body = h - hh
        colours = {img.getpixel((px, py)) for px in range(x, x + w) for py in range(y + hh, y + h)}
        if body < 40 or len(colours) < 8:
            bad.append(f"item {i}: open body {body} px high with {len(colours)} colours")
    elif i + 1 < len(items) and items[i + 1][1] - (y + hh) > 2:
        bad.append(f"item {i}: next header at {items[i + 1][1]}, folded header ends at {y + hh}")
if bad:
    print("\n".join(bad))
    sys.exit(1)
