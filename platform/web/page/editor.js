// The page's greeting: read from the link (#greeting=...) or from the page's
// greeting block, handed to the show, and the "make your own" editor that
// checks a text as it is typed, previews its pages with the show's own
// printer and sends it on as a saved page or a link. Its logic that needs no
// browser is in greeting.js; a greeting is only ever text (textContent and
// value, never markup).
import {pageSource} from './source.js';
import {whenProgram} from './page.js';
import {MAX_TEXT, blockText, linkGreeting, linkTo, offsetOf, pageAtCaret, placeOf,
        previewTransform, problemsSummary, tooLong} from './greeting.js';

const BLOCK_ID = 'greeting';
const SAVED_NAME = 'divizev.html';
// The characters the greeting block writes as character references, as
// pack.py lists them in the page.
const BLOCK_ESCAPES = JSON.parse(document.getElementById('greeting-escapes').textContent);

const body = document.body;

// The page as a new self-contained file with `text` in its greeting block.
const pageWithGreeting = (text) => {
  const copy = pageSource.cloneNode(true);
  const copyBody = copy.querySelector('body');
  let block = copy.querySelector('#' + BLOCK_ID);
  if (!block) {
    block = document.createElement('textarea');
    block.id = BLOCK_ID;
    block.hidden = true;
    copyBody.insertBefore(block, copyBody.querySelector('script'));
  }
  // A mark no text holds, swapped for the escaped text after writing out.
  const mark = `divizev-greeting-${Math.random().toString(36).slice(2)}-${Date.now()}`;
  block.textContent = mark;
  const html = '<!doctype html>\n' + copy.outerHTML + '\n';
  // The first line break after <textarea> is not part of its text.
  const at = html.indexOf(mark);
  return html.slice(0, at) + '\n' + blockText(text, BLOCK_ESCAPES) +
      html.slice(at + mark.length);
};

// ---- The show's greeting entry points (demo/WebGreeting.cpp) ------------
let program = null;  // the program, once loaded
let maxBytes = 0;    // the show's limit of a greeting's size
const show = {
  ready: () => program !== null,
  check(text) {
    const long = tooLong(text, maxBytes);
    if (long) return [long];
    try {
      return JSON.parse(program.ccall('divizevGreetingCheck', 'string', ['string'], [text]));
    } catch (error) {
      return [{line: 0, column: 0, message: 'the show could not check it: ' + error}];
    }
  },
  use(text) {
    if (text.length > MAX_TEXT) return false;
    return program.ccall('divizevGreetingUse', 'number', ['string'], [text]) === 1;
  },
  preview(page) { program.ccall('divizevGreetingPreview', null, ['number'], [page]); },
  defaultText() { return program.ccall('divizevGreetingDefault', 'string', [], []); },
};

// ---- Where the greeting comes from ------------------------------------------
const style = document.createElement('style');
style.textContent = `
  #greeting-note { position: fixed; left: 0; right: 0; top: 0.5em; margin: 0 1em;
                   text-align: center; font-size: 15px; color: #fc6; pointer-events: none; }
  #greeting-note:empty { display: none; }
  #make-own { margin-top: 1em; font: inherit; padding: 0.4em 1.2em; background: #222;
              color: #eee; border: 1px solid #888; border-radius: 4px; cursor: pointer;
              min-height: 44px; }
  body[data-state="ready"] #make-own { font-size: 14px; padding: 0.2em 0.9em; opacity: 0.85; }
  body:not([data-state="ready"]):not([data-state="ended"]) #make-own { display: none; }
  #make-own:focus-visible, #greeting-editor button:focus-visible,
  #greeting-editor textarea:focus-visible { outline: 2px solid #fc6; outline-offset: 2px; }
  body[data-editing] #overlay { display: none !important; }
  body[data-editing] canvas { transform-origin: 0 0; pointer-events: none; }
  #greeting-editor { position: fixed; left: 0; top: 0; bottom: 0; width: min(44em, 55vw);
                     box-sizing: border-box; padding: 0.8em; display: flex;
                     flex-direction: column; gap: 0.5em; background: #111;
                     border-right: 1px solid #444; color: #ddd; font-size: 15px;
                     overflow-y: auto; }
  #greeting-editor > * { flex-shrink: 0; }
  #greeting-editor[hidden] { display: none; }
  #greeting-editor h2 { margin: 0; font-size: 18px; }
  #greeting-editor .hint { margin: 0; color: #aaa; font-size: 13px; }
  #greeting-editor .area { flex: 1 1 auto; min-height: 7em; display: flex; border: 1px solid #555;
                           background: #000; }
  #greeting-gutter { margin: 0; padding: 0.4em 0.3em; min-width: 3.5em; text-align: right;
                     overflow: hidden; color: #666; user-select: none;
                     font: 14px/1.4 ui-monospace, monospace; white-space: pre; }
  #greeting-gutter .bad { color: #f66; font-weight: bold; }
  #greeting-input { flex: 1; margin: 0; padding: 0.4em; border: 0; resize: none;
                    background: #000; color: #eee; font: 14px/1.4 ui-monospace, monospace;
                    white-space: pre; overflow: auto; }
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
  #greeting-link { width: 100%; box-sizing: border-box; font: 12px ui-monospace, monospace;
                   background: #000; color: #aaa; border: 1px solid #444; }
  #greeting-link[hidden] { display: none; }
  #greeting-said { margin: 0; min-height: 1.4em; color: #9d9; }
  @media (max-aspect-ratio: 1/1) {
    #greeting-editor { top: auto; width: 100vw; height: 62vh; border-right: 0;
                       border-top: 1px solid #444; }
  }`;
document.head.appendChild(style);

const note = document.createElement('p');
note.id = 'greeting-note';
note.setAttribute('role', 'status');
body.appendChild(note);
const tell = (text) => { note.textContent = text; };

// The text the show was given and where it came from: 'link', 'page' or
// 'built-in' (null until the show is ready).
let current = null;
let origin = 'built-in';
let builtInShown = true;  // the show has its own greeting (nothing was handed to it)

// The link is read at once, so a refused one is said while the page still
// unpacks.
let link = null;
const readLink = () => {
  link = linkGreeting(location.hash);
  tell(link && link.refused ? link.refused : '');
};
readLink();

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
  if (text !== builtIn && show.use(text)) {
    builtInShown = false;
    return;
  }
  if (!builtInShown) show.use('');
  builtInShown = true;
  if (text !== builtIn) {
    const problems = show.check(text);
    const where = origin === 'link' ? 'this link' : 'this page';
    tell(`The greeting in ${where} has ${problems.length === 1 ? 'a problem' :
          problems.length + ' problems'}, so the show plays its own greeting; ` +
         '"make your own" shows what to fix.');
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

const makeOwn = element('button', {id: 'make-own', type: 'button', 'data-own-input': '',
                                   text: 'make your own'});
const input = element('textarea', {id: 'greeting-input', spellcheck: false, wrap: 'off',
                                   autocomplete: 'off', autocapitalize: 'off',
                                   'aria-describedby': 'greeting-help greeting-status'});
const gutter = element('pre', {id: 'greeting-gutter', 'aria-hidden': 'true'});
const status = element('p', {id: 'greeting-status', role: 'status', 'aria-live': 'polite'});
const problemList = element('ul', {id: 'greeting-problems', 'aria-label': 'problems'});
const saveButton = element('button', {id: 'greeting-save', type: 'button',
                                      text: 'save the page'});
const linkButton = element('button', {id: 'greeting-copy-link', type: 'button',
                                      text: 'copy the link'});
const closeButton = element('button', {id: 'greeting-close', type: 'button', text: 'close'});
const linkField = element('input', {id: 'greeting-link', type: 'text', readOnly: true,
                                    hidden: true, 'aria-label': 'the link'});
const said = element('p', {id: 'greeting-said', role: 'status', 'aria-live': 'polite'});
const editor = element('section', {
  id: 'greeting-editor', role: 'dialog', 'aria-modal': 'true',
  'aria-labelledby': 'greeting-title', 'data-own-input': '', hidden: true,
}, [
  element('h2', {id: 'greeting-title', text: 'Make your own greeting'}),
  element('p', {id: 'greeting-help', class: 'hint', text:
      '[header]: up to three rows; [page TAG]: a page signed TAG, up to nine lines; ' +
      'one to nine pages. Lines starting with # are comments. The picture shows ' +
      'the page the caret is in. Escape closes.'}),
  element('label', {for: 'greeting-input', text: 'Your greeting'}),
  element('div', {class: 'area'}, [gutter, input]),
  status,
  problemList,
  element('div', {class: 'actions'}, [saveButton, linkButton, closeButton]),
  linkField,
  said,
]);

const editing = () => !editor.hidden;
const previewing = () => editing() && ['ready', 'ended'].includes(body.dataset.state);
let problems = [];

// The page the caret is in.
const caretPage = () => pageAtCaret(input.value, input.selectionStart);

const showProblems = () => {
  const lines = input.value.split('\n').length;
  const bad = new Map();
  for (const problem of problems) {
    if (problem.line > 0) bad.set(problem.line, problem.message);
  }
  gutter.replaceChildren();
  for (let line = 1; line <= lines; line++) {
    const number = element('span', {text: `${bad.has(line) ? '! ' : ''}${line}\n`});
    if (bad.has(line)) {
      number.className = 'bad';
      number.title = bad.get(line);
    }
    gutter.appendChild(number);
  }
  gutter.scrollTop = input.scrollTop;
  problemList.replaceChildren(...problems.map((problem) => {
    const go = element('button', {type: 'button', text: placeOf(problem) + problem.message});
    go.addEventListener('click', () => goTo(problem.line, problem.column));
    return element('li', {}, [go]);
  }));
  status.classList.toggle('bad', problems.length > 0);
  status.textContent = problemsSummary(problems);
};

const goTo = (line, column) => {
  const at = offsetOf(input.value, line, column);
  input.focus();
  input.setSelectionRange(at, at);
  preview();
};

let shownPage = -1;
const preview = () => {
  if (!previewing()) return;
  shownPage = caretPage();
  show.preview(shownPage);
};

// Checks the text, hands it to the show when good and redraws the preview;
// at most once an animation frame however fast the person types.
let pending = false;
const update = () => {
  pending = false;
  if (!editing()) return;
  problems = show.check(input.value);
  if (problems.length === 0 && input.value !== current) {
    if (show.use(input.value)) {
      current = input.value;
      builtInShown = false;
    }
  }
  showProblems();
  preview();
};
const schedule = () => {
  if (pending) return;
  pending = true;
  requestAnimationFrame(update);
};

// The preview: the canvas, moved and scaled by a transform so that its
// 4:3 picture fills the room beside the editor (above it on a tall
// screen); its black bars run under the editor. Its size on the page and
// its pixels stay as they are, so the show needs no new size.
const canvas = document.getElementById('divizev');
const placePreview = () => {
  if (!canvas) return;
  canvas.style.transform = '';
  canvas.style.transform = previewTransform(
      canvas.getBoundingClientRect(), editor.getBoundingClientRect(),
      {width: window.innerWidth, height: window.innerHeight});
};
const unplacePreview = () => {
  if (canvas) canvas.style.transform = '';
};

const open = () => {
  if (!show.ready() || current === null || editing()) return;
  if (input.value === '') input.value = current;
  said.textContent = '';
  editor.hidden = false;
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
});
const close = () => {
  if (!editing()) return;
  editor.hidden = true;
  delete body.dataset.editing;
  unplacePreview();
  if (resizedWhileEditing) {
    resizedWhileEditing = false;
    window.dispatchEvent(new Event('resize'));
  }
  tell(problems.length === 0 ? '' : 'Your greeting has problems: the show plays the last ' +
       'good text. "make your own" shows them.');
  if (makeOwn.isConnected) makeOwn.focus();
};

const save = () => {
  const text = input.value;
  const blob = new Blob([pageWithGreeting(text)], {type: 'text/html'});
  const link = element('a', {href: URL.createObjectURL(blob), download: SAVED_NAME});
  link.hidden = true;
  body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  said.textContent = `Saved as ${SAVED_NAME} (in your downloads): open it, or send it.` +
      (problems.length ? ' Its greeting still has problems: it plays the show\'s own ' +
       'until they are fixed.' : '');
};

const copyLink = async () => {
  const link = linkTo(location.href, input.value);
  if (link === null) {
    linkField.hidden = true;
    said.textContent = 'This text is too long for a link: save the page instead.';
    return;
  }
  linkField.value = link;
  linkField.hidden = false;
  try {
    await navigator.clipboard.writeText(link);
    said.textContent = 'The link is copied: paste it where you send it.';
  } catch (error) {
    console.warn('divizev: the link was not copied: ' + error);
    linkField.focus();
    linkField.select();
    said.textContent = 'The browser would not copy it: the link is selected above, ' +
        'copy it from there.';
  }
};

// The editor's own keys and pointer stay in the editor: the page behind
// starts the show on a key or a click while it waits.
for (const target of [editor, makeOwn]) {
  for (const type of ['keydown', 'keyup', 'keypress', 'click', 'dblclick', 'pointerdown',
                      'pointerup', 'touchstart', 'touchend']) {
    target.addEventListener(type, (event) => event.stopPropagation());
  }
}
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
input.addEventListener('input', schedule);
input.addEventListener('scroll', () => { gutter.scrollTop = input.scrollTop; });
for (const type of ['keyup', 'click', 'select', 'focus']) {
  input.addEventListener(type, () => { if (caretPage() !== shownPage) preview(); });
}

// ---- Following the page's state ---------------------------------------------
// The show's entry points exist from "ready" on; a run may start any time
// after that and the editor is for the start and end screens.
const onState = () => {
  const state = body.dataset.state;
  if (state === 'ready' && current === null && show.ready()) {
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
  maxBytes = loaded.facts.greetingMaxBytes;
  onState();
});
window.addEventListener('hashchange', () => {
  readLink();
  if (current === null || !['ready', 'ended'].includes(body.dataset.state)) return;
  takeGreeting();
  input.value = '';
});
body.appendChild(editor);
