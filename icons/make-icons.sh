#!/usr/bin/env bash
# Renders the application's icon artwork (a speech bubble holding a quill stroke) at every size
# the desktop needs. Run by hand after changing the artwork; the results are committed.
# Needs: imagemagick, icnsutils.
set -euo pipefail
cd "$(dirname "$0")"

master=$(mktemp --suffix=.png)
trap 'rm -f "$master" icon_*.png' EXIT
convert -size 1024x1024 xc:none \
  -fill '#3b3fb6' -draw 'roundrectangle 64,64 960,960 200,200' \
  -fill '#ffffff' -draw 'roundrectangle 200,230 824,700 110,110' \
  -fill '#ffffff' -draw 'polygon 300,660 300,850 470,690' \
  -stroke '#3b3fb6' -strokewidth 46 -fill none -draw 'bezier 330,600 450,520 560,420 700,320' \
  -stroke none -fill '#f4b942' -draw 'circle 700,320 730,320' \
  "$master"

render() { convert "$master" -filter Lanczos -resize "$1x$1" -define png:color-type=6 "PNG32:$2"; }
render 32 32x32.png
render 48 48x48.png
render 64 64x64.png
render 128 128x128.png
render 256 128x128@2x.png
render 512 icon.png
convert "$master" -define icon:auto-resize=256,128,64,48,32,16 icon.ico
for s in 16 32 128 256 512; do render "$s" "icon_$s.png"; done
png2icns icon.icns icon_16.png icon_32.png icon_128.png icon_256.png icon_512.png >/dev/null
# The default window icon travels inside the program already decoded: 32 x 32 RGBA, 4,096 bytes.
convert 32x32.png -depth 8 RGBA:32x32.rgba
