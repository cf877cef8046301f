#!/usr/bin/env bash
# Gathers every tr() text of src/ into the translation files, keeping what is
# translated already; new texts arrive unfinished for Qt Linguist:
#   scripts/update-translations.sh && linguist translations/brisvane_de.ts
# (the same runs as `cmake --build build --target update_translations`).
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate="$(command -v lupdate || true)"
[ -n "$lupdate" ] || lupdate=/usr/lib/qt6/bin/lupdate
for ts in translations/brisvane_*.ts; do
  # English is the texts' own language: its file only holds the forms of
  # counted texts ("1 address", "2 addresses").
  only=()
  [ "$ts" = translations/brisvane_en.ts ] && only=(-pluralonly)
  "$lupdate" -silent -locations relative -extensions cpp,h,ui "${only[@]}" src -ts "$ts"
done
