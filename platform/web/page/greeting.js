// The greeting editor's logic that needs no browser (tests/web/
// greeting_logic_test.js runs it in node): the greeting block's escaping,
// reading and writing #greeting= links, the page the caret is in, where a
// line and column are in the text, what the status line says, and where the
// preview goes beside the editor.

export const LINK_PREFIX = '#greeting=';
// Texts longer than this never reach the show (ccall copies a string onto
// the program's 5 MB stack, four bytes a character); the show's own limit in
// bytes is lower and reported by its check. A #greeting= fragment is at most
// MAX_FRAGMENT characters, read before anything is decoded.
export const MAX_TEXT = 100000;
export const MAX_FRAGMENT = 3 * MAX_TEXT;

// The greeting block holds the text with the characters of `escapes`
// ([character, reference] pairs, as pack.py writes the block and lists them
// in the page) as character references, so no text can end it early, and the
// text as the person wrote it is what the block gives back.
export const blockText = (text, escapes) => {
  let out = '';
  for (const character of text) {
    const pair = escapes.find(([from]) => from === character);
    out += pair ? pair[1] : character;
  }
  return out;
};

// The greeting of a link's fragment `hash`: {text}, {refused: reason} or
// null when it has none.
export const linkGreeting = (hash) => {
  if (!hash.startsWith(LINK_PREFIX)) return null;
  const encoded = hash.length - LINK_PREFIX.length;
  if (encoded > MAX_FRAGMENT) {
    const size = encoded >= 1e6 ? `${(encoded / 1e6).toFixed(1)} MB`
                                : `${Math.round(encoded / 1e3)} KB`;
    return {refused: `The greeting in this link is ${size} long, more than a greeting can ` +
                     `be (${MAX_FRAGMENT / 1000} KB at most): it is left out.`};
  }
  try {
    return {text: decodeURIComponent(hash.slice(LINK_PREFIX.length))};
  } catch (error) {
    return {refused: 'The greeting in this link is cut or garbled (it is not written as ' +
                     'encodeURIComponent writes it): it is left out.'};
  }
};

// The link to the page at `href` (its fragment dropped) with `text` as its
// greeting, or null when the text is too long for a link.
export const linkTo = (href, text) => {
  const encoded = encodeURIComponent(text);
  if (encoded.length > MAX_FRAGMENT) return null;
  return href.split('#')[0] + LINK_PREFIX + encoded;
};

// The page (from 0) the caret at `caret` is in: the number of [page ...]
// lines above it, less one (the header and text before the first page count
// as page 1).
export const pageAtCaret = (text, caret) => {
  const before = text.slice(0, caret);
  const pages = before.split('\n').filter((line) => /^\s*\[page[\s\]]/.test(line)).length;
  return Math.max(0, pages - 1);
};

// The offset in `text` of line `line`, column `column` (both from 1; 0 is
// the start of the line), within the text.
export const offsetOf = (text, line, column) => {
  const lines = text.split('\n');
  let at = 0;
  for (let i = 0; i < Math.min(line - 1, lines.length); i++) at += lines[i].length + 1;
  return Math.min(text.length, at + Math.max(0, column - 1));
};

// A problem's place as the list shows it ("line 3, column 2: "; nothing for
// the text as a whole).
export const placeOf = (problem) =>
  problem.line > 0 ? `line ${problem.line}` +
      (problem.column > 0 ? `, column ${problem.column}` : '') + ': ' : '';

// The status line for the check's `problems`.
export const problemsSummary = (problems) => {
  if (problems.length === 0) return 'No problems: the show plays this greeting.';
  const first = problems[0].line > 0 ? `, the first on line ${problems[0].line}` : '';
  return `${problems.length === 1 ? '1 problem' : problems.length + ' problems'}${first}; ` +
      'the show keeps the last good text.';
};

// The problem of a text too long to hand to the show at all, or null.
// `maxBytes` is the show's own limit, which its check reports in detail.
export const tooLong = (text, maxBytes) => text.length <= MAX_TEXT ? null :
  {line: 0, column: 0, message: `the text is ${text.length} characters long, ` +
   `far more than a greeting can be (at most ${Math.round(maxBytes / 1024)} KB)`};

// The transform that moves and scales the canvas (its box `box` on the page)
// so that its 4:3 picture fills the room beside the editor panel `panel`, or
// above it when the panel runs along the bottom of a `viewport` ({width,
// height}); boxes are {left, top, right, width, height} in CSS pixels.
export const previewTransform = (box, panel, viewport) => {
  const tall = panel.top > 0;
  const room = tall ? {x: 0, y: 0, w: viewport.width, h: panel.top}
                    : {x: panel.right, y: 0, w: viewport.width - panel.right,
                       h: viewport.height};
  const pictureWidth = Math.min(box.width, box.height * 4 / 3);
  const scale = Math.min(room.w / pictureWidth, room.h / (pictureWidth * 3 / 4));
  const x = room.x + (room.w - box.width * scale) / 2 - box.left;
  const y = room.y + (room.h - box.height * scale) / 2 - box.top;
  return `translate(${x}px, ${y}px) scale(${scale})`;
};
