#!/usr/bin/python3
"""Cuts the fonts (with Debian's fonttools) down to the characters that the game's texts can show, for the browser build.

The characters come from every string in the configuration files and every string literal in the
code, plus printable ASCII (numbers, names, formatted values), so a new text cannot miss a glyph.
Usage: subset-fonts.py OUT_DIR FONT... --texts DIR...
"""
import json
import pathlib
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r'\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})|((?:\\x[0-9a-fA-F]{2})+)')


def unescape(literal):
    # What a literal spells with escapes is what it shows.
    def one(match):
        if match.group(3):
            return bytes.fromhex(match.group(3).replace('\\x', '')).decode('utf-8', 'ignore')
        return chr(int(match.group(1) or match.group(2), 16))
    return ESCAPE.sub(one, literal)


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from strings(item)
    elif isinstance(value, list):
        for item in value:
            yield from strings(item)


def characters(roots):
    found = {chr(c) for c in range(0x20, 0x7F)}
    for root in roots:
        for path in sorted(pathlib.Path(root).rglob('*')):
            if path.suffix == '.json':
                for text in strings(json.loads(path.read_text(encoding='utf-8'))):
                    found.update(text)
            elif path.suffix in ('.cpp', '.h'):
                for text in LITERAL.findall(path.read_text(encoding='utf-8')):
                    found.update(unescape(text))
    return {c for c in found if c.isprintable() or c == ' '}


def main(argv):
    if '--texts' not in argv:
        sys.exit('usage: subset-fonts.py OUT_DIR FONT... --texts DIR...')
    split = argv.index('--texts')
    out, fonts, roots = pathlib.Path(argv[1]), argv[2:split], argv[split + 1:]
    wanted = characters(roots)
    codes = ','.join(f'U+{ord(c):04X}' for c in sorted(wanted))
    out.mkdir(parents=True, exist_ok=True)
    for font in fonts:
        target = out / pathlib.Path(font).name
        subprocess.run([sys.executable, '-m', 'fontTools.subset', font, f'--unicodes={codes}', f'--output-file={target}',
                        '--layout-features=*', '--name-IDs=*', '--notdef-outline'], check=True)
        whole = TTFont(font).getBestCmap()
        kept = TTFont(target).getBestCmap()
        lost = sorted(c for c in wanted if ord(c) in whole and ord(c) not in kept)
        if lost:
            sys.exit(f'{target}: the subset lacks {"".join(lost)!r}, which the texts use')
    print(f'subset-fonts: {len(wanted)} characters into {out}')


if __name__ == '__main__':
    main(sys.argv)
