#!/usr/bin/env bash
# Builds qen ADS and opens its window on FOLDER; without one, on a small demo tree made in a
# temporary folder (files and a folder carrying named streams), so the first search shows hits.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" libgtest-dev attr

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qenADS qenads-cli

folder="${1:-}"
if [ -z "$folder" ]; then
    folder="$(mktemp -d /tmp/qenads-demo.XXXXXX)"
    mkdir -p "$folder/Downloads" "$folder/Projekte/.versteckt"
    printf 'MZ demo program' > "$folder/Downloads/setup.exe"
    zone=$'[ZoneTransfer]\r\nZoneId=3\r\n'  # 26 bytes, as browsers write it
    setfattr -n user.Zone.Identifier -v "$zone" "$folder/Downloads/setup.exe"
    printf '%%PDF-1.4 demo' > "$folder/Downloads/Rechnung 2026.pdf"
    setfattr -n user.Zone.Identifier -v "$zone" "$folder/Downloads/Rechnung 2026.pdf"
    setfattr -n user.xdg.origin.url -v 'https://example.com/rechnung.pdf' "$folder/Downloads/Rechnung 2026.pdf"
    printf 'notes' > "$folder/Projekte/.versteckt/notizen.txt"
    # As Samba keeps a stream a Windows client writes: the data and one NUL.
    setfattr -n 'user.DosStream.Samba-Stream:$DATA' -v 0x7772697474656e20627920612057696e646f777320636c69656e7400 "$folder/Projekte/.versteckt/notizen.txt"
    setfattr -n user.Ordnerstream -v 'a stream on a folder' "$folder/Projekte"
    echo "Demo tree: $folder (press Alt+S in the window to search it)"
fi
exec build/app/qenADS "$folder"
