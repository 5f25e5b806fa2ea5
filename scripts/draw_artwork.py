#!/usr/bin/env python3
"""Draws Quelmor's bitmap and icon resources.

Run by hand whenever the artwork changes:

    python3 scripts/draw_artwork.py [--preview build-artwork/preview.png]

It writes the PNGs in resources/ (they are committed and embedded by the build;
the build never runs this script) and a preview sheet that shows every image
six times enlarged on a white, a light grey and a near-black background.

Only the standard library is used. Shapes are signed distance functions
(negative inside); a pixel well inside or outside a shape is decided by one
look at its centre, and a pixel on an edge is supersampled 8 x 8 for its
anti-aliased coverage. Images are stored as 8-bit RGBA with straight alpha.
"""

import argparse
import math
import os
import struct
import zlib

SUPERSAMPLE = 8

# ---------------------------------------------------------------------------
# Shapes: a distance function plus a bounding box (x0, y0, x1, y1) in pixels.
# Pixel (i, j) covers [i, i+1] x [j, j+1].


class Shape:
    def __init__(self, sdf, box):
        self.sdf = sdf
        self.box = box


def _grow_box(box, r):
    return (box[0] - r, box[1] - r, box[2] + r, box[3] + r)


def rect(x0, y0, x1, y1):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2

    def sdf(x, y):
        dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
        return outside + min(max(dx, dy), 0.0)

    return Shape(sdf, (x0, y0, x1, y1))


def rrect(x0, y0, x1, y1, r):
    inner = rect(x0 + r, y0 + r, x1 - r, y1 - r)
    return Shape(lambda x, y: inner.sdf(x, y) - r, (x0, y0, x1, y1))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry, angle=0.0):
    """Ellipse turned by angle degrees (clockwise on screen)."""
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def sdf(x, y):
        px, py = x - cx, y - cy
        u, v = px * ca + py * sa, -px * sa + py * ca
        k0 = math.hypot(u / rx, v / ry)
        k1 = math.hypot(u / (rx * rx), v / (ry * ry))
        if k1 == 0.0:
            return -min(rx, ry)
        return k0 * (k0 - 1.0) / k1

    m = max(rx, ry)
    return Shape(sdf, (cx - m, cy - m, cx + m, cy + m))


def polygon(points):
    pts = list(points)
    n = len(pts)

    def sdf(x, y):
        d = float("inf")
        inside = False
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -d if inside else d

    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def line(x0, y0, x1, y1, width):
    """A stroke with round ends."""
    ex, ey = x1 - x0, y1 - y0
    length2 = ex * ex + ey * ey or 1e-12
    r = width / 2

    def sdf(x, y):
        wx, wy = x - x0, y - y0
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / length2))
        return math.hypot(wx - ex * t, wy - ey * t) - r

    return Shape(sdf, (min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r))


def polyline(points, width):
    return union(*[line(*points[i], *points[i + 1], width) for i in range(len(points) - 1)])


def arc(cx, cy, r, width, a0, a1):
    """A ring stroke from angle a0 to a1 (degrees, 0 = right, clockwise), round ends."""
    a0r, a1r = math.radians(a0), math.radians(a1)
    mid, half = (a0r + a1r) / 2, (a1r - a0r) / 2
    hw = width / 2

    def sdf(x, y):
        px, py = x - cx, y - cy
        ang = math.atan2(py, px)
        rel = (ang - mid + math.pi) % (2 * math.pi) - math.pi
        if abs(rel) <= half:
            return abs(math.hypot(px, py) - r) - hw
        end = a1r if rel > 0 else a0r
        return math.hypot(px - r * math.cos(end), py - r * math.sin(end)) - hw

    reach = r + hw
    return Shape(sdf, (cx - reach, cy - reach, cx + reach, cy + reach))


def union(*shapes):
    boxes = [s.box for s in shapes]
    box = (min(b[0] for b in boxes), min(b[1] for b in boxes),
           max(b[2] for b in boxes), max(b[3] for b in boxes))
    return Shape(lambda x, y: min(s.sdf(x, y) for s in shapes), box)


def subtract(a, *cut):
    return Shape(lambda x, y: max([a.sdf(x, y)] + [-c.sdf(x, y) for c in cut]), a.box)


def intersect(a, b):
    box = (max(a.box[0], b.box[0]), max(a.box[1], b.box[1]),
           min(a.box[2], b.box[2]), min(a.box[3], b.box[3]))
    return Shape(lambda x, y: max(a.sdf(x, y), b.sdf(x, y)), box)


def grow(shape, r):
    """Grows (r > 0) or shrinks (r < 0) a shape by r pixels."""
    return Shape(lambda x, y: shape.sdf(x, y) - r, _grow_box(shape.box, max(r, 0)))


def outline(shape, width):
    """The band of the given width just inside the shape's edge."""
    return Shape(lambda x, y: abs(shape.sdf(x, y) + width / 2) - width / 2, shape.box)


def moved(shape, dx, dy):
    b = shape.box
    return Shape(lambda x, y: shape.sdf(x - dx, y - dy), (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy))


def scaled(shape, k):
    """The shape drawn k times larger about the origin (for the larger icon sizes)."""
    b = shape.box
    return Shape(lambda x, y: shape.sdf(x / k, y / k) * k, (b[0] * k, b[1] * k, b[2] * k, b[3] * k))


# ---------------------------------------------------------------------------
# Colours: (r, g, b, a) with 0..255 channels; "#rrggbb" texts are accepted.


def rgb(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


def mix(c0, c1, t):
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(4))


def vertical_gradient(top, bottom, y0, y1):
    """A fill whose colour runs from top (at y0) to bottom (at y1)."""
    c0, c1 = rgb(top) if isinstance(top, str) else top, rgb(bottom) if isinstance(bottom, str) else bottom

    def colour(x, y):
        return mix(c0, c1, max(0.0, min(1.0, (y - y0) / (y1 - y0))))

    return colour


# ---------------------------------------------------------------------------
# Canvas: premultiplied floating point RGBA, composited with "over".


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def _coverage(self, shape, i, j):
        d = shape.sdf(i + 0.5, j + 0.5)
        if d >= 1.0:
            return 0.0
        if d <= -1.0:
            return 1.0
        hits = 0
        step = 1.0 / SUPERSAMPLE
        for sy in range(SUPERSAMPLE):
            y = j + (sy + 0.5) * step
            for sx in range(SUPERSAMPLE):
                if shape.sdf(i + (sx + 0.5) * step, y) < 0.0:
                    hits += 1
        return hits / (SUPERSAMPLE * SUPERSAMPLE)

    def _pixels(self, shape):
        x0, y0, x1, y1 = shape.box
        for j in range(max(0, int(math.floor(y0)) - 1), min(self.height, int(math.ceil(y1)) + 1)):
            for i in range(max(0, int(math.floor(x0)) - 1), min(self.width, int(math.ceil(x1)) + 1)):
                cov = self._coverage(shape, i, j)
                if cov > 0.0:
                    yield i, j, cov

    def fill(self, shape, colour, opacity=1.0):
        if isinstance(colour, str):
            colour = rgb(colour)
        for i, j, cov in self._pixels(shape):
            c = colour(i + 0.5, j + 0.5) if callable(colour) else colour
            a = c[3] / 255.0 * cov * opacity
            p = self.px[j * self.width + i]
            for k in range(3):
                p[k] = c[k] / 255.0 * a + p[k] * (1.0 - a)
            p[3] = a + p[3] * (1.0 - a)

    def erase(self, shape):
        """Makes the covered pixels transparent (a hole through everything drawn so far)."""
        for i, j, cov in self._pixels(shape):
            p = self.px[j * self.width + i]
            for k in range(4):
                p[k] *= 1.0 - cov

    def fill_edged(self, shape, colour, edge, width=1.0):
        """Fills a shape and draws an edge band of the given width inside its border."""
        self.fill(shape, colour)
        if edge is not None:
            self.fill(outline(shape, width), edge)

    def paste(self, other, ox, oy):
        for j in range(other.height):
            for i in range(other.width):
                self.px[(oy + j) * self.width + ox + i] = list(other.px[j * other.width + i])

    def rgba_rows(self):
        """Rows of straight-alpha 8-bit RGBA bytes."""
        rows = []
        for j in range(self.height):
            row = bytearray()
            for i in range(self.width):
                r, g, b, a = self.px[j * self.width + i]
                if a <= 1e-6:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(max(0, min(255, int(round(v / a * 255)))) for v in (r, g, b))
                row.append(max(0, min(255, int(round(a * 255)))))
            rows.append(bytes(row))
        return rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    data = (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Pixel font for the keyboard-language badges: 6 x 8 cells, 2-pixel stems.

BADGE_FONT = {
    "R": ["#####.", "##..##", "##..##", "#####.", "####..", "##.##.", "##..##", "##..##"],
    "U": ["##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    "E": ["######", "##....", "##....", "#####.", "##....", "##....", "##....", "######"],
    "N": ["##..##", "###.##", "###.##", "######", "##.###", "##.###", "##..##", "##..##"],
    "J": ["..####", "....##", "....##", "....##", "....##", "##..##", "##..##", ".####."],
    "P": ["#####.", "##..##", "##..##", "##..##", "#####.", "##....", "##....", "##...."],
}


def text_shape(text, x, y, font=BADGE_FONT, gap=2):
    """Letters as unions of whole-pixel squares, so they stay crisp."""
    cells = []
    for index, letter in enumerate(text):
        glyph = font[letter]
        left = x + index * (len(glyph[0]) + gap)
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == "#":
                    cells.append(rect(left + col, y + row, left + col + 1, y + row + 1))
    return union(*cells)


# ---------------------------------------------------------------------------
# File-type icons, 16 x 16. Each function draws one icon with a palette; the
# light-theme and dark-theme sets are the same drawings with different palettes.

LIGHT_ICONS = {
    "edge_dark": True,
    "metal_top": "#e4e9ef", "metal_front": "#b9c3ce", "metal_edge": "#5d6976", "slot": "#6f7b88",
    "led": "#30c060",
    "folder_back": "#e0a227", "folder_front": "#f7c64a", "folder_edge": "#a46d0c",
    "up": "#1f8a43", "up_halo": "#fff4c8",
    "go": "#2ea24e", "go_light": "#47c46a", "go_edge": "#1b7034", "go_mark": "#ffffff",
    "paper": "#ffffff", "paper_edge": "#7b8794", "paper_fold": "#d3dae2", "paper_text": "#a7b1bc",
    "term_frame": "#55606d", "term_screen": "#222931", "term_prompt": "#7ee08e", "term_cursor": "#f0f0f0",
    "term_edge": None,
    "audio": "#2f7fd0", "audio_edge": None,
    "wave": "#ee8522",
    "music": "#8a4fcf",
    "disc": "#d3dae3", "disc_sheen": "#a8d4f7", "disc_sheen2": "#f2c6ea", "disc_hub": "#f3f6f9",
    "disc_edge": "#6b7785",
    "sky": "#8fd0f5", "sun": "#ffcc2e", "hill": "#3fa24a", "hill2": "#2e8a3d", "frame_edge": "#4d6679",
    "film": "#2d323a", "film_edge": None, "film_hole": "#e7ebef", "film_frame": "#e2504c",
    "film_mark": "#ffffff",
    "globe": "#2f8fdb", "globe_light": "#4fa9ee", "globe_line": "#d7ecff", "globe_edge": "#1c6bb0",
    "box_lid": "#b98448", "box": "#dcab6a", "box_edge": "#85592a", "zip": "#6b4a24", "zip_teeth": "#f3e2c4",
}

DARK_ICONS = dict(LIGHT_ICONS)
DARK_ICONS.update({
    "edge_dark": False,
    "metal_top": "#eef2f6", "metal_front": "#aab5c2", "metal_edge": None, "slot": "#5a6673",
    "led": "#42e27a",
    "folder_back": "#dca034", "folder_front": "#ffd35e", "folder_edge": None,
    "up": "#1a7a3a", "up_halo": "#fff0b8",
    "go": "#35b35a", "go_light": "#5bd67d", "go_edge": None,
    "paper": "#eef1f4", "paper_edge": None, "paper_fold": "#b9c3cd", "paper_text": "#8c97a3",
    "term_frame": "#8d99a7", "term_screen": "#1d232b", "term_edge": None,
    "audio": "#4b9ff0",
    "wave": "#ff9a3c",
    "music": "#a877f0",
    "disc": "#c9d2dc", "disc_edge": None,
    "sky": "#9fd9fb", "sun": "#ffd84a", "hill": "#4cb858", "hill2": "#3a9c48", "frame_edge": None,
    "film": "#6c7684", "film_hole": "#1b1f24", "film_frame": "#f0605a",
    "globe": "#3c9ce8", "globe_light": "#62b6f4", "globe_edge": None,
    "box_lid": "#c99255", "box": "#e6b877", "box_edge": None, "zip": "#6b4a24",
})


def icon_drive(c, p):
    body = union(polygon([(2.6, 4), (13.4, 4), (15, 9), (1, 9)]), rrect(1, 8, 15, 13, 1.3))
    if p["metal_edge"]:
        c.fill(body, p["metal_edge"])
        body = grow(body, -1)
    c.fill(intersect(body, rect(0, 0, 16, 9)), p["metal_top"])
    c.fill(intersect(body, rect(0, 9, 16, 16)), p["metal_front"])
    c.fill(rect(3, 10.5, 9, 11.5), p["slot"])
    c.fill(circle(12, 11, 1.1), p["led"])


def _folder(c, p):
    back = union(rrect(1, 2.5, 7, 6, 1), rrect(1, 4, 15, 13.5, 1.2))
    front = rrect(1, 6.5, 15, 13.5, 1.2)
    c.fill_edged(back, p["folder_back"], p["folder_edge"])
    c.fill_edged(front, p["folder_front"], p["folder_edge"])


def icon_folder(c, p):
    _folder(c, p)


def icon_parent_folder(c, p):
    _folder(c, p)
    arrow = union(polygon([(8, 5.3), (12.2, 9.5), (3.8, 9.5)]), rect(6.6, 9, 9.4, 12.6))
    c.fill(grow(arrow, 0.9), p["up_halo"])
    c.fill(arrow, p["up"])


def icon_go(c, p):
    disc = circle(8, 8, 7)
    c.fill(disc, vertical_gradient(p["go_light"], p["go"], 2, 13))
    if p["go_edge"]:
        c.fill(outline(disc, 1), p["go_edge"])
    c.fill(polygon([(6.1, 4.6), (11.7, 8), (6.1, 11.4)]), p["go_mark"])


def icon_file(c, p):
    sheet = polygon([(2.5, 1), (9.5, 1), (13.5, 5), (13.5, 15), (2.5, 15)])
    c.fill_edged(sheet, p["paper"], p["paper_edge"])
    c.fill_edged(polygon([(9.5, 1), (9.5, 5), (13.5, 5)]), p["paper_fold"], p["paper_edge"])
    for y, right in ((7, 11.5), (9, 11.5), (11, 9.5)):
        c.fill(rect(4.5, y, right, y + 1), p["paper_text"])


def icon_console(c, p):
    window = rrect(1, 2, 15, 14, 1.5)
    c.fill(window, p["term_frame"])
    c.fill(rrect(2, 4.5, 14, 13, 0.6), p["term_screen"])
    c.fill(polyline([(4, 6.8), (6.6, 8.8), (4, 10.8)], 1.4), p["term_prompt"])
    c.fill(rect(7.5, 10.2, 11.5, 11.4), p["term_cursor"])


def icon_audio(c, p):
    speaker = polygon([(1.5, 5.8), (4.2, 5.8), (8, 2.3), (8, 13.7), (4.2, 10.2), (1.5, 10.2)])
    c.fill(speaker, p["audio"])
    c.fill(arc(8.3, 8, 3.1, 1.5, -48, 48), p["audio"])
    c.fill(arc(8.3, 8, 5.9, 1.5, -52, 52), p["audio"])


def icon_audio_wave(c, p):
    # Bars on whole pixels so that their sides stay sharp.
    for index, h in enumerate((4, 10, 14, 8, 12)):
        x = 1 + index * 3
        c.fill(rrect(x, 8 - h / 2, x + 2, 8 + h / 2, 0.8), p["wave"])


def icon_music(c, p):
    colour = p["music"]
    c.fill(ellipse(4.6, 12.1, 2.5, 1.8, -22), colour)
    c.fill(ellipse(11.9, 10.6, 2.5, 1.8, -22), colour)
    c.fill(rect(5.8, 4, 7.2, 12), colour)
    c.fill(rect(13.1, 2.5, 14.5, 10.5), colour)
    c.fill(polygon([(5.8, 3.4), (14.5, 1.5), (14.5, 4.3), (5.8, 6.2)]), colour)


def icon_disc(c, p):
    disc = circle(8, 8, 7)
    c.fill(disc, p["disc"])
    c.fill(intersect(disc, polygon([(8, 8), (1, 1.5), (5, -1)])), p["disc_sheen"])
    c.fill(intersect(disc, polygon([(8, 8), (15, 14.5), (11, 17)])), p["disc_sheen2"])
    if p["disc_edge"]:
        c.fill(outline(disc, 1), p["disc_edge"])
    hub = circle(8, 8, 2.7)
    c.fill(hub, p["disc_hub"])
    c.fill(outline(hub, 0.8), p["disc_edge"] or "#8c98a6")
    c.erase(circle(8, 8, 1.2))


def icon_image(c, p):
    frame = rrect(1, 2, 15, 14, 1)
    c.fill(frame, p["sky"])
    c.fill(circle(11.2, 5.7, 1.7), p["sun"])
    inside = grow(frame, 0 if p["frame_edge"] is None else -0.5)
    c.fill(intersect(inside, polygon([(-1, 16), (-1, 12), (5.5, 6.5), (10.5, 11.8), (10.5, 16)])), p["hill"])
    c.fill(intersect(inside, polygon([(6.5, 16), (11, 9.2), (17, 14), (17, 16)])), p["hill2"])
    if p["frame_edge"]:
        c.fill(outline(frame, 1), p["frame_edge"])


def icon_video(c, p):
    strip = rrect(1, 1.5, 15, 14.5, 1)
    c.fill(strip, p["film"])
    for y in (2.8, 5.8, 8.8, 11.8):
        c.fill(rect(2.2, y, 3.6, y + 1.4), p["film_hole"])
        c.fill(rect(12.4, y, 13.8, y + 1.4), p["film_hole"])
    c.fill(rect(4.8, 2.8, 11.2, 13.2), p["film_frame"])
    c.fill(polygon([(6.6, 5.4), (10.2, 8), (6.6, 10.6)]), p["film_mark"])


def icon_web(c, p):
    globe = circle(8, 8, 7)
    c.fill(globe, vertical_gradient(p["globe_light"], p["globe"], 2, 13))
    lines = union(
        outline(ellipse(8, 8, 3, 7), 1.1),
        rect(0, 7.45, 16, 8.55),
        intersect(grow(globe, -0.2), rect(0, 4.2, 16, 5.2)),
        intersect(grow(globe, -0.2), rect(0, 10.8, 16, 11.8)),
    )
    c.fill(intersect(lines, globe), p["globe_line"])
    if p["globe_edge"]:
        c.fill(outline(globe, 1), p["globe_edge"])


def icon_archive(c, p):
    c.fill_edged(rect(2, 5.5, 14, 14.5), p["box"], p["box_edge"])
    c.fill_edged(rrect(1, 2, 15, 6.2, 0.8), p["box_lid"], p["box_edge"])
    # A zip: teeth alternate left and right pixel by pixel, with a pull tab below.
    c.fill(rect(7, 2, 9, 11), p["zip"])
    for y in range(3, 11):
        x = 7 if y % 2 else 8
        c.fill(rect(x, y, x + 1, y + 1), p["zip_teeth"])
    c.fill(rrect(6.5, 10.5, 9.5, 14.5, 0.7), p["zip"])
    c.fill(rect(7.5, 12, 8.5, 13.5), p["zip_teeth"])


FILE_ICONS = [
    icon_drive, icon_folder, icon_parent_folder, icon_go, icon_file, icon_console, icon_audio,
    icon_audio_wave, icon_music, icon_disc, icon_image, icon_video, icon_web, icon_archive,
]


def draw_file_icons(palette):
    strip = Canvas(16 * len(FILE_ICONS), 16)
    for index, draw in enumerate(FILE_ICONS):
        cell = Canvas(16, 16)
        draw(cell, palette)
        strip.paste(cell, index * 16, 0)
    return strip


# ---------------------------------------------------------------------------
# Transport glyphs, 15 x 13: near-white with a soft dark rim so that they read
# on dark buttons and on light grey ones alike.

GLYPH_FILL = rgb("#f7f9fb", 245)
GLYPH_RIM = rgb("#10161d", 150)
GLYPH_SHADOW = rgb("#10161d", 70)


def transport_shapes():
    previous = union(rect(2.5, 2, 4.5, 11), polygon([(12.5, 2), (12.5, 11), (5, 6.5)]))
    play = polygon([(4, 2), (12, 6.5), (4, 11)])
    pause = union(rect(3.5, 2, 6.2, 11), rect(8.8, 2, 11.5, 11))
    stop = rrect(3, 2, 12, 11, 1)
    following = union(rect(10.5, 2, 12.5, 11), polygon([(2.5, 2), (2.5, 11), (10, 6.5)]))
    return [previous, play, pause, stop, following]


def draw_transport():
    strip = Canvas(75, 13)
    for index, shape in enumerate(transport_shapes()):
        shape = moved(shape, index * 15, 0)
        strip.fill(moved(grow(shape, 1.0), 0, 1), GLYPH_SHADOW)
        strip.fill(grow(shape, 1.0), GLYPH_RIM)
        strip.fill(shape, GLYPH_FILL)
    return strip


# ---------------------------------------------------------------------------
# Check boxes and radio buttons, 13 x 13.

CHECK_OFF_FILL, CHECK_OFF_EDGE = "#fafbfc", "#6f7b88"
CHECK_ON_FILL, CHECK_ON_EDGE, CHECK_MARK = "#2f7fd0", "#1d5ea5", "#ffffff"


def draw_checks():
    strip = Canvas(52, 13)
    box = rrect(0.5, 0.5, 12.5, 12.5, 2)
    strip.fill_edged(box, CHECK_OFF_FILL, CHECK_OFF_EDGE)
    strip.fill_edged(moved(box, 13, 0), CHECK_ON_FILL, CHECK_ON_EDGE)
    strip.fill(polyline([(16.2, 6.7), (18.6, 9.1), (22.9, 4.1)], 1.9), CHECK_MARK)
    ring = circle(6.5, 6.5, 6)
    strip.fill_edged(moved(ring, 26, 0), CHECK_OFF_FILL, CHECK_OFF_EDGE)
    strip.fill_edged(moved(ring, 39, 0), CHECK_ON_FILL, CHECK_ON_EDGE)
    strip.fill(circle(45.5, 6.5, 2.4), CHECK_MARK)
    return strip


# ---------------------------------------------------------------------------
# Application icon: a blue-violet tile with a white eighth note. Drawn on a
# 16-unit grid and scaled to each size.


def draw_app_icon(size):
    k = size / 16
    c = Canvas(size, size)
    tile = scaled(rrect(0.5, 0.5, 15.5, 15.5, 3.2), k)
    c.fill(tile, vertical_gradient("#4a8dff", "#5b3fd0", 0, size))
    note = union(
        ellipse(6.3, 11.3, 2.9, 2.1, -24),
        rect(7.9, 2.6, 9.5, 11.2),
        polygon([(7.9, 2.6), (9.5, 2.6), (10.4, 4.2), (12.6, 5.8), (13.1, 8.3), (12.2, 10.4),
                 (11.9, 8.2), (10.9, 6.9), (9.5, 6.4)]),
    )
    c.fill(scaled(note, k), rgb("#ffffff"))
    return c


# ---------------------------------------------------------------------------
# Keyboard-language tray badges, 16 x 16.

LANGUAGE_BADGES = [(124, "RU", "#2f62c4"), (125, "EN", "#27905a"), (126, "JP", "#cc3344")]


def draw_language_badge(letters, colour):
    c = Canvas(16, 16)
    c.fill(rrect(0, 1, 16, 15, 2.6), colour)
    c.fill(text_shape(letters, 1, 4), rgb("#ffffff"))
    return c


# ---------------------------------------------------------------------------
# Preview sheet.

PREVIEW_BACKGROUNDS = [rgb("#ffffff"), rgb("#d4d0c8"), rgb("#151618")]


def write_preview(path, images, scale=6, margin=8, max_width=1360):
    """Lays the images out left to right in rows, each shown enlarged on every background."""
    placed, x, y, row_height = [], margin, margin, 0
    for _, img in images:
        w, h = img.width * scale, img.height * scale * len(PREVIEW_BACKGROUNDS)
        if x > margin and x + w + margin > max_width:
            x, y, row_height = margin, y + row_height + margin, 0
        placed.append((img, x, y))
        x, row_height = x + w + margin, max(row_height, h)
    width = max(px + img.width * scale for img, px, _ in placed) + margin
    height = y + row_height + margin
    pixels = bytearray([128, 128, 128, 255] * width * height)
    for img, left, top in placed:
        rows = img.rgba_rows()
        for band, bg in enumerate(PREVIEW_BACKGROUNDS):
            y0 = top + band * img.height * scale
            for j in range(img.height * scale):
                src_row = rows[j // scale]
                for i in range(img.width * scale):
                    s = i // scale * 4
                    a = src_row[s + 3] / 255.0
                    offset = ((y0 + j) * width + left + i) * 4
                    pixels[offset:offset + 3] = bytes(
                        int(round(src_row[s + k] * a + bg[k] * (1 - a))) for k in range(3))
    rows = [bytes(pixels[j * width * 4:(j + 1) * width * 4]) for j in range(height)]
    write_png(path, width, height, rows)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "resources"))
    parser.add_argument("--preview", default=os.path.join(root, "build-artwork", "preview.png"))
    args = parser.parse_args()

    images = [
        ("bitmap_111.png", draw_file_icons(LIGHT_ICONS)),
        ("bitmap_130.png", draw_file_icons(DARK_ICONS)),
        ("bitmap_112.png", draw_transport()),
        ("bitmap_113.png", draw_checks()),
        ("icon_103.png", draw_app_icon(16)),
        ("icon_103_32.png", draw_app_icon(32)),
        ("icon_103_48.png", draw_app_icon(48)),
    ]
    for resource_id, letters, colour in LANGUAGE_BADGES:
        images.append((f"icon_{resource_id}.png", draw_language_badge(letters, colour)))

    for name, img in images:
        write_png(os.path.join(args.out, name), img.width, img.height, img.rgba_rows())
    if args.preview:
        # The file-icon strips on one sheet, everything else on a second one.
        write_preview(args.preview, images[:2])
        base, ext = os.path.splitext(args.preview)
        write_preview(base + "_small" + ext, images[2:])
        print("preview:", args.preview, base + "_small" + ext)


if __name__ == "__main__":
    main()
