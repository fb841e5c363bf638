#!/usr/bin/env python3
"""Makes divizev.html: the page shell with the program (WebAssembly and its
JavaScript), the data/ folder and the sound worklet inside, each gzip'd and
base64-coded; the page inflates them with DecompressionStream. Beside them
the greeting block (the greeting text, plain, for a person to edit) and the
page's scripts: JavaScript modules from main.js on, each module that one
imports ('./name.js') written into it as a data: URL, so the page works from
file:// (where a module cannot be fetched). The file is written under a
temporary name and renamed when complete."""
import argparse
import base64
import gzip
import json
import os
import re
import struct
import sys
import tempfile
import zlib

# The tab icon: a square of the final logo picture (its "d"), 64 pixels wide.
ICON_IMAGE = 'images/vuz_logo_final_1024.tga'
ICON_CROP = (0, 385, 240)  # left, top, side in the picture's pixels
ICON_SIZE = 64


def data_package(folder):
    """data/ as records of path length, path, size and bytes (little-endian),
    paths relative to the program's working directory ("data/...")."""
    records = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            relative = 'data/' + os.path.relpath(path, folder).replace(os.sep, '/')
            with open(path, 'rb') as f:
                content = f.read()
            encoded = relative.encode('utf-8')
            records.append(struct.pack('<H', len(encoded)) + encoded +
                           struct.pack('<I', len(content)) + content)
    if not records:
        raise ValueError(f'{folder}: no files to pack')
    return b''.join(records)


def read_tga(path):
    """An uncompressed true-colour TGA as (width, height, rows of RGB
    tuples, top row first)."""
    data = read(path)
    if len(data) < 18:
        raise ValueError(f'{path}: not a TGA picture (too short)')
    id_length, colour_map, kind = data[0], data[1], data[2]
    width, height = struct.unpack_from('<HH', data, 12)
    bits, descriptor = data[16], data[17]
    if kind != 2 or colour_map != 0 or bits not in (24, 32):
        raise ValueError(f'{path}: not an uncompressed 24- or 32-bit TGA picture')
    step = bits // 8
    at = 18 + id_length
    if len(data) < at + width * height * step:
        raise ValueError(f'{path}: cut short')
    rows = []
    for y in range(height):
        row = data[at + y * width * step:at + (y + 1) * width * step]
        rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, len(row), step)])
    if not descriptor & 0x20:
        rows.reverse()  # stored bottom row first
    return width, height, rows


def icon_png(path):
    """The tab icon as PNG bytes: ICON_CROP of the picture at `path`,
    averaged down to ICON_SIZE x ICON_SIZE."""
    width, height, rows = read_tga(path)
    left, top, side = ICON_CROP
    if left + side > width or top + side > height:
        raise ValueError(f'{path}: smaller than the square of the icon')
    lines = []
    for y in range(ICON_SIZE):
        line = bytearray([0])  # filter: none
        y0, y1 = top + y * side // ICON_SIZE, top + (y + 1) * side // ICON_SIZE
        for x in range(ICON_SIZE):
            x0, x1 = left + x * side // ICON_SIZE, left + (x + 1) * side // ICON_SIZE
            pixels = [rows[v][u] for v in range(y0, y1) for u in range(x0, x1)]
            line += bytes(sum(p[c] for p in pixels) // len(pixels) for c in range(3))
        lines.append(bytes(line))

    def chunk(kind, content):
        return (struct.pack('>I', len(content)) + kind + content +
                struct.pack('>I', zlib.crc32(kind + content) & 0xffffffff))
    header = struct.pack('>IIBBBBB', ICON_SIZE, ICON_SIZE, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(b''.join(lines), 9)) + chunk(b'IEND', b''))


def payload(element_id, content):
    packed = base64.b64encode(gzip.compress(content, compresslevel=9, mtime=0)).decode('ascii')
    lines = '\n'.join(packed[i:i + 4096] for i in range(0, len(packed), 4096))
    return f'<script type="text/plain" id="{element_id}">\n{lines}\n</script>\n'


# The characters the greeting block writes as character references: its text
# ends only at </textarea, so with '&', '<' and carriage returns written so it
# keeps any text inside and gives it back unchanged. The page lists them for
# the editor, which writes the block of a saved page the same way.
GREETING_ESCAPES = (('&', '&amp;'), ('<', '&lt;'), ('\r', '&#13;'))


def greeting_block(text):
    """The greeting as a hidden textarea."""
    escaped = ''.join(dict(GREETING_ESCAPES).get(c, c) for c in text)
    # The parser drops the line break right after the start tag.
    return f'<textarea id="greeting" hidden>\n{escaped}</textarea>\n'


def greeting_escapes():
    """GREETING_ESCAPES for the editor, as JSON in a script element (among
    the payloads: a person who takes the greeting block out keeps it)."""
    escapes = json.dumps(GREETING_ESCAPES).replace('<', '\\u003c')
    return f'<script type="application/json" id="greeting-escapes">{escapes}</script>\n'


# An import of one of the page's modules: import './x.js' or ... from './x.js'.
MODULE_IMPORT = re.compile(r"""(\bfrom\s*|\bimport\s*)(['"])\./([A-Za-z0-9_-]+\.js)\2""")


def module_text(folder, name, urls, open_names=()):
    """The module `name` in `folder` with each module it imports written in
    as a data: URL (one URL for each module, so each runs once); `urls`
    keeps the URLs made."""
    path = os.path.join(folder, name)
    if name in open_names:
        raise ValueError(f'{path}: imports itself through ' + ' -> '.join(open_names))
    text = read(path, 'r')

    def url(match):
        imported = match.group(3)
        if imported not in urls:
            inner = module_text(folder, imported, urls, (*open_names, name))
            urls[imported] = ('data:text/javascript;base64,' +
                              base64.b64encode(inner.encode('utf-8')).decode('ascii'))
        return match.group(1) + match.group(2) + urls[imported] + match.group(2)
    return MODULE_IMPORT.sub(url, text)


def inline_script(path, text):
    """A script's text for a <script> element: one holding </script or <!--
    would end it early or change how the page is parsed."""
    lowered = text.lower()
    if '</script' in lowered or '<!--' in lowered:
        raise ValueError(f'{path}: holds </script or <!--, which cannot be inside a script element')
    return text


def read(path, mode='rb'):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError as error:
        raise ValueError(f'{path}: {error.strerror}') from error


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--js', required=True, help="the program's JavaScript (emcc output)")
    parser.add_argument('--wasm', required=True, help='the program as WebAssembly')
    parser.add_argument('--data', required=True, help='the data/ folder')
    parser.add_argument('--page', required=True,
                        help="folder of shell.html, the page's modules and worklet.js")
    parser.add_argument('--greeting', required=True,
                        help='the greeting text the page carries (greetings.txt)')
    parser.add_argument('--out', required=True, help='the page to write')
    args = parser.parse_args()
    try:
        if not os.path.isdir(args.data):
            raise ValueError(f'{args.data}: not a folder')
        shell = read(os.path.join(args.page, 'shell.html'), 'r')
        main_path = os.path.join(args.page, 'main.js')
        scripts = inline_script(main_path, module_text(args.page, 'main.js', {}))
        try:
            greeting = read(args.greeting).decode('utf-8')
        except UnicodeDecodeError as error:
            raise ValueError(f'{args.greeting}: not UTF-8 ({error.reason})') from error
        worklet = read(os.path.join(args.page, 'worklet.js'), 'r')
        payloads = (payload('program', read(args.wasm)) + payload('code', read(args.js)) +
                    payload('data', data_package(args.data)) +
                    f'<script type="text/plain" id="worklet">\n{worklet}</script>\n' +
                    greeting_escapes())
        icon = base64.b64encode(icon_png(os.path.join(args.data, ICON_IMAGE))).decode('ascii')
        for mark in ('<!--PAYLOADS-->', '<!--SCRIPTS-->', '<!--ICON-->', '<!--GREETING-->'):
            if mark not in shell:
                raise ValueError(f'shell.html: the mark {mark} is missing')
        parts = {'<!--PAYLOADS-->': payloads, '<!--SCRIPTS-->': scripts,
                 '<!--ICON-->': 'data:image/png;base64,' + icon,
                 '<!--GREETING-->': greeting_block(greeting)}
        # One pass, so no part's text is taken for a mark.
        html = re.sub('|'.join(map(re.escape, parts)), lambda m: parts[m.group(0)], shell)
        folder = os.path.dirname(os.path.abspath(args.out))
        fd, temporary = tempfile.mkstemp(prefix='.divizev-', suffix='.html', dir=folder)
        try:
            with os.fdopen(fd, 'w', encoding='utf-8') as f:
                f.write(html)
            os.chmod(temporary, 0o644)
            os.replace(temporary, args.out)
        except BaseException:
            os.unlink(temporary)
            raise
    except (ValueError, OSError) as error:
        print(f'pack.py: {error}', file=sys.stderr)
        return 1
    print(f'{args.out}: {os.path.getsize(args.out)} bytes')
    return 0


if __name__ == '__main__':
    sys.exit(main())
