// The page around divizev: unpacks the program and its data, waits for a
// click, tap or key (browsers start sound only after one), starts the show
// and its music, keeps the show's clock on the music being heard, sizes the
// canvas to the picture, offers touch controls, and shows the end screen.
// Its sound output feeds the replayer's segments to an AudioWorklet.
'use strict';
(() => {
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
  // holds after the frame at show time MS; ?record=1: keeps a copy of the
  // sound handed to Web Audio for divizevTakeRecording.
  const wholeNumber = (name, fallback) => {
    const value = Number.parseInt(query.get(name) ?? '', 10);
    return Number.isFinite(value) && value >= 0 ? value : fallback;
  };
  const fixedFps = Math.min(wholeNumber('fixed', 0), 1000);
  const stopMs = wholeNumber('stop', -1);
  const recording = query.get('record') === '1';

  // The show starts its music at this show time (demo/Demo.cpp's cue).
  const MUSIC_CUE_MS = 1000;
  // The replayer's rate: what the page hands to the output.
  const MUSIC_RATE = 48000;
  // How long a start waits for the sound output before the show goes on
  // without it.
  const SOUND_WAIT_MS = 1000;
  // Music heard this far behind the picture (it started late, after a
  // silent start) skips ahead to it rather than holding the picture.
  const JOIN_MS = 250;
  // How far ahead of the picture such music is asked to join.
  const SKIP_LEAD_MS = 150;
  // The most pixels the canvas' backing store gets: the 4:3 picture at
  // 1280 x 960. A phone held upright at density 3 (1170 x 878) stays within
  // it at its full density; larger screens and densities are drawn at this
  // size and scaled up by the browser, which keeps a phone-class GPU at 60
  // frames per second (every frame fills each pixel several times over).
  const PIXEL_BUDGET = 1280 * 960;
  // How far the music heard is carried on past the output's last timestamp
  // (outputs tell the time every few milliseconds).
  const EXTRAPOLATE_MS = 12;
  // Touch controls fade after this long without a tap.
  const CONTROLS_MS = 4000;
  // A lost drawing context not given back within this long is reported.
  const RESTORE_WAIT_MS = 3000;

  // When things happened, in ms of performance.now() (for the benchmark):
  // each state, the gesture, the first frame and the first sound played.
  const times = {};
  globalThis.divizevTimes = times;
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
        this.context.resume().catch(() => {});
      }
    },
    heard(data) {
      if (data.stream !== this.stream) return;
      if (times.firstSound === undefined && data.played > 0) times.firstSound = performance.now();
      this.played = data.played;
      this.gaps = data.gaps;
      this.report = data;
      body.dataset.audioGaps = String(this.gaps);
      Module._xmWebPump();
    },
    // The music being heard now, in ms from its start; -1 before its first
    // frame is heard. From the output's clock: the frame it plays now and
    // where the worklet said that frame is in the music.
    musicMs() {
      const report = this.report;
      if (report === null || this.context === null) return -1;
      const context = this.context;
      const rate = context.sampleRate;
      // The output frame heard now; never past what has been rendered.
      let frame = context.currentTime * rate;
      const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
      if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
        // Carried on from the output's last word for a little while only:
        // an output running late (a busy machine) stops the music, and a
        // picture run on past it would have to wait for it.
        const since = Math.min(performance.now() - stamp.performanceTime, EXTRAPOLATE_MS);
        frame = Math.min(frame, (stamp.contextTime + Math.max(0, since) / 1000) * rate);
      } else {
        frame -= ((context.outputLatency || 0) + (context.baseLatency || 0)) * rate;
      }
      let position = report.position + (frame - report.frame) * report.step;
      if (report.starved) position = Math.min(position, report.end);
      position = Math.min(position, this.handed);
      return position < 0 ? -1 : position * 1000 / MUSIC_RATE;
    },
    // Drops the music up to `ms` (it joined late).
    skipTo(ms) {
      this.skipFrames = Math.round(ms * MUSIC_RATE / 1000);
      if (this.node) this.node.port.postMessage({type: 'skip', to: this.skipFrames});
    },
    // True while a skip has not reached its frame.
    skipping() { return this.report !== null && this.report.played < this.skipFrames; },
    skipFrames: 0,
    open(rate) {
      if (!this.node) return false;
      this.stream += 1;
      this.played = 0;
      this.handed = 0;
      this.report = null;
      this.skipFrames = 0;
      this.node.port.postMessage({type: 'open', stream: this.stream, rate});
      return true;
    },
    start() {
      this.node.port.postMessage({type: 'start'});
      return true;
    },
    close() {
      this.report = null;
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

  // ---- The show's clock ---------------------------------------------------------
  // The program reads it as its millisecond counter (0 at the run's start).
  // While music is heard it is the music's position plus the cue, never
  // going back: a picture ahead of the music waits for it, one behind
  // catches up. Before the cue, without music, or while the output has not
  // started, it runs on the page's clock from where it is.
  const clock = {
    value: 0,
    pageAt: 0,
    frameMusic: null,  // the music at the first read of the frame being drawn
    restart() {
      this.value = 0;
      this.pageAt = performance.now();
      this.frameMusic = null;
    },
    read() {
      const now = performance.now();
      const music = body.dataset.state === 'playing' ? audio.musicMs() : -1;
      let value = this.value + (now - this.pageAt);
      if (music >= 0) {
        const target = MUSIC_CUE_MS + music;
        const skipping = audio.skipping();
        if (this.value - target > JOIN_MS && !skipping) {
          // The music came up late: it joins the picture a little ahead of
          // where it is (the skip takes a few blocks), and the picture
          // waits for it there.
          const latency = (audio.context.outputLatency || audio.context.baseLatency || 0) * 1000;
          audio.skipTo(this.value - MUSIC_CUE_MS + latency + SKIP_LEAD_MS);
        } else if (!skipping || this.value - target <= JOIN_MS) {
          value = Math.max(this.value, target);
        }
      }
      this.value = value;
      this.pageAt = now;
      if (this.frameMusic === null) this.frameMusic = music;
      return value;
    },
  };

  // ---- Starting, ending, fullscreen ---------------------------------------
  const wait = (ms) => new Promise((resolve) => setTimeout(() => resolve(false), ms));
  let pendingStart = false;  // a gesture came while unpacking
  let starting = false;
  const portraitTouch = () =>
    matchMedia('(pointer: coarse)').matches && innerHeight > innerWidth;
  const showHint = () => {
    document.getElementById('turn').hidden = !portraitTouch();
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
    if (portraitTouch() && document.documentElement.requestFullscreen && !document.fullscreenElement) {
      document.documentElement.requestFullscreen({navigationUI: 'hide'}).then(() => {
        if (screen.orientation && screen.orientation.lock) {
          return screen.orientation.lock('landscape');
        }
        return undefined;
      }).catch(() => {});
    }
    start.hidden = true;
    again.hidden = true;
    say('Starting…');
    const sound = await Promise.race([audio.ready, wait(SOUND_WAIT_MS)]);
    if (sound) {
      await Promise.race([new Promise((resolve) => {
        if (audio.running()) resolve(true);
        audio.context.addEventListener('statechange', () => {
          if (audio.running()) resolve(true);
        });
      }), wait(SOUND_WAIT_MS)]);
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
    clock.restart();
    canvas.focus();
    Module._divizevStart(stopMs);
  };

  const toggleFullscreen = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  };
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
    if (key === 'f' || key === 'F') {
      if (!event.repeat && !event.ctrlKey && !event.metaKey && !event.altKey) toggleFullscreen();
      return;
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
  onActivate(document.getElementById('fullscreen'), (event) => {
    event.stopPropagation();
    toggleFullscreen();
    showControls();
  });
  onActivate(document.getElementById('end'), (event) => {
    event.stopPropagation();
    hideControls();
    Module._divizevEnd();
  });

  // ---- The canvas: the 4:3 picture, its backing store within the budget -----
  // The drawable size for the canvas' CSS size and the density now.
  const drawableSize = () => {
    const box = canvas.getBoundingClientRect();
    let density = window.devicePixelRatio || 1;
    const pixels = box.width * box.height * density * density;
    if (pixels > PIXEL_BUDGET) density *= Math.sqrt(PIXEL_BUDGET / pixels);
    return [Math.max(1, Math.round(box.width * density)),
            Math.max(1, Math.round(box.height * density))];
  };
  // Follows every change of size and of density (a window moved to another
  // screen changes the density alone).
  const fitCanvas = () => {
    const [width, height] = drawableSize();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      if (window.Module && Module._divizevResize) Module._divizevResize(width, height);
    }
    body.dataset.backingStore = `${canvas.width}x${canvas.height}`;
    showHint();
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

  // ---- The drawing context's life ----------------------------------------------------
  let restoreTimer = 0;
  // body.dataset.context: 'lost' from the loss until the context is back,
  // then 'restored', or 'failed' when the picture could not be made again.
  // The show runs on meanwhile (its frames draw nothing), as the music does.
  canvas.addEventListener('webglcontextlost', (event) => {
    // Asks the browser to give the context back.
    event.preventDefault();
    body.dataset.context = 'lost';
    if (window.Module && Module._divizevDeviceLost) Module._divizevDeviceLost();
    clearTimeout(restoreTimer);
    restoreTimer = setTimeout(() => {
      say('The graphics card took the picture away and has not given it back. ' +
          'Reload the page to watch the show again.');
    }, RESTORE_WAIT_MS);
  });
  canvas.addEventListener('webglcontextrestored', () => {
    clearTimeout(restoreTimer);
    const restored = Module._divizevDeviceRestored() !== 0;
    body.dataset.context = restored ? 'restored' : 'failed';
    if (!restored) {
      say('The picture could not be made again. Reload the page to watch the show again.');
    } else if (body.dataset.state === 'playing' || body.dataset.state === 'stopped') {
      // Also the note of a context that took long to come back.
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
  const onFrame = (showMs) => {
    body.dataset.showMs = String(showMs);
    body.dataset.musicMs = String(Math.round(clock.frameMusic ?? -1));
    clock.frameMusic = null;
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
    window.Module = {
      canvas,
      wasmBinary: wasm,
      fixedFps,
      preRun: [() => writeFiles(Module.FS, data)],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onShowState,
      onFirstFrame,
      onFrame,
      pageClock: () => clock.read(),
      drawableSize,
      onAbort: (what) => fail('divizev stopped: ' + what),
    };
    const script = document.createElement('script');
    script.textContent = new TextDecoder().decode(code);
    document.body.appendChild(script);
  };
  unpack().catch((error) => fail('divizev could not unpack: ' + error));
})();
