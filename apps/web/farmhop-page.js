// The page's side of farmhop: loads and starts the module with the options of the address
// (?host=page to play the host from JavaScript, ?seed=N; opened as a file, it says the folder must
// be served over http instead), unlocks sound on the first touch, click or key, pauses
// the game and its sound while the page is hidden, and offers window.farmhop to a web host.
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

  // Every audio context the game opens, to resume on the first gesture (browsers start them
  // suspended) and to suspend while the page is hidden.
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
  const gestures = ['pointerdown', 'touchend', 'mousedown', 'keydown', 'click'];
  function unlockSound() {
    unlocked = true;
    for (const c of audioContexts) if (c.state === 'suspended' && !document.hidden) c.resume();
    for (const g of gestures) window.removeEventListener(g, unlockSound, true);
  }
  for (const g of gestures) window.addEventListener(g, unlockSound, true);

  function showProblem(text) {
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
    farmhopFirstFrame() {
      farmhop.firstFrameMs = performance.now();
      farmhop.ready = true;
      window.dispatchEvent(new Event('farmhop-ready'));
    },
    onAbort(what) {
      showProblem('The game stopped: ' + what);
    },
  };
  window.Module = Module;

  document.addEventListener('visibilitychange', () => {
    const hidden = document.hidden;
    if (Module._farmhop_set_hidden) Module._farmhop_set_hidden(hidden ? 1 : 0);
    for (const c of audioContexts) {
      if (hidden && c.state === 'running') c.suspend();
      else if (!hidden && unlocked && c.state === 'suspended') c.resume();
    }
  });
  window.addEventListener('pagehide', () => {
    if (Module._farmhop_flush) Module._farmhop_flush();
  });
  window.addEventListener('error', (e) => showProblem('The game could not load: ' + e.message));

  // Opened as a file, the browser refuses the game's own downloads (the wasm and its data) and
  // would only say "Script error.": the folder has to come from a web server.
  if (window.location.protocol === 'file:') {
    showProblem('This page must be served over http, not opened as a file: run ./farmhop web, ' +
                'or serve this folder with any web server (for example: python3 -m http.server, ' +
                'then open http://localhost:8000/).');
    return;
  }
  const game = document.createElement('script');
  game.src = 'farmhop.js';
  game.async = true;
  document.body.appendChild(game);
})();
