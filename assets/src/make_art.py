#!/usr/bin/env python3
"""Draws the program's pictures as palette PNGs under assets/.

Run by hand after changing the artwork: python3 assets/src/make_art.py
The build never runs this; it only reads the PNGs this writes (and the font
source clasic08.txt, whose glyphs label the buttons and the chart).

Every pixel is a colour index 0..15. Index 6 shows white in the editor (its
palette entry is pointed at white at start-up) and is the white used here;
index 15 is avoided, since a marker drag borrows it for the marker's colour.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, WHITE, LGREY = 0, 1, 2, 3, 4, 5, 6, 7
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW = 8, 9, 10, 11, 12, 13, 14

LEVELS = [(0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42),
          (63, 63, 63),  # index 6 as the editor shows it
          (42, 42, 42), (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63),
          (63, 21, 21), (63, 21, 63), (63, 63, 21), (63, 63, 63)]
PLTE = [tuple((l * 255 + 31) // 63 for l in rgb) for rgb in LEVELS]


class Pic:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1, y, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, y0, x, y1, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.set(ox + x, oy + y, other.px[y][x])

    def save(self, path):
        raw = b"".join(b"\0" + bytes(row) for row in self.px)
        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 3, 0, 0, 0))
        png += chunk(b"PLTE", b"".join(bytes(c) for c in PLTE))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


# --- the user-interface font, read from its text source -----------------------

def load_font(path):
    glyphs, cur = {}, None
    for line in open(path):
        s = line.split(";", 1)[0].strip()
        if not s:
            continue
        if s.startswith("char "):
            cur = int(s.split()[1])
            glyphs[cur] = []
        elif s.startswith("height"):
            continue
        elif cur is not None:
            glyphs[cur].append(s)
    return glyphs


FONT = load_font(os.path.join(ASSETS, "clasic08.txt"))
DROP = 1  # blank rows under the capital A


def text_width(s):
    return sum(len(FONT[ord(ch)][0]) if FONT[ord(ch)] else 0 for ch in s)


def draw_text(pic, x, base_y, s, c):
    """Draws s with its base line (the capitals' bottom row) on base_y."""
    for ch in s:
        rows = FONT[ord(ch)]
        if not rows:
            continue
        top = base_y + DROP - len(rows) + 1
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == "#":
                    pic.set(x + i, top + j, c)
        x += len(rows[0])
    return x


def draw_text_centred(pic, cx, base_y, s, c):
    w = text_width(s) - 1  # the last column is only the gap
    draw_text(pic, cx - w // 2, base_y, s, c)


# --- icons: 9 by 9, '.' transparent -------------------------------------------

ICON_COLOURS = {"k": BLACK, "b": BLUE, "c": CYAN, "C": LCYAN, "g": GREEN, "G": LGREEN,
                "r": RED, "R": LRED, "y": YELLOW, "w": WHITE, "l": LGREY, "d": DGREY,
                "B": LBLUE, "m": MAGENTA}

ICONS = {
    "open": ["........",
             ".kkk....",
             "kyyyk...",
             "kyyyykkk",
             "kyyyyyyk",
             "kyyyyyyk",
             "kyyyyyyk",
             "kkkkkkkk"],
    "view": ["kkkkkkkk",
             "kwkwkwkk",
             "kkkkkkkk",
             "kwkwkwkk",
             "kkkkkkkk",
             "kwkwkwkk",
             "kkkkkkkk",
             "........"],
    "prev": ["....k...",
             "...kk...",
             "..kbk...",
             ".kbbkkkk",
             "kbbbbbbk",
             ".kbbkkkk",
             "..kbk...",
             "...kk...",
             "....k..."],
    "next": ["...k....",
             "...kk...",
             "...kbk..",
             "kkkkbbk.",
             "kbbbbbbk",
             "kkkkbbk.",
             "...kbk..",
             "...kk...",
             "...k...."],
    "clip": [".kk...kk",
             "k..k.k.k",
             "k..kk.k.",
             ".kk.kk..",
             "...kk...",
             "..k..k..",
             ".k....k.",
             "k......k"],
    "save": ["kkkkkkkk",
             "kbwwwwbk",
             "kbwwwwbk",
             "kbbbbbbk",
             "kbllllbk",
             "kblkllbk",
             "kbllllbk",
             "kkkkkkkk"],
    "pick": ["k.......",
             "kk......",
             "kwk.....",
             "kwwk....",
             "kwwwk...",
             "kwwwwk..",
             "kwwkkkk.",
             "kk.kk...",
             "....kk.."],
    "exit": ["rr....rr",
             "rRr..rRr",
             ".rRrrRr.",
             "..rRRr..",
             "..rRRr..",
             ".rRrrRr.",
             "rRr..rRr",
             "rr....rr"],
}

LABELS = {"open": "Open", "view": "View", "prev": "Prev", "clip": "Clip",
          "save": "Save", "pick": "Pick", "next": "Next", "exit": "Exit"}

BUTTON_W, BUTTON_H = 41, 22     # the picture; its top 21 rows cover the hit rectangle
PANEL_BG = DGREY


LIGHT_INK = "wlyRCGB"   # left out of a greyed icon, which keeps only its dark lines


def draw_icon(pic, name, x0, y0, greyed):
    """A greyed icon is its shape in dark grey over a white copy one pixel down
    and right: the etched look of an unavailable control."""
    ink = [(i, j, ch) for j, row in enumerate(ICONS[name]) for i, ch in enumerate(row)
           if ch != "." and not (greyed and ch in LIGHT_INK)]
    if greyed:
        for i, j, _ in ink:
            pic.set(x0 + i + 1, y0 + j + 1, WHITE)
    for i, j, ch in ink:
        pic.set(x0 + i, y0 + j, DGREY if greyed else ICON_COLOURS[ch])


def button(name, state):
    """state 0 pressed, 1 ready, 2 disabled."""
    p = Pic(BUTTON_W, BUTTON_H, PANEL_BG)
    r, b = BUTTON_W - 1, 20          # right column, bottom row of the body
    p.rect(1, 1, r - 1, b - 1, LGREY)
    # black outline with the corners cut
    p.hline(1, r - 1, 0, BLACK)
    p.hline(1, r - 1, b, BLACK)
    p.vline(0, 1, b - 1, BLACK)
    p.vline(r, 1, b - 1, BLACK)
    if state == 0:
        # pushed in: shadow along the top and left, face moved down and right
        p.hline(1, r - 1, 1, DGREY)
        p.vline(1, 1, b - 1, DGREY)
        shift = 1
    else:
        p.hline(1, r - 2, 1, WHITE)
        p.vline(1, 1, b - 2, WHITE)
        p.hline(2, r - 3, 2, WHITE)
        p.vline(2, 2, b - 3, WHITE)
        p.hline(1, r - 1, b - 1, DGREY)
        p.vline(r - 1, 1, b - 1, DGREY)
        p.hline(2, r - 2, b - 2, DGREY)
        p.vline(r - 2, 2, b - 2, DGREY)
        shift = 0
    label = LABELS[name]
    icon_w = max(len(row) for row in ICONS[name])
    icon_h = len(ICONS[name])
    gap = 2
    total = icon_w + gap + text_width(label) - 1
    x = (BUTTON_W - total) // 2 + shift
    base = 13 + shift                     # base line of the label
    icon_top = 6 + shift - (icon_h - 8) // 2 - (1 if icon_h > 8 else 0)
    greyed = state == 2
    if name == "next":                    # the arrow points the way it goes
        tx = x
        ix = x + text_width(label) - 1 + gap
    else:
        ix = x
        tx = x + icon_w + gap
    draw_icon(p, name, ix, icon_top, greyed)
    if greyed:
        draw_text(p, tx + 1, base + 1, label, WHITE)
        draw_text(p, tx, base, label, DGREY)
    else:
        draw_text(p, tx, base, label, BLACK)
    return p


BUTTONS = [("open", 7, 24), ("view", 7, 47), ("prev", 7, 70), ("clip", 7, 93),
           ("save", 52, 24), ("pick", 52, 47), ("next", 52, 70), ("exit", 52, 93)]


def control_panel():
    """100 wide, 101 tall: the window interior (38..137, 296..395) and, as its
    bottom row, the window's first bottom bevel row at y 396."""
    p = Pic(100, 101, PANEL_BG)
    p.hline(0, 99, 100, CYAN)            # the bevel row the picture lands on
    # an engraved frame around the buttons
    p.hline(3, 96, 1, BLACK)
    p.vline(3, 1, 97, BLACK)
    p.hline(4, 96, 98, LGREY)
    p.vline(96, 2, 98, LGREY)
    p.hline(4, 95, 2, LGREY)
    p.vline(4, 2, 96, LGREY)
    p.hline(4, 95, 97, BLACK)
    p.vline(95, 2, 97, BLACK)
    for name, bx, by in BUTTONS:
        state = 2 if name in ("open", "save", "clip") else 1
        # lower-left corner at (x, y + 1) in panel rows (panel top = 0)
        p.blit(button(name, state), bx, by + 1 - (BUTTON_H - 1))
    return p


# --- full-screen pictures -------------------------------------------------------

def prompt_box(p):
    """The four empty cells at the bottom right, one raised box for the prompt."""
    x0, y0, x1, y1 = 384, 432, 639, 479
    p.rect(x0, y0, x1, y1, BLUE)
    for i in range(2):
        p.hline(x0 + i, x1 - i, y0 + i, LCYAN)
        p.vline(x0 + i, y0 + i, y1 - i, LCYAN)
        p.hline(x0 + i, x1 - i, y1 - i, CYAN)
        p.vline(x1 - i, y0 + i, y1 - i, CYAN)
    p.hline(x0 + 4, x1 - 4, y0 + 4, BLACK)
    p.vline(x0 + 4, y0 + 4, y1 - 4, BLACK)
    p.hline(x0 + 5, x1 - 4, y1 - 4, LBLUE)
    p.vline(x1 - 4, y0 + 5, y1 - 4, LBLUE)


def view_picture():
    """A quiet blue, each cell bounded by a black line along its top and right
    (the character stands at its bottom left); nothing competes with the
    characters."""
    p = Pic(640, 480, BLUE)
    for k in range(96):
        i, j = divmod(k, 10)
        x0, y0 = 64 * j, 48 * i
        p.hline(x0, x0 + 63, y0, BLACK)
        p.vline(x0 + 63, y0, y0 + 47, BLACK)
    prompt_box(p)
    return p


def template_picture():
    p = Pic(640, 480, DGREY)
    for k in range(96):
        i, j = divmod(k, 10)
        x0, y0 = 64 * j, 48 * i
        # lines on each cell's top row and right column, so the character at the
        # bottom left keeps the whole of its cell
        p.hline(x0, x0 + 63, y0, CYAN)
        p.vline(x0 + 63, y0, y0 + 47, CYAN)
        label = "%02x" % (32 + k)
        draw_text(p, x0 + 63 - text_width(label), y0 + 8, label, CYAN)
    prompt_box(p)
    return p


def main():
    for name, _, _ in BUTTONS:
        for prefix, state in (("s", 0), ("u", 1), ("d", 2)):
            button(name, state).save(os.path.join(ASSETS, "buttons", "%s_%s.png" % (prefix, name)))
    control_panel().save(os.path.join(ASSETS, "ctrl_2.png"))
    view_picture().save(os.path.join(ASSETS, "view.png"))
    template_picture().save(os.path.join(ASSETS, "template.png"))


if __name__ == "__main__":
    main()
