#!/usr/bin/python3
"""The greeting editor of divizev.html in headless Chromium, as a person uses
it: a change of the address while they type keeps their text; what a link
holds is checked as the native check does (a NUL named), and a link of a
hundred thousand lines leaves the editor usable (it holds the 1000 lines a
greeting can have, and says so); the preview and the caret
follow the show's own reader ([Page] in any case, columns past an emoji);
the page's title and start screen name the greeting's picture words;
comments are shown as comments; a packed link (served page) gives the same
greeting as a plain one, a page from disk says a link needs a web server,
and "share" hands over the saved page; music of one's own is taken or
refused with the replayer's reason, and a saved page carries it.

usage: editor_test.py PAGE DIVIZEV [TEST...]
  PAGE      build/web/divizev.html
  DIVIZEV   the native program (its folder holds data/, with the show's module)
  TEST      test names (Editor.test_...); all without
Exit status 77 (skipped) when PAGE does not exist."""
import base64
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

from selenium.webdriver.common.keys import Keys  # noqa: E402

PAGE = DIVIZEV = None
SIZE = (800, 600)

MINE = '\n'.join([
    '# for mira',
    '[header]',
    'mira gets',
    '[page tom]',
    'happy birthday, mira!',
    '[Page ann]',
    'see you at the party',
    '',
])
OTHER = '[header]\nsomebody else\n[page x]\nanother greeting\n'


def plain_fragment(text):
    """#greeting= and the text as encodeURIComponent writes it."""
    return '#greeting=' + urllib.parse.quote(text, safe="-_.!~*'()")


class Editor(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='divizev-editor-test-')
        self.addCleanup(shutil.rmtree, self.work, True)

    def wait_for(self, driver, script, what, timeout=20.0, *args):
        deadline = time.monotonic() + timeout
        while True:
            value = driver.execute_script(script, *args)
            if value:
                return value
            self.assertLess(time.monotonic(), deadline, what)
            time.sleep(0.05)

    def text_of(self, driver, element_id):
        return driver.execute_script(
            'return document.getElementById(arguments[0]).textContent', element_id)

    def open_editor(self, driver):
        driver.find_element('id', 'make-own').click()
        self.assertTrue(driver.find_element('id', 'greeting-editor').is_displayed(),
                        'the editor did not open')
        return driver.find_element('id', 'greeting-input')

    def open_page_editor(self, driver):
        """Opens the page from disk and its editor; returns the text area."""
        driver.get(browser.file_url(PAGE))
        browser.wait_for_state(driver, 'ready', timeout=30)
        return self.open_editor(driver)

    def type_text(self, driver, area, text):
        """Replaces the editor's text as typing would (one input event) and
        waits for the editor's check of it."""
        checked = driver.execute_script(
            "return document.getElementById('greeting-editor').dataset.checked")
        driver.execute_script(
            "arguments[0].value = arguments[1];"
            "arguments[0].dispatchEvent(new Event('input'));", area, text)
        self.wait_for(driver, "return document.getElementById('greeting-editor').dataset.checked"
                      " !== arguments[0]", 'the text was not checked', 20.0, checked)

    def status(self, driver):
        return self.text_of(driver, 'greeting-status')

    def problems(self, driver):
        return driver.execute_script(
            "return [...document.querySelectorAll('#greeting-problems li')]"
            ".map((li) => li.textContent)")

    def preview_png(self, driver):
        """The preview alone (the canvas where the editor shows it), as PNG
        bytes: no blinking caret beside it."""
        box = driver.execute_script(
            "const r = document.getElementById('divizev').getBoundingClientRect();"
            "return [r.x, r.y, r.width, r.height]")
        shot = driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png', 'clip': {
            'x': box[0], 'y': box[1], 'width': box[2], 'height': box[3], 'scale': 1}})
        return base64.b64decode(shot['data'])

    def still(self, driver, page):
        """The preview with the show's still of `page`."""
        driver.execute_script('Module._divizevGreetingPreview(arguments[0])', page)
        return self.preview_png(driver)

    def assertNoConsoleErrors(self, driver):
        self.assertEqual(browser.console_errors(driver), [], 'console errors')

    def test_a_change_of_the_address_while_editing_keeps_the_text(self):
        with browser.chromium(*SIZE) as driver:
            area = self.open_page_editor(driver)
            self.type_text(driver, area, MINE)
            self.assertTrue(self.status(driver).startswith('No problems'), self.status(driver))
            driver.execute_script('location.hash = arguments[0]', plain_fragment(OTHER))
            self.wait_for(driver, "return /another greeting/.test("
                          "document.getElementById('greeting-said').textContent)",
                          'the editor did not say the address changed')
            self.assertEqual(area.get_attribute('value'), MINE, 'the text was replaced')
            self.assertTrue(self.status(driver).startswith('No problems'), self.status(driver))
            # Closed and opened again, the person's text is still there (and
            # the show's); taking the link's is their choice.
            area.send_keys(Keys.ESCAPE)
            self.assertIn('another greeting', self.text_of(driver, 'greeting-note'))
            area = self.open_editor(driver)
            self.assertEqual(area.get_attribute('value'), MINE)
            driver.find_element('css selector', '#greeting-said button').click()
            self.wait_for(driver, "return document.getElementById('greeting-input').value"
                          " === arguments[0]", 'the link\'s greeting was not taken', 20.0, OTHER)
            # An address changed before any typing is taken at once.
            driver.execute_script('location.hash = arguments[0]', plain_fragment(MINE))
            self.wait_for(driver, "return document.getElementById('greeting-input').value"
                          " === arguments[0]", 'an untouched text did not follow the link',
                          20.0, MINE)
            self.assertNoConsoleErrors(driver)

    def test_links_are_checked_as_natively_and_a_huge_one_stays_usable(self):
        nul = '[header]\nx\n[page a]\nab\0c\n'
        with browser.chromium(*SIZE) as driver:
            driver.get(browser.file_url(PAGE) + plain_fragment(nul))
            browser.wait_for_state(driver, 'ready', timeout=30)
            self.assertIn('has a problem', self.text_of(driver, 'greeting-note'))
            area = self.open_editor(driver)
            self.assertEqual(area.get_attribute('value'), nul)
            problems = self.problems(driver)
            self.assertEqual(len(problems), 1, problems)
            self.assertIn('line 4, column 3', problems[0])
            self.assertIn('U+0000', problems[0])
            # While the text has problems the preview says it is not the
            # greeting (and is dimmed).
            self.assertIn('Not your greeting yet', self.text_of(driver, 'greeting-shown'))
            self.assertTrue(driver.execute_script(
                "return document.body.hasAttribute('data-greeting-bad')"))

            # 99,999 line breaks: over the show's limits (64 KB, 1000 lines),
            # said so; the editor holds the first 1000 lines and says that,
            # every keystroke is checked, and the page keeps drawing.
            lines = 100_000
            driver.get(browser.file_url(PAGE, 'huge') + '#greeting=' + '%0A' * (lines - 1))
            browser.wait_for_state(driver, 'ready', timeout=60)
            self.assertIn('has a problem', self.text_of(driver, 'greeting-note'))
            area = self.open_editor(driver)
            self.assertIn(f'This text has {lines} lines, more than a greeting can have (1000): '
                          'the editor holds its first 1000.',
                          self.text_of(driver, 'greeting-said'))
            self.assertEqual(area.get_attribute('value'), '\n' * 999)
            self.assertIn('there is no [header]', ' '.join(self.problems(driver)))
            checked = driver.execute_script(
                "return document.getElementById('greeting-editor').dataset.checked")
            area.send_keys('x')
            self.wait_for(driver, "return document.getElementById('greeting-editor')"
                          ".dataset.checked !== arguments[0]", 'a keystroke was not checked',
                          60.0, checked)
            # Pasting past the limit is cut again, and said.
            self.type_text(driver, area, 'x\n' * 1500)
            self.assertEqual(area.get_attribute('value').count('\n'), 999)
            self.assertIn('This text has 1501 lines', self.text_of(driver, 'greeting-said'))
            frames = driver.execute_async_script(
                'const done = arguments[0]; let frames = 0;'
                'const count = () => { frames += 1; if (frames < 5) requestAnimationFrame(count);'
                '  else done(frames); };'
                'requestAnimationFrame(count);')
            self.assertEqual(frames, 5)
            # The margin holds the lines in view, not a hundred thousand.
            numbered = driver.execute_script(
                "return document.querySelectorAll('#greeting-gutter span').length")
            self.assertLess(numbered, 200)
            self.type_text(driver, area, MINE)
            self.assertTrue(self.status(driver).startswith('No problems'), self.status(driver))
            self.assertNoConsoleErrors(driver)

    def test_the_preview_and_the_caret_follow_the_reader(self):
        with browser.chromium(*SIZE) as driver:
            area = self.open_page_editor(driver)
            self.type_text(driver, area, MINE)
            # The caret in "[Page ann]"'s line: page 2 in the preview.
            at = MINE.index('see you')
            driver.execute_script('arguments[0].focus();'
                                  'arguments[0].setSelectionRange(arguments[1], arguments[1]);'
                                  "arguments[0].dispatchEvent(new Event('click'));", area, at)
            time.sleep(0.3)
            shown = self.preview_png(driver)
            self.assertEqual(shown, self.still(driver, 1), '[Page ann] is not previewed as page 2')
            self.assertNotEqual(shown, self.still(driver, 0))
            # The page's title and its start screen name the greeting's
            # picture words, and the built-in ones once it has none.
            self.assertEqual(driver.title, 'divizev - vazurud baguette')
            self.type_text(driver, area, '[picture]\nhappy birthday\nmira!\n' + MINE)
            self.assertEqual(driver.title, 'divizev - happy birthday mira!')
            self.assertEqual(self.text_of(driver, 'show-name'), 'happy birthday mira!')
            self.type_text(driver, area, MINE)
            self.assertEqual(driver.title, 'divizev - vazurud baguette')
            self.assertEqual(self.text_of(driver, 'show-name'), 'vazurud baguette')
            # Comments are marked as comments.
            comments = driver.execute_script(
                "return [...document.querySelectorAll('#greeting-gutter .comment')]"
                ".map((e) => e.textContent.trim())")
            self.assertEqual(comments, ['# 1'])
            self.assertEqual(len(driver.find_elements('css selector',
                                                      '#greeting-marks .comment')), 1)

            # A problem's place past an emoji and a curly quote: the caret
            # lands on the tab the problem names. Lines that look like
            # section headers are named.
            text = ('[header]\nx\n[page a]\nit\u2019s \U0001F382\tok\n  [page ines]\ny\n'
                    '[page b] # the last one\nz\n')
            self.type_text(driver, area, text)
            problems = self.problems(driver)
            self.assertEqual(len(problems), 5, problems)
            self.assertIn('spaces before the section header [page ines]', problems[3])
            self.assertIn('a comment after the section header [page b]', problems[4])
            driver.find_elements('css selector', '#greeting-problems button')[2].click()
            caret = driver.execute_script(
                "return document.getElementById('greeting-input').selectionStart")
            self.assertEqual(caret, len(text[:text.index('\t')].encode('utf-16-le')) // 2)
            self.assertNoConsoleErrors(driver)

    def test_links_packed_or_plain_give_the_same_greeting_and_share_hands_the_page_over(self):
        folder = os.path.dirname(PAGE)
        with browser.static_server(folder) as base, browser.chromium(*SIZE) as driver:
            # navigator.share as a phone has it, noting what it is handed.
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': (
                'navigator.share = async (data) => { window.shared = data; };'
                'navigator.canShare = (data) => !!data.files;')})
            driver.get(browser.page_url(base))
            browser.wait_for_state(driver, 'ready', timeout=30)
            area = self.open_editor(driver)
            self.type_text(driver, area, MINE)
            driver.find_element('id', 'greeting-copy-link').click()
            packed = self.wait_for(driver, "const f = document.getElementById('greeting-link');"
                                   "return !f.hidden && f.value", 'no link given')
            plain = browser.page_url(base) + plain_fragment(MINE)
            self.assertTrue(packed.startswith(browser.page_url(base) + '#g='), packed)
            self.assertLess(len(packed), len(plain))
            driver.find_element('id', 'greeting-share').click()
            shared = self.wait_for(driver, 'return window.shared && [window.shared.files[0].name,'
                                   ' window.shared.files[0].size]', 'nothing was shared')
            self.assertEqual(shared[0], 'divizev.html')
            self.assertGreater(shared[1], os.path.getsize(PAGE) // 2)
            stills = {}
            for name, url in (('packed', packed), ('plain', plain)):
                driver.get(browser.page_url(base, name) + url[url.index('#'):])
                browser.wait_for_state(driver, 'ready', timeout=30)
                self.assertEqual(self.text_of(driver, 'greeting-note'), '')
                stills[name] = self.still(driver, 0)
                self.assertEqual(self.open_editor(driver).get_attribute('value'), MINE, name)
            self.assertEqual(stills['packed'], stills['plain'])
            self.assertNoConsoleErrors(driver)
        with browser.chromium(*SIZE) as driver:
            self.open_page_editor(driver)
            driver.find_element('id', 'greeting-copy-link').click()
            self.assertIn('needs the page on a web server', self.text_of(driver, 'greeting-said'))
            self.assertFalse(driver.find_element('id', 'greeting-link').is_displayed())
            self.assertEqual(driver.execute_script('return document.activeElement.id'),
                             'greeting-save')

    def test_music_is_taken_or_refused_with_its_reason_and_a_saved_page_carries_it(self):
        module = os.path.join(os.path.dirname(DIVIZEV), 'data', 'sound', 'vazurud_revozoda.xm')
        with open(module, 'rb') as f:
            tune = f.read()
        downloads = os.path.join(self.work, 'downloads')
        os.mkdir(downloads)
        saved = os.path.join(downloads, 'divizev.html')
        drop = ('const [name, data] = [arguments[0], arguments[1]];'
                'const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));'
                'const files = new DataTransfer();'
                'files.items.add(new File([bytes], name));'
                "document.getElementById('greeting-editor').dispatchEvent("
                "  new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));")
        said = "return document.getElementById('greeting-music-said').textContent"
        with browser.chromium(*SIZE) as driver:
            driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                   {'behavior': 'allow', 'downloadPath': downloads})
            area = self.open_page_editor(driver)
            self.type_text(driver, area, MINE)
            for name, data in (('notes.xm', b'these are words, not music'),
                               ('cut.xm', tune[:400])):
                driver.execute_script(drop, name, base64.b64encode(data).decode())
                message = self.wait_for(driver, said, f'{name}: nothing said')
                self.assertIn(f'{name} cannot be the music: ', message)
                self.assertIn('the show keeps its own music', message.lower())
                print(f'{name}: {message}')
                driver.execute_script(
                    "document.getElementById('greeting-music-said').textContent = ''")
            driver.execute_script(drop, 'tune.xm', base64.b64encode(tune).decode())
            message = self.wait_for(driver, said, 'the music was not taken')
            self.assertIn('Music: tune.xm', message)
            self.assertIn('a link carries the text only', message)
            driver.find_element('id', 'greeting-save').click()
            deadline = time.monotonic() + 30
            while not os.path.isfile(saved):
                self.assertLess(time.monotonic(), deadline, 'no page saved')
                time.sleep(0.1)
            with open(saved, encoding='utf-8') as f:
                page = f.read()
            self.assertIn('id="greeting-music" data-name="tune.xm"', page)
            self.assertIn(base64.b64encode(tune).decode(), page)

            driver.get(browser.file_url(saved))
            browser.wait_for_state(driver, 'ready', timeout=30)
            self.assertEqual(self.text_of(driver, 'greeting-note'), '')
            self.open_editor(driver)
            self.assertIn('Music: tune.xm', driver.execute_script(said))
            driver.find_element('id', 'greeting-close').click()
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=10)
            self.wait_for(driver, 'return Number(document.body.dataset.audioFrames) > 0',
                          'the music does not play', 60.0)
            self.assertNoConsoleErrors(driver)


if __name__ == '__main__':
    PAGE, DIVIZEV = browser.main(__doc__, 2)
    browser.run_tests()
