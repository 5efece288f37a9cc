"""Checks one row of a screenshot of the tag timeline.

Usage: timeline_pixels.py PNG Y X0 X1 BARS
  Y: the row; X0..X1 (exclusive): the timeline's columns on the screen;
  BARS: "a-b,c-d": the screen columns a..b (inclusive) covered by a bar.
Inside a bar every pixel is dark cyan (0, 128, 128) at half opacity over (51, 51, 51) (the
outline once more over the fill); every other column is (51, 51, 51) exactly.
"""
import sys
from PIL import Image

png, y, x0, x1, bars = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
img = Image.open(png).convert("RGB")
covered = set()
for part in filter(None, bars.split(",")):
    a, b = part.split("-")
    covered.update(range(int(a), int(b) + 1))

def over(top, bottom):
    return tuple(round(0.5 * t + 0.5 * b) for t, b in zip(top, bottom))

background = (51, 51, 51)
fill = over((0, 128, 128), background)
outline = over((0, 128, 128), fill)
bad = []
for x in range(x0, x1):
    p = img.getpixel((x, y))
    if x in covered:
        if not any(all(abs(c - e) <= 2 for c, e in zip(p, want)) for want in (fill, outline)):
            bad.append((x, p, "bar"))
    elif p != background:
        bad.append((x, p, "background"))
if bad:
    print("unexpected pixels:", bad[:20])
    sys.exit(1)
print("ok", len(covered), "bar columns")
