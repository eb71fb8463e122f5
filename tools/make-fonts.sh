#!/usr/bin/env bash
# Makes public/fonts/PeydaWebFaNum-{Regular,SemiBold}.woff2 from Noto Sans Arabic (SIL OFL 1.1,
# Debian's fonts-noto-core): subset to the Persian alphabet, Persian digits, basic Latin and
# punctuation, with the Latin digits drawn as Persian digits ("FaNum"), then WOFF2-compressed.
# Debian ships the family in Regular and Bold only; Bold serves as the weight-600 face.
# Needs pyftsubset (fonttools) and woff2_compress (woff2); see scripts/deps/fonts.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
src=/usr/share/fonts/truetype/noto
out=public/fonts
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# Persian letters (with hamza forms, tatweel and the common marks), Persian and Arabic digits,
# Arabic punctuation, joiners and direction marks, basic Latin, guillemets and general punctuation.
unicodes="U+0020-007E,U+00A0,U+00AB,U+00BB,U+00D7,U+060C,U+061B,U+061F,U+0621-063A,U+0640-0652,\
U+0654,U+0660-066C,U+0670,U+067E,U+0686,U+0698,U+06A9,U+06AF,U+06C0,U+06CC,U+06F0-06F9,\
U+200C-200F,U+2013-2014,U+2018-201D,U+2026,U+2212"

make_face() {  # source-file face-name
  pyftsubset "$src/$1" --unicodes="$unicodes" --layout-features='*' --no-hinting \
    --desubroutinize --name-IDs='*' --output-file="$tmp/$2.ttf"
  /usr/bin/python3 - "$tmp/$2.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
path = sys.argv[1]
font = TTFont(path)
for table in font["cmap"].tables:
    if table.isUnicode():
        for digit in range(10):
            persian = table.cmap.get(0x06F0 + digit)
            if persian:
                table.cmap[0x30 + digit] = persian
font.save(path)
PY
  woff2_compress "$tmp/$2.ttf" >/dev/null
  mv "$tmp/$2.woff2" "$out/$2.woff2"
}

make_face NotoSansArabic-Regular.ttf PeydaWebFaNum-Regular
make_face NotoSansArabic-Bold.ttf PeydaWebFaNum-SemiBold
ls -l "$out"
