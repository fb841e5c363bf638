// The page's greeting: read from the link (#g=... packed, #greeting=...
// plain) or from the page's greeting block, handed to the show, and the
// "make your own" editor that checks a text as it is typed with the show's
// own reader, previews its pages with the show's own printer (or the whole
// cycle in turn), takes music of one's own, and sends it on as a saved page,
// a link or through the browser's sharing. Its logic that needs no browser is
// in greeting.js; a greeting is only ever text (textContent and value, never
// markup).
import {pageSource} from './source.js';
import {whenProgram} from './page.js';
import {MAX_TEXT, blockText, firstLines, lineAt, linesInView, musicNote, offsetOf, packedLinkTo,
        pageOfLine, placeOf, previewTransform, problemsSummary, readLinkGreeting, sizeText,
        tooLong} from './greeting.js';

const BLOCK_ID = 'greeting';
const MUSIC_ID = 'greeting-music';
const SAVED_NAME = 'divizev.html';
// The characters the greeting block writes as character references, as
// pack.py lists them in the page.
const BLOCK_ESCAPES = JSON.parse(document.getElementById('greeting-escapes').textContent);
// The page's own title and the name its start screen gives, for the
// built-in greeting.
const SHOW_TITLE = document.title;
const showName = document.getElementById('show-name');
const SHOW_NAME = showName ? showName.textContent : '';
// A link only reaches others from a page on a web server.
const served = /^https?:$/.test(location.protocol);

const body = document.body;

// Bytes as base64 (for the music a saved page carries) and back.
const toBase64 = (bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
};
const fromBase64 = (text) => {
  const raw = atob(text.trim());
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
};

// The page as a new self-contained file with `text` in its greeting block
// and `music` ({name, bytes} or null) in its music block.
const pageWithGreeting = (text, music) => {
  const copy = pageSource.cloneNode(true);
  const copyBody = copy.querySelector('body');
  const script = copyBody.querySelector('script[type="module"]');
  let block = copy.querySelector('#' + BLOCK_ID);
  if (!block) {
    block = document.createElement('textarea');
    block.id = BLOCK_ID;
    block.hidden = true;
    copyBody.insertBefore(block, script);
  }
  copy.querySelector('#' + MUSIC_ID)?.remove();
  // Marks no text holds, swapped for the escaped text (and the music)
  // after writing out.
  const mark = `divizev-greeting-${Math.random().toString(36).slice(2)}-${Date.now()}`;
  block.textContent = mark;
  if (music) {
    const musicBlock = document.createElement('script');
    musicBlock.type = 'text/plain';
    musicBlock.id = MUSIC_ID;
    musicBlock.dataset.name = music.name;
    musicBlock.textContent = mark + '-music';
    copyBody.insertBefore(musicBlock, script);
  }
  let html = '<!doctype html>\n' + copy.outerHTML + '\n';
  if (music) html = html.replace(mark + '-music', toBase64(music.bytes));
  // The first line break after <textarea> is not part of its text.
  const at = html.indexOf(mark);
  return html.slice(0, at) + '\n' + blockText(text, BLOCK_ESCAPES) +
      html.slice(at + mark.length);
};

// ---- The show's entry points (demo/WebMain.cpp) ------------------------------
let program = null;  // the program, once loaded
let facts = null;    // its facts (greetingMaxBytes, musicMaxBytes, ...)
const encoder = new TextEncoder();
// Calls `call(pointer, length)` with `bytes` copied into the program's
// memory: texts go over as UTF-8 with their length, so a NUL in them reaches
// the reader as it does natively.
const withBytes = (bytes, call) => {
  const at = program._malloc(Math.max(1, bytes.length));
  try {
    program.HEAPU8.set(bytes, at);
    return call(at, bytes.length);
  } finally {
    program._free(at);
  }
};
const NOTHING_READ = {problems: [], pages: [], comments: [], title: ''};
const show = {
  ready: () => program !== null,
  // What the show's reader makes of `text`: {problems, pages (the lines the
  // pages start on), comments (comment lines), title}.
  read(text) {
    const long = tooLong(text, facts.greetingMaxBytes);
    if (long) return {...NOTHING_READ, problems: [long]};
    try {
      return JSON.parse(program.UTF8ToString(withBytes(
          encoder.encode(text), (at, size) => program._divizevGreetingRead(at, size))));
    } catch (error) {
      return {...NOTHING_READ,
              problems: [{line: 0, column: 0, message: 'the show could not check it: ' + error}]};
    }
  },
  use(text) {
    if (text.length > MAX_TEXT) return false;
    return withBytes(encoder.encode(text),
                     (at, size) => program._divizevGreetingUse(at, size)) === 1;
  },
  // -2: the picture alone, -1: with the header, 0...: that page.
  preview(page) { program._divizevGreetingPreview(page); },
  defaultText() { return program.ccall('divizevGreetingDefault', 'string', [], []); },
  // Why a module cannot be the show's music (the replayer's loader's
  // reason), or '' when it can.
  musicProblem(bytes) {
    return program.UTF8ToString(withBytes(bytes, (at, size) => program._divizevMusicCheck(at, size)));
  },
  useMusic(bytes) {
    return withBytes(bytes, (at, size) => program._divizevMusicUse(at, size)) === 1;
  },
};

// ---- Where the greeting comes from ------------------------------------------
const style = document.createElement('style');
style.textContent = `
  #greeting-note { position: fixed; left: 0; right: 0; top: 0.5em; margin: 0 1em;
                   text-align: center; font-size: 15px; color: #fc6; z-index: 3; }
  #greeting-note:empty { display: none; }
  #greeting-note button { font-size: 14px; padding: 0.2em 0.8em; margin-left: 0.5em; }
  #make-own { margin-top: 1em; font: inherit; padding: 0.4em 1.2em; background: #222;
              color: #eee; border: 1px solid #888; border-radius: 4px; cursor: pointer;
              min-height: 44px; }
  body[data-state="ready"] #make-own { font-size: 14px; padding: 0.2em 0.9em; opacity: 0.85; }
  body:not([data-state="ready"]):not([data-state="ended"]) #make-own { display: none; }
  #make-own:focus-visible, #greeting-editor button:focus-visible,
  #greeting-editor textarea:focus-visible { outline: 2px solid #fc6; outline-offset: 2px; }
  body[data-editing] #overlay { display: none !important; }
  body[data-editing] canvas { transform-origin: 0 0; pointer-events: none; }
  body[data-editing][data-greeting-bad] canvas { filter: grayscale(1) brightness(0.45); }
  #greeting-shown { position: fixed; margin: 0; padding: 0.3em 0.6em; text-align: center;
                    font-size: 14px; color: #eee; background: rgba(0, 0, 0, 0.7);
                    pointer-events: none; z-index: 1; box-sizing: border-box; }
  body:not([data-editing]) #greeting-shown, #greeting-shown:empty { display: none; }
  body[data-greeting-bad] #greeting-shown { color: #f99; }
  #greeting-editor { position: fixed; left: 0; top: 0; bottom: 0; width: min(44em, 55vw);
                     box-sizing: border-box; padding: 0.8em; display: flex;
                     flex-direction: column; gap: 0.5em; background: #111;
                     border-right: 1px solid #444; color: #ddd; font-size: 15px;
                     overflow-y: auto; z-index: 2; }
  #greeting-editor > * { flex-shrink: 0; }
  #greeting-editor[hidden] { display: none; }
  #greeting-editor h2 { margin: 0; font-size: 18px; }
  #greeting-editor .hint { margin: 0; color: #aaa; font-size: 13px; }
  #greeting-editor .area { flex: 1 1 auto; min-height: 7em; display: flex; border: 1px solid #555;
                           background: #000; }
  #greeting-editor .area.dropping { border-color: #fc6; }
  #greeting-gutter { margin: 0; padding: 0.4em 0.4em; min-width: 4.2em; text-align: right;
                     overflow: hidden; color: #666; user-select: none;
                     font: 14px/1.4 ui-monospace, monospace; white-space: pre; }
  #greeting-gutter .bad { color: #f66; font-weight: bold; }
  #greeting-gutter .comment { color: #7a9; font-style: italic; }
  #greeting-editor .field { flex: 1; position: relative; display: flex; min-width: 0; }
  #greeting-marks { position: absolute; inset: 0; overflow: hidden; pointer-events: none; }
  #greeting-marks div { position: absolute; left: 0; right: 0; }
  #greeting-marks .comment { background: rgba(110, 170, 140, 0.16); }
  #greeting-marks .bad { background: rgba(255, 70, 70, 0.2); }
  #greeting-input { flex: 1; position: relative; margin: 0; padding: 0.4em; border: 0;
                    resize: none; background: transparent; color: #eee;
                    font: 14px/1.4 ui-monospace, monospace; white-space: pre; overflow: auto; }
  #greeting-status { margin: 0; min-height: 1.4em; }
  #greeting-status.bad { color: #f88; }
  #greeting-problems { margin: 0; padding: 0; list-style: none; max-height: 22vh;
                       overflow: auto; }
  #greeting-problems button { all: unset; cursor: pointer; display: block; padding: 0.15em 0;
                              color: #f99; }
  #greeting-problems button:focus-visible { outline: 2px solid #fc6; }
  #greeting-editor .actions { display: flex; flex-wrap: wrap; gap: 0.5em; }
  #greeting-editor .actions button { font: inherit; padding: 0.4em 1em; min-height: 44px;
                                     background: #222; color: #eee; border: 1px solid #888;
                                     border-radius: 4px; cursor: pointer; }
  #greeting-editor .actions button[hidden] { display: none; }
  #greeting-music-said { margin: 0; font-size: 14px; color: #bbb; }
  #greeting-music-said.bad { color: #f88; }
  #greeting-music-said:empty { display: none; }
  #greeting-link { width: 100%; box-sizing: border-box; font: 12px ui-monospace, monospace;
                   background: #000; color: #aaa; border: 1px solid #444; }
  #greeting-link[hidden] { display: none; }
  #greeting-said { margin: 0; min-height: 1.4em; color: #9d9; }
  #greeting-said.bad { color: #fc6; }
  #greeting-said button { font-size: 14px; padding: 0.2em 0.8em; margin-left: 0.4em; }
  @media (max-aspect-ratio: 1/1) {
    #greeting-editor { top: auto; width: 100vw; height: 62vh; border-right: 0;
                       border-top: 1px solid #444; }
  }`;
document.head.appendChild(style);

const note = document.createElement('p');
note.id = 'greeting-note';
note.setAttribute('role', 'status');
body.appendChild(note);
const tell = (text, ...children) => { note.replaceChildren(text, ...children); };

// The text the show was given and where it came from: 'link', 'page' or
// 'built-in' (null until the show is ready); `taken` is that text as the
// editor took it, to know whether the person has changed it since.
let current = null;
let origin = 'built-in';
let taken = null;
let builtInShown = true;  // the show has its own greeting (nothing was handed to it)
let shownPages = 1;       // the pages of the greeting the show has

// The page's title and the start screen's name for the greeting the show
// has: `title` is the show's title for it ('' or the built-in one: ours).
const showTitle = (title) => {
  document.title = title || SHOW_TITLE;
  if (showName) {
    showName.textContent = title && title !== SHOW_TITLE ? title.replace(/^divizev - /, '')
                                                         : SHOW_NAME;
  }
};

// The link is read at once (a packed one unpacks on its own time), so a
// refused one is said while the page still unpacks.
let link = null;
const readLink = async () => {
  const found = await readLinkGreeting(location.hash);
  tell(found && found.refused ? found.refused : '');
  return found;
};
let linkRead = readLink().then((found) => { link = found; });

// Music of one's own: {name, bytes} once chosen or carried by the page.
let music = null;
const takeMusic = () => {
  const block = document.getElementById(MUSIC_ID);
  if (!block) return;
  const name = block.dataset.name || 'music';
  let bytes = null;
  try {
    bytes = fromBase64(block.textContent);
  } catch (error) {
    tell(`The music in this page (${name}) is cut or garbled: the show plays its own.`);
    return;
  }
  const problem = show.musicProblem(bytes);
  if (problem || !show.useMusic(bytes)) {
    tell(`The music in this page (${name}) cannot be played: ${problem}. The show plays its own.`);
    return;
  }
  music = {name, bytes};
  showMusic();
};

// Gives the show the greeting of the link, else the page's block, else its
// own; says so when one cannot be used.
const takeGreeting = () => {
  const builtIn = show.defaultText();
  let text = builtIn;
  origin = 'built-in';
  const block = document.getElementById(BLOCK_ID);
  if (link && !link.refused) {
    text = link.text;
    origin = 'link';
  } else if (block) {
    text = block.textContent;
    origin = 'page';
  }
  current = text;
  taken = text;
  const read = show.read(text);
  if (text !== builtIn && read.problems.length === 0 && show.use(text)) {
    builtInShown = false;
    shownPages = Math.max(1, read.pages.length);
    showTitle(read.title);
    return;
  }
  if (!builtInShown) show.use('');
  builtInShown = true;
  shownPages = Math.max(1, show.read(builtIn).pages.length);
  showTitle('');
  if (text !== builtIn) {
    const where = origin === 'link' ? 'this link' : 'this page';
    const count = read.problems.length;
    tell(`The greeting in ${where} has ${count === 1 ? 'a problem' : count + ' problems'}, ` +
         'so the show plays its own greeting; "make your own" shows what to fix.');
  }
};

// ---- The editor ---------------------------------------------------------------
const element = (tag, properties = {}, children = []) => {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(properties)) {
    if (name in made && typeof value !== 'string') made[name] = value;
    else if (name === 'text') made.textContent = value;
    else made.setAttribute(name, value);
  }
  for (const child of children) made.appendChild(child);
  return made;
};
const button = (id, text) => element('button', {id, type: 'button', text});

const makeOwn = element('button', {id: 'make-own', type: 'button', 'data-own-input': '',
                                   text: 'make your own'});
const input = element('textarea', {id: 'greeting-input', spellcheck: false, wrap: 'off',
                                   autocomplete: 'off', autocapitalize: 'off',
                                   'aria-describedby': 'greeting-help greeting-status'});
const gutter = element('pre', {id: 'greeting-gutter', 'aria-hidden': 'true'});
const marks = element('div', {id: 'greeting-marks', 'aria-hidden': 'true'});
const area = element('div', {class: 'area'},
                     [gutter, element('div', {class: 'field'}, [marks, input])]);
const status = element('p', {id: 'greeting-status', role: 'status', 'aria-live': 'polite'});
const problemList = element('ul', {id: 'greeting-problems', 'aria-label': 'problems'});
const throughButton = button('greeting-play-through', 'play it through');
const musicButton = button('greeting-music-choose', 'choose music');
const noMusicButton = button('greeting-music-drop', 'the show\'s own music');
noMusicButton.hidden = true;
const musicFile = element('input', {id: 'greeting-music-file', type: 'file',
                                    accept: '.xm,audio/x-xm', hidden: true});
const musicSaid = element('p', {id: 'greeting-music-said', role: 'status',
                                'aria-live': 'polite'});
const saveButton = button('greeting-save', 'save the page');
const linkButton = button('greeting-copy-link', 'copy the link');
const shareButton = button('greeting-share', 'share');
shareButton.hidden = typeof navigator.share !== 'function';
const closeButton = button('greeting-close', 'close');
const linkField = element('input', {id: 'greeting-link', type: 'text', readOnly: true,
                                    hidden: true, 'aria-label': 'the link'});
const said = element('p', {id: 'greeting-said', role: 'status', 'aria-live': 'polite'});
const shown = element('p', {id: 'greeting-shown', role: 'status', 'aria-live': 'polite'});
const editor = element('section', {
  id: 'greeting-editor', role: 'dialog', 'aria-modal': 'true',
  'aria-labelledby': 'greeting-title', 'data-own-input': '', hidden: true,
}, [
  element('h2', {id: 'greeting-title', text: 'Make your own greeting'}),
  element('p', {id: 'greeting-help', class: 'hint', text:
      '[header]: up to three rows; [page TAG]: a page signed TAG, up to nine lines; ' +
      'one to nine pages; [picture]: the final picture\'s words, one or two rows (or ' +
      'its own). Lines starting with # are comments (shaded, # in the margin). ' +
      'The picture shows the page the caret is in. Escape closes.'}),
  element('label', {for: 'greeting-input', text: 'Your greeting'}),
  area,
  status,
  problemList,
  element('div', {class: 'actions'}, [throughButton, musicButton, noMusicButton]),
  musicFile,
  musicSaid,
  element('div', {class: 'actions'}, [saveButton, linkButton, shareButton, closeButton]),
  element('p', {class: 'hint', text: served
      ? 'A link carries the text only; a saved page carries the text and the music.'
      : 'This page is opened from a file: a link to it opens nothing on anyone else\'s ' +
        'device. Send the saved page, or put the page on a web server for links.'}),
  linkField,
  said,
]);

const editing = () => !editor.hidden;
const previewing = () => editing() && ['ready', 'ended'].includes(body.dataset.state);
// The person changed the text since it was taken from the link, the page or
// the show.
const edited = () => input.value !== '' && taken !== null && input.value !== taken;
// What the show's reader made of the editor's text last.
let read = NOTHING_READ;
let lineCount = 1;

// The page the caret is in, by the lines the reader found the pages on.
const caretPage = () => pageOfLine(read.pages, lineAt(input.value, input.selectionStart));

// The gutter and the shading behind the text: only the lines in view are
// drawn, so a text of a hundred thousand lines costs what a short one does.
const lineHeight = () => parseFloat(getComputedStyle(input).lineHeight) || 19.6;
let badLines = new Map();
let commentLines = new Set();
const drawMargins = () => {
  const height = lineHeight();
  const {first, count, shift} = linesInView(input.scrollTop, input.clientHeight, height,
                                            lineCount);
  const pad = parseFloat(getComputedStyle(input).paddingTop) || 0;
  const numbers = element('div');
  numbers.style.transform = `translateY(${-shift}px)`;
  const bands = [];
  for (let line = first; line < first + count; line++) {
    const bad = badLines.has(line);
    const comment = commentLines.has(line);
    const number = element('span', {text: `${bad ? '! ' : comment ? '# ' : ''}${line}\n`});
    if (bad || comment) {
      number.className = bad ? 'bad' : 'comment';
      number.title = bad ? badLines.get(line) : 'a comment: the show skips this line';
      const band = element('div', {class: bad ? 'bad' : 'comment'});
      band.style.top = `${pad + (line - 1) * height - input.scrollTop}px`;
      band.style.height = `${height}px`;
      bands.push(band);
    }
    numbers.appendChild(number);
  }
  gutter.replaceChildren(numbers);
  marks.replaceChildren(...bands);
};

// What the preview shows, said over it: the text's greeting, or that the
// text has problems and the picture is the last good text, dimmed.
let through = null;  // the play-through running: {timer}
const sayShown = (what) => {
  body.toggleAttribute('data-greeting-bad', read.problems.length > 0);
  if (what !== undefined) {
    shown.textContent = what;
  } else if (read.problems.length > 0) {
    shown.textContent = `Not your greeting yet: the text has problems. The picture (dimmed) ` +
        `is the ${builtInShown ? 'show\'s own greeting' : 'last good text'}.`;
  } else {
    shown.textContent = '';
  }
};

const showProblems = () => {
  badLines = new Map();
  for (const problem of read.problems) {
    if (problem.line > 0 && !badLines.has(problem.line)) badLines.set(problem.line, problem.message);
  }
  commentLines = new Set(read.comments);
  drawMargins();
  problemList.replaceChildren(...read.problems.map((problem) => {
    const go = element('button', {type: 'button', text: placeOf(problem) + problem.message});
    go.addEventListener('click', () => goTo(problem.line, problem.column));
    return element('li', {}, [go]);
  }));
  status.classList.toggle('bad', read.problems.length > 0);
  status.textContent = problemsSummary(read.problems);
  sayShown(through ? shown.textContent : undefined);
};

const goTo = (line, column) => {
  const at = offsetOf(input.value, line, column);
  input.focus();
  input.setSelectionRange(at, at);
  preview();
};

let shownPage = -1;
const preview = () => {
  if (!previewing() || through) return;
  shownPage = caretPage();
  show.preview(shownPage);
};

// Checks the text, hands it to the show when good and redraws the preview;
// at most once an animation frame however fast the person types.
let pending = false;
const update = () => {
  pending = false;
  if (!editing()) return;
  let text = input.value;
  lineCount = 1;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) lineCount++;
  if (lineCount > facts.greetingMaxLines) {
    text = holdable(text);
    input.value = text;
    lineCount = facts.greetingMaxLines;
  }
  read = show.read(text);
  if (read.problems.length === 0 && text !== current) {
    if (show.use(text)) {
      current = text;
      builtInShown = false;
      shownPages = Math.max(1, read.pages.length);
      showTitle(read.title);
    }
  }
  showProblems();
  preview();
  // How many texts were checked (for scripts that wait for a check).
  editor.dataset.checked = String(Number(editor.dataset.checked || 0) + 1);
};
const schedule = () => {
  if (pending) return;
  pending = true;
  requestAnimationFrame(update);
};

// "play it through": the picture, the header and every page in turn, as
// the show brings them; any key in the text or a second press stops it.
const THROUGH_STEPS_MS = {picture: 2500, header: 2500, page: 4000};
const stopThrough = () => {
  if (!through) return;
  clearTimeout(through.timer);
  through = null;
  throughButton.textContent = 'play it through';
  sayShown();
  preview();
};
const playThrough = () => {
  if (through) {
    stopThrough();
    return;
  }
  if (!previewing()) return;
  const steps = [{page: -2, what: 'The picture', ms: THROUGH_STEPS_MS.picture},
                 {page: -1, what: 'The header', ms: THROUGH_STEPS_MS.header}];
  for (let page = 0; page < shownPages; page++) {
    steps.push({page, what: `Page ${page + 1} of ${shownPages}`, ms: THROUGH_STEPS_MS.page});
  }
  through = {timer: 0};
  throughButton.textContent = 'stop';
  const step = (index) => {
    if (!through || !previewing()) {
      stopThrough();
      return;
    }
    if (index >= steps.length) {
      stopThrough();
      return;
    }
    const {page, what, ms} = steps[index];
    show.preview(page);
    sayShown(what + (read.problems.length ? ' (the last good text: yours has problems)' : ''));
    through.timer = setTimeout(() => step(index + 1), ms);
  };
  step(0);
};

// The preview: the canvas, moved and scaled by a transform so that its
// 4:3 picture fills the room beside the editor (above it on a tall
// screen); its black bars run under the editor. Its size on the page and
// its pixels stay as they are, so the show needs no new size.
const canvas = document.getElementById('divizev');
const placePreview = () => {
  if (!canvas) return;
  canvas.style.transform = '';
  const panel = editor.getBoundingClientRect();
  const viewport = {width: window.innerWidth, height: window.innerHeight};
  canvas.style.transform = previewTransform(canvas.getBoundingClientRect(), panel, viewport);
  // The line that says what the preview shows, along the top of its room.
  const tall = panel.top > 0;
  shown.style.left = `${tall ? 0 : panel.right}px`;
  shown.style.width = `${tall ? viewport.width : viewport.width - panel.right}px`;
  shown.style.top = '0px';
};
const unplacePreview = () => {
  if (canvas) canvas.style.transform = '';
};

// The text cut to the lines a greeting can have (the show's limit), said
// when it is cut: a textarea of a hundred thousand lines takes the browser
// a second a keystroke.
const holdable = (text) => {
  const max = facts.greetingMaxLines;
  const cut = firstLines(text, max);
  if (cut.lines > max) {
    saidBad(`This text has ${cut.lines} lines, more than a greeting can have (${max}): ` +
            `the editor holds its first ${max}.`);
  }
  return cut.text;
};

const open = () => {
  if (!show.ready() || current === null || editing()) return;
  said.textContent = '';
  if (input.value === '') input.value = holdable(current);
  showMusic();
  editor.hidden = false;
  if (offered !== null) {
    tell('');
    sayOffer();
  }
  body.dataset.editing = '';
  placePreview();
  input.focus();
  input.setSelectionRange(0, 0);
  input.scrollTop = 0;
  update();
};
// The show sizes its canvas from the canvas's size on the page when the
// window changes; while editing that is the preview's box, so after the
// editor closes it measures again, at full size.
let resizedWhileEditing = false;
window.addEventListener('resize', (event) => {
  if (!editing() || !event.isTrusted) return;
  resizedWhileEditing = true;
  placePreview();
  drawMargins();
});
const close = () => {
  if (!editing()) return;
  stopThrough();
  editor.hidden = true;
  delete body.dataset.editing;
  unplacePreview();
  if (resizedWhileEditing) {
    resizedWhileEditing = false;
    window.dispatchEvent(new Event('resize'));
  }
  tell(read.problems.length === 0 ? '' : 'Your greeting has problems: the show plays the last ' +
       'good text. "make your own" shows them.');
  sayOffer();
  if (makeOwn.isConnected) makeOwn.focus();
};

// ---- Sending it on ------------------------------------------------------------
const saidBad = (text) => {
  said.classList.add('bad');
  said.textContent = text;
};
const saidGood = (text) => {
  said.classList.remove('bad');
  said.textContent = text;
};

const save = () => {
  const blob = new Blob([pageWithGreeting(input.value, music)], {type: 'text/html'});
  const anchor = element('a', {href: URL.createObjectURL(blob), download: SAVED_NAME});
  anchor.hidden = true;
  body.appendChild(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(anchor.href), 60000);
  saidGood(`Saved as ${SAVED_NAME} (in your downloads): open it, or send it.` +
      (music ? ` It carries ${music.name}.` : '') +
      (read.problems.length ? ' Its greeting still has problems: it plays the show\'s own ' +
       'until they are fixed.' : ''));
};

const copyLink = async () => {
  if (!served) {
    linkField.hidden = true;
    saidBad('A link needs the page on a web server: this page is opened from a file on this ' +
            'device, so a link to it opens nothing anywhere else. Save the page and send ' +
            'the file instead.');
    saveButton.focus();
    return;
  }
  const made = await packedLinkTo(location.href, input.value);
  if (made === null) {
    linkField.hidden = true;
    saidBad('This text is too long for a link: save the page instead.');
    return;
  }
  linkField.value = made;
  linkField.hidden = false;
  const musicToo = music ? ' The link carries the text only: it plays the show\'s own ' +
      'music; the saved page carries yours.' : '';
  try {
    await navigator.clipboard.writeText(made);
    saidGood('The link is copied: paste it where you send it.' + musicToo);
  } catch (error) {
    console.warn('divizev: the link was not copied: ' + error);
    linkField.focus();
    linkField.select();
    saidBad('The browser would not copy it: the link is selected above, copy it from there.' +
            musicToo);
  }
};

// The browser's sharing (phones): the saved page as a file where it takes
// files, else the link (from a served page).
const share = async () => {
  const title = document.title;
  const file = new File([pageWithGreeting(input.value, music)], SAVED_NAME,
                        {type: 'text/html'});
  try {
    if (navigator.canShare && navigator.canShare({files: [file]})) {
      await navigator.share({files: [file], title});
      saidGood('The page is handed over to share.');
    } else if (served) {
      const made = await packedLinkTo(location.href, input.value);
      if (made === null) {
        saidBad('This text is too long for a link, and this browser shares no files: save ' +
                'the page and send it.');
        return;
      }
      await navigator.share({url: made, title});
      saidGood('The link is handed over to share.' + (music ? ' It carries the text only.' : ''));
    } else {
      saidBad('This browser shares no files, and a link needs the page on a web server: ' +
              'save the page and send it.');
    }
  } catch (error) {
    if (error.name !== 'AbortError') saidBad('The browser would not share it: ' + error.message);
  }
};

// ---- Music of one's own -------------------------------------------------------
const musicBad = (text) => {
  musicSaid.classList.add('bad');
  musicSaid.textContent = text;
};
const showMusic = () => {
  musicSaid.classList.remove('bad');
  musicSaid.textContent = music ? musicNote(music.name, music.bytes.length) : '';
  noMusicButton.hidden = music === null;
};
const chooseMusic = async (file) => {
  if (!file || !show.ready()) return;
  if (file.size > facts.musicMaxBytes) {
    musicBad(`${file.name} cannot be the music: it is ${sizeText(file.size)}; music of one's ` +
             `own is at most ${sizeText(facts.musicMaxBytes)}.`);
    return;
  }
  let bytes = null;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    musicBad(`${file.name} cannot be read: ${error.message}`);
    return;
  }
  const problem = show.musicProblem(bytes);
  if (problem || !show.useMusic(bytes)) {
    musicBad(`${file.name} cannot be the music: ${problem}. The show keeps ` +
             `${music ? music.name : 'its own music'}.`);
    return;
  }
  music = {name: file.name, bytes};
  showMusic();
};
musicButton.addEventListener('click', () => musicFile.click());
musicFile.addEventListener('change', () => {
  chooseMusic(musicFile.files[0]);
  musicFile.value = '';
});
noMusicButton.addEventListener('click', () => {
  show.useMusic(new Uint8Array(0));
  music = null;
  showMusic();
});
for (const type of ['dragenter', 'dragover']) {
  editor.addEventListener(type, (event) => {
    if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
    event.preventDefault();
    area.classList.add('dropping');
  });
}
// A file dropped beside the editor would open in place of the page and lose
// the text: only the editor takes drops while it is open.
for (const type of ['dragover', 'drop']) {
  window.addEventListener(type, (event) => { if (editing()) event.preventDefault(); });
}
editor.addEventListener('dragleave', () => area.classList.remove('dropping'));
editor.addEventListener('drop', (event) => {
  area.classList.remove('dropping');
  const file = event.dataTransfer && event.dataTransfer.files[0];
  if (!file) return;
  event.preventDefault();
  chooseMusic(file);
});

// The editor's own keys and pointer stay in the editor: the page behind
// starts the show on a key or a click while it waits.
for (const target of [editor, makeOwn, note]) {
  for (const type of ['keydown', 'keyup', 'keypress', 'click', 'dblclick', 'pointerdown',
                      'pointerup', 'touchstart', 'touchend']) {
    target.addEventListener(type, (event) => event.stopPropagation());
  }
}
note.dataset.ownInput = '';
editor.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    event.preventDefault();
    close();
  }
});
makeOwn.addEventListener('click', open);
closeButton.addEventListener('click', close);
saveButton.addEventListener('click', save);
linkButton.addEventListener('click', copyLink);
shareButton.addEventListener('click', share);
throughButton.addEventListener('click', playThrough);
input.addEventListener('input', () => {
  stopThrough();
  schedule();
});
input.addEventListener('scroll', () => {
  gutter.scrollTop = 0;
  drawMargins();
});
// The text's box grows and shrinks with the problem list and the lines
// around it: the margin follows.
if (window.ResizeObserver) new ResizeObserver(() => { if (editing()) drawMargins(); }).observe(input);
for (const type of ['keyup', 'click', 'select', 'focus']) {
  input.addEventListener(type, () => { if (!through && caretPage() !== shownPage) preview(); });
}

// ---- Following the page's state ---------------------------------------------
// The show's entry points exist from "ready" on; a run may start any time
// after that and the editor is for the start and end screens.
const onState = async () => {
  const state = body.dataset.state;
  if (state === 'ready' && current === null && show.ready()) {
    await linkRead;
    if (current !== null) return;
    takeMusic();
    takeGreeting();
    document.getElementById('overlay')?.appendChild(makeOwn);
  }
  if (state !== 'ready' && state !== 'ended' && editing()) close();
  if ((state === 'ready' || state === 'ended') && makeOwn.parentNode === null) {
    document.getElementById('overlay')?.appendChild(makeOwn);
  }
};
new MutationObserver(onState).observe(body, {attributes: true, attributeFilter: ['data-state']});
whenProgram.then((loaded) => {
  program = loaded.program;
  facts = loaded.facts;
  onState();
});

// A new greeting in the address: taken at once, unless the person has typed
// a text of their own, which stays (in the editor and in the show) until
// they choose to take the link's.
// A link's greeting offered while the person's own text stays, or null;
// said in the editor while it is open, else in the page's note.
let offered = null;
const sayOffer = () => {
  if (offered === null) return;
  const take = element('button', {type: 'button', text: 'take the link\'s greeting'});
  take.addEventListener('click', () => {
    tell('');
    said.textContent = '';
    takeLink(offered);
  });
  const message = 'The address now holds another greeting; your own text stays as it is. ';
  if (editing()) {
    saidBad(message);
    said.appendChild(take);
  } else {
    tell(message, take);
  }
};
const takeLink = (found) => {
  offered = null;
  link = found;
  takeGreeting();
  input.value = editing() ? current : '';
  if (editing()) update();
};
window.addEventListener('hashchange', () => {
  const hash = location.hash;
  linkRead = readLinkGreeting(hash).then((found) => {
    if (location.hash !== hash) return;
    const refused = found && found.refused ? found.refused : '';
    if (current === null || !['ready', 'ended'].includes(body.dataset.state)) {
      link = found;
      tell(refused);
      return;
    }
    if (!edited()) {
      tell(refused);
      takeLink(found);
      return;
    }
    if (refused) {
      tell(refused + ' Your own text stays as it is.');
      return;
    }
    offered = found;
    sayOffer();
  });
});
body.appendChild(shown);
body.appendChild(editor);
