// The page's side of farmhop: loads and starts the module with the options of the address
// (?host=page to play the host from JavaScript, ?seed=N; opened as a file, it says the folder must
// be served over http instead) behind a loading screen that counts the downloads, starts the
// sound at the first touch, click or key, keeps the screen awake during a run, offers a
// full-screen button, pauses the game and its sound while the page is hidden, and offers
// window.farmhop to a web host.
//
// window.farmhop:
//   state()                         the simulator's dump of the game, as an object
//   sendMessage(target, method, arg) a host message ('' as target: the game's message receiver)
//   onHostCall = (method, args) =>  every call the game makes on its host
//   onMessage = (method, arg) =>    every message the game's receiver took
//   layout()                        the canvas's size and the buttons on screen, in CSS pixels
//   hold(true|false)                stops the game between frames / lets it go on
//   frames()                        frames the game has run
//   look()                          the animal, what a hop forward/left/right meets, the runners
//   press(name), call(path, kind, operation[, arg])   the simulator's press and call; '' or the problem
//   logs                            the game's log lines so far (the last 500)
//   bestRuns()                      the best runs the game reported ("runEnded"), best first:
//                                   [{rows, coins}], kept in localStorage under farmhop.best
//   firstFrameMs                    when the first frame was drawn (ms since the page opened)
//   loading()                       the downloads: {name: {loaded, total}} in bytes (total 0: unknown)
//   sound()                         'none' before the first gesture, then the audio context's state
//   inRun()                         a run is in play (the screen is kept awake meanwhile)
//   awake()                         the page holds a screen wake lock now
'use strict';
(function () {
  const params = new URLSearchParams(window.location.search);
  const args = [];
  const host = params.get('host');
  if (host) args.push('--host', host === 'page' ? 'script' : host);
  const seed = params.get('seed');
  if (seed) args.push('--seed', seed);
  // ?events: every log line of the game in the console too, not only a line per run and problems.
  const events = params.has('events');

  // Every audio context the game opens, to suspend while the page is hidden and resume after.
  // The game opens its sound at the first gesture, so that the context starts running.
  const audioContexts = [];
  const BaseAudioContext = window.AudioContext || window.webkitAudioContext;
  if (BaseAudioContext) {
    window.AudioContext = class extends BaseAudioContext {
      constructor(...rest) {
        super(...rest);
        audioContexts.push(this);
      }
    };
    window.webkitAudioContext = window.AudioContext;
  }
  let unlocked = false;
  let gameStarted = false;  // the game's main has run: it can open its sound when asked
  const gestures = ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown', 'click'];
  function unlockSound() {
    // A touch's pointerdown is no activation yet (its touchend is): sound opened then would wait.
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
    unlocked = true;
    if (gameStarted) Module._farmhop_start_sound();
    for (const c of audioContexts) if (c.state === 'suspended' && !document.hidden) c.resume();
    for (const g of gestures) window.removeEventListener(g, unlockSound, true);
  }
  for (const g of gestures) window.addEventListener(g, unlockSound, true);

  function showProblem(text) {
    const loading = document.getElementById('loading');
    if (loading) loading.remove();
    const box = document.getElementById('problem');
    box.textContent = text;
    box.style.display = 'block';
  }

  const kBestKey = 'farmhop.best';
  const kBestRuns = 5;

  // The page's part of two optional host methods, whoever plays the host: a buzz of the device
  // (where the browser can), and the run's end kept in a best-of list ("ROWS,COINS").
  function hostCall(method, args) {
    if (method === 'vibrate') {
      const ms = parseInt(args[0], 10);
      if (ms > 0 && navigator.vibrate) navigator.vibrate(ms);
    } else if (method === 'runEnded') {
      const m = /^\s*(\d+)\s*,\s*(\d+)\s*$/.exec(args[0] || '');
      if (!m) return;
      const run = { rows: Number(m[1]), coins: Number(m[2]) };
      console.info(`farmhop: run over: ${run.rows} rows, ${run.coins} coins`);
      const list = farmhop.bestRuns();
      let at = 0;
      while (at < list.length && (list[at].rows > run.rows || (list[at].rows === run.rows && list[at].coins >= run.coins))) ++at;
      if (at >= kBestRuns) return;
      list.splice(at, 0, run);
      try {
        localStorage.setItem(kBestKey, JSON.stringify(list.slice(0, kBestRuns)));
      } catch (e) {
        console.warn('farmhop: the best runs cannot be kept:', e.message);
      }
    }
  }

  const farmhop = {
    ready: false,
    firstFrameMs: null,
    logs: [],
    onHostCall: null,
    onMessage: null,
    state() {
      return JSON.parse(Module.UTF8ToString(Module._farmhop_state()));
    },
    hold(held) {
      Module._farmhop_hold(held ? 1 : 0);
    },
    frames() {
      return Module._farmhop_frames();
    },
    look() {
      return JSON.parse(Module.UTF8ToString(Module._farmhop_look()));
    },
    layout() {
      return JSON.parse(Module.UTF8ToString(Module._farmhop_layout()));
    },
    sendMessage(target, method, arg) {
      Module.ccall('farmhop_send_message', null, ['string', 'string', 'string'],
                   [String(target || ''), String(method), arg === undefined ? '' : String(arg)]);
    },
    press(name) {
      return Module.ccall('farmhop_press', 'string', ['string'], [String(name)]);
    },
    bestRuns() {
      try {
        const list = JSON.parse(localStorage.getItem(kBestKey) || '[]');
        return Array.isArray(list) ? list.filter((r) => Number.isInteger(r.rows) && Number.isInteger(r.coins)) : [];
      } catch (e) {
        return [];
      }
    },
    loading() {
      return JSON.parse(JSON.stringify(downloads));
    },
    inRun() {
      return inRun;
    },
    awake() {
      return wakeLock !== null && typeof wakeLock.then !== 'function';
    },
    sound() {
      return audioContexts.length ? audioContexts[audioContexts.length - 1].state : 'none';
    },
    call(path, kind, operation, arg) {
      return Module.ccall('farmhop_call', 'string', ['string', 'string', 'string', 'string', 'number'],
                          [path, kind, operation, arg === undefined ? '' : String(arg),
                           arg === undefined ? 0 : 1]);
    },
  };
  window.farmhop = farmhop;

  function line(text) {
    let entry;
    try {
      entry = JSON.parse(text);
    } catch (e) {
      console.warn('farmhop: unreadable line from the game:', text);
      return;
    }
    if ('log' in entry) {
      farmhop.logs.push(entry.log);
      if (farmhop.logs.length > 500) farmhop.logs.shift();
      if (events) console.info('farmhop:', entry.log);
    } else if ('error' in entry) {
      console.error('farmhop:', entry.error.text || JSON.stringify(entry.error));
    } else if ('host_call' in entry) {
      hostCall(entry.host_call.method, entry.host_call.args || []);
      if (farmhop.onHostCall) farmhop.onHostCall(entry.host_call.method, entry.host_call.args);
    } else if ('message' in entry) {
      if (farmhop.onMessage) farmhop.onMessage(entry.message.method, entry.message.arg);
    }
  }

  var Module = {
    arguments: args,
    canvas: document.getElementById('canvas'),
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    farmhopLine: line,
    farmhopInRun(running) {
      inRun = running;
      keepAwake();
    },
    farmhopSoundReady() {
      gameStarted = true;
      return unlocked;
    },
    farmhopFirstFrame() {
      farmhop.firstFrameMs = performance.now();
      farmhop.ready = true;
      loadingScreen.remove();
      window.dispatchEvent(new Event('farmhop-ready'));
      keepOffline();
    },
    onAbort(what) {
      showProblem('The game stopped: ' + what);
    },
  };
  window.Module = Module;

  // The screen stays on during a run, where the browser offers a wake lock: asked for when a run
  // goes into play, let go when it ends or pauses; the browser lets it go itself when the page
  // hides. A browser without the API, or one that refuses, changes nothing.
  let inRun = false;
  let wakeLock = null;  // the lock, or the promise of one
  function keepAwake() {
    const want = inRun && !document.hidden;
    if (want && !wakeLock && navigator.wakeLock) {
      const asked = navigator.wakeLock.request('screen');
      wakeLock = asked;
      asked.then((lock) => {
        if (wakeLock !== asked) return lock.release();
        wakeLock = lock;
        lock.addEventListener('release', () => {
          if (wakeLock === lock) wakeLock = null;
        });
        if (!inRun || document.hidden) keepAwake();
      }, () => {
        if (wakeLock === asked) wakeLock = null;
      });
    } else if (!want && wakeLock) {
      const held = wakeLock;
      wakeLock = null;
      if (typeof held.then !== 'function') held.release().catch(() => {});
    }
  }

  // The full-screen button, where the browser can show the page full screen.
  const fullscreen = document.getElementById('fullscreen');
  if (document.fullscreenEnabled && fullscreen) {
    fullscreen.hidden = false;
    fullscreen.addEventListener('click', () => {
      const done = document.fullscreenElement ? document.exitFullscreen()
                                              : document.documentElement.requestFullscreen({ navigationUI: 'hide' });
      done.catch((e) => console.warn('farmhop: full screen:', e.message));
    });
    document.addEventListener('fullscreenchange', () => {
      fullscreen.classList.toggle('on', !!document.fullscreenElement);
      fullscreen.setAttribute('aria-label', document.fullscreenElement ? 'Leave full screen' : 'Full screen');
    });
  }

  document.addEventListener('visibilitychange', () => {
    const hidden = document.hidden;
    keepAwake();
    if (Module._farmhop_set_hidden) Module._farmhop_set_hidden(hidden ? 1 : 0);
    for (const c of audioContexts) {
      if (hidden && c.state === 'running') c.suspend();
      else if (!hidden && unlocked && c.state === 'suspended') c.resume();
    }
  });
  window.addEventListener('pagehide', () => {
    if (Module._farmhop_flush) Module._farmhop_flush();
  });
  // Once the game runs, the service worker (sw.js) keeps this build's files for the next visits,
  // with or without a network. Browsers offer it over https and on this machine's own addresses.
  // A kept build asks the server for a newer one at each visit (when there is a network): the
  // browsers' own checks may wait a day.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.getRegistration().then((kept) => {
      if (!kept || !kept.active) return navigator.serviceWorker.register('sw.js');
      if (navigator.onLine !== false) return kept.update();
    }).catch((e) => {
      console.warn('farmhop: the game cannot be kept for playing offline:', e.message);
    });
  }
  window.addEventListener('error', (e) => showProblem('The game could not load: ' + e.message));

  // Opened as a file, the browser refuses the game's own downloads (the wasm and its data) and
  // would only say "Script error.": the folder has to come from a web server.
  if (window.location.protocol === 'file:') {
    showProblem('This page must be served over http, not opened as a file: run ./farmhop web, ' +
                'or serve this folder with any web server (for example: python3 -m http.server, ' +
                'then open http://localhost:8000/).');
    return;
  }

  // The app's manifest (installing the game), linked only when served: a page from a file may not
  // read it.
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.appendChild(manifest);

  // The three downloads start together, each counted as its bytes arrive: the wasm is compiled
  // while it streams in, and the module's script runs once it and the data file are here (the
  // data is handed to it, so it asks for nothing more).
  const downloads = {};
  function download(name) {
    return fetch(name).then((response) => {
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status} ${response.statusText}`);
      const length = Number(response.headers.get('Content-Length'));
      // A compressed response's length counts other bytes than the stream gives.
      const entry = (downloads[name] = {
        loaded: 0,
        total: length > 0 && !response.headers.get('Content-Encoding') ? length : 0,
      });
      showProgress();
      if (!response.body || typeof TransformStream !== 'function') return response;
      const counted = response.body.pipeThrough(new TransformStream({
        transform(chunk, out) {
          entry.loaded += chunk.byteLength;
          showProgress();
          out.enqueue(chunk);
        },
      }));
      return new Response(counted, { status: response.status, headers: response.headers });
    });
  }
  const loadingScreen = document.getElementById('loading');
  const loadingBar = loadingScreen.querySelector('.bar > div');
  const loadingText = loadingScreen.querySelector('.text');
  const megabytes = (n) => (n / 1048576).toFixed(1);
  function showProgress() {
    let loaded = 0;
    let total = 0;
    let known = true;
    for (const d of Object.values(downloads)) {
      loaded += d.loaded;
      total += d.total;
      known = known && d.total > 0;
    }
    known = known && Object.keys(downloads).length === 3 && total > 0;
    loadingText.textContent = known ? `Loading ${megabytes(Math.min(loaded, total))} of ${megabytes(total)} MB`
                                    : `Loading ${megabytes(loaded)} MB`;
    const share = known ? Math.min(1, loaded / total) : 0;
    loadingBar.style.width = `${(share * 100).toFixed(1)}%`;
    loadingScreen.setAttribute('aria-valuenow', String(Math.round(share * 100)));
  }
  function failed(e) {
    showProblem('The game could not load: ' + (e && e.message ? e.message : e));
  }
  const wasm = download('farmhop.wasm').then((response) => {
    const type = response.headers.get('Content-Type') || '';
    // Streaming needs the wasm's own type; a server that names it otherwise gets the slow way.
    return type.startsWith('application/wasm') && WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(response)
      : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  });
  wasm.catch(failed);
  Module.instantiateWasm = (imports, receive) => {
    wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch(failed);
    return {};
  };
  Promise.all([download('farmhop.js').then((r) => r.text()), download('farmhop.data').then((r) => r.arrayBuffer())])
    .then(([code, data]) => {
      Module.getPreloadedPackage = () => {
        const handed = data;
        data = null;
        return handed;
      };
      const game = document.createElement('script');
      game.textContent = code;
      document.body.appendChild(game);
    }, failed);
})();
