// Frames per second of the page in headless Chromium (SwiftShader: the GPU is software) against a
// blank WebGL2 page that clears its canvas every animation frame, in the same run, at a phone's
// viewport (390x844, pixel ratio 3) and a desktop's (1280x720): a run driven by touches (the
// title's buttons, then a swipe forward every 400 ms). Prints one line per size:
//   web SIZE: game F fps, blank B fps, ratio F/B (buffer WxH, antialias on|off)
//   FARMHOP_PAGE          the built page (build/web/page)
//   FARMHOP_NODE_MODULES  where playwright-core is installed
//   FARMHOP_WEB_SECONDS   seconds measured per page (5)
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const { serve } = await import(join(root, 'apps', 'web', 'serve.mjs'));
const { chromium } = await import(join(process.env.FARMHOP_NODE_MODULES, 'playwright-core', 'index.mjs'));
const seconds = Number(process.env.FARMHOP_WEB_SECONDS || 5);
const query = process.env.FARMHOP_WEB_QUERY || '';

const sizes = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  desktop: { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, hasTouch: true },
};

const blank = `<!doctype html><html><body style="margin:0;overflow:hidden">
<canvas id="c" style="width:100vw;height:100vh;display:block"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(innerWidth * devicePixelRatio); c.height = Math.round(innerHeight * devicePixelRatio);
const gl = c.getContext('webgl2', {antialias: false, alpha: false});
let t = 0;
(function frame() { t += 0.01; gl.clearColor(0.5, 0.7 + 0.1 * Math.sin(t), 0.9, 1); gl.clear(gl.COLOR_BUFFER_BIT);
  requestAnimationFrame(frame); })();
window.blankReady = true;
</script></body></html>`;

// Counts animation frames over `seconds` while `drive` runs beside it.
async function measure(page, drive) {
  await page.evaluate(() => {
    window.__frames = 0;
    (function count() { ++window.__frames; requestAnimationFrame(count); })();
  });
  const start = Date.now();
  const f0 = await page.evaluate(() => window.__frames);
  await drive(start + seconds * 1000);
  const f1 = await page.evaluate(() => window.__frames);
  return (f1 - f0) / ((Date.now() - start) / 1000);
}

async function touches(page, session, until) {
  const layout = await page.evaluate(() => window.farmhop.layout());
  const tap = async (name) => {
    const l = await page.evaluate(() => window.farmhop.layout());
    const b = l.buttons.find((x) => x.name === name && x.interactable);
    if (b) await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
  };
  const cx = layout.cssWidth / 2, cy = layout.cssHeight / 2;
  let k = 0;
  while (Date.now() < until) {
    if (k === 0) await tap('CheckLifeButton');
    else if (k === 1) await tap('TitleButton');
    else {
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: cx, y: cy + 40, id: 1 }] });
      await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: cx, y: cy - 20, id: 1 }] });
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    ++k;
    await page.waitForTimeout(400);
  }
}

const server = await serve(process.env.FARMHOP_PAGE, 0, () => {});
const base = `http://127.0.0.1:${server.address().port}/`;
try {
  for (const [name, device] of Object.entries(sizes)) {
    const profile = mkdtempSync(join(tmpdir(), 'farmhop-fps-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium', headless: true,
      args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check'], ...device,
    });
    try {
      const page = context.pages()[0] || (await context.newPage());
      await page.setContent(blank);
      await page.waitForFunction(() => window.blankReady);
      await page.waitForTimeout(500);
      const blankFps = await measure(page, (until) => page.waitForTimeout(until - Date.now()));
      await page.goto(base + query);
      await page.waitForFunction(() => window.farmhop && window.farmhop.ready, null, { timeout: 20000 });
      await page.waitForTimeout(500);
      const session = await context.newCDPSession(page);
      const gameFps = await measure(page, (until) => touches(page, session, until));
      const l = await page.evaluate(() => window.farmhop.layout());
      console.log(`web ${name}: game ${gameFps.toFixed(1)} fps, blank ${blankFps.toFixed(1)} fps, ratio ` +
                  `${(gameFps / blankFps).toFixed(2)} (buffer ${l.width}x${l.height}, antialias ` +
                  `${l.antialias ? 'on' : 'off'}; load ${loadavg()[0].toFixed(1)})`);
    } finally {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    }
  }
} finally {
  server.close();
}
