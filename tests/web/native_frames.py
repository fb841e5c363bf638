#!/usr/bin/python3
"""The native program's frames that the browser tests hold their pages
against, captured once for all of them (ctest runs this as the setup of
those tests): the show at 320x240 on the stepped clock at 30 frames per
second (what the pages run with ?fixed=30), at every moment a browser test
holds a page at, and the show with the greeting tests' own greetings.txt at
the moment they hold theirs. The two captures run side by side.

Writes FOLDER/show-MS.png and FOLDER/greeting-MS.png (MS: show time in ms).
The folder is made beside and renamed into place at the end, so a failed
run leaves no half-made folder under its name.

usage: native_frames.py PAGE DIVIZEV FOLDER
  PAGE     build/web/divizev.html: without it no browser test runs, and
           nothing is captured
  DIVIZEV  the native program (its folder holds data/)
  FOLDER   where the frames go (tests/web/native in the build tree)"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import context_test  # noqa: E402
import greeting_test  # noqa: E402
import web_test  # noqa: E402
import webkit_test  # noqa: E402

FPS = 30
SIZE = (320, 240)
# Show times (ms) of the frames each test compares: web_test.py's moments,
# context_test.py's, firefox_test.js's MOMENT_MS (33000, the first greeting
# page) and webkit_test.py's.
SHOW_MS = sorted(set(web_test.MOMENTS.values()) | {33000, webkit_test.MOMENT_MS} |
                 {times['compare'] for times in context_test.MOMENTS.values()})
GREETING_MS = [greeting_test.PAGE_ONE_MS]


def capture(divizev, video, seconds, greetings=None):
    """Starts the native capture of the show's first `seconds`."""
    args = [divizev, '--capture', video, '--size', f'{SIZE[0]}x{SIZE[1]}', '--fps', str(FPS),
            '--seconds', str(seconds)]
    if greetings:
        args += ['--greetings', greetings]
    return subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def extract(video, kind, moments, folder):
    """Writes the frames of `video` at `moments` (ms) as FOLDER/KIND-MS.png."""
    numbers = [ms * FPS // 1000 for ms in moments]
    select = '+'.join(f'eq(n\\,{n})' for n in numbers)
    pattern = os.path.join(folder, f'{kind}-%d.png')
    result = subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin',
                             '-i', video, '-vf', f'select={select}', '-vsync', '0',
                             '-start_number', '0', pattern], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f'native_frames.py: ffmpeg could not take frames {numbers} of {video}:\n'
                         f'{result.stderr}')
    for i, ms in enumerate(moments):
        got = os.path.join(folder, f'{kind}-{i}.png')
        if not os.path.isfile(got):
            raise SystemExit(f'native_frames.py: {video} has no frame {numbers[i]} ({ms} ms)')
        os.rename(got, os.path.join(folder, f'{kind}-{ms}.png'))


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    page, divizev, folder = (os.path.abspath(arg) for arg in sys.argv[1:])
    if not os.path.isfile(page):
        print(f'{page} is not built (scripts/build.sh web): no browser test runs, '
              'nothing to capture')
        return 0
    parent = os.path.dirname(folder)
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix='native-frames-', dir=parent)
    started = []
    try:
        greetings = os.path.join(work, 'greetings.txt')
        with open(greetings, 'w', encoding='utf-8') as f:
            f.write(greeting_test.OWN_GREETING)
        runs = [('show', SHOW_MS, os.path.join(work, 'show.mkv'), None),
                ('greeting', GREETING_MS, os.path.join(work, 'greeting.mkv'), greetings)]
        for kind, moments, video, own in runs:
            started.append((kind, moments, video,
                            capture(divizev, video, max(moments) / 1000 + 0.5, own)))
        for kind, moments, video, process in started:
            _, errors = process.communicate()
            if process.returncode != 0:
                raise SystemExit(f'native_frames.py: the native capture of the {kind} failed '
                                 f'(status {process.returncode}):\n{errors}')
        frames = os.path.join(work, 'frames')
        os.mkdir(frames)
        for kind, moments, video, _ in started:
            extract(video, kind, moments, frames)
        shutil.rmtree(folder, ignore_errors=True)
        os.rename(frames, folder)
        print(f'native frames in {folder}: ' + ', '.join(sorted(os.listdir(folder))))
    finally:
        for _, _, _, process in started:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
