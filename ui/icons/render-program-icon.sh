#!/usr/bin/env bash
# Renders the program icon (qenads.svg) into the PNG sizes that the window's resources and the
# hicolor icon theme use. The PNGs are committed, so the build needs no SVG renderer; run this
# after changing the SVG (needs rsvg-convert from librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" qenads.svg --output "qenads-$size.png"
done
