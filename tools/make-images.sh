#!/usr/bin/env bash
# Renders the product mark (tools/logo.svg) and the light tray picture (tools/tray-light.svg) into
# the committed pictures: public/logo.png (360x360, 8-bit palette with transparency), the
# packaging icons in icons/, and the raw 48x48 RGBA pixels that the build compiles in.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick; see scripts/deps/images.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
im=/usr/bin/convert

render() {  # svg size out.png
  rsvg-convert --width "$2" --height "$2" --format png --output "$3" "$1"
}

mkdir -p public/fonts
render tools/logo.svg 360 "$tmp/logo-rgba.png"
# Quantise to a palette; PNG8 keeps one fully transparent palette entry for the corners.
"$im" "$tmp/logo-rgba.png" -strip -dither None -colors 255 "PNG8:public/logo.png"

mkdir -p icons/rgba
render tools/logo.svg 128 icons/128x128.png
render tools/logo.svg 256 icons/128x128@2x.png
render tools/logo.svg 512 icons/512x512.png
for size in 16 24 32 48 64 256; do
  render tools/logo.svg "$size" "$tmp/ico-$size.png"
done
"$im" "$tmp"/ico-16.png "$tmp"/ico-24.png "$tmp"/ico-32.png "$tmp"/ico-48.png "$tmp"/ico-64.png \
  "$tmp"/ico-256.png icons/icon.ico
for png in icons/128x128.png icons/128x128@2x.png icons/512x512.png; do
  "$im" "$png" -strip "PNG32:$png"
done

render tools/logo.svg 48 "$tmp/window-48.png"
"$im" "$tmp/window-48.png" -depth 8 "rgba:icons/rgba/window-48x48.rgba"
render tools/tray-light.svg 48 "$tmp/tray-48.png"
"$im" "$tmp/tray-48.png" -depth 8 "rgba:icons/rgba/tray-light-48x48.rgba"
