#!/usr/bin/env python3
"""Makes divizev.html: the page shell with the program (WebAssembly and its
JavaScript), the data/ folder and the sound worklet inside, each gzip'd and
base64-coded; the page inflates them with DecompressionStream. The file is
written under a temporary name and renamed when complete."""
import argparse
import base64
import gzip
import os
import struct
import sys
import tempfile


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


def payload(element_id, content):
    packed = base64.b64encode(gzip.compress(content, compresslevel=9, mtime=0)).decode('ascii')
    lines = '\n'.join(packed[i:i + 4096] for i in range(0, len(packed), 4096))
    return f'<script type="text/plain" id="{element_id}">\n{lines}\n</script>\n'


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
    parser.add_argument('--page', required=True, help='folder of shell.html, page.js, worklet.js')
    parser.add_argument('--out', required=True, help='the page to write')
    args = parser.parse_args()
    try:
        if not os.path.isdir(args.data):
            raise ValueError(f'{args.data}: not a folder')
        shell = read(os.path.join(args.page, 'shell.html'), 'r')
        page = read(os.path.join(args.page, 'page.js'), 'r')
        worklet = read(os.path.join(args.page, 'worklet.js'), 'r')
        payloads = (payload('program', read(args.wasm)) + payload('code', read(args.js)) +
                    payload('data', data_package(args.data)) +
                    f'<script type="text/plain" id="worklet">\n{worklet}</script>\n')
        if '<!--PAYLOADS-->' not in shell or '<!--PAGE-->' not in shell:
            raise ValueError('shell.html: the PAYLOADS or PAGE mark is missing')
        html = shell.replace('<!--PAYLOADS-->', payloads).replace('<!--PAGE-->', page)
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
