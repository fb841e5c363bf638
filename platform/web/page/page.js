// The page around divizev: unpacks the program and its data, waits for a
// click, tap or key (browsers start sound only after one), starts the show
// and its music, keeps the show's clock on the music being heard, sizes the
// canvas to the picture, offers touch controls, and shows the end screen.
// Its sound output feeds the replayer's segments to an AudioWorklet. The
// program (emscripten's module) gets what it calls on the page as members of
// its module object; the greeting editor takes the program from `whenProgram`.
import {HeardFrame, ShowClock, musicFrame} from './clock.js';

const body = document.body;
const canvas = document.getElementById('divizev');
const overlay = document.getElementById('overlay');
const message = document.getElementById('message');
const start = document.getElementById('start');
const again = document.getElementById('again');
const note = document.getElementById('note');
const controls = document.getElementById('controls');
const query = new URLSearchParams(location.search);
// ?fixed=N: the show clock steps 1000/N ms a frame; ?stop=MS: the picture
// holds after the frame at show time MS, and divizevResume(MS) goes on;
// ?record=1: keeps a copy of the sound handed to Web Audio for
// divizevTakeRecording(); ?hooks (or a browser driven by WebDriver, as the
// tests and benchmarks drive it): divizevTimes, divizevAudio and Module for
// scripts. The page defines none of these globals otherwise.
const wholeNumber = (name, fallback) => {
  const value = Number.parseInt(query.get(name) ?? '', 10);
  return Number.isFinite(value) && value >= 0 ? value : fallback;
};
const fixedFps = Math.min(wholeNumber('fixed', 0), 1000);
const stopMs = wholeNumber('stop', -1);
const recording = query.get('record') === '1';
const hooks = query.has('hooks') || navigator.webdriver === true;

// What the program knows and the page needs (demo/WebMain.cpp's
// divizevPageFacts): the music's cue (musicCueMs), the canvas' pixel budget
// (pixelBudget), the greeting's size limit (greetingMaxBytes), how far the
// clock runs past the music's last report (clockLeadMs) and how long a start
// waits for the sound output (soundWaitMs). Null until the program is loaded.
let facts = null;
// The program (emscripten's module object) once it runs.
let program = null;
let resolveProgram;
// The program and its facts, once the program is loaded and before it sets
// the show up.
export const whenProgram = new Promise((resolve) => { resolveProgram = resolve; });
// Touch controls fade after this long without a tap.
const CONTROLS_MS = 4000;
// A lost drawing context not given back within this long is reported.
const RESTORE_WAIT_MS = 3000;

// When things happened, in ms of performance.now() (for the benchmark):
// each state, the gesture, the first frame and the first sound played.
const times = {};
if (hooks) globalThis.divizevTimes = times;
const setState = (state) => {
  body.dataset.state = state;
  times[state] = performance.now();
};
const say = (text) => { message.textContent = text; overlay.hidden = false; };
const tell = (text) => {
  note.textContent = text;
  note.hidden = !text;
};
body.dataset.musicMs = '-1';
body.dataset.showMs = '0';

// ---- Sound: the replayer's device (xmplayer/DeviceWeb.cpp) -------------
const audio = {
  context: null,
  node: null,
  ready: null,   // the promise of the worklet's set-up: true when it can play
  stream: 0,
  played: 0,     // input frames the output has consumed
  handed: 0,     // input frames handed to the output in this stream
  gaps: 0,
  report: null,  // the output's last word on where the music is
  recorded: [],

  // Makes the output; called inside a gesture, since browsers start
  // sound only in one. The context runs at the output's own rate.
  create() {
    if (this.context) return;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass || !window.AudioWorkletNode) {
      this.ready = Promise.resolve(false);
      return;
    }
    try {
      this.context = new AudioContextClass({latencyHint: 'interactive'});
    } catch (error) {
      console.warn('divizev: no sound: ' + error);
      this.ready = Promise.resolve(false);
      return;
    }
    this.resume();
    this.context.addEventListener('statechange', () => soundStateChanged());
    this.ready = this.setUp();
  },
  async setUp() {
    try {
      // A module from a data: URL loads from file:// as well as over http.
      await this.context.audioWorklet.addModule(
          'data:text/javascript;base64,' + btoa(document.getElementById('worklet').textContent));
      this.node = new AudioWorkletNode(this.context, 'divizev-output',
                                       {numberOfInputs: 0, outputChannelCount: [2]});
      this.node.connect(this.context.destination);
      this.node.port.onmessage = (event) => this.heard(event.data);
      return true;
    } catch (error) {
      console.warn('divizev: no sound: ' + error);
      this.node = null;
      return false;
    }
  },
  running() { return this.context !== null && this.context.state === 'running'; },
  // Asks a suspended output to go on; browsers allow it inside a gesture.
  resume() {
    if (this.context && this.context.state !== 'running' && this.context.state !== 'closed') {
      this.context.resume().catch((error) => console.warn('divizev: the sound output ' +
                                                          'would not go on: ' + error));
    }
  },
  heard(data) {
    if (data.stream !== this.stream) return;
    if (times.firstSound === undefined && data.played > 0) times.firstSound = performance.now();
    this.played = data.played;
    this.gaps = data.gaps;
    this.report = data;
    body.dataset.audioGaps = String(this.gaps);
    program._xmWebPump();
  },
  // The music being heard now, in ms from its start; -1 before its first
  // frame is heard. From the output's clock: the frame it plays now and
  // where the worklet said that frame is in the music.
  musicMs() {
    if (this.report === null || this.context === null) return -1;
    const context = this.context;
    const heard = this.heardFrame.read({
      rate: context.sampleRate,
      currentTime: context.currentTime,
      stamp: context.getOutputTimestamp ? context.getOutputTimestamp() : null,
      nowMs: performance.now(),
      latencyS: (context.outputLatency || 0) + (context.baseLatency || 0),
    }, facts.clockLeadMs);
    const frame = musicFrame(this.report, heard, this.handed);
    if (this.heardFrame.refused !== this.refusedSaid) {
      // Timestamps of the output not taken, and the farthest one was off.
      this.refusedSaid = this.heardFrame.refused;
      body.dataset.timestampsRefused = String(this.heardFrame.refused);
      body.dataset.timestampWorstMs = String(Math.round(this.heardFrame.worstMs));
    }
    return frame < 0 ? -1 : frame * 1000 / this.rate;
  },
  heardFrame: new HeardFrame(),
  refusedSaid: 0,
  // The output's latency in ms, as far as it says.
  latencyMs() {
    return (this.context.outputLatency || this.context.baseLatency || 0) * 1000;
  },
  // Drops the music up to `ms` (SKIP_CAUSE_LATE_START: it joined late).
  skipTo(ms) {
    this.skips += 1;
    body.dataset.musicSkips = String(this.skips);
    this.skipFrames = Math.round(ms * this.rate / 1000);
    if (this.node) this.node.port.postMessage({type: 'skip', to: this.skipFrames});
  },
  // True while a skip has not reached its frame.
  skipping() { return this.report !== null && this.report.played < this.skipFrames; },
  skipFrames: 0,
  skips: 0,      // skips asked for in this run
  rate: 48000,   // the replayer's rate, as it opens the output
  open(rate) {
    if (!this.node) return false;
    this.rate = rate;
    this.started = false;
    this.stream += 1;
    this.played = 0;
    this.handed = 0;
    this.report = null;
    this.skipFrames = 0;
    this.heardFrame.reset();
    this.node.port.postMessage({type: 'open', stream: this.stream, rate});
    return true;
  },
  start() {
    this.node.port.postMessage({type: 'start'});
    this.started = true;
    return true;
  },
  started: false,  // the stream is playing (from start until close)
  // Ends the stream: what the output still says of it is not heard any
  // more (a new run must not take the last run's music for its own).
  close() {
    this.started = false;
    this.stream += 1;
    this.report = null;
    this.played = 0;
    this.skipFrames = 0;
    if (this.node) this.node.port.postMessage({type: 'stop'});
  },
  // One segment of 16-bit stereo frames, left then right.
  write(frames) {
    const count = frames.length / 2;
    const left = new Float32Array(count);
    const right = new Float32Array(count);
    for (let i = 0; i < count; i++) {
      left[i] = frames[2 * i] / 32768;
      right[i] = frames[2 * i + 1] / 32768;
    }
    this.node.port.postMessage({type: 'data', left, right}, [left.buffer, right.buffer]);
    this.handed += count;
    body.dataset.audioFrames = String(this.handed);
    if (recording) this.recorded.push(frames.slice());
  },
  playedFrames() { return this.played; },
};
if (hooks) globalThis.divizevAudio = audio;
// For scripts: a show held by ?stop goes on to the frame at show time
// `stopMs` (-1: without end).
if (stopMs >= 0) globalThis.divizevResume = (stopMs) => program._divizevResume(stopMs);
// The sound handed over since the last call: 16-bit stereo frames as
// base64 (little-endian, left then right).
const takeRecording = () => {
  const parts = audio.recorded;
  audio.recorded = [];
  const size = parts.reduce((sum, part) => sum + part.byteLength, 0);
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(new Uint8Array(part.buffer, part.byteOffset, part.byteLength), at);
    at += part.byteLength;
  }
  return base64(bytes);
};
if (recording) globalThis.divizevTakeRecording = takeRecording;

// ---- The show's clock (clock.js) ------------------------------------------------
// The program reads it as its millisecond counter (0 at the run's start).
const clock = {
  show: null,
  frame: null,  // the first read of the frame being drawn: {music, value, at}
  last: null,   // that of the frame drawn before
  restart() {
    this.show.restart();
    this.frame = null;
    this.last = null;
  },
  read() {
    const now = performance.now();
    const ms = body.dataset.state === 'playing' ? audio.musicMs() : -1;
    // A stream started on an output that runs: its music is heard, or will be.
    const playing = body.dataset.state === 'playing' && audio.started && audio.running();
    const music = !playing && ms < 0 ? null :
      {ms, stream: audio.stream, skipping: audio.skipping(), latencyMs: audio.latencyMs()};
    const {value, skipTo} = this.show.read(now, music);
    if (skipTo >= 0) audio.skipTo(skipTo);
    if (this.frame === null) this.frame = {music: ms, value, at: now};
    return value;
  },
};

// ---- Starting, ending, fullscreen ---------------------------------------
const wait = (ms) => new Promise((resolve) => setTimeout(() => resolve(false), ms));
let pendingStart = false;  // a gesture came while unpacking
let starting = false;
const portraitTouch = () =>
  matchMedia('(pointer: coarse)').matches && innerHeight > innerWidth;
// What the viewer holds: a tablet's shorter side is 600 CSS pixels or more.
const device = () => Math.min(screen.width, screen.height) >= 600 ? 'tablet' : 'phone';
const showHint = () => {
  const turn = document.getElementById('turn');
  turn.textContent = `Turn your ${device()} sideways for the whole picture.`;
  turn.hidden = !portraitTouch();
};

// Says how the sound stands while the show plays.
const soundStateChanged = () => {
  if (body.dataset.state !== 'playing' || !audio.node) return;
  if (audio.running()) {
    tell('');
  } else {
    tell('The sound is paused: tap, click or press a key to hear the music.');
  }
};

const startShow = async () => {
  if (starting || body.dataset.state !== 'ready' && body.dataset.state !== 'ended') return;
  starting = true;
  times.gesture = performance.now();
  delete times.firstFrame;
  delete times.firstSound;
  // Both need the gesture that is running now.
  audio.create();
  if (portraitTouch() && !fullscreenElement()) {
    enterFullscreen().then(() => {
      if (screen.orientation && screen.orientation.lock) {
        return screen.orientation.lock('landscape');
      }
      return undefined;
    }).catch((error) => console.warn('divizev: no full screen in landscape: ' + error));
  }
  start.hidden = true;
  again.hidden = true;
  say('Starting…');
  const sound = await Promise.race([audio.ready, wait(facts.soundWaitMs)]);
  if (sound && !audio.running()) {
    let listener = null;
    await Promise.race([new Promise((resolve) => {
      listener = () => { if (audio.running()) resolve(true); };
      audio.context.addEventListener('statechange', listener);
    }), wait(facts.soundWaitMs)]);
    audio.context.removeEventListener('statechange', listener);
  }
  starting = false;
  if (!audio.node) {
    tell('This browser has no Web Audio: the show runs without its music.');
  } else if (!audio.running()) {
    tell('The sound has not started: the show runs silent until a tap, click or key ' +
         'brings the music in.');
  } else {
    tell('');
  }
  say('Starting the show…');
  // A new show: its clock, its figures and (in the program) its timeline,
  // fades and music from zero.
  clock.restart();
  hint.seen = false;
  hint.done = false;
  readHint.classList.remove('shown');
  steps.largest = 0;
  steps.leap = 0;
  audio.skips = 0;
  for (const name of ['musicSkips', 'largestStepMs', 'largestLeapMs']) body.dataset[name] = '0';
  body.dataset.showMs = '0';
  canvas.focus();
  program._divizevStart(stopMs);
};

// Full screen, where the browser has it (older WebKit with its prefix).
const root = document.documentElement;
const fullscreenElement = () => document.fullscreenElement ?? document.webkitFullscreenElement;
const canFullscreen = () => Boolean(root.requestFullscreen || root.webkitRequestFullscreen);
const enterFullscreen = () => {
  if (root.requestFullscreen) return root.requestFullscreen({navigationUI: 'hide'});
  if (root.webkitRequestFullscreen) return Promise.resolve(root.webkitRequestFullscreen());
  return Promise.reject(new Error('this browser has no full screen'));
};
const toggleFullscreen = () => {
  if (fullscreenElement()) {
    const leave = document.exitFullscreen ? document.exitFullscreen() :
                                            Promise.resolve(document.webkitExitFullscreen());
    leave.catch((error) => console.warn('divizev: full screen stays: ' + error));
  } else if (canFullscreen()) {
    enterFullscreen().catch((error) => console.warn('divizev: no full screen: ' + error));
  }
};
// The control says what it will do.
const fullscreenButton = document.getElementById('fullscreen');
const labelFullscreen = () => {
  fullscreenButton.textContent = fullscreenElement() ? 'Leave full screen' : 'Full screen';
  fullscreenButton.hidden = !canFullscreen();
};
document.addEventListener('fullscreenchange', labelFullscreen);
document.addEventListener('webkitfullscreenchange', labelFullscreen);
labelFullscreen();
// Events inside an element that takes its own input are left to it.
const ownInput = (event) =>
  event.target instanceof Element && event.target.closest('[data-own-input]') !== null;

// Any gesture: a suspended output may go on now.
const gesture = () => {
  if (body.dataset.state === 'playing') audio.resume();
};
const begin = () => {
  const state = body.dataset.state;
  if (state === 'loading') {
    pendingStart = true;
    audio.create();
    say('Unpacking… the show starts when it is ready.');
  } else if (state === 'ready') {
    startShow();
  }
};
// A click, or a tap as soon as the finger lifts (a tap need not become a
// click); the click that may follow a handled tap is not handled again.
let tappedAt = -Infinity;
const onActivate = (element, handler) => {
  element.addEventListener('pointerup', (event) => {
    if (event.pointerType === 'mouse' || ownInput(event)) return;
    tappedAt = performance.now();
    handler(event);
  });
  element.addEventListener('click', (event) => {
    if (ownInput(event) || performance.now() - tappedAt < 800) return;
    handler(event);
  });
};
onActivate(overlay, (event) => {
  if (event.target !== again) begin();
});
onActivate(again, (event) => {
  event.stopPropagation();
  startShow();
});
window.addEventListener('keydown', (event) => {
  if (ownInput(event)) return;
  const state = body.dataset.state;
  const key = event.key;
  // F toggles full screen, at any time; on the start screen it starts the
  // show too, as any key does.
  if ((key === 'f' || key === 'F') && !event.repeat && !event.ctrlKey && !event.metaKey &&
      !event.altKey) {
    toggleFullscreen();
  }
  if (key !== 'Escape') gesture();
  if (state !== 'loading' && state !== 'ready') return;
  // Escape never starts; shortcuts and Tab (moving the focus) are the
  // browser's; any other key starts the show.
  const modifier = key === 'Control' || key === 'Meta' || key === 'Alt';
  if (key === 'Escape' || key === 'Tab' ||
      ((event.ctrlKey || event.metaKey || event.altKey) && !modifier)) {
    return;
  }
  event.preventDefault();
  begin();
});
window.addEventListener('pointerdown', (event) => {
  if (ownInput(event)) return;
  gesture();
  if (body.dataset.state === 'playing' && event.pointerType !== 'mouse') showControls();
});
// No browser menu over the show (a long press on a phone opens it too).
window.addEventListener('contextmenu', (event) => {
  const state = body.dataset.state;
  if (event.target === canvas || state === 'playing' || state === 'stopped') {
    event.preventDefault();
  }
});
canvas.addEventListener('dblclick', toggleFullscreen);

// ---- Touch controls ---------------------------------------------------------------
let controlsTimer = 0;
const hideControls = () => {
  controls.classList.remove('shown');
  clearTimeout(controlsTimer);
};
const showControls = () => {
  controls.classList.add('shown');
  clearTimeout(controlsTimer);
  controlsTimer = setTimeout(hideControls, CONTROLS_MS);
};
onActivate(fullscreenButton, (event) => {
  event.stopPropagation();
  toggleFullscreen();
  showControls();
});
onActivate(document.getElementById('end'), (event) => {
  event.stopPropagation();
  hideControls();
  program._divizevEnd();
});

// ---- The canvas: the 4:3 picture, its backing store within the budget -----
// The drawable size for the canvas' CSS size and the density now.
const drawableSize = () => {
  const box = canvas.getBoundingClientRect();
  let density = window.devicePixelRatio || 1;
  const pixels = box.width * box.height * density * density;
  if (pixels > facts.pixelBudget) density *= Math.sqrt(facts.pixelBudget / pixels);
  return [Math.max(1, Math.round(box.width * density)),
          Math.max(1, Math.round(box.height * density))];
};
// Follows every change of size and of density (a window moved to another
// screen changes the density alone), from when the program is loaded.
const fitCanvas = () => {
  showHint();
  if (program === null) return;
  const [width, height] = drawableSize();
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    program._divizevResize(width, height);
  }
  body.dataset.backingStore = `${canvas.width}x${canvas.height}`;
};
let densityQuery = null;
const watchDensity = () => {
  if (densityQuery) densityQuery.removeEventListener('change', onDensity);
  densityQuery = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  densityQuery.addEventListener('change', onDensity);
};
const onDensity = () => {
  watchDensity();
  fitCanvas();
};
watchDensity();
window.addEventListener('resize', fitCanvas);
if (window.ResizeObserver) new ResizeObserver(fitCanvas).observe(canvas);
fitCanvas();

// ---- The greeting on an upright phone ------------------------------------------------
// A greeting line this many CSS pixels high or more reads at a glance.
const READABLE_LINE_PX = 12;
// Upright, the picture fills the phone's width and its lines can still be
// smaller: on the first greeting page the page says how to see them larger,
// below the picture, fading in and out with the page.
const readHint = document.getElementById('read-hint');
const hint = {seen: false, done: false};
const followGreeting = (page) => {
  if (page === 0 && !hint.done) {
    hint.seen = true;
    const line = canvas.getBoundingClientRect().height * facts.greetingLineShare;
    const small = portraitTouch() && line < READABLE_LINE_PX;
    if (small) readHint.textContent = `Turn your ${device()} sideways to read the greeting larger`;
    readHint.classList.toggle('shown', small);
  } else if (hint.seen && !hint.done) {
    hint.done = true;
    readHint.classList.remove('shown');
  }
};

// ---- The drawing context's life ----------------------------------------------------
let restoreTimer = 0;
canvas.addEventListener('webglcontextlost', (event) => {
  // Asks the browser to give the context back.
  event.preventDefault();
  if (program !== null) program._divizevDeviceLost();
  clearTimeout(restoreTimer);
  restoreTimer = setTimeout(() => {
    body.dataset.context = 'lost';
    say('The graphics card took the picture away and has not given it back. ' +
        'Reload the page to watch the show again.');
  }, RESTORE_WAIT_MS);
});
canvas.addEventListener('webglcontextrestored', () => {
  clearTimeout(restoreTimer);
  const restored = program !== null && program._divizevDeviceRestored() !== 0;
  body.dataset.context = restored ? 'restored' : 'lost';
  if (!restored) {
    say('The picture could not be made again. Reload the page to watch the show again.');
  } else if (body.dataset.state === 'playing') {
    overlay.hidden = true;
  }
});

const onShowState = (state) => {
  setState(state);
  if (state === 'ready') {
    say('');
    start.hidden = false;
    if (pendingStart) {
      pendingStart = false;
      startShow();
    }
  } else if (state === 'playing') {
    body.dataset.musicMs = '-1';
    clock.last = null;
  } else if (state === 'ended') {
    hideControls();
    tell('');
    say('Happy birthday!');
    again.hidden = false;
    again.focus();
  } else if (state === 'error') {
    canvas.hidden = true;
    say('divizev draws with WebGL, and this browser offers no WebGL. ' +
        'Try another browser, or turn hardware acceleration on.');
  }
};
const onFirstFrame = () => {
  times.firstFrame = performance.now();
  if (body.dataset.state === 'playing') overlay.hidden = true;
};
// The show time of the frame drawn and the music heard when its clock was
// read.
// Also the largest step of the show clock from one frame to the next in this
// run, and the most it ever moved further than the page's clock in one
// (which the show clock keeps within a few frames, however slow the frames).
const steps = {largest: 0, leap: 0};
const onFrame = (showMs, greetingPage) => {
  followGreeting(greetingPage);
  const frame = clock.frame ?? {music: -1, value: showMs, at: performance.now()};
  body.dataset.showMs = String(showMs);
  body.dataset.musicMs = String(Math.round(frame.music));
  if (clock.last !== null) {
    const step = frame.value - clock.last.value;
    steps.largest = Math.max(steps.largest, step);
    steps.leap = Math.max(steps.leap, step - (frame.at - clock.last.at));
    body.dataset.largestStepMs = String(Math.round(steps.largest));
    body.dataset.largestLeapMs = String(Math.round(steps.leap));
  }
  clock.last = frame;
  clock.frame = null;
};

// ---- Unpacking --------------------------------------------------------------
// Bytes as base64.
const base64 = (bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
};
const payload = (id) => {
  const text = document.getElementById(id).textContent.trim();
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
};
let unpacked = 0;
let packedTotal = 0;
// Inflates one gzip payload, moving the progress line as it goes.
const inflate = async (bytes) => {
  const reader = new Blob([bytes]).stream()
      .pipeThrough(new TransformStream({
        transform(chunk, controller) {
          unpacked += chunk.length;
          if (!pendingStart) {
            message.textContent = `Unpacking… ${Math.floor(100 * unpacked / packedTotal)} %`;
          }
          controller.enqueue(chunk);
        },
      }))
      .pipeThrough(new DecompressionStream('gzip')).getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    chunks.push(value);
    size += value.length;
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) { out.set(chunk, at); at += chunk.length; }
  return out;
};
// The data package: records of a 16-bit path length, the path, a 32-bit
// size and the bytes, little-endian; written into the program's files.
const writeFiles = (FS, bytes) => {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const decoder = new TextDecoder();
  let at = 0;
  while (at < bytes.length) {
    const pathLength = view.getUint16(at, true);
    const path = decoder.decode(bytes.subarray(at + 2, at + 2 + pathLength));
    const size = view.getUint32(at + 2 + pathLength, true);
    at += 6 + pathLength;
    const folder = path.substring(0, path.lastIndexOf('/'));
    if (folder) FS.mkdirTree(folder);
    FS.writeFile(path, bytes.subarray(at, at + size));
    at += size;
  }
};
const fail = (text) => {
  setState('error');
  start.hidden = true;
  say(text);
};

const unpack = async () => {
  if (!window.DecompressionStream || !window.WebAssembly) {
    fail('This browser is too old for divizev (it needs WebAssembly and DecompressionStream).');
    return;
  }
  const packed = ['program', 'code', 'data'].map(payload);
  packedTotal = packed.reduce((sum, bytes) => sum + bytes.length, 0);
  const [wasm, code, data] = await Promise.all(packed.map(inflate));
  if (!pendingStart) message.textContent = 'Preparing the show…';
  // The program is a module of its own: imported from a data: URL, which
  // loads from file:// as well as over http.
  const {default: createDivizev} = await import('data:text/javascript;base64,' + base64(code));
  const made = {
    canvas,
    wasmBinary: wasm,
    // The program is never fetched; without this it would make its URL
    // from its own (a data: URL, which has no folder).
    locateFile: (path) => path,
    fixedFps,
    preRun: [() => writeFiles(made.FS, data)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // What the program calls on the page.
    onShowState,
    onFirstFrame,
    onFrame,
    pageClock: () => clock.read(),
    drawableSize,
    soundOutput: audio,
    onAbort: (what) => fail('divizev stopped: ' + what),
    // The program ends (main returning, status 0) or an exception ends it.
    quit: (status, error) => {
      if (status !== 0) fail('divizev stopped: ' + error);
      throw error;
    },
    // Before the program sets the show up (and asks for the canvas' size).
    onRuntimeInitialized: () => {
      program = made;
      facts = JSON.parse(made.UTF8ToString(made._divizevPageFacts()));
      clock.show = new ShowClock(facts.musicCueMs, facts.soundWaitMs);
      clock.restart();
      if (hooks) globalThis.Module = made;
      fitCanvas();
      resolveProgram({program, facts});
    },
  };
  await createDivizev(made);
};
unpack().catch((error) => fail('divizev could not unpack: ' + error));

