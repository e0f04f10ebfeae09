// The browser build in a real browser: Debian's Chromium, headless, driven through Playwright.
// Each test opens the page as a player would (a fresh browser profile, real touches through the
// browser's input pipeline) and reads the game through window.farmhop.
//   FARMHOP_PAGE          the built page (build/web/page)
//   FARMHOP_NODE_MODULES  where playwright-core is installed
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..', '..');
const { serve } = await import(join(root, 'apps', 'web', 'serve.mjs'));
const { chromium } = await import(join(process.env.FARMHOP_NODE_MODULES, 'playwright-core', 'index.mjs'));
const pageDir = process.env.FARMHOP_PAGE;

const kMaxDownloadBytes = 3 * 1024 * 1024;
const kMaxFirstFrameMs = 1000;
const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kDesktop = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, hasTouch: true };

let server;
let base;
before(async () => {
  server = await serve(pageDir, 0, (method, url, status) => {
    if (status >= 400) console.log(`server: ${method} ${url} -> ${status}`);
  });
  base = `http://127.0.0.1:${server.address().port}/`;
});
after(() => server.close());

// A browser with a fresh profile, and a record of everything that went wrong on its page: console
// errors, uncaught exceptions, failed requests and error responses. `bytes` counts the bodies of
// every response of the last load.
async function openBrowser(device) {
  const profile = mkdtempSync(join(tmpdir(), 'farmhop-web-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check'],
    ...device,
  });
  const page = context.pages()[0] || (await context.newPage());
  const record = { context, page, problems: [], bytes: 0, files: [] };
  page.on('console', (m) => {
    if (m.type() === 'error') record.problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => record.problems.push(`uncaught: ${e.message}`));
  page.on('requestfailed', (r) => record.problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
  page.on('response', async (r) => {
    if (r.status() >= 400) record.problems.push(`HTTP ${r.status()}: ${r.url()}`);
    try {
      const body = await r.body();
      record.bytes += body.length;
      record.files.push(`${new URL(r.url()).pathname} ${body.length}`);
    } catch {
      // a response without a body (a redirect, a data: URL)
    }
  });
  record.close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return record;
}

async function load(record, query = '') {
  record.bytes = 0;
  record.files = [];
  await record.page.goto(base + query);
  await record.page.waitForFunction(() => window.farmhop && window.farmhop.ready, null, { timeout: 15000 });
  return record.page;
}

const state = (page) => page.evaluate(() => window.farmhop.state());

// Polls the game's state until `ok(state)` holds; fails with the last state after `ms`.
async function until(page, what, ok, ms = 8000) {
  const end = Date.now() + ms;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (ok(s)) return s;
    await page.waitForTimeout(50);
  }
  assert.fail(`timed out waiting for ${what}; last state: ${JSON.stringify(s)}`);
}

async function button(page, name) {
  const layout = await page.evaluate(() => window.farmhop.layout());
  const found = layout.buttons.find((b) => b.name === name);
  assert.ok(found, `no button '${name}' on screen: ${JSON.stringify(layout.buttons.map((b) => b.name))}`);
  return { ...found, x: found.x + found.width / 2, y: found.y + found.height / 2 };
}

// A real swipe through the browser's touch pipeline: down, four moves, up, a frame apart (or all
// at once while the game is held: the event input still makes a began, a moved and an ended
// frame of them).
async function swipe(session, from, to, paced = true) {
  const point = (t) => [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 1 }];
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(0) });
  for (let i = 1; i <= 4; ++i) {
    if (paced) await new Promise((done) => setTimeout(done, 16));
    await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(i / 4) });
  }
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Taps a button where the layout shows it, once it takes touches, again if the first tap came
// before the game was listening (as a player would), until `done(state)`.
async function tapButton(page, name, what, done) {
  for (let attempt = 0; attempt < 4; ++attempt) {
    const end = Date.now() + 5000;
    let b = await button(page, name);
    while (!b.interactable && Date.now() < end) {
      await page.waitForTimeout(50);
      b = await button(page, name);
    }
    await page.touchscreen.tap(b.x, b.y);
    try {
      return await until(page, what, done, 1500);
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

// Taps the check-life button and then the title, as a player starts a run.
async function startRun(page) {
  await until(page, 'the check-life view', (s) => s.check_life_view && s.game_state === 'ReadyStatus');
  await tapButton(page, 'CheckLifeButton', 'the life check to pass', (s) => !s.check_life_view && s.allow_touch);
  return tapButton(page, 'TitleButton', 'the run to start', (s) => s.game_state === 'PlayerStatus');
}

// Seconds before a runner comes within reach of the cell (x, z).
function contactSeconds(look, x, z) {
  let soonest = Infinity;
  for (const r of look.runners) {
    if (Math.abs(r.x - x) > 0.6) continue;
    const gap = z - r.z;
    if (Math.abs(gap) < 1.2) return 0;
    if (r.vz !== 0 && Math.sign(r.vz) === Math.sign(gap)) soonest = Math.min(soonest, (Math.abs(gap) - 1.2) / Math.abs(r.vz));
  }
  return soonest;
}

// The move a careful player makes now, or null to wait: forward when the cell ahead stays clear
// long enough, around a tree or water, and out of the way of a runner that is coming.
function chooseMove(look) {
  const { x, z } = look.player;
  const danger = (tx, tz) => contactSeconds(look, tx, tz);
  const target = { forward: [x + 1, z], left: [x, z + 1], right: [x, z - 1], back: [x - 1, z] };
  const open = (name) => (look[name] === undefined || look[name] === 'free') && Math.abs(target[name][1]) <= 4;
  // A hop lands a few frames after the swipe; the cell must stay clear a while after.
  const clear = (name) => open(name) && danger(...target[name]) > 1.0;
  if (danger(x, z) < 0.6) return ['forward', 'left', 'right', 'back'].find(clear) || null;
  if (open('forward')) return clear('forward') ? 'forward' : null;
  if (look.forward === 'runner') return null;
  return (z > 0 ? ['right', 'left'] : ['left', 'right']).find(clear) || null;
}

// Swipes forward until the far record reaches `rows`. A player takes in the whole screen at a
// glance; the test, slower, holds the game from its last look until its swipe is queued, then
// lets the game run the swipe. Returns the last state; fails if the animal dies.
async function hopForward(page, session, rows) {
  const centre = await page.evaluate(() => ({ x: innerWidth / 2, y: innerHeight / 2 }));
  const reach = 80;
  const strokeTo = {
    forward: { x: centre.x, y: centre.y - reach },
    left: { x: centre.x - reach, y: centre.y },
    right: { x: centre.x + reach, y: centre.y },
    back: { x: centre.x, y: centre.y + reach },
  };
  const end = Date.now() + 150000;
  let swipes = 0;
  const glance = (held) => page.evaluate((h) => {
    if (h) window.farmhop.hold(true);
    return { s: window.farmhop.state(), look: window.farmhop.look() };
  }, held);
  try {
    while (Date.now() < end) {
      let { s, look } = await glance(false);
      assert.equal(s.game_state, 'PlayerStatus', `the run ended after ${swipes} swipes: ${JSON.stringify(s)}`);
      if (s.how_far >= rows) return { state: s, swipes };
      if (s.player.hopping || !chooseMove(look)) {
        await page.waitForTimeout(40);
        continue;
      }
      ({ s, look } = await glance(true));
      const choice = s.player.hopping || s.game_state !== 'PlayerStatus' ? null : chooseMove(look);
      if (process.env.FARMHOP_WEB_DEBUG) console.log(JSON.stringify({ choice, look }));
      if (choice) {
        await swipe(session, centre, strokeTo[choice], false);
        ++swipes;
      }
      await page.evaluate(() => window.farmhop.hold(false));
      await page.waitForTimeout(100);
    }
  } finally {
    await page.evaluate(() => window.farmhop.hold(false));
  }
  assert.fail(`the far record did not reach ${rows} rows in time`);
}

// The screenshot's pixels, decoded by the browser itself: [r, g, b] of every 4th pixel.
async function screenshotPixels(page) {
  const png = await page.locator('#canvas').screenshot();
  return page.evaluate(async (b64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${b64}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(image, 0, 0);
    const data = ctx.getImageData(0, 0, image.width, image.height).data;
    const out = [];
    for (let i = 0; i < data.length; i += 16) out.push([data[i], data[i + 1], data[i + 2]]);
    return out;
  }, png.toString('base64'));
}

// Hides or shows the page as another tab or a locked phone would (the visibility events).
function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The share of the screenshot's pixels in the ground's colours, and how many colours it has.
async function groundShare(page) {
  const pixels = await screenshotPixels(page);
  const palette = JSON.parse(readFileSync(join(root, 'assets', 'palette.json'), 'utf8')).colors;
  const colours = Object.keys(palette).filter((n) => /^(grass|track)/.test(n)).map((n) => hexColour(palette[n]));
  // Lighting and fog shade a surface: a distance of 40 still tells grass and track from the sky.
  const ground = pixels.filter((p) => colours.some((c) => Math.hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]) < 40)).length;
  return { ground: ground / pixels.length, distinct: new Set(pixels.map((p) => p.join(','))).size };
}

function hexColour(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

describe('the page', () => {
  test('loads with no error and no failed request, within the size and first-frame targets', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      // The machine is shared: the best of up to five loads is the page's own speed.
      const firstFrames = [];
      let bytes = 0;
      for (let i = 0; i < 5; ++i) {
        const page = await load(browser);
        firstFrames.push(await page.evaluate(() => window.farmhop.firstFrameMs));
        if (i === 0) bytes = browser.bytes;
        if (Math.min(...firstFrames) < kMaxFirstFrameMs) break;
      }
      await browser.page.waitForTimeout(500);
      const best = Math.min(...firstFrames);
      console.log(`download: ${bytes} bytes (${(bytes / 1048576).toFixed(2)} MB; target under 3 MB): ${browser.files.join(', ')}`);
      console.log(`first frame: ${firstFrames.map((t) => t.toFixed(0)).join(', ')} ms after opening (target under ${kMaxFirstFrameMs} ms)`);
      assert.deepEqual(browser.problems, []);
      assert.ok(bytes > 0 && bytes < kMaxDownloadBytes, `the page downloads ${bytes} bytes`);
      // A machine running more than a job per core cannot tell the page's speed from its own
      // queue: the figure is printed, and the target is held where the machine has room.
      const load1 = loadavg()[0];
      if (best >= kMaxFirstFrameMs && load1 > cpus().length) {
        console.log(`first-frame target NOT CHECKED: the machine is overloaded (load ${load1.toFixed(1)} on ${cpus().length} cores)`);
      } else {
        assert.ok(best < kMaxFirstFrameMs, `first frame after ${firstFrames} ms`);
      }
      const s = await state(browser.page);
      assert.equal(s.game_state, 'ReadyStatus');
      assert.equal(s.check_life_view, true);
    } finally {
      await browser.close();
    }
  });

  test('on a portrait phone: buttons inside the screen, touches start a run, swipes hop forward', async () => {
    const browser = await openBrowser(kPhone);
    try {
      const page = await load(browser);
      const layout = await page.evaluate(() => window.farmhop.layout());
      // A phone's pixel ratio of 3 is drawn at a smaller scale, the same on both axes, within the
      // buffer's pixel budget, and without multisampling.
      const scale = layout.width / 390;
      assert.ok(scale >= 1.5 && scale <= 2, `the drawing buffer's scale: ${JSON.stringify(layout)}`);
      assert.ok(Math.abs(layout.height / 844 - scale) < 0.01, `the buffer keeps the screen's shape: ${JSON.stringify(layout)}`);
      assert.ok(layout.width * layout.height <= 1280 * 720 * 1.25 + 2000, `the buffer's pixels: ${JSON.stringify(layout)}`);
      assert.equal(layout.antialias, false, 'no multisampling at a high pixel ratio');
      assert.ok(layout.buttons.length > 0, 'buttons on the screen');
      // Every button is centred on the screen (the title's tap area may run past its edges), and
      // the check-life button, the one to press now, lies wholly inside it.
      const inside = (x, y) => x >= 0 && y >= 0 && x <= 390 && y <= 844;
      for (const b of layout.buttons) {
        assert.ok(inside(b.x + b.width / 2, b.y + b.height / 2), `button ${b.name} is off the screen: ${JSON.stringify(b)}`);
      }
      const check = layout.buttons.find((b) => b.name === 'CheckLifeButton');
      assert.ok(check && inside(check.x, check.y) && inside(check.x + check.width, check.y + check.height),
                `the check-life button: ${JSON.stringify(check)}`);

      // A touch the browser cancels (a system gesture took it) is let go without a complaint on
      // the console; the run still starts with the next taps.
      const session = await browser.context.newCDPSession(page);
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 100, y: 400, id: 7 }] });
      await session.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
      const started = await startRun(page);
      assert.equal(started.lives.num, started.lives.max - 1, 'the check-life button spent a life');
      const { state: s, swipes } = await hopForward(page, session, 16);
      console.log(`${swipes} swipes took the far record to ${s.how_far}; chunks ${JSON.stringify(started.chunks)} -> ${JSON.stringify(s.chunks)}`);
      assert.ok(s.player.x >= 16, `the animal stands at x ${s.player.x}`);
      assert.ok(Math.max(...s.chunks) > Math.max(...started.chunks), 'chunks were added ahead');
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  // The phone's notch and home bar, as the browser's env(safe-area-inset-*) gives them to a page
  // that covers the display (viewport-fit=cover); a browser without the emulation gives none.
  test('on a phone, layers reach every edge and the lives, coins and score keep to the safe area', async () => {
    const browser = await openBrowser(kPhone);
    try {
      const session = await browser.context.newCDPSession(browser.page);
      let insets = { top: 47, right: 0, bottom: 34, left: 0 };
      try {
        await session.send('Emulation.setSafeAreaInsetsOverride', { insets });
      } catch (e) {
        console.log(`safe-area insets NOT EMULATED (${e.message}): the layout is checked with none`);
        insets = { top: 0, right: 0, bottom: 0, left: 0 };
      }
      const page = await load(browser);
      await until(page, 'the title', (s) => s.check_life_view === true);
      await page.waitForTimeout(1300);  // the title has come in
      const layout = await page.evaluate(() => window.farmhop.layout());
      const w = layout.cssWidth, h = layout.cssHeight;
      for (const side of ['top', 'right', 'bottom', 'left']) {
        assert.ok(Math.abs(layout.safeArea[side] - insets[side]) < 0.5, `the safe area: ${JSON.stringify(layout.safeArea)}`);
      }
      const find = (list, name) => {
        const found = list.find((e) => e.name === name);
        assert.ok(found, `no ${name} in ${JSON.stringify(list.map((e) => e.name))}`);
        return found;
      };
      const covers = (e) => Math.abs(e.x) < 1 && Math.abs(e.y) < 1 && Math.abs(e.width - w) < 1 && Math.abs(e.height - h) < 1;
      assert.ok(covers(find(layout.anchored, 'CheckLifeView')), `the shade: ${JSON.stringify(layout.anchored)}`);
      assert.ok(covers(find(layout.buttons, 'TitleButton')), `the title's tap area: ${JSON.stringify(layout.buttons)}`);
      // CSS pixels from the top-left: each panel is inside the safe area, within 20 px of its corner.
      const coins = find(layout.anchored, 'CoinPanel');
      const lives = find(layout.anchored, 'LivesPanel');
      const score = find(layout.anchored, 'Score');
      const right = w - insets.right;
      assert.ok(coins.x + coins.width <= right + 0.5 && coins.x + coins.width > right - 20, `coins: ${JSON.stringify(coins)}`);
      assert.ok(coins.y >= insets.top - 0.5 && coins.y < insets.top + 20, `coins: ${JSON.stringify(coins)}`);
      assert.ok(lives.x >= insets.left - 0.5 && lives.x < insets.left + 20, `lives: ${JSON.stringify(lives)}`);
      assert.ok(lives.y >= insets.top - 0.5 && lives.y < insets.top + 20, `lives: ${JSON.stringify(lives)}`);
      assert.ok(Math.abs(score.x + score.width / 2 - w / 2) < 1 && score.y >= insets.top - 0.5, `score: ${JSON.stringify(score)}`);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('opened as a file, it says to serve the folder over http', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      await browser.page.goto(pathToFileURL(join(pageDir, 'index.html')).href);
      const problem = browser.page.locator('#problem');
      await problem.waitFor({ state: 'visible', timeout: 5000 });
      assert.match(await problem.textContent(), /must be served over http/);
      await browser.page.waitForTimeout(300);
      assert.equal(await browser.page.evaluate(() => window.farmhop.ready), false);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('a screenshot of the canvas shows the world in its colours', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      const page = await load(browser);
      // Past the check-life view, whose shade dims the whole screen.
      assert.equal(await page.evaluate(() => window.farmhop.press('CheckLifeButton')), '');
      await until(page, 'the check-life view to close', (st) => !st.check_life_view);
      await page.waitForTimeout(300);
      const pixels = await screenshotPixels(page);
      const palette = JSON.parse(readFileSync(join(root, 'assets', 'palette.json'), 'utf8')).colors;
      const near = (names) => {
        const colours = names.map((n) => hexColour(palette[n]));
        // Lighting and fog shade a surface: a distance of 40 still tells grass and track from the sky.
        return pixels.filter((p) => colours.some((c) => Math.hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]) < 40)).length /
               pixels.length;
      };
      const distinct = new Set(pixels.map((p) => p.join(','))).size;
      const ground = near(Object.keys(palette).filter((n) => /^(grass|track)/.test(n)));
      console.log(`screenshot: ${distinct} distinct colours, ${(ground * 100).toFixed(1)}% ground colours`);
      assert.ok(distinct > 50, `a blank canvas: ${distinct} colours`);
      assert.ok(ground > 0.1, `only ${(ground * 100).toFixed(1)}% of the pixels have a ground colour`);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });
});

describe('loading and sound', () => {
  test('while the downloads come in, a loading screen counts their bytes; a tap meanwhile starts the sound', async () => {
    const browser = await openBrowser(kPhone);
    try {
      const session = await browser.context.newCDPSession(browser.page);
      // About 6 Mbit/s: the page takes a few seconds to arrive.
      await session.send('Network.emulateNetworkConditions',
                         { offline: false, latency: 40, downloadThroughput: 750000, uploadThroughput: 750000 });
      const sizes = Object.fromEntries(['farmhop.js', 'farmhop.wasm', 'farmhop.data'].map((f) => [f, statSync(join(pageDir, f)).size]));
      const total = Object.values(sizes).reduce((a, b) => a + b, 0);
      const page = browser.page;
      await page.goto(base, { waitUntil: 'domcontentloaded' });
      const seen = [];
      let tapped = false;
      while (!(await page.evaluate(() => window.farmhop.ready))) {
        const look = await page.evaluate(() => {
          const l = document.getElementById('loading');
          return l && { text: l.querySelector('.text').textContent, bar: parseFloat(l.querySelector('.bar > div').style.width) || 0,
                        visible: getComputedStyle(l).display !== 'none', sound: window.farmhop.sound() };
        });
        if (!look) break;
        assert.ok(look.visible, 'the loading screen is hidden while loading');
        assert.equal(look.sound, 'none', 'no audio context before the game runs');
        seen.push(look);
        if (!tapped && look.bar > 20) {
          await page.touchscreen.tap(200, 400);
          tapped = true;
        }
        await page.waitForTimeout(150);
      }
      await page.waitForFunction(() => window.farmhop.ready, null, { timeout: 30000 });
      const mb = (n) => (n / 1048576).toFixed(1);
      const counted = seen.map((l) => /^Loading ([\d.]+) of ([\d.]+) MB$/.exec(l.text)).filter(Boolean);
      console.log(`loading screen: ${seen.length} looks, ${[...new Set(seen.map((l) => l.text))].join(' | ')}`);
      assert.ok(new Set(counted.map((m) => m[1])).size >= 3, `the count moved: ${JSON.stringify(seen.map((l) => l.text))}`);
      for (const m of counted) assert.equal(m[2], mb(total), 'the total is the three files\' bytes');
      for (let i = 1; i < seen.length; ++i) assert.ok(seen[i].bar >= seen[i - 1].bar, 'the bar never goes back');
      const downloads = await page.evaluate(() => window.farmhop.loading());
      for (const [f, size] of Object.entries(sizes)) assert.deepEqual(downloads[f], { loaded: size, total: size }, f);
      assert.equal(await page.locator('#loading').count(), 0, 'the loading screen is gone with the first frame');
      assert.ok(tapped, 'the loading took long enough to tap during it');
      await page.waitForFunction(() => window.farmhop.sound() === 'running', null, { timeout: 5000 });
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('the sound opens at the first touch, click or key, not before', async () => {
    const gestures = [
      ['a touch on a phone', kPhone, (page) => page.touchscreen.tap(195, 700)],
      ['a click', kDesktop, (page) => page.mouse.click(640, 700)],
      ['a key', kDesktop, (page) => page.keyboard.press('Shift')],
    ];
    for (const [what, device, gesture] of gestures) {
      const browser = await openBrowser(device);
      try {
        const page = await load(browser);
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => window.farmhop.sound()), 'none', `${what}: a context before any gesture`);
        await gesture(page);
        await page.waitForFunction(() => window.farmhop.sound() === 'running', null, { timeout: 5000 });
        assert.deepEqual(browser.problems, [], what);
      } finally {
        await browser.close();
      }
    }
  });
});

describe('the installable app', () => {
  test('a manifest and a favicon name the chick\'s icon, drawn in the palette\'s colours', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      const page = await load(browser);
      const found = await page.evaluate(async () => {
        const manifestUrl = new URL(document.querySelector('link[rel=manifest]').href);
        const manifest = await (await fetch(manifestUrl)).json();
        const favicon = document.querySelector('link[rel=icon]').href;
        const decode = async (url) => {
          const image = new Image();
          image.src = url;
          await image.decode();
          const canvas = new OffscreenCanvas(image.width, image.height);
          const ctx = canvas.getContext('2d');
          ctx.drawImage(image, 0, 0);
          const at = (x, y) => Array.from(ctx.getImageData(x * image.width, y * image.height, 1, 1).data.slice(0, 3));
          return { width: image.width, height: image.height, corner: at(0.02, 0.02), middle: at(0.5, 0.55) };
        };
        const icons = [];
        for (const icon of manifest.icons) icons.push({ ...icon, image: await decode(new URL(icon.src, manifestUrl).href) });
        return { manifest, icons, favicon: { href: favicon, image: await decode(favicon) } };
      });
      const palette = JSON.parse(readFileSync(join(root, 'assets', 'palette.json'), 'utf8')).colors;
      const near = (rgb, name, within) => Math.hypot(...rgb.map((c, i) => c - hexColour(palette[name])[i])) < within;
      assert.equal(found.manifest.display, 'fullscreen');
      assert.equal(new URL(found.manifest.start_url, base).href, base);
      assert.deepEqual(found.icons.map((i) => i.purpose).sort(), ['any', 'maskable']);
      for (const icon of [...found.icons, found.favicon]) {
        const { image } = icon;
        if (icon.sizes) assert.equal(icon.sizes, `${image.width}x${image.height}`);
        assert.ok(image.width >= 192 && image.width === image.height, `icon ${JSON.stringify(icon)}`);
        assert.ok(near(image.corner, 'grass', 10), `the icon's corner is not grass: ${image.corner}`);
        // The chick's body, in one of its lit faces' shades of the chick's yellow.
        assert.ok(near(image.middle.map((c) => c / Math.max(...image.middle) * 255), 'chick', 60),
                  `the icon's middle is not the chick: ${image.middle}`);
      }
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('after the first visit the game plays offline, and a new build replaces the kept one', async () => {
    // A build of its own, to rebuild.
    const dir = mkdtempSync(join(tmpdir(), 'farmhop-page-'));
    cpSync(pageDir, dir, { recursive: true });
    const own = await serve(dir, 0);
    const url = `http://127.0.0.1:${own.address().port}/`;
    const browser = await openBrowser(kDesktop);
    const version = () => /const kVersion = '([0-9a-f]+)'/.exec(readFileSync(join(dir, 'sw.js'), 'utf8'))[1];
    const kept = (page) => page.evaluate(async () => {
      const out = {};
      for (const name of await caches.keys()) out[name] = (await (await caches.open(name)).keys()).length;
      return out;
    });
    try {
      const { page } = browser;
      const v1 = version();
      const visit = async () => {
        await page.goto(url);
        await page.waitForFunction(() => window.farmhop && window.farmhop.ready, null, { timeout: 30000 });
      };
      await visit();
      await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 60000 });
      assert.deepEqual(await kept(page), { [`farmhop-${v1}`]: 7 });

      await browser.context.setOffline(true);
      await visit();
      await startRun(page);
      await browser.context.setOffline(false);

      // A new build: a changed page script, so a new digest in the worker.
      writeFileSync(join(dir, 'farmhop-page.js'), readFileSync(join(dir, 'farmhop-page.js'), 'utf8') + '\nwindow.__rebuilt = true;\n');
      const stamp = () => spawnSync('cmake', [`-DPAGE=${dir}`, `-DTEMPLATE=${join(root, 'apps', 'web', 'sw.js')}`, '-P',
                                              join(root, 'apps', 'web', 'stamp-worker.cmake')], { encoding: 'utf8' });
      assert.equal(stamp().status, 0);
      const v2 = version();
      assert.notEqual(v2, v1, 'the changed file made a new version');
      assert.equal(stamp().status, 0);
      assert.equal(version(), v2, 'the same files, the same version');
      // The visit after the rebuild is still the kept build; meanwhile the new worker keeps the
      // new files, takes over and drops the old cache. The visit after that is the new build.
      // (The page asks for a newer build at each visit; in a headless browser driven through the
      // debugging protocol that ask waits for the next one the protocol makes, so the test asks.)
      await visit();
      assert.equal(await page.evaluate(() => window.__rebuilt), undefined);
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      // The new worker fetches the whole build again (a busy machine takes its time).
      const end = Date.now() + 90000;
      while (JSON.stringify(await kept(page)) !== JSON.stringify({ [`farmhop-${v2}`]: 7 }) && Date.now() < end)
        await page.waitForTimeout(100);
      assert.deepEqual(await kept(page), { [`farmhop-${v2}`]: 7 });
      await browser.context.setOffline(true);
      await visit();
      assert.equal(await page.evaluate(() => window.__rebuilt), true, 'the new build is the one kept');
      await browser.context.setOffline(false);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
      own.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('a player\'s screen', () => {
  test('the full-screen button shows the page full screen and back, and is no tap of the game', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      const page = await load(browser);
      const before = await state(page);
      const button = page.locator('#fullscreen');
      assert.ok(await button.isVisible(), 'no full-screen button');
      await button.click();
      await page.waitForFunction(() => document.fullscreenElement === document.documentElement, null, { timeout: 5000 });
      assert.equal(await button.getAttribute('aria-label'), 'Leave full screen');
      await button.click();
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 });
      const after = await state(page);
      assert.equal(after.check_life_view, true, 'the clicks reached the game');
      assert.deepEqual(after.lives, before.lives);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('the screen is kept awake during a run and let go when it pauses or ends; a browser without the lock plays on', async () => {
    const cases = [
      ['the browser\'s wake lock', null, true],
      ['no wake lock in the browser', () => Object.defineProperty(Navigator.prototype, 'wakeLock', { get: () => undefined }), false],
      ['a browser that refuses it', () => {
        navigator.wakeLock.request = () => Promise.reject(new DOMException('not allowed', 'NotAllowedError'));
      }, false],
    ];
    for (const [what, script, locks] of cases) {
      const browser = await openBrowser(kDesktop);
      try {
        if (script) await browser.page.addInitScript(script);
        const page = await load(browser);
        const awake = () => page.evaluate(() => window.farmhop.awake());
        const until = async (ok, why) => {
          await page.waitForFunction(ok, null, { timeout: 5000 }).catch(() => assert.fail(`${what}: ${why}`));
        };
        assert.equal(await awake(), false, `${what}: awake on the title`);
        await startRun(page);
        await until(() => window.farmhop.inRun(), 'the run is not in play');
        if (locks) {
          await until(() => window.farmhop.awake(), 'no lock during the run');
          await setHidden(page, true);
          assert.equal(await awake(), false, `${what}: kept while hidden`);
          await setHidden(page, false);
          await until(() => !window.farmhop.inRun(), 'the run did not pause');
          assert.equal(await awake(), false, `${what}: kept on the pause screen`);
          await tapButton(page, 'ResumeButton', 'the run to go on', (s) => s.canvas_state === 'GameCanvasStatus');
          await until(() => window.farmhop.awake(), 'no lock after resuming');
        } else {
          await page.waitForTimeout(300);
          assert.equal(await awake(), false, what);
        }
        assert.equal(await page.evaluate(() => window.farmhop.call('*', 'PlayerDead', 'SetDead')), '');
        await until(() => !window.farmhop.inRun() && !window.farmhop.awake(), 'the lock outlived the run');
        assert.deepEqual(browser.problems, [], what);
      } finally {
        await browser.close();
      }
    }
  });

  test('a lost drawing context comes back with the run as it was, and the farm is drawn again', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      const page = await load(browser);
      const session = await browser.context.newCDPSession(page);
      await startRun(page);
      const { state: before } = await hopForward(page, session, 2);
      await page.evaluate(() => {
        window.__lose = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
        window.__lose.loseContext();
      });
      await page.waitForFunction(() => document.getElementById('canvas').getContext('webgl2').isContextLost());
      const frames = await page.evaluate(() => window.farmhop.frames());
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.farmhop.frames()), frames, 'the game ran on unseen');
      await page.evaluate(() => window.__lose.restoreContext());
      await page.waitForFunction((f) => window.farmhop.frames() > f + 5, frames, { timeout: 5000 });
      // Held while the test looks (the animal stands where runners pass).
      await page.evaluate(() => window.farmhop.hold(true));
      const s = await state(page);
      assert.equal(s.game_state, 'PlayerStatus');
      assert.equal(s.how_far, before.how_far);
      assert.equal(s.player.x, before.player.x);
      const { ground, distinct } = await groundShare(page);
      assert.ok(distinct > 50 && ground > 0.1, `the farm is not drawn again: ${distinct} colours, ${(ground * 100).toFixed(1)}% ground`);
      await page.evaluate(() => window.farmhop.hold(false));
      const { state: later } = await hopForward(page, session, before.how_far + 2);
      assert.ok(later.how_far >= before.how_far + 2, 'the run went on');
      const logs = await page.evaluate(() => window.farmhop.logs);
      assert.ok(logs.includes('page: the drawing context was lost and is back'), JSON.stringify(logs.slice(-5)));
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });
});

describe('storage and the host', () => {
  test('a reload keeps the coins the desktop host stored', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      let page = await load(browser);
      const before = (await state(page)).coins.num;
      assert.equal(await page.evaluate(() => window.farmhop.call('*', 'CoinManager', 'askForCoinFromServer', '25')), '');
      await until(page, 'the host to credit the coins', (s) => s.coins.num === before + 25);
      page = await load(browser);
      const s = await until(page, 'the stored coins', (st) => st.coins.num === before + 25);
      assert.equal(s.settings.HOST_ENTRIES, before + 25);
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('farmhop.settings')));
      assert.equal(stored.values.HOST_ENTRIES, before + 25);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('a corrupted stored entry is reported, kept aside, and the game starts', async () => {
    const browser = await openBrowser(kDesktop);
    const corrupt = '{"format": 1, "values": {"HOST_ENTRIES": "lots"}}';
    try {
      // Stored before the page's first script runs, on the first load only.
      await browser.page.addInitScript((text) => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem('farmhop.settings', text);
      }, corrupt);
      const page = await load(browser);
      const s = await until(page, 'the game to start', (st) => st.game_state === 'ReadyStatus');
      assert.equal(s.coins.num, 0, 'nothing of the corrupt entry was trusted');
      const logs = await page.evaluate(() => window.farmhop.logs);
      const report = logs.find((l) => l.startsWith("settings: browser storage 'farmhop.settings': /values/HOST_ENTRIES"));
      assert.ok(report, `no report among ${JSON.stringify(logs)}`);
      const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('farmhop.settings.corrupt-')));
      assert.equal(kept.length, 1);
      assert.ok(report.includes(`every other value kept; the original is kept as ${kept[0]}`), report);
      assert.equal(await page.evaluate((k) => localStorage.getItem(k), kept[0]), corrupt);
      // Said on the console as an error too, once, and nothing else went wrong.
      assert.deepEqual(browser.problems, [`console error: farmhop: ${report}`]);
    } finally {
      await browser.close();
    }
  });

  test('an entry that cannot be read at all is kept aside as it was, reported, and the game starts', async () => {
    // <D800> stands for a lone surrogate and <NUL> for a NUL character, put in by the page itself:
    // neither would cross to the browser intact.
    const cases = [
      ['cut short', '{"format": 1, "values": {"HOST_ENTRIES": 12'],
      ['not JSON', 'hello'],
      ['empty', ''],
      ['a lone surrogate', '{"format": 1, "values": {"HOST_ENTRIES<D800>": 12}}'],
      ['an escaped lone surrogate', '{"format": 1, "values": {"HOST_ENTRIES\\ud800": 12}}'],
      ['a NUL with more after it', '{"format": 1, "values": {"HOST_ENTRIES": 12}}<NUL>{}'],
    ];
    const browser = await openBrowser(kDesktop);
    try {
      // Each load after the first stores the case waiting in the session before the game runs.
      await browser.page.addInitScript(() => {
        const pending = sessionStorage.getItem('pending');
        if (pending === null) return;
        sessionStorage.removeItem('pending');
        localStorage.clear();
        window.__stored = pending.replaceAll('<D800>', '\ud800').replaceAll('<NUL>', '\0');
        localStorage.setItem('farmhop.settings', window.__stored);
      });
      await load(browser);
      for (const [what, text] of cases) {
        await browser.page.evaluate((t) => sessionStorage.setItem('pending', t), text);
        browser.problems.length = 0;
        const page = await load(browser);
        const s = await until(page, `the game to start (${what})`, (st) => st.game_state === 'ReadyStatus');
        assert.equal(s.coins.num, 0, `${what}: nothing of the entry was trusted`);
        const logs = await page.evaluate(() => window.farmhop.logs);
        const report = logs.find((l) => l.startsWith("settings: browser storage 'farmhop.settings': "));
        assert.ok(report, `${what}: no report among ${JSON.stringify(logs)}`);
        const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('farmhop.settings.corrupt-')));
        assert.equal(kept.length, 1, `${what}: kept aside as ${JSON.stringify(kept)}`);
        assert.ok(report.includes(`kept aside as ${kept[0]}`), report);
        assert.ok(await page.evaluate((k) => localStorage.getItem(k) === window.__stored, kept[0]),
                  `${what}: the entry kept aside is not the one stored`);
        assert.deepEqual(browser.problems, [`console error: farmhop: ${report}`], what);
      }
    } finally {
      await browser.close();
    }
  });

  test('a page host answers the game in the desktop host\'s place', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      await browser.page.addInitScript(() => {
        window.__calls = [];
        window.addEventListener('DOMContentLoaded', () => {
          window.farmhop.onHostCall = (method, args) => window.__calls.push([method, args]);
        });
      });
      const page = await load(browser, '?host=page');
      await page.evaluate(() => {
        window.farmhop.sendMessage('', 'setMaxHp', '3');
        window.farmhop.sendMessage('', 'hpNumSync', '2');
        window.farmhop.sendMessage('', 'hpTimeSync', '120');
      });
      const s = await until(page, 'the page host\'s lives', (st) => st.lives.max === 3 && st.lives.num === 2);
      assert.equal(s.settings.HOST_LIVES, undefined, 'no desktop host kept lives');
      await tapButton(page, 'CheckLifeButton', 'the life check', (st) => !st.check_life_view);
      const calls = await page.evaluate(() => window.__calls);
      assert.ok(calls.length > 0, 'the page heard the game\'s host calls');
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('storage that refuses writes is said once and shown at the bottom of the canvas', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      await browser.page.addInitScript(() => {
        Storage.prototype.setItem = () => {
          throw new DOMException('the storage is full', 'QuotaExceededError');
        };
      });
      const page = await load(browser);
      await until(page, 'the game to start', (st) => st.game_state === 'ReadyStatus');
      // Spending a life saves, and so does each count of lives the host sends.
      assert.equal(await page.evaluate(() => window.farmhop.press('CheckLifeButton')), '');
      for (let i = 0; i < 5; ++i) {
        await page.evaluate((n) => window.farmhop.sendMessage('', 'hpNumSync', String(n)), i);
        await page.waitForTimeout(60);
      }
      const logs = await page.evaluate(() => window.farmhop.logs);
      const said = logs.filter((l) => l.startsWith("settings: cannot write browser storage 'farmhop.settings'"));
      assert.equal(said.length, 1, JSON.stringify(logs));
      assert.ok(said[0].includes('QuotaExceededError'), said[0]);
      // The bottom rows of the canvas: a dark band with light text; the rows above it are the game.
      const png = await page.locator('#canvas').screenshot();
      const [band, above, text] = await page.evaluate(async (b64) => {
        const image = new Image();
        image.src = `data:image/png;base64,${b64}`;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const ctx = canvas.getContext('2d');
        ctx.drawImage(image, 0, 0);
        const share = (y0, y1, ok) => {
          const d = ctx.getImageData(0, y0, image.width, y1 - y0).data;
          let n = 0;
          for (let i = 0; i < d.length; i += 4) n += ok(d[i], d[i + 1], d[i + 2]) ? 1 : 0;
          return n / (d.length / 4);
        };
        const dark = (r, g, b) => r + g + b < 210;
        const h = image.height;
        return [share(h - 36, h - 2, dark), share(h - 120, h - 80, dark),
                share(h - 36, h - 2, (r, g) => r > 200 && g > 190)];
      }, png.toString('base64'));
      assert.ok(band > 0.5, `the band is ${(band * 100).toFixed(0)}% dark`);
      assert.ok(above < 0.3, `above the band ${(above * 100).toFixed(0)}% is dark`);
      assert.ok(text > 0.01, `the band shows ${(text * 100).toFixed(1)}% text`);
      assert.deepEqual(browser.problems, [`console error: farmhop: ${said[0]}`]);
    } finally {
      await browser.close();
    }
  });

  test('a hidden page stops the game, and it goes on when shown again (a run on its pause screen)', async () => {
    const browser = await openBrowser(kDesktop);
    try {
      const page = await load(browser);
      const setHidden = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { value: h, configurable: true });
        Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await setHidden(true);
      const stopped = await page.evaluate(() => window.farmhop.frames());
      await page.waitForTimeout(400);
      assert.equal(await page.evaluate(() => window.farmhop.frames()), stopped, 'frames ran while hidden');
      await setHidden(false);
      await page.waitForTimeout(400);
      assert.ok((await page.evaluate(() => window.farmhop.frames())) > stopped, 'the game did not go on');
      // Hidden during a run, the run comes back on its pause screen, and Resume goes on with it.
      await startRun(page);
      await setHidden(true);
      await setHidden(false);
      await until(page, 'the pause screen', (s) => s.canvas_state === 'PauseCanvasStatus');
      await tapButton(page, 'ResumeButton', 'the run to go on', (s) => s.canvas_state === 'GameCanvasStatus');
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });
});
