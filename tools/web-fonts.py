#!/usr/bin/env python3
"""The game's fonts: each font cut down to the glyphs the game's texts can show.

    web-fonts.py ASSETS SRC OUT FONT...
    web-fonts.py --check ASSETS SRC FONT...

The game ships its fonts cut this way in assets/fonts (remake them with
`web-fonts.py assets src assets/fonts /usr/share/fonts/truetype/...` after adding texts); --check
fails, naming them, when some character of the texts has no glyph in any of the FONTs.

Reads every text of the game's data (each string in ASSETS/**/*.json: labels, localized texts,
messages) and every character beyond ASCII in the code under SRC (texts the code makes itself),
adds printable ASCII (numbers, scores and counters are made at run time), and writes each FONT,
subset to those characters without hinting (the game rasterises outlines itself), to OUT under
its own file name. Prints one line per font with its size before and after.
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def text_characters(assets, src):
    """Every character the game's texts can show, or None after saying why not."""
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in sorted(assets.rglob('*.json')):
        try:
            data = json.loads(path.read_text(encoding='utf-8'))
        except (OSError, ValueError) as e:
            print(f'web-fonts: {path}: {e}', file=sys.stderr)
            return None
        for s in strings(data):
            chars.update(s)
    for path in sorted(src.rglob('*')):
        if path.suffix in ('.cpp', '.h'):
            chars.update(c for c in path.read_text(encoding='utf-8', errors='replace') if ord(c) > 0x7F)
    return {c for c in chars if c.isprintable() and c != '\ufffd'}


def check(assets, src, fonts):
    from fontTools.ttLib import TTFont
    chars = text_characters(assets, src)
    if chars is None:
        return 1
    covered = set()
    for font in fonts:
        covered.update(chr(c) for c in TTFont(font).getBestCmap())
    missing = sorted(c for c in chars if c not in covered and not c.isspace())
    if missing:
        print(f'web-fonts: no font of {", ".join(fonts)} has a glyph for: '
              + ' '.join(f'{c} (U+{ord(c):04X})' for c in missing)
              + '\nremake the fonts (tools/web-fonts.py assets src assets/fonts FONT...)', file=sys.stderr)
        return 1
    print(f'web-fonts: {len(chars)} characters, each with a glyph')
    return 0


def main(argv):
    if len(argv) >= 5 and argv[1] == '--check':
        return check(pathlib.Path(argv[2]), pathlib.Path(argv[3]), argv[4:])
    if len(argv) < 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    assets, src, out, fonts = pathlib.Path(argv[1]), pathlib.Path(argv[2]), pathlib.Path(argv[3]), argv[4:]
    chars = text_characters(assets, src)
    if chars is None:
        return 1
    out.mkdir(parents=True, exist_ok=True)
    # The characters, for the subsetter, in a file of their own outside OUT.
    fd, name = tempfile.mkstemp(suffix='.txt', prefix='glyphs-')
    os.close(fd)
    text = pathlib.Path(name)
    text.write_text(''.join(sorted(chars)), encoding='utf-8')
    try:
        return subset(fonts, out, text, len(chars))
    finally:
        text.unlink()


def subset(fonts, out, text, count):
    for font in fonts:
        source = pathlib.Path(font)
        target = out / source.name
        if not source.is_file():
            print(f'web-fonts: the font {source} is missing (scripts/install-deps.sh installs it)', file=sys.stderr)
            return 1
        result = subprocess.run([sys.executable, '-m', 'fontTools.subset', str(source), f'--text-file={text}',
                                 f'--output-file={target}', '--no-hinting', '--layout-features=kern',
                                 '--name-IDs=*', '--notdef-outline'], capture_output=True, text=True)
        if result.returncode != 0:
            print(f'web-fonts: subsetting {source} failed:\n{result.stderr}', file=sys.stderr)
            return 1
        print(f'web-fonts: {source.name}: {source.stat().st_size} -> {target.stat().st_size} bytes '
              f'({count} characters)')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
