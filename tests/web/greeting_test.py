#!/usr/bin/python3
"""The greeting on divizev.html in headless Chromium: the "make your own"
editor checks the text as it is typed and previews the page under the caret
without starting the show; "save the page" writes a file that, opened from
disk, draws the new greeting as the native program's capture of the same
greetings.txt does, and so does the packed link (#g=) a served page gives; a page without its
greeting block plays the built-in greeting; links holding markup, script or
megabytes run nothing and leave the page working.

usage: greeting_test.py PAGE DIVIZEV NATIVE [TEST...]
  PAGE      build/web/divizev.html
  DIVIZEV   the native program (its folder holds data/)
  NATIVE    the native frames native_frames.py captured
  TEST      test names (Greeting.test_...); all without
Exit status 77 (skipped) when PAGE does not exist."""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
from web_test import psnr  # noqa: E402

from selenium.webdriver.common.keys import Keys  # noqa: E402

PAGE = DIVIZEV = NATIVE = None
FPS = 30
FRAME_SIZE = (320, 240)
EDITOR_SIZE = (640, 480)
# A moment in the first greeting page, after its fade-in (the pages start
# when the cross-fade ends, about 30.6 s into the show at 30 fps).
PAGE_ONE_MS = 36000
# A moment of the show's fly-by, where a page's show is held to take its still.
RUNNING_MS = 4000
MIN_PSNR_DB = 30.0

# A greeting of one's own: markup and the block's end tag are only text in
# it, and page 1 has about as many glyphs as the built-in one, so its fade-in
# at 30 fps makes it opaque.
OWN_GREETING = '\n'.join([
    '# for ozzy',
    '[header]',
    'ozzy gets',
    'a tiny demo & a song',
    'from..',
    '',
    '[page me & co]',
    'happy birthday, ozzy! </textarea> is just text',
    'here, and so is </script> and <b>this</b>.',
    '<img src=x onerror=window.divizevRan=1>',
    '',
    'may your year have fewer bugs than this',
    'greeting has lines, and more cake than the',
    'whole party can eat. 2 < 3 & 4 > 1, always.',
    '',
    '[page ozone]',
    'one more page, to show a shorter cycle.',
    '',
])


def link_fragment(text):
    """#greeting= and the text as encodeURIComponent writes it."""
    return '#greeting=' + urllib.parse.quote(text, safe="-_.!~*'()")


def frame_at(driver, url, ms):
    """Opens url with the fixed clock held at show time ms, starts it and
    returns the screenshot (PNG bytes) of that frame."""
    sep = '&' if '?' in url.split('#')[0] else '?'
    base, _, fragment = url.partition('#')
    driver.get(f'{base}{sep}fixed={FPS}&stop={ms}' + (('#' + fragment) if fragment else ''))
    browser.wait_for_state(driver, 'ready', timeout=60)
    driver.find_element('id', 'overlay').click()
    browser.wait_for_state(driver, 'stopped', timeout=browser.STEPPED_TIMEOUT)
    return browser.screenshot_png(driver)


def still_of_page_one(driver):
    """The show's own still of the greeting's first page, as the editor's
    preview draws it (full-size canvas; under the start screen, unless the
    show runs)."""
    driver.execute_script("Module.ccall('divizevGreetingPreview', null, ['number'], [0])")
    return browser.screenshot_png(driver)


class Greeting(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='divizev-greeting-test-')
        self.addCleanup(shutil.rmtree, self.work, True)

    def assertNoConsoleErrors(self, driver):
        self.assertEqual(browser.console_errors(driver), [], 'console errors')

    def open_editor(self, driver):
        driver.find_element('id', 'make-own').click()
        editor = driver.find_element('id', 'greeting-editor')
        self.assertTrue(editor.is_displayed(), 'the editor did not open')
        return driver.find_element('id', 'greeting-input')

    def wait_for(self, driver, script, what, timeout=60.0):
        deadline = time.monotonic() + timeout
        while True:
            value = driver.execute_script(script)
            if value:
                return value
            self.assertLess(time.monotonic(), deadline, what)
            time.sleep(0.05)

    def test_editor_checks_as_typed_and_previews_without_starting_the_show(self):
        with browser.chromium(*EDITOR_SIZE) as driver:
            driver.get(browser.file_url(PAGE))
            browser.wait_for_state(driver, 'ready', timeout=60)
            make_own = driver.find_element('id', 'make-own')
            self.assertTrue(make_own.is_displayed(), 'no "make your own" on the start screen')
            # Keyboard: the button is reached with Tab and opened with Enter,
            # which must not start the show waiting for a key.
            driver.execute_script("document.getElementById('make-own').focus()")
            make_own.send_keys(Keys.ENTER)
            editor = driver.find_element('id', 'greeting-editor')
            self.assertTrue(editor.is_displayed(), 'Enter did not open the editor')
            self.assertEqual(driver.execute_script('return document.activeElement.id'),
                             'greeting-input')
            text = driver.find_element('id', 'greeting-input')
            built_in = driver.execute_script(
                "return Module.ccall('divizevGreetingDefault', 'string', [], [])")
            self.assertEqual(text.get_attribute('value'), built_in)
            self.assertEqual(driver.find_elements('css selector', '#greeting-problems li'), [])

            # Each case: what is typed at the end of page 1's first line, and
            # words its problem, given on that line, must hold.
            lines = built_in.split('\n')
            first = next(i for i, line in enumerate(lines) if line.startswith('[page')) + 1
            end_of_first = sum(len(line) + 1 for line in lines[:first + 1]) - 1
            cases = [('x' * 40, 'past the right edge'), ('\u00e9', 'U+00E9')]
            for typed, words in cases:
                with self.subTest(typed=typed):
                    driver.execute_script(
                        'arguments[0].setSelectionRange(arguments[1], arguments[1])',
                        text, end_of_first)
                    text.send_keys(typed)
                    problem = self.wait_for(driver, (
                        "const li = document.querySelector('#greeting-problems li');"
                        "return li && li.textContent"), f'no problem shown for {typed!r}')
                    self.assertIn(f'line {first + 1}', problem)
                    self.assertIn(words, problem)
                    marked = driver.execute_script(
                        "return [...document.querySelectorAll('#greeting-gutter .bad')]"
                        ".map((e) => e.textContent.trim())")
                    self.assertEqual(marked, [f'! {first + 1}'], 'the line is not marked')
                    self.assertIn('problem', driver.find_element('id', 'greeting-status').text)
                    self.assertEqual(browser.state(driver), 'ready', 'typing started the show')
                    text.send_keys(Keys.BACKSPACE * len(typed))
                    self.wait_for(driver, (
                        "return !document.querySelector('#greeting-problems li')"),
                        'the problem stayed after it was fixed')
            self.assertEqual(text.get_attribute('value'), built_in)

            # The preview is the show's still of the page under the caret:
            # page 1 and page 3 differ.
            page_lines = [m.start() for m in re.finditer(r'^\[page', built_in, re.M)]
            stills = []
            for page in (0, 2):
                after_tag = built_in.index('\n', page_lines[page]) + 1
                driver.execute_script('arguments[0].setSelectionRange(arguments[1], arguments[1])',
                                      text, after_tag)
                text.send_keys(Keys.ARROW_RIGHT)
                time.sleep(0.3)
                stills.append(browser.screenshot_png(driver))
            self.assertNotEqual(stills[0], stills[1], 'the preview did not follow the caret')

            # Escape closes the editor, focus goes back, the show still waits.
            text.send_keys(Keys.ESCAPE)
            self.assertFalse(editor.is_displayed(), 'Escape did not close the editor')
            self.assertEqual(driver.execute_script('return document.activeElement.id'),
                             'make-own')
            self.assertEqual(browser.state(driver), 'ready')

            # A tap on the button opens the editor too, and starts nothing
            # (a tap elsewhere on the start screen starts the show).
            box = driver.execute_script(
                "const r = document.getElementById('make-own').getBoundingClientRect();"
                "return [r.x + r.width / 2, r.y + r.height / 2]")
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True})
            for kind, points in (('touchStart', [{'x': box[0], 'y': box[1]}]),
                                 ('touchEnd', [])):
                driver.execute_cdp_cmd('Input.dispatchTouchEvent',
                                       {'type': kind, 'touchPoints': points})
            self.wait_for(driver, "return !document.getElementById('greeting-editor').hidden",
                          'a tap did not open the editor')
            self.assertEqual(browser.state(driver), 'ready', 'a tap started the show')
            driver.find_element('id', 'greeting-close').click()
            self.assertFalse(editor.is_displayed(), '"close" did not close the editor')
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=60)
            self.assertNoConsoleErrors(driver)

    def test_saved_page_and_link_draw_the_greeting_as_the_native_capture(self):
        greetings = os.path.join(self.work, 'greetings.txt')
        with open(greetings, 'w', encoding='utf-8') as f:
            f.write(OWN_GREETING)
        checked = subprocess.run([DIVIZEV, '--greetings', greetings], capture_output=True,
                                 text=True)
        self.assertEqual(checked.returncode, 0, f'the native check refused it:\n{checked.stderr}')
        # The native program's frame of the same greeting at the same moment.
        native = browser.native_frame(NATIVE, 'greeting', PAGE_ONE_MS)
        downloads = os.path.join(self.work, 'downloads')
        os.mkdir(downloads)
        saved = os.path.join(downloads, 'divizev.html')
        with browser.static_server(os.path.dirname(PAGE)) as base, \
                browser.chromium(*FRAME_SIZE) as driver:
            driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                   {'behavior': 'allow', 'downloadPath': downloads})
            # Served, so that "copy the link" gives a link (packed, #g=).
            driver.get(browser.page_url(base))
            browser.wait_for_state(driver, 'ready', timeout=60)
            text = self.open_editor(driver)
            text.send_keys(Keys.CONTROL, 'a')
            text.send_keys(Keys.DELETE)
            text.send_keys(OWN_GREETING)
            self.assertEqual(text.get_attribute('value'), OWN_GREETING)
            self.wait_for(driver, "return /^No problems/.test("
                          "document.getElementById('greeting-status').textContent)",
                          'the editor finds problems the native check does not')
            driver.find_element('id', 'greeting-save').click()
            deadline = time.monotonic() + 60
            while not os.path.isfile(saved):
                self.assertLess(time.monotonic(), deadline, 'no page saved')
                time.sleep(0.1)
            driver.find_element('id', 'greeting-copy-link').click()
            link = self.wait_for(driver, "const f = document.getElementById('greeting-link');"
                                 "return !f.hidden && f.value", 'no link given')
            self.assertTrue(link.startswith(browser.page_url(base) + '#g='), link)
            self.assertLess(len(link), len(browser.page_url(base) + link_fragment(OWN_GREETING)))
            self.assertNoConsoleErrors(driver)

            # A person editing the saved file by hand finds the text in the
            # block, written as the README says.
            with open(saved, encoding='utf-8') as f:
                page = f.read()
            block = re.search(r'<textarea id="greeting" hidden="">\n(.*?)</textarea>', page,
                              re.S)
            self.assertIsNotNone(block, 'the saved page has no greeting block')
            self.assertEqual(html.unescape(block.group(1)), OWN_GREETING)
            # It is the page as it came: none of what the running page added
            # (the unpacked program, the editor) and all of its own parts.
            self.assertNotIn('greeting-editor"', page)
            self.assertLess(abs(len(page.encode()) - os.path.getsize(PAGE)), 4096,
                            'the saved page is not the page as it came')

            # The link and the saved page show the same greeting: the show's
            # stills of its first page agree (a still costs one frame, the
            # show's moment some thousand).
            stills = {}
            for name, url in (('saved page', browser.file_url(saved)), ('link', link)):
                driver.get(url)
                browser.wait_for_state(driver, 'ready', timeout=60)
                stills[name] = still_of_page_one(driver)
                self.assertIsNone(driver.execute_script('return window.divizevRan'))
                self.assertNoConsoleErrors(driver)
            self.assertEqual(stills['link'], stills['saved page'],
                             'the link and the saved page draw the greeting differently')
            # The saved page's show plays it as the native program does:
            # once its show runs (held at RUNNING_MS), its still of page one
            # is the native capture's frame of that page. (The still is the
            # show's frame mid-page, as a GL test shows; the show's own way
            # there, the cross-fade a step a frame, is a thousand frames in
            # software WebGL.)
            frame_at(driver, browser.file_url(saved), RUNNING_MS)
            shot = os.path.join(self.work, 'saved-page.png')
            with open(shot, 'wb') as f:
                f.write(still_of_page_one(driver))
            self.assertIsNone(driver.execute_script('return window.divizevRan'))
            self.assertNoConsoleErrors(driver)
        db = psnr(shot, native)
        print(f'saved page: PSNR {db:.1f} dB against the native capture at {PAGE_ONE_MS} ms')
        self.assertGreaterEqual(db, MIN_PSNR_DB, 'the saved page')

    def test_without_a_greeting_block_the_page_plays_the_built_in_greeting(self):
        with open(PAGE, encoding='utf-8') as f:
            page = f.read()
        without, found = re.subn(r'<textarea id="greeting"[^>]*>.*?</textarea>\n?', '', page,
                                 count=1, flags=re.S)
        self.assertEqual(found, 1, 'the page has no greeting block')
        bare = os.path.join(self.work, 'divizev.html')
        with open(bare, 'w', encoding='utf-8') as f:
            f.write(without)
        stills = {}
        with browser.chromium(*FRAME_SIZE) as driver:
            for name, path, fragment in (('built page', PAGE, ''), ('no block', bare, ''),
                                         ('own greeting', bare, link_fragment(OWN_GREETING))):
                driver.get(browser.file_url(path, name.replace(' ', '-')) + fragment)
                browser.wait_for_state(driver, 'ready', timeout=60)
                stills[name] = still_of_page_one(driver)
            text = self.open_editor(driver)
            self.assertEqual(text.get_attribute('value'), OWN_GREETING)
            self.assertNoConsoleErrors(driver)
        self.assertEqual(stills['no block'], stills['built page'],
                         'without its block the page does not show the built-in greeting')
        self.assertNotEqual(stills['own greeting'], stills['built page'],
                            'the stills do not tell greetings apart')

    def test_links_with_markup_script_or_megabytes_run_nothing_and_leave_the_page_working(self):
        # (A header row holds 14 characters beside the picture's words: the
        # longer markup is in the page.)
        markup = '\n'.join([
            '[header]',
            '<b>hi</b>',
            '[page <b onmouseover=window.divizevRan=1>]',
            '<img src=x onerror=window.divizevRan=1>',
            '</script><script>window.divizevRan=1</script>',
            '</textarea><img src=x onerror=window.divizevRan=1>',
            '<!--<script>window.divizevRan=1</script>',
        ])
        # Each case: the fragment, the words the page's note holds ('' when
        # the greeting is used) and whether the editor starts from its text
        # (else from the built-in one).
        cases = [
            (link_fragment(markup), '', True),
            (link_fragment('a' * 1_500_000), 'MB long', False),
            (link_fragment(markup + '\u00e9')[:-2], 'cut or garbled', False),  # a cut %-escape
        ]
        with browser.chromium(*FRAME_SIZE) as driver:
            built_in = None
            for number, (fragment, words, used) in enumerate(cases):
                with self.subTest(case=number, fragment=fragment[:60]):
                    driver.get(browser.file_url(PAGE, f'case={number}') + fragment)
                    # A refused link is said at once, while the page unpacks.
                    note = driver.find_element('id', 'greeting-note')
                    if words:
                        self.assertIn(words, note.text)
                    browser.wait_for_state(driver, 'ready', timeout=60)
                    if not words:
                        self.assertEqual(note.text, '')
                    built_in = built_in or driver.execute_script(
                        "return Module.ccall('divizevGreetingDefault', 'string', [], [])")
                    # (Each command to a page with a megabyte address is slow: the
                    # editor is opened on the others.)
                    if len(fragment) < 100_000:
                        text_area = self.open_editor(driver)
                        expected = (urllib.parse.unquote(fragment[len('#greeting='):]) if used
                                    else built_in)
                        self.assertEqual(text_area.get_attribute('value'), expected)
                        text_area.send_keys(Keys.ESCAPE)
                    self.assertIsNone(driver.execute_script('return window.divizevRan'))
                    self.assertEqual(driver.execute_script(
                        "return document.querySelectorAll('img, b').length"), 0)
                    driver.find_element('id', 'overlay').click()
                    browser.wait_for_state(driver, 'playing', timeout=60)
                    driver.find_element('tag name', 'body').send_keys(Keys.ESCAPE)
                    browser.wait_for_state(driver, 'ended', timeout=60)
                    self.assertNoConsoleErrors(driver)



if __name__ == '__main__':
    PAGE, DIVIZEV, NATIVE = browser.main(__doc__, 3)
    browser.run_tests()
