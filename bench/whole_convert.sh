#!/bin/bash
# Whole-font conversions of Terminus 16 unicode (every glyph) by `pxt convert`
# as whole processes beside the C peers doing the same job: BDF -> PCF against
# bdftopcf (on the disk and on tmpfs, where a save's fsync waits for nothing),
# PCF -> BDF against pcf2bdf, BDF -> OTB against fonttosfnt, and
# DejaVu Sans Mono at 16 pixels against otf2bdf; medians of paired runs. Then the worst
# inputs the readers take or refuse, with their time and peak memory: a BDF of
# lines ended by CR alone whose boxes claim more than the limit, one whose
# boxes just fit it, a BDF of a million glyphs with long names (119 MB, near
# the 128 MiB a file may have) and one of 7,800 solid glyphs of 256 x 256
# (130 MB) into every kind of writer, and one of 16,300 as PSF2 (134 MB) into
# the writers that take them, a glyph for every code point as BMFont,
# PSF2 and .hex, and a TrueType whose glyph boxes are 2,500 by 3,500 units on
# an em of 16.
# Usage: BUILD_DIR=build-bench bash bench/whole_convert.sh [runs]
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${1:-30}
pxt="$BUILD_DIR/pxt"
pcf=/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz
for tool in "$pxt" bdftopcf pcf2bdf; do
  command -v "$tool" >/dev/null || { echo "whole_convert: $tool not found, skipped"; exit 0; }
done
[ -f "$pcf" ] || { echo "whole_convert: $pcf not installed, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp" ${shm:+"$shm"}' EXIT
gzip -dc "$pcf" > "$tmp/ter.pcf"
pcf2bdf -o "$tmp/ter.bdf" "$tmp/ter.pcf"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# pair NAME "OURS..." "THEIRS...": RUNS interleaved pairs, medians of each side and of the ratios.
pair() {
  local name=$1 ours=$2 theirs=$3 a b t0 t1 t2
  : > "$tmp/a"; : > "$tmp/b"; : > "$tmp/r"
  for ((i = 0; i < RUNS; i++)); do
    t0=$(now); eval "$ours" >/dev/null 2>&1 || true; t1=$(now); eval "$theirs" >/dev/null 2>&1 || true; t2=$(now)
    a=$((t1 - t0)); b=$((t2 - t1))
    echo "$a" >> "$tmp/a"; echo "$b" >> "$tmp/b"
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >> "$tmp/r"
  done
  printf "  %-26s ours %7.2f ms  theirs %7.2f ms  ours/theirs %.2f (median of %d pairs)\n" "$name" \
    "$(median < "$tmp/a" | awk '{ print $1 / 1e6 }')" "$(median < "$tmp/b" | awk '{ print $1 / 1e6 }')" \
    "$(median < "$tmp/r")" "$RUNS"
}

echo "whole_convert: Terminus 16 unicode, $(grep -c ^STARTCHAR "$tmp/ter.bdf") glyphs, whole processes"
"$pxt" convert "$tmp/ter.bdf" "$tmp/ours.pcf"
cmp -s <(pcf2bdf "$tmp/ours.pcf" | grep -v '^[A-Z_]* "' | sort) <(pcf2bdf "$tmp/ter.pcf" | grep -v '^[A-Z_]* "' | sort) ||
  echo "  (our PCF prints back differently from the source's: compare before trusting the figures)"
pair "BDF -> PCF vs bdftopcf" "\"$pxt\" convert \"$tmp/ter.bdf\" \"$tmp/ours.pcf\"" "bdftopcf -o \"$tmp/theirs.pcf\" \"$tmp/ter.bdf\""
# The same on a memory file system, where our save's fsync waits for no disk:
# what is left between the two is the conversion, not the durable save.
if shm=$(mktemp -d -p /dev/shm 2>/dev/null); then
  cp "$tmp/ter.bdf" "$shm/ter.bdf"
  pair "the same, on tmpfs" "\"$pxt\" convert \"$shm/ter.bdf\" \"$shm/ours.pcf\"" "bdftopcf -o \"$shm/theirs.pcf\" \"$shm/ter.bdf\""
  rm -rf "$shm"
fi
pair "PCF -> BDF vs pcf2bdf" "\"$pxt\" convert \"$tmp/ter.pcf\" \"$tmp/ours.bdf\"" "pcf2bdf -o \"$tmp/theirs.bdf\" \"$tmp/ter.pcf\""
command -v fonttosfnt >/dev/null &&
  pair "BDF -> OTB vs fonttosfnt" "\"$pxt\" convert \"$tmp/ter.bdf\" \"$tmp/ours.otb\"" "fonttosfnt -o \"$tmp/theirs.otb\" \"$tmp/ter.bdf\""
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
command -v otf2bdf >/dev/null && [ -f "$dejavu" ] &&
  pair "DejaVu Sans Mono 16 vs otf2bdf" "\"$pxt\" convert --size 16 \"$dejavu\" \"$tmp/ours16.bdf\"" "otf2bdf -p 16 -o \"$tmp/theirs16.bdf\" \"$dejavu\""
pair "start-up alone vs true" "\"$pxt\" --version" "/bin/true"

# The worst inputs: time and peak resident memory of one run each.
python3 - "$tmp" <<'EOF'
import sys
d = sys.argv[1]
def font(n, bbx):
    g = "".join(f"STARTCHAR g{c}\rENCODING {c}\rSWIDTH 500 0\rDWIDTH 8 0\rBBX {bbx}\rBITMAP\rENDCHAR\r" for c in range(n))
    return ("STARTFONT 2.1\rFONT -x-t-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\rSIZE 8 75 75\r"
            "FONTBOUNDINGBOX 8 8 0 -1\rSTARTPROPERTIES 2\rFONT_ASCENT 7\rFONT_DESCENT 1\rENDPROPERTIES\r"
            f"CHARS {n}\r" + g + "ENDFONT\r")
open(f"{d}/claims.bdf", "w").write(font(20000, "4000 131 0 0"))  # 1.6 MB claiming 1.2 GB
open(f"{d}/fits.bdf", "w").write(font(16100, "256 256 0 0"))     # boxes just within the limit
with open(f"{d}/million.bdf", "w") as f:                          # a million glyphs, 119 MB
    f.write("STARTFONT 2.1\nFONT -x-t-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\nSIZE 8 75 75\n"
            "FONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\n"
            "CHARS 1000000\n")
    for c in range(1000000):
        f.write(f"STARTCHAR {'x' * 32}{c:06X}\nENCODING {c}\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n")
    f.write("ENDFONT\n")
with open(f"{d}/inked.bdf", "w") as f:                            # 7,800 solid glyphs of 256 x 256, 130 MB
    f.write("STARTFONT 2.1\nFONT -x-t-Medium-R-Normal--256-80-75-75-C-80-ISO10646-1\nSIZE 256 75 75\n"
            "FONTBOUNDINGBOX 256 256 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 256\nFONT_DESCENT 0\nENDPROPERTIES\n"
            "CHARS 7800\n")
    for c in range(7800):
        f.write(f"STARTCHAR g{c}\nENCODING {c}\nSWIDTH 500 0\nDWIDTH 256 0\nBBX 256 256 0 0\nBITMAP\n" +
                ("F" * 64 + "\n") * 256 + "ENDCHAR\n")
    f.write("ENDFONT\n")
import struct, zlib
n = 0x110000                                                      # a glyph for every code point
with open(f"{d}/every.fnt", "w") as f:                            # as BMFont text, 96 MB
    f.write('info face="x" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
            'padding=0,0,0,0 spacing=1,1 outline=0\ncommon lineHeight=8 base=7 scaleW=16 scaleH=16 pages=1 '
            'packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\npage id=0 file="every_0.png"\n'
            f"chars count={n}\n")
    for c in range(n):
        f.write(f"char id={c} x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=2 page=0 chnl=15\n")
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(f"{d}/every_0.png", "wb") as f:                         # its page: one white pixel
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\xff\xff\xff\xff")) + chunk(b"IEND", b""))
with open(f"{d}/every.psf", "wb") as f:                           # as PSF2 of 8 x 1 with its table, 7 MB
    f.write(struct.pack("<IIIIIIII", 0x864ab572, 0, 32, 1, n, 1, 1, 8) + bytes([0x80]) * n)
    f.write(b"".join(chr(c if not 0xD800 <= c <= 0xDFFF else 32).encode() + b"\xff" for c in range(n)))
with open(f"{d}/every.hex", "w") as f:                            # 980,000 lines of 32 by 16, 133 MB
    for c in range(980000):
        f.write("%06X:" % c + "0F" * 64 + "\n")
with open(f"{d}/solid.psf", "wb") as f:                           # 16,300 solid glyphs of 256 x 256 as PSF2, 134 MB
    f.write(struct.pack("<IIIIIIII", 0x864ab572, 0, 32, 0, 16300, 256 * 32, 256, 256) + b"\xff" * (16300 * 256 * 32))
EOF
worst() {
  local what=$1; shift
  /usr/bin/time -f "%e %M" -o "$tmp/t" "$@" >/dev/null 2>"$tmp/err" || true
  read -r secs kb < <(tail -n 1 "$tmp/t")
  printf "  %-44s %6.2f s %6d MiB  %s\n" "$what" "$secs" $((kb / 1024)) "$(head -c 90 "$tmp/err")"
}
echo "whole_convert: worst inputs, one run each (goal: under 2 s and 512 MiB)"
worst "CR-only BDF claiming 1.2 GB -> PCF" "$pxt" convert "$tmp/claims.bdf" "$tmp/w.pcf"
worst "BDF of 16,100 boxes of 256 x 256 -> PCF" "$pxt" convert "$tmp/fits.bdf" "$tmp/w.pcf"
worst "the same -> BDF" "$pxt" convert "$tmp/fits.bdf" "$tmp/w.bdf"
worst "BDF of a million glyphs: info --list" "$pxt" info --list "$tmp/million.bdf"
for ext in bdf pcf psf hex yaff fnt png ttf otb; do
  worst "the same -> $ext" "$pxt" convert "$tmp/million.bdf" "$tmp/w.$ext"
done
for f in every.fnt every.psf every.hex; do
  worst "$f: info" "$pxt" info "$tmp/$f"
  for ext in bdf yaff; do worst "$f -> $ext" "$pxt" convert "$tmp/$f" "$tmp/w.$ext"; done
done
# yaff spells every pixel: its text of these is 521 MB and 1.1 GB, written as it is made.
for ext in bdf pcf psf yaff fnt png ttf otb; do
  worst "BDF of 7,800 solid 256 x 256 glyphs -> $ext" "$pxt" convert "$tmp/inked.bdf" "$tmp/w.$ext"
done
for ext in bdf pcf yaff fnt ttf otb; do
  worst "PSF2 of 16,300 solid 256 x 256 glyphs -> $ext" "$pxt" convert "$tmp/solid.psf" "$tmp/w.$ext"
  rm -f "$tmp"/w.* "$tmp"/w_*.png
done
rm -f "$tmp"/w.* "$tmp"/w_*.png
if /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
  /usr/bin/python3 - "$tmp/huge.ttf" <<'EOF'
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
def box(w, h):
    p = TTGlyphPen(None); p.moveTo((0, 0)); p.lineTo((0, h)); p.lineTo((w, h)); p.lineTo((w, 0)); p.closePath()
    return p.glyph()
names = [".notdef"] + [f"g{i}" for i in range(200)]
fb = FontBuilder(16, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({65 + i: f"g{i}" for i in range(200)})
fb.setupGlyf({n: box(2500, 3500) if n != ".notdef" else box(8, 8) for n in names})
fb.setupHorizontalMetrics({n: (8, 0) for n in names})
fb.setupHorizontalHeader(ascent=14, descent=-2)
fb.setupNameTable({"familyName": "Huge", "styleName": "Regular"})
fb.setupOS2(); fb.setupPost(); fb.save(sys.argv[1])
EOF
  worst "TrueType of 200 huge boxes at --size 192 -> BDF" "$pxt" convert --size 192 "$tmp/huge.ttf" "$tmp/w.bdf"
fi
