// The page's cold first frame in headless Chromium (SwiftShader) against a blank WebGL2 page in the
// same run: each load in a fresh browser profile (nothing cached: no HTTP cache, no compiled wasm,
// no service worker), from the same local server, taken in turn so that the machine's load falls
// on both alike. The figure is the time from the start of the navigation to the end of the first
// animation frame that drew (the game's window.farmhop.firstFrameMs; the blank page clears its
// canvas in its first animation frame). Prints one line per size and page:
//   web first frame SIZE: game G ms, blank B ms (medians of N), ratio G/B
//   node bench/web/first-frame.mjs [PAGE_DIR...]   pages to compare (each served on its own),
//                         taken in turn with the blank page; none: FARMHOP_PAGE
//   FARMHOP_PAGE          the built page (build/web/page)
//   FARMHOP_NODE_MODULES  where playwright-core is installed
//   FARMHOP_WEB_ROUNDS    loads of each page per size (7)
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const { serve } = await import(join(root, 'apps', 'web', 'serve.mjs'));
const { chromium } = await import(resolve(process.env.FARMHOP_NODE_MODULES ?? '', 'playwright-core', 'index.mjs'));
const rounds = Number(process.env.FARMHOP_WEB_ROUNDS || 7);

const sizes = {
  desktop: { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, hasTouch: true },
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
};

const blank = `<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head>
<body style="margin:0;overflow:hidden"><canvas id="c" style="position:fixed;inset:0;width:100%;height:100%"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(innerWidth * devicePixelRatio); c.height = Math.round(innerHeight * devicePixelRatio);
const gl = c.getContext('webgl2', {antialias: false, alpha: false});
requestAnimationFrame(() => { gl.clearColor(0.55, 0.8, 0.42, 1); gl.clear(gl.COLOR_BUFFER_BIT);
  window.firstFrameMs = performance.now(); });
</script></body></html>`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// One cold load of `url` in a fresh profile: the first frame's time, in ms since the navigation.
async function coldLoad(device, url, ready) {
  const profile = mkdtempSync(join(tmpdir(), 'farmhop-first-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check'], ...device,
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    await context.route('**/blank.html', (r) => r.fulfill({ body: blank, contentType: 'text/html; charset=utf-8' }));
    await page.goto(url);
    await page.waitForFunction(ready, null, { timeout: 30000, polling: 20 });
    return await page.evaluate(ready);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const dirs = process.argv.length > 2 ? process.argv.slice(2) : [process.env.FARMHOP_PAGE];
const servers = await Promise.all(dirs.map((dir) => serve(dir, 0, () => {})));
const bases = servers.map((s) => `http://127.0.0.1:${s.address().port}/`);
const list = (xs) => xs.map((t) => t.toFixed(0)).join(' ');
try {
  for (const [name, device] of Object.entries(sizes)) {
    const games = dirs.map(() => []);
    const bare = [];
    for (let r = 0; r < rounds; ++r) {
      bare.push(await coldLoad(device, bases[0] + 'blank.html', () => window.firstFrameMs));
      for (let i = 0; i < dirs.length; ++i)
        games[i].push(await coldLoad(device, bases[i], () => window.farmhop && window.farmhop.firstFrameMs));
    }
    const b = median(bare);
    dirs.forEach((dir, i) => {
      const g = median(games[i]);
      console.log(`web first frame ${name}${dirs.length > 1 ? ` (${dir})` : ''}: game ${g.toFixed(0)} ms, blank ` +
                  `${b.toFixed(0)} ms (medians of ${rounds}), ratio ${(g / b).toFixed(2)}; game ${list(games[i])}; ` +
                  `blank ${list(bare)}; load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores`);
    });
  }
} finally {
  for (const s of servers) s.close();
}
