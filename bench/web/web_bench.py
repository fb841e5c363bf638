#!/usr/bin/python3
"""Benchmark of divizev.html in headless Chromium on software WebGL
(SwiftShader): frames per second at 800 x 600 and 1920 x 1080 in the
overhead scene and on a greeting page (animation frames unthrottled), the
time from opening the page (local server) to "ready", from the click to the
first frame and to the first sound and whether the sound keeps up (frames
at the display's rate, as a viewer's browser has them), and the size of
the file. Prints the native program's frame rates beside (bench/demo's
frame_bench on Xvfb, OpenGL 1.1 on llvmpipe), when that is built.

usage: bench/web/web_bench.py [PAGE] [NATIVE_BUILD]
  (default build/web/divizev.html and build/release)"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'web'))
import browser  # noqa: E402

# The stepped clock that brings the show to each scene in few frames: 200 ms
# a frame (the cross-fade still takes its hundred frames).
FPS = 5
# (scene, show time to reach, show time to measure up to): 40 frames above
# the logo, 60 frames of the first greeting page.
SCENES = [('overhead', 1000, 9000), ('greeting', 60000, 72000)]
SIZES = [(800, 600), (1920, 1080)]


def open_to_ready(page, runs=3):
    """Milliseconds from opening the page to "ready" (the median of `runs`),
    in a browser that is already running, as a friend's is when the link
    arrives, and as the very first page of a browser just started (its own
    start-up costs included)."""
    folder = os.path.dirname(page)
    running, first = [], []
    with browser.static_server(folder) as base:
        for run in range(runs):
            for times, warm in ((running, True), (first, False)):
                with browser.chromium(800, 600) as driver:
                    if warm:
                        driver.get('about:blank')
                    # A new query each time: nothing comes from the cache.
                    driver.get(browser.page_url(base, f'run={run}{warm}'))
                    browser.wait_for_state(driver, 'ready', timeout=30)
                    # Milliseconds since the navigation began.
                    times.append(driver.execute_script('return divizevTimes.ready'))
    return statistics.median(running), statistics.median(first)


def click_times(page, show_seconds=10):
    """Click to first frame and click to the end of the first sound segment
    played (the music starts at the show's 1 s cue), from a local server in a
    browser whose frames come at the display's rate, as a viewer's do; and
    the silence the output had to fill in over the first `show_seconds` of
    the show (0 when the sound kept up with the drawing)."""
    with browser.static_server(os.path.dirname(page)) as base, \
            browser.chromium(800, 600, paced=True) as driver:
        driver.get(browser.page_url(base))
        browser.wait_for_state(driver, 'ready', timeout=30)
        driver.find_element('id', 'overlay').click()
        deadline = time.monotonic() + 20
        while 'firstFrame' not in (t := driver.execute_script('return divizevTimes')) or \
                'firstSound' not in t:
            if time.monotonic() > deadline:
                raise RuntimeError('no first frame or sound within 20 s')
            time.sleep(0.1)
        time.sleep(max(0.0, show_seconds - (t['firstSound'] - t['gesture']) / 1000))
        gaps = int(driver.execute_script('return document.body.dataset.audioGaps || "0"'))
        return t['firstFrame'] - t['gesture'], t['firstSound'] - t['gesture'], gaps / 48000


def frame_rate(page, size, reach, until):
    """Frames per second drawing the show from `reach` to `until` ms."""
    with browser.chromium(*size) as driver:
        driver.get(browser.file_url(page, f'fixed={FPS}&stop={reach}'))
        browser.wait_for_state(driver, 'ready', timeout=30)
        driver.find_element('id', 'overlay').click()
        browser.wait_for_state(driver, 'stopped', timeout=1200)
        began = time.monotonic()
        driver.execute_script(f'divizevResume({until})')
        browser.wait_for_state(driver, 'stopped', timeout=1200)
        seconds = time.monotonic() - began
    return (until - reach) * FPS / 1000 / seconds


def native_rate(build, size, scene):
    bench = os.path.join(build, 'bench', 'demo', 'frame_bench')
    if not os.path.exists(bench) or shutil.which('xvfb-run') is None:
        return None
    result = subprocess.run(['xvfb-run', '-a', '-s', '-screen 0 1920x1080x24', bench,
                             str(size[0]), str(size[1]), scene, '3'],
                            capture_output=True, text=True, cwd=build)
    found = re.search(r'^\d+x\d+ \S+ \S+\s+([\d.]+)', result.stdout, re.M)
    return float(found.group(1)) if found else None


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(ROOT, 'build', 'web', 'divizev.html'))
    build = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                            os.path.join(ROOT, 'build', 'release'))
    if not os.path.isfile(page):
        print(f'{page}: not built (scripts/build.sh web)', file=sys.stderr)
        return 1
    print(f'load average at the start: {open("/proc/loadavg").read().split()[:3]}')
    size = os.path.getsize(page)
    print(f'divizev.html: {size} bytes ({size / 1e6:.2f} MB; goal at most 1.5 MB)')
    running, first = open_to_ready(page)
    print(f'open to ready (local server, median of 3): {running:.0f} ms in a running browser '
          f'(goal 1000), {first:.0f} ms as the first page of a browser just started')
    to_frame, to_sound, silence = click_times(page)
    print(f'click to first frame: {to_frame:.0f} ms; click to first sound segment played: '
          f'{to_sound:.0f} ms (the music starts at the 1000 ms cue); '
          f'silence filled in over the first 10 s: {silence:.3f} s')
    print(f'\n{"":22} {"web fps":>9} {"native fps":>11}')
    for w, h in SIZES:
        for scene, reach, until in SCENES:
            web = frame_rate(page, (w, h), reach, until)
            native = native_rate(build, (w, h), scene)
            native_text = f'{native:11.1f}' if native is not None else f'{"-":>11}'
            print(f'{w}x{h} {scene:12} {web:9.1f} {native_text}', flush=True)
    print(f'load average at the end: {open("/proc/loadavg").read().split()[:3]}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
