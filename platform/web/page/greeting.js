// The greeting editor's logic that needs no browser (tests/web/
// greeting_logic_test.js runs it in node): the greeting block's escaping,
// reading and writing links (#greeting= percent-encoded, #g= packed), the
// page a line is in (from the lines the show's reader found the pages on),
// where a line and column are in the text, the lines a gutter shows, what
// the status line and the music line say, and where the preview goes beside
// the editor.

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

// The line (from 1) the offset `at` of `text` is on.
export const lineAt = (text, at) => {
  let line = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < at; i = text.indexOf('\n', i + 1)) line++;
  return line;
};

// The page (from 0) that line `line` is in, given the lines the reader found
// the pages on (`pageLines`, in order): the header and what comes before the
// first page count as page 1.
export const pageOfLine = (pageLines, line) => {
  let page = 0;
  while (page < pageLines.length && pageLines[page] <= line) page++;
  return Math.max(0, page - 1);
};

// `text` as a textarea holds it (line ends as LF), cut to its first `max`
// lines: {text, lines} with the number of lines it had.
export const firstLines = (text, max) => {
  const plain = text.replace(/\r\n?/g, '\n');
  let lines = 1;
  let cut = plain.length;
  for (let i = plain.indexOf('\n'); i >= 0; i = plain.indexOf('\n', i + 1)) {
    if (lines === max) cut = Math.min(cut, i);
    lines++;
  }
  return {text: plain.slice(0, cut), lines};
};

// The offset in `text` of line `line`, column `column` (both from 1; 0 is
// the start of the line), within the text. Columns count characters as the
// reader does (code points: an emoji is one, not two UTF-16 units).
export const offsetOf = (text, line, column) => {
  let at = 0;
  for (let i = 1; i < line; i++) {
    const next = text.indexOf('\n', at);
    if (next < 0) return text.length;
    at = next + 1;
  }
  const end = text.indexOf('\n', at) < 0 ? text.length : text.indexOf('\n', at);
  let characters = Math.max(0, column - 1);
  while (characters > 0 && at < end) {
    at += text.codePointAt(at) > 0xFFFF ? 2 : 1;
    characters--;
  }
  return Math.min(at, end);
};

// The lines of a `lines`-line text a box shows: from `first` (from 1), `count`
// of them, with the first `shift` CSS pixels above the box; for a gutter that
// numbers only the lines in view, however long the text.
export const linesInView = (scrollTop, height, lineHeight, lines) => {
  const first = Math.min(lines, Math.floor(scrollTop / lineHeight) + 1);
  const count = Math.max(0, Math.min(lines - first + 1, Math.ceil(height / lineHeight) + 1));
  return {first, count, shift: scrollTop - (first - 1) * lineHeight};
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

// A size in bytes as a person reads it.
export const sizeText = (bytes) => bytes >= 1e6 ? `${(bytes / 1e6).toFixed(1)} MB`
                                                : `${Math.max(1, Math.round(bytes / 1e3))} KB`;

// What the editor says of music of one's own called `name`, `bytes` long: the
// size it adds to a saved page (as base64) and that a link carries no music.
export const musicNote = (name, bytes) =>
  `Music: ${name} (${sizeText(bytes)}). A saved page carries it and grows by ` +
  `${sizeText(Math.ceil(bytes / 3) * 4)}; a link carries the text only, so a link plays ` +
  'the show\'s own music.';

// ---- Packed links (#g=) ---------------------------------------------------------
// The text as UTF-8, deflated (raw DEFLATE) and written in base64url without
// padding: a fraction of a percent-encoded link's length, and made only of
// characters a link carries as they are.
export const PACKED_PREFIX = '#g=';

const base64url = (bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
};
const fromBase64url = (text) => {
  const raw = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
};

// The bytes a stream gives, stopping (null) once they pass `limit`.
const drain = async (stream, limit) => {
  const reader = stream.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    chunks.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) { out.set(chunk, at); at += chunk.length; }
  return out;
};

// The packed fragment of `text` (without its prefix).
export const packText = async (text) => {
  const stream = new Blob([new TextEncoder().encode(text)]).stream()
      .pipeThrough(new CompressionStream('deflate-raw'));
  return base64url(await drain(stream, Infinity));
};

// The link to the page at `href` (its fragment dropped) with `text` packed
// as its greeting, or null when the text is too long for a link.
export const packedLinkTo = async (href, text) => {
  if (text.length > MAX_TEXT) return null;
  const packed = await packText(text);
  if (packed.length > MAX_FRAGMENT) return null;
  return href.split('#')[0] + PACKED_PREFIX + packed;
};

// The greeting of a fragment `hash`, packed (#g=) or plain (#greeting=):
// {text}, {refused: reason} or null when it has none.
export const readLinkGreeting = async (hash) => {
  if (!hash.startsWith(PACKED_PREFIX)) return linkGreeting(hash);
  const encoded = hash.slice(PACKED_PREFIX.length);
  if (encoded.length > MAX_FRAGMENT) return linkGreeting(LINK_PREFIX + encoded);
  let bytes = null;
  try {
    if (!/^[A-Za-z0-9_-]*$/.test(encoded)) throw new Error('not base64url');
    const stream = new Blob([fromBase64url(encoded)]).stream()
        .pipeThrough(new DecompressionStream('deflate-raw'));
    bytes = await drain(stream, 4 * MAX_TEXT);
  } catch (error) {
    return {refused: 'The greeting in this link is cut or garbled (it does not unpack): ' +
                     'it is left out.'};
  }
  if (bytes === null) {
    return {refused: 'The greeting in this link unpacks to more than a greeting can be: ' +
                     'it is left out.'};
  }
  return {text: new TextDecoder().decode(bytes)};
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
