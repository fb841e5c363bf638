#!/usr/bin/python3
"""How long the greeting editor of divizev.html takes, in headless Chromium:
opening it and checking one keystroke, for the built-in greeting, a text at
the show's 64 KB limit, and a link of 100,000 empty lines (over the limit).
Each keystroke figure is the median of several, from the input event to the
end of the editor's check of it (the check runs in the animation frame after
the input). Reports to stdout.

usage: bench/web/editor_bench.py [build/web/divizev.html] [KEYSTROKES]"""
import os
import statistics
import sys
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'web'))
import browser  # noqa: E402

# The time from an input event to the end of the check it schedules, in ms.
KEYSTROKE = '''
const [area, done] = [arguments[0], arguments[1]];
const editor = document.getElementById('greeting-editor');
const before = editor.dataset.checked;
const started = performance.now();
area.setRangeText('x', 0, 0, 'end');
area.dispatchEvent(new Event('input'));
const wait = () => {
  if (editor.dataset.checked !== before) done(performance.now() - started);
  else requestAnimationFrame(wait);
};
requestAnimationFrame(wait);
'''


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(ROOT, 'build', 'web', 'divizev.html'))
    strokes = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    at_limit = '[header]\nx\n[page a]\n' + '#' * 60000 + '\ny\n'
    cases = [('built-in greeting', ''),
             ('64 KB text', '#greeting=' + urllib.parse.quote(at_limit)),
             ('100,000 empty lines', '#greeting=' + '%0A' * 99_999)]
    with browser.chromium(800, 600) as driver:
        for name, fragment in cases:
            driver.get(browser.file_url(page, name.replace(' ', '-')) + fragment)
            browser.wait_for_state(driver, 'ready', timeout=120)
            started = time.monotonic()
            driver.find_element('id', 'make-own').click()
            area = driver.find_element('id', 'greeting-input')
            driver.execute_async_script(
                'requestAnimationFrame(() => requestAnimationFrame(arguments[0]))')
            opened = time.monotonic() - started
            times = [driver.execute_async_script(KEYSTROKE, area) for _ in range(strokes)]
            print(f'{name:>20}: editor open {opened * 1000:7.1f} ms, keystroke checked in '
                  f'{statistics.median(times):6.1f} ms (median of {strokes}, '
                  f'max {max(times):.1f})')


if __name__ == '__main__':
    main()
