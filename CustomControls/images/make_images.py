#!/usr/bin/env python3
"""Draws the library's placeholder icons as PNG files (standard library only).

Run from this folder: python3 make_images.py. Every picture is made of simple shapes,
supersampled 4 x 4 for smooth edges. To add an icon, add a row to ICONS.
"""

import math
import struct
import zlib

SS = 4  # supersampling per axis

GRAY = (0xB0, 0xB0, 0xB0, 255)
LIGHT = (0xE0, 0xE0, 0xE0, 255)
DARK = (0x40, 0x40, 0x40, 255)
RED = (0xE0, 0x30, 0x30, 255)
GREEN = (0x30, 0xC0, 0x60, 255)
BLUE = (0x40, 0x90, 0xE0, 255)
ORANGE = (0xFF, 0x8C, 0x00, 255)


def png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(path, width, height, shapes):
    """shapes: list of (inside(x, y) -> bool over 0..1 coordinates, colour); later ones on top."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / width
                    y = (py + (sy + 0.5) / SS) / height
                    colour = None
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    if colour:
                        a = colour[3] / 255.0
                        for i in range(3):
                            acc[i] += colour[i] * a
                        acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if acc[3] > 0:
                rgb = [int(round(acc[i] / acc[3])) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += rgb + [int(round(alpha * 255))]
        rows.append(row)
    png(path, width, height, rows)


# ---- shapes (coordinates 0..1)

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1, a0=0.0, a1=360.0):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r0 <= d <= r1:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360.0
        return a0 <= a <= a1 if a0 <= a1 else (a >= a0 or a <= a1)
    return inside


def polygon(*pts):
    def inside(x, y):
        c = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def line(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2
    return inside


def sector(cx, cy, r, a0, a1):
    return ring(cx, cy, 0.0, r, a0, a1)


def app_icon():
    return [(circle(0.5, 0.5, 0.48), DARK), (sector(0.5, 0.2, 0.7, 235, 305), GRAY),
            (ring(0.5, 0.2, 0.45, 0.52, 235, 305), LIGHT)]


def busy(offset, colour):
    return [(ring(0.5, 0.5, 0.3, 0.45, (a + offset) % 360, (a + offset + 25) % 360), colour)
            for a in range(0, 360, 90)]


ICONS = [
    # file name, width, height, shapes
    ("app_icon_gray_48.png", 48, 48, app_icon()),
    ("app_icon_gray_32.png", 32, 32, app_icon()),
    ("kavden-logo.png", 128, 32, [(rect(0.02, 0.1, 0.98, 0.9), DARK), (sector(0.12, 0.15, 0.75, 240, 300), GRAY),
                                 (rect(0.25, 0.35, 0.9, 0.45), LIGHT), (rect(0.25, 0.55, 0.7, 0.65), GRAY)]),
    ("actions-help-contents.png", 24, 24, [(circle(0.5, 0.5, 0.45), BLUE), (ring(0.5, 0.38, 0.1, 0.2, 330, 180), LIGHT),
                                          (rect(0.45, 0.5, 0.55, 0.62), LIGHT), (circle(0.5, 0.76, 0.07), LIGHT)]),
    ("media-playback-start.png", 24, 24, [(polygon((0.25, 0.15), (0.85, 0.5), (0.25, 0.85)), LIGHT)]),
    ("media-playback-stop.png", 24, 24, [(rect(0.22, 0.22, 0.78, 0.78), LIGHT)]),
    ("media-record.png", 24, 24, [(circle(0.5, 0.5, 0.34), RED)]),
    ("zoom-in.png", 24, 24, [(ring(0.42, 0.42, 0.22, 0.3), LIGHT), (line(0.62, 0.62, 0.88, 0.88, 0.12), LIGHT),
                            (rect(0.3, 0.39, 0.54, 0.45), LIGHT), (rect(0.39, 0.3, 0.45, 0.54), LIGHT)]),
    ("link_icon.png", 24, 24, [(ring(0.36, 0.5, 0.14, 0.22), LIGHT), (ring(0.64, 0.5, 0.14, 0.22), LIGHT)]),
    ("tag.png", 24, 24, [(polygon((0.1, 0.3), (0.6, 0.3), (0.9, 0.5), (0.6, 0.7), (0.1, 0.7)), ORANGE),
                        (circle(0.62, 0.5, 0.06), DARK)]),
    ("detect-motion-background.png", 24, 24, [(ring(0.5, 1.0, 0.25, 0.32, 45, 135), GREEN),
                                             (ring(0.5, 1.0, 0.5, 0.57, 45, 135), GREEN),
                                             (ring(0.5, 1.0, 0.75, 0.82, 55, 125), GREEN)]),
    ("media-skip-backward.png", 24, 24, [(rect(0.18, 0.2, 0.28, 0.8), LIGHT),
                                        (polygon((0.82, 0.2), (0.3, 0.5), (0.82, 0.8)), LIGHT)]),
    ("media-seek-backward.png", 24, 24, [(polygon((0.5, 0.2), (0.1, 0.5), (0.5, 0.8)), LIGHT),
                                        (polygon((0.9, 0.2), (0.5, 0.5), (0.9, 0.8)), LIGHT)]),
    ("media-seek-forward.png", 24, 24, [(polygon((0.1, 0.2), (0.5, 0.5), (0.1, 0.8)), LIGHT),
                                       (polygon((0.5, 0.2), (0.9, 0.5), (0.5, 0.8)), LIGHT)]),
    ("dropper_48.png", 48, 48, [(line(0.25, 0.75, 0.65, 0.35, 0.12), LIGHT), (circle(0.72, 0.28, 0.13), GRAY),
                               (circle(0.2, 0.8, 0.05), BLUE)]),
    ("media-repeat-alt.png", 24, 24, [(ring(0.5, 0.5, 0.26, 0.36, 40, 320), LIGHT),
                                     (polygon((0.7, 0.1), (0.95, 0.3), (0.65, 0.42)), LIGHT)]),
    ("spinbox_down_arrow.png", 10, 10, [(polygon((0.1, 0.3), (0.9, 0.3), (0.5, 0.75)), LIGHT)]),
    ("spinbox_up_arrow.png", 10, 10, [(polygon((0.1, 0.7), (0.9, 0.7), (0.5, 0.25)), LIGHT)]),
    ("busy0.png", 24, 24, busy(0, LIGHT)),
    ("busy45.png", 24, 24, busy(45, LIGHT)),
    ("busy_fail_0.png", 24, 24, busy(0, RED)),
    ("busy_fail_45.png", 24, 24, busy(45, RED)),
    ("edit_add.png", 16, 16, [(rect(0.15, 0.42, 0.85, 0.58), GREEN), (rect(0.42, 0.15, 0.58, 0.85), GREEN)]),
    ("edit_remove.png", 16, 16, [(rect(0.15, 0.42, 0.85, 0.58), RED)]),
    ("reload.png", 16, 16, [(ring(0.5, 0.5, 0.24, 0.36, 60, 340), LIGHT),
                           (polygon((0.62, 0.02), (0.95, 0.22), (0.6, 0.42)), LIGHT)]),
    ("edit_property.png", 16, 16, [(line(0.2, 0.8, 0.75, 0.25, 0.16), ORANGE), (polygon((0.1, 0.9), (0.15, 0.7), (0.3, 0.85)), DARK)]),
    # Status indicators: a fault (red with a cross), no fault (green with a tick), not used (gray).
    ("fault_icon.png", 16, 16, [(circle(0.5, 0.5, 0.45), RED), (line(0.3, 0.3, 0.7, 0.7, 0.12), LIGHT),
                                (line(0.3, 0.7, 0.7, 0.3, 0.12), LIGHT)]),
    ("nofault_icon.png", 16, 16, [(circle(0.5, 0.5, 0.45), GREEN), (line(0.28, 0.52, 0.45, 0.7, 0.12), LIGHT),
                                  (line(0.45, 0.7, 0.74, 0.32, 0.12), LIGHT)]),
    ("notusedfault_icon.png", 16, 16, [(circle(0.5, 0.5, 0.45), GRAY), (rect(0.28, 0.44, 0.72, 0.56), DARK)]),
    # The sonar head seen from above, from starboard and from astern (drawn at its size in the antenna views).
    ("iZelk_top.png", 50, 70, [(rect(0.1, 0.05, 0.9, 0.95), GRAY), (rect(0.25, 0.15, 0.75, 0.85), DARK)]),
    ("iZelk_side.png", 70, 46, [(rect(0.05, 0.3, 0.95, 0.95), GRAY), (rect(0.4, 0.0, 0.6, 0.3), LIGHT)]),
    ("iZelk_rear.png", 50, 46, [(rect(0.1, 0.3, 0.9, 0.95), GRAY), (rect(0.4, 0.0, 0.6, 0.3), LIGHT)]),
    # Manoeuvres of the heading alignment: a figure of eight, astern for 30 s, ahead for 30 s
    # (a boat seen from above with its track).
    ("boat_figure_8.png", 120, 80, [(ring(0.32, 0.5, 0.2, 0.26), LIGHT), (ring(0.68, 0.5, 0.2, 0.26), LIGHT),
                                    (polygon((0.47, 0.3), (0.53, 0.3), (0.55, 0.45), (0.5, 0.55), (0.45, 0.45)), ORANGE)]),
    ("boat_backward_30s.png", 120, 80, [(line(0.15, 0.5, 0.55, 0.5, 0.05), LIGHT),
                                        (polygon((0.05, 0.5), (0.2, 0.35), (0.2, 0.65)), LIGHT),
                                        (polygon((0.6, 0.38), (0.85, 0.38), (0.95, 0.5), (0.85, 0.62), (0.6, 0.62)), ORANGE)]),
    ("boat_forward_30s.png", 120, 80, [(polygon((0.05, 0.38), (0.3, 0.38), (0.4, 0.5), (0.3, 0.62), (0.05, 0.62)), ORANGE),
                                       (line(0.45, 0.5, 0.85, 0.5, 0.05), LIGHT),
                                       (polygon((0.95, 0.5), (0.8, 0.35), (0.8, 0.65)), LIGHT)]),
]

if __name__ == "__main__":
    for name, w, h, shapes in ICONS:
        render(name, w, h, shapes)
