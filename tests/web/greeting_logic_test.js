// The greeting editor's logic (platform/web/page/greeting.js) in node,
// without a browser: the block it writes into a saved page is the block
// pack.py writes into the built one, and gives the text back; links carry any
// text, packed or plain, and refuse what cannot be one; the caret's line and
// page, a problem's place (in characters, as the reader counts them), the
// gutter's lines in view, the status and music lines; the preview's place
// beside or above the editor.
//
// usage: node greeting_logic_test.js GREETING_JS PACK_PY
'use strict';
const assert = require('assert');
const {execFileSync} = require('child_process');
const {pathToFileURL} = require('url');

// The text of a parsed <textarea>: character references undone (the ones a
// greeting block can hold).
const unescape = (text) => text.replace(/&(amp|lt|#13);/g,
    (_, name) => ({amp: '&', lt: '<', '#13': '\r'})[name]);

async function main() {
  const g = await import(pathToFileURL(process.argv[2]).href);
  const packPy = process.argv[3];

  // ---- The greeting block: the editor's and pack.py's are one -----------
  const texts = [
    'plain [page MAX]\nhello',
    'a & b < c > d\r\nline two\r\n',
    '</textarea><script>alert(1)</script>&amp;&#13;',
    'umlauts äöü and ✓, a tab\there',
    '',
  ];
  const packed = JSON.parse(execFileSync('python3', ['-c', `
import importlib.util, json, re, sys
found = importlib.util.spec_from_file_location('pack', sys.argv[1])
pack = importlib.util.module_from_spec(found)
found.loader.exec_module(pack)
out = []
for text in json.load(sys.stdin):
    block = pack.greeting_block(text)
    body = re.match(r'<textarea id="greeting" hidden>\\n(.*?)</textarea>\\n', block, re.S).group(1)
    escapes = re.search(r'<script type="application/json" id="greeting-escapes">(.*?)</script>',
                        pack.greeting_escapes()).group(1)
    out.append([body, json.loads(escapes)])
print(json.dumps(out))
`, packPy], {input: JSON.stringify(texts), encoding: 'utf8'}));
  for (const [i, text] of texts.entries()) {
    const [packBody, escapes] = packed[i];
    const mine = g.blockText(text, escapes);
    assert.strictEqual(mine, packBody, `the editor's block of text ${i} is not pack.py's`);
    assert.ok(!/<\/textarea/i.test(mine) && !mine.includes('\r'),
              `text ${i}: the block could end early or lose a carriage return`);
    assert.strictEqual(unescape(mine), text, `text ${i} does not come back from its block`);
  }
  console.log(`ok: greeting blocks (${texts.length} texts)`);

  // ---- Links -------------------------------------------------------------
  for (const text of texts) {
    const link = g.linkTo('file:///x/divizev.html?fixed=30#greeting=old', text);
    assert.ok(link.startsWith('file:///x/divizev.html?fixed=30' + g.LINK_PREFIX), link);
    const hash = link.slice(link.indexOf('#'));
    assert.deepStrictEqual(g.linkGreeting(hash), {text});
  }
  const huge = 'x'.repeat(g.MAX_FRAGMENT + 1);
  assert.strictEqual(g.linkTo('http://h/p', huge), null, 'a link too long for a fragment');
  const links = [
    // fragment, what linkGreeting gives ({text}, a refusal matching, or null)
    ['', null],
    ['#other', null],
    [g.LINK_PREFIX + '%E0%A4%A', /cut or garbled/],
    [g.LINK_PREFIX + huge, /300 KB long.*300 KB at most/],
    [g.LINK_PREFIX + 'x'.repeat(2e6), /2\.0 MB long/],
    [g.LINK_PREFIX + 'a%20b', {text: 'a b'}],
  ];
  for (const [hash, expected] of links) {
    const got = g.linkGreeting(hash);
    if (expected instanceof RegExp) {
      assert.ok(got && expected.test(got.refused), `${hash.slice(0, 40)}: ${JSON.stringify(got)}`);
    } else {
      assert.deepStrictEqual(got, expected, hash.slice(0, 40));
    }
  }
  // Packed links: the same text back, much shorter than the plain link,
  // made of characters a link carries as they are; what cannot be one is
  // refused with a reason.
  const long = Array.from({length: 9}, (_, i) =>
      `[page friend ${i}]\nhappy birthday, dear friend! \u{1F382} may your year be good`).join('\n');
  for (const text of [...texts, long, 'nul \0 inside']) {
    const packedLink = await g.packedLinkTo('http://h/p.html?x=1#old', text);
    assert.ok(packedLink.startsWith('http://h/p.html?x=1' + g.PACKED_PREFIX), packedLink);
    const fragment = packedLink.slice(packedLink.indexOf('#'));
    assert.match(fragment.slice(g.PACKED_PREFIX.length), /^[A-Za-z0-9_-]*$/);
    assert.deepStrictEqual(await g.readLinkGreeting(fragment), {text});
    const plain = g.linkTo('http://h/p', text);
    assert.deepStrictEqual(await g.readLinkGreeting(plain.slice(plain.indexOf('#'))), {text},
                           'a plain link reads as before');
  }
  const packedLong = await g.packedLinkTo('http://h/p', long);
  const plainLong = g.linkTo('http://h/p', long);
  assert.ok(packedLong.length * 2 < plainLong.length,
            `packed ${packedLong.length} against plain ${plainLong.length}`);
  const bomb = await g.packText('\n'.repeat(5 * g.MAX_TEXT));
  const refusals = [
    [g.PACKED_PREFIX + 'not base64!', /cut or garbled/],
    [g.PACKED_PREFIX + 'AAAA', /cut or garbled/],
    [g.PACKED_PREFIX + bomb, /unpacks to more than a greeting/],
    [g.PACKED_PREFIX + 'x'.repeat(2e6), /2\.0 MB long/],
  ];
  for (const [hash, expected] of refusals) {
    const got = await g.readLinkGreeting(hash);
    assert.ok(got && expected.test(got.refused), `${hash.slice(0, 40)}: ${JSON.stringify(got)}`);
  }
  console.log('ok: links');

  // ---- Lines, pages, places and the status line --------------------------
  // The pages are where the show's reader found them (its outline), so a
  // [Page] in any case counts as the reader counts it.
  const text = '[header]\nHAPPY\n[page MAX]\none\n[Page KIM]\ntwo\n[pages]\n[PAGE]\nthree';
  const pageLines = [3, 5, 8];
  const pages = [
    // caret offset, line, page
    [0, 1, 0], [text.indexOf('HAPPY'), 2, 0], [text.indexOf('one'), 4, 0],
    [text.indexOf('[Page'), 5, 1], [text.indexOf('two'), 6, 1], [text.indexOf('[pages]'), 7, 1],
    [text.indexOf('three'), 9, 2], [text.length, 9, 2],
  ];
  for (const [caret, line, page] of pages) {
    assert.strictEqual(g.lineAt(text, caret), line, `the line of offset ${caret}`);
    assert.strictEqual(g.pageOfLine(pageLines, line), page, `the page of line ${line}`);
  }
  assert.strictEqual(g.pageOfLine([], 5), 0, 'a text without pages is on page 1');
  // Columns count characters as the reader does: an emoji is one.
  const emoji = '[header]\n\u{1F382}\u{1F382}\u00e9x\nend';
  const offsets = [
    // text, line, column, offset
    [text, 1, 1, 0], [text, 1, 0, 0], [text, 2, 3, text.indexOf('HAPPY') + 2],
    [text, 3, 1, text.indexOf('[page MAX]')], [text, 99, 1, text.length],
    [text, 2, 999, text.indexOf('HAPPY') + 5],
    [emoji, 2, 2, emoji.indexOf('\u{1F382}') + 2], [emoji, 2, 3, emoji.indexOf('\u00e9')],
    [emoji, 2, 4, emoji.indexOf('x')], [emoji, 3, 2, emoji.indexOf('end') + 1],
  ];
  for (const [where, line, column, offset] of offsets) {
    assert.strictEqual(g.offsetOf(where, line, column), offset, `line ${line}, column ${column}`);
  }
  // A text cut to the lines a greeting can have, line ends as a textarea has them.
  assert.deepStrictEqual(g.firstLines('a\nb\r\nc\rd', 2), {text: 'a\nb', lines: 4});
  assert.deepStrictEqual(g.firstLines('a\nb\n', 3), {text: 'a\nb\n', lines: 3});
  assert.deepStrictEqual(g.firstLines('\n'.repeat(99999), 1000).text, '\n'.repeat(999));
  // The gutter draws the lines in view only.
  assert.deepStrictEqual(g.linesInView(0, 100, 20, 100000), {first: 1, count: 6, shift: 0});
  assert.deepStrictEqual(g.linesInView(1990, 100, 20, 100000), {first: 100, count: 6, shift: 10});
  assert.deepStrictEqual(g.linesInView(0, 100, 20, 3), {first: 1, count: 3, shift: 0});
  const said = [
    [[], '', 'No problems: the show plays this greeting.'],
    [[{line: 3, column: 2, message: 'm'}], 'line 3, column 2: ',
     '1 problem, the first on line 3; the show keeps the last good text.'],
    [[{line: 4, column: 0, message: 'm'}, {line: 0, column: 0, message: 'n'}], 'line 4: ',
     '2 problems, the first on line 4; the show keeps the last good text.'],
    [[{line: 0, column: 0, message: 'n'}], '',
     '1 problem; the show keeps the last good text.'],
  ];
  for (const [problems, place, summary] of said) {
    if (problems.length) assert.strictEqual(g.placeOf(problems[0]), place);
    assert.strictEqual(g.problemsSummary(problems), summary);
  }
  assert.strictEqual(g.tooLong('x'.repeat(g.MAX_TEXT), 65536), null);
  assert.match(g.tooLong('x'.repeat(g.MAX_TEXT + 1), 65536).message,
               /100001 characters long.*at most 64 KB/);
  assert.match(g.musicNote('tune.xm', 300000), /tune\.xm \(300 KB\).*grows by 400 KB.*link carries the text only/);
  console.log('ok: lines, pages, places, the gutter and the status and music lines');

  // ---- The preview beside the editor ---------------------------------------
  // A 4:3 canvas of 800 x 600 at the page's origin; the editor on the left
  // 400 wide of a 1200 x 600 window, or along the bottom from y 400 of an
  // 800 x 1000 one: the picture fills the room left over, centred.
  const parse = (transform) => transform.match(/-?[\d.]+/g).map(Number);
  const beside = parse(g.previewTransform({left: 0, top: 0, width: 800, height: 600},
                                          {left: 0, top: 0, right: 400},
                                          {width: 1200, height: 600}));
  assert.deepStrictEqual(beside, [400, 0, 1]);
  const above = parse(g.previewTransform({left: 0, top: 200, width: 800, height: 600},
                                         {left: 0, top: 400, right: 800},
                                         {width: 800, height: 1000}));
  // Room 800 x 400: scale 2/3, the picture 533 x 400 centred from x 133.
  assert.ok(Math.abs(above[2] - 2 / 3) < 1e-9 && Math.abs(above[0] - 400 / 3) < 1e-9 &&
            Math.abs(above[1] + 200) < 1e-9, `above: ${above}`);
  console.log('ok: the preview\'s place');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
