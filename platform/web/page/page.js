// The page around divizev: unpacks the program and its data, waits for a
// click, tap or key (browsers start sound only after one), starts the show
// and the music together, and shows the end screen. Its sound output feeds
// the replayer's segments to an AudioWorklet.
'use strict';
(() => {
  const body = document.body;
  const canvas = document.getElementById('divizev');
  const overlay = document.getElementById('overlay');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  const note = document.getElementById('note');
  const query = new URLSearchParams(location.search);
  // ?fixed=N: the show clock steps 1000/N ms a frame; ?stop=MS: the picture
  // holds after the frame at show time MS; ?record=1: keeps a copy of the
  // sound handed to Web Audio for divizevTakeRecording.
  const wholeNumber = (name, fallback) => {
    const value = Number.parseInt(query.get(name) ?? '', 10);
    return Number.isFinite(value) && value >= 0 ? value : fallback;
  };
  const fixedFps = Math.min(wholeNumber('fixed', 0), 1000);
  const stopMs = wholeNumber('stop', -1);
  const recording = query.get('record') === '1';

  // When things happened, in ms of performance.now() (for the benchmark):
  // each state, the gesture, the first frame and the first sound played.
  const times = {};
  globalThis.divizevTimes = times;
  const setState = (state) => {
    body.dataset.state = state;
    times[state] = performance.now();
  };
  const say = (text) => { message.textContent = text; overlay.hidden = false; };

  // ---- Sound: the replayer's device (xmplayer/DeviceWeb.cpp) -------------
  const audio = {
    context: null,
    node: null,
    stream: 0,
    played: 0,
    handed: 0,
    gaps: 0,
    recorded: [],

    // Made inside the first gesture; false without Web Audio.
    async setUp() {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass || !window.AudioWorkletNode) return false;
      try {
        this.context = new AudioContextClass({sampleRate: 48000});
        const resumed = this.context.resume();
        // A module from a data: URL loads from file:// as well as over http.
        await this.context.audioWorklet.addModule(
            'data:text/javascript;base64,' + btoa(document.getElementById('worklet').textContent));
        this.node = new AudioWorkletNode(this.context, 'divizev-output',
                                         {numberOfInputs: 0, outputChannelCount: [2]});
        this.node.connect(this.context.destination);
        this.node.port.onmessage = (event) => {
          if (event.data.stream !== this.stream) return;
          if (times.firstSound === undefined) times.firstSound = performance.now();
          this.played = event.data.played;
          this.gaps = event.data.gaps;
          body.dataset.audioGaps = String(this.gaps);
          Module._xmWebPump();
        };
        await resumed;
        return true;
      } catch (error) {
        console.warn('divizev: no sound: ' + error);
        this.context = null;
        this.node = null;
        return false;
      }
    },
    open(rate) {
      if (!this.node || this.context.sampleRate !== rate) return false;
      this.stream += 1;
      this.played = 0;
      this.node.port.postMessage({type: 'open', stream: this.stream});
      return true;
    },
    start() {
      this.node.port.postMessage({type: 'start'});
      return true;
    },
    close() {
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
  globalThis.divizevAudio = audio;
  // For scripts: a show held by ?stop goes on to the frame at show time
  // `stopMs` (-1: without end).
  globalThis.divizevResume = (stopMs) => Module._divizevResume(stopMs);
  // The sound handed over since the last call: 16-bit stereo frames as
  // base64 (little-endian, left then right).
  globalThis.divizevTakeRecording = () => {
    const parts = audio.recorded;
    audio.recorded = [];
    let text = '';
    for (const part of parts) {
      const bytes = new Uint8Array(part.buffer, part.byteOffset, part.byteLength);
      for (let i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
    }
    return btoa(text);
  };

  // ---- Starting, ending, fullscreen ---------------------------------------
  let soundReady = null;  // the promise of the first gesture's set-up
  let starting = false;
  const startShow = async () => {
    const state = body.dataset.state;
    if (starting || (state !== 'ready' && state !== 'ended' && state !== 'stopped')) return;
    starting = true;
    times.gesture = performance.now();
    delete times.firstFrame;
    delete times.firstSound;
    if (soundReady === null) soundReady = audio.setUp();
    const sound = await soundReady;
    starting = false;
    if (!sound) {
      note.textContent = 'This browser has no Web Audio: the show runs without its music.';
      note.hidden = false;
    }
    overlay.hidden = true;
    again.hidden = true;
    canvas.focus();
    Module._divizevStart(stopMs);
  };
  overlay.addEventListener('click', () => { if (body.dataset.state === 'ready') startShow(); });
  overlay.addEventListener('touchend', (event) => {
    if (body.dataset.state === 'ready') { event.preventDefault(); startShow(); }
  });
  again.addEventListener('click', (event) => { event.stopPropagation(); startShow(); });
  const toggleFullscreen = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  };
  window.addEventListener('keydown', (event) => {
    if (body.dataset.state === 'ready' && !event.altKey && !event.ctrlKey && !event.metaKey) {
      startShow();
    } else if ((event.key === 'f' || event.key === 'F') && !event.repeat &&
               body.dataset.state !== 'loading') {
      toggleFullscreen();
    }
  });
  canvas.addEventListener('dblclick', toggleFullscreen);

  const onShowState = (state) => {
    setState(state);
    if (state === 'ready') {
      say('click to start');
    } else if (state === 'ended') {
      say('Happy birthday!');
      again.hidden = false;
    } else if (state === 'error') {
      canvas.hidden = true;
      say('divizev draws with WebGL, and this browser offers no WebGL. ' +
          'Try another browser, or turn hardware acceleration on.');
    }
  };

  // ---- Unpacking --------------------------------------------------------------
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
            message.textContent = `Unpacking… ${Math.floor(100 * unpacked / packedTotal)} %`;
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
    window.Module = {
      canvas,
      wasmBinary: wasm,
      fixedFps,
      preRun: [() => writeFiles(Module.FS, data)],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onShowState,
      onFirstFrame: () => { times.firstFrame = performance.now(); },
      onAbort: (what) => fail('divizev stopped: ' + what),
    };
    const script = document.createElement('script');
    script.textContent = new TextDecoder().decode(code);
    document.body.appendChild(script);
  };
  unpack().catch((error) => fail('divizev could not unpack: ' + error));
})();
