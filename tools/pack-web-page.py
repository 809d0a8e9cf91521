#!/usr/bin/python3
"""Lays out the browser build's page: content-hashed names for the files that change with a build,
the page and its offline worker pointing at them, and a brotli and a gzip copy beside each file.

Usage: pack-web-page.py BUILD_DIR PAGE_DIR OUT_DIR   (OUT_DIR already holds icons/)
"""
import gzip
import hashlib
import json
import pathlib
import shutil
import subprocess
import sys

COMPRESSED = {'.html', '.js', '.css', '.wasm', '.data', '.webmanifest', '.json'}


def hashed(out, name, data):
    stem, dot, ext = name.rpartition('.')
    target = f'{stem}.{hashlib.sha256(data).hexdigest()[:12]}.{ext}'
    (out / target).write_bytes(data)
    return target


def main(build, page, out):
    files = {}
    for name in ('tessel.wasm', 'tessel.data'):
        data = (build / name).read_bytes()
        files[name] = {'name': hashed(out, name, data), 'size': len(data)}
    js = hashed(out, 'tessel.js', (build / 'tessel.js').read_bytes())
    css = hashed(out, 'tessel.css', (page / 'tessel.css').read_bytes())
    boot = (page / 'boot.js').read_text(encoding='utf-8').replace('@files@', json.dumps(files, sort_keys=True))
    boot = hashed(out, 'boot.js', boot.encode('utf-8'))
    html = (page / 'index.html').read_text(encoding='utf-8')
    for placeholder, name in (('@tessel.css@', css), ('@boot.js@', boot), ('@tessel.js@', js)):
        html = html.replace(placeholder, name)
    (out / 'index.html').write_text(html, encoding='utf-8')
    shutil.copy(page / 'manifest.webmanifest', out)

    kept = ['./', 'manifest.webmanifest'] + sorted(
        str(p.relative_to(out)) for p in (out / 'icons').iterdir()) + sorted(
        [css, boot, js] + [f['name'] for f in files.values()])
    build_id = hashlib.sha256(json.dumps(kept).encode('utf-8') + html.encode('utf-8')).hexdigest()[:12]
    worker = (page / 'sw.js').read_text(encoding='utf-8')
    worker = worker.replace('@build@', json.dumps(build_id)).replace('@list@', json.dumps(kept))
    (out / 'sw.js').write_text(worker, encoding='utf-8')

    for path in sorted(out.rglob('*')):
        if path.suffix not in COMPRESSED:
            continue
        data = path.read_bytes()
        (path.parent / (path.name + '.gz')).write_bytes(gzip.compress(data, 9, mtime=0))
        subprocess.run(['brotli', '-f', '-q', '11', '-o', str(path) + '.br', str(path)], check=True)
    print(f'web: page {build_id}: ' + ', '.join(
        f'{f["name"]} {f["size"]} bytes' for f in files.values()))


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*(pathlib.Path(a) for a in sys.argv[1:]))
