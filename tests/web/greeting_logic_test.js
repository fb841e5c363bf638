// The greeting editor's logic (platform/web/page/greeting.js) in node,
// without a browser: the block it writes into a saved page is the block
// pack.py writes into the built one, and gives the text back; links carry any
// text and refuse what cannot be one; the caret's page, a problem's place and
// the status line; the preview's place beside or above the editor.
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
spec = importlib.util.spec_from_file_location('pack', sys.argv[1])
pack = importlib.util.module_from_spec(spec)
spec.loader.exec_module(pack)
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
  console.log('ok: links');

  // ---- The caret's page, places and the status line -----------------------
  const text = '[header]\nHAPPY\n[page MAX]\none\n  [page KIM]\ntwo\n[pages]\n[page]\nthree';
  const pages = [
    // caret offset, page
    [0, 0], [text.indexOf('HAPPY'), 0], [text.indexOf('one'), 0],
    [text.indexOf('two'), 1], [text.indexOf('[pages]'), 1], [text.indexOf('three'), 2],
    [text.length, 2],
  ];
  for (const [caret, page] of pages) {
    assert.strictEqual(g.pageAtCaret(text, caret), page, `caret at ${caret}`);
  }
  const offsets = [
    // line, column, offset
    [1, 1, 0], [1, 0, 0], [2, 3, text.indexOf('HAPPY') + 2], [3, 1, text.indexOf('[page MAX]')],
    [99, 1, text.length], [2, 999, text.length],
  ];
  for (const [line, column, offset] of offsets) {
    assert.strictEqual(g.offsetOf(text, line, column), offset, `line ${line}, column ${column}`);
  }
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
  console.log('ok: caret pages, places and the status line');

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
