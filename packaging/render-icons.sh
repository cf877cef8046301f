#!/bin/sh
# Renders the application icon from brisvane.svg into the committed PNGs and
# the Windows .ico. Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" brisvane.svg -o "icons/brisvane-$size.png"
done
icotool -c -o windows/brisvane.ico icons/brisvane-16.png icons/brisvane-32.png icons/brisvane-48.png \
  icons/brisvane-64.png icons/brisvane-128.png --raw=icons/brisvane-256.png
