#!/usr/bin/python3
"""The replayer's processor time per second of music in the page (headless
Chromium running the WebAssembly build) against the native build: both render
every module of the XM corpus to its end, in memory, with the same code
(RenderBench.cpp), with the vector mixing loops and with the scalar ones.

    bench/xmplayer/web_vs_native.py [--runs N] [--no-build] [CORPUS_DIR]

Native time is the process's processor time; the page's is the processor time
of Chromium's renderer process during the call, read from /proc (the page does
nothing else meanwhile). Prints a line per module and the totals: milliseconds
of processor time per second of music and the ratio page / native."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'web'))
import browser  # noqa: E402  (the project's headless Chromium helpers)

PAGE = """<!doctype html><meta charset="utf-8"><title>replayer bench</title>
<script>
var Module = {onRuntimeInitialized: function () { document.title = 'ready'; }};
// Renders the module at `url` `runs` times; resolves to [seconds of music, ms].
async function renderBench(url, runs, wide) {
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  const data = Module._malloc(bytes.length), seconds = Module._malloc(8);
  Module.HEAPU8.set(bytes, data);
  const ms = Module._xmRenderBench(data, bytes.length, runs, wide, seconds);
  const result = [Module.HEAPF64[seconds >> 3], ms];
  Module._free(data);
  Module._free(seconds);
  return result;
}
</script>
<script src="xmplayer_render_bench.js"></script>
"""


def renderer_cpu_ticks(profile_marker):
    """User + system clock ticks of Chromium's renderer processes whose command
    line names our profile."""
    total = 0
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                cmdline = f.read()
            if b'--type=renderer' not in cmdline or profile_marker not in cmdline:
                continue
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return total


def native_times(program, runs, modules, wide):
    out = subprocess.run([program, str(runs), '--wide' if wide else '--scalar', *modules],
                         check=True, capture_output=True, text=True).stdout
    return {os.path.basename(line.split()[0]): (float(line.split()[1]), float(line.split()[2]))
            for line in out.splitlines()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('corpus', nargs='?', default=os.path.join(ROOT, 'build', 'xm-corpus'))
    parser.add_argument('--runs', type=int, default=3, help='renders of each module (default 3)')
    parser.add_argument('--no-build', action='store_true', help='use the builds as they are')
    args = parser.parse_args()
    if not args.no_build:
        for flavour in ('release', 'web'):
            subprocess.run([os.path.join(ROOT, 'scripts', 'build.sh'), flavour,
                            'xmplayer_render_bench'], check=True, stdout=subprocess.DEVNULL)
    native = os.path.join(ROOT, 'build', 'release', 'bench', 'xmplayer', 'xmplayer_render_bench')
    web = os.path.join(ROOT, 'build', 'web', 'bench', 'xmplayer')
    modules = sorted(os.path.join(args.corpus, f) for f in os.listdir(args.corpus)
                     if f.endswith('.xm'))
    if not modules:
        sys.exit(f'no .xm files in {args.corpus} (scripts/corpus.sh fetches them)')
    ticks = os.sysconf('SC_CLK_TCK')

    site = tempfile.mkdtemp(prefix='divizev-replayer-bench-')
    try:
        for name in ('xmplayer_render_bench.js', 'xmplayer_render_bench.wasm'):
            shutil.copy(os.path.join(web, name), site)
        for m in modules:
            shutil.copy(m, site)
        with open(os.path.join(site, 'index.html'), 'w') as f:
            f.write(PAGE)
        totals = {}
        with browser.static_server(site) as base, browser.chromium(webgl=False) as driver:
            # Our own renderer processes: those started with our profile.
            marker = driver.capabilities['chrome']['userDataDir'].encode()
            driver.get(base + '/index.html')
            deadline = time.time() + 60
            while driver.title != 'ready':
                if time.time() > deadline:
                    sys.exit('the benchmark module did not start in the page')
                time.sleep(0.1)
            # One render first, unmeasured: the engine compiles the module's
            # hot functions again, optimised, while they run.
            driver.execute_async_script('renderBench(arguments[0], 1, 1).then(arguments[1])',
                                        os.path.basename(modules[0]))
            print(f'{"module":52} {"music s":>8} {"native ms/s":>12} {"page ms/s":>10} '
                  f'{"ratio":>6}   (scalar: native, page, ratio)')
            for m in modules:
                name = os.path.basename(m)
                row = []
                for wide in (True, False):
                    seconds, native_ms = native_times(native, args.runs, [m], wide)[name]
                    before = renderer_cpu_ticks(marker)
                    page_seconds, _ = driver.execute_async_script(
                        'renderBench(arguments[0], arguments[1], arguments[2])'
                        '.then(arguments[3])', name, args.runs, 1 if wide else 0)
                    page_ms = (renderer_cpu_ticks(marker) - before) * 1000 / ticks / args.runs
                    if abs(page_seconds - seconds) > 1e-3:
                        sys.exit(f'{name}: the page rendered {page_seconds} s, native {seconds} s')
                    t = totals.setdefault(wide, [0.0, 0.0, 0.0])
                    t[0] += seconds
                    t[1] += native_ms
                    t[2] += page_ms
                    row += [native_ms / seconds, page_ms / seconds]
                print(f'{name:52} {seconds:8.1f} {row[0]:12.3f} {row[1]:10.3f} '
                      f'{row[1] / row[0]:6.2f}   ({row[2]:.3f}, {row[3]:.3f}, {row[3] / row[2]:.2f})')
        for wide, label in ((True, 'vector loops'), (False, 'scalar loops')):
            seconds, n, p = totals[wide]
            print(f'total, {label}: {seconds:.1f} s of music; processor ms per second of music: '
                  f'native {n / seconds:.3f}, page {p / seconds:.3f}, '
                  f'page/native {p / n:.2f} (target 1.5 for the vector loops)')
    finally:
        shutil.rmtree(site, ignore_errors=True)


if __name__ == '__main__':
    main()
