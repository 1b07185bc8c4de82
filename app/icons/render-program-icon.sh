#!/usr/bin/env bash
# Renders the program icon (qenads.svg) into the PNG sizes that the window's resources and the
# hicolor icon theme use, and the Windows program icon (qenads.ico) made of them. They are
# committed, so the build needs no SVG renderer; run this after changing the SVG (needs
# rsvg-convert from librsvg2-bin and convert from imagemagick).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" qenads.svg --output "qenads-$size.png"
done
convert qenads-16.png qenads-24.png qenads-32.png qenads-48.png qenads-64.png qenads-128.png qenads-256.png \
    qenads.ico
