#!/usr/bin/env bash
# Fails when a character of the game's texts (the data's strings, the code's own texts) has no
# glyph in the fonts the game ships (assets/fonts, cut to the texts' glyphs): a new text needs the
# fonts made again (tools/web-fonts.py).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
exec /usr/bin/python3 tools/web-fonts.py --check assets src assets/fonts/DejaVuSans-Bold.ttf \
  assets/fonts/VL-Gothic-Regular.ttf assets/fonts/DejaVuSans.ttf
