// How long the page's frame takes in Debian's Chromium, for two or more builds of the page side by
// side (the same scene, the same browser, rounds taken in turn so that the machine's load falls
// on all of them alike). Each frame is the game's own work on the animation frame: the
// simulation, the draw calls and the sound, timed around the callback.
//   FARMHOP_NODE_MODULES=DIR node bench/web/frame-time.mjs PAGE_DIR PAGE_DIR...
// DIR holds playwright-core (the browser tests install it in BUILD/web-tools/node_modules); a
// PAGE_DIR is a built page (build/web/page); FARMHOP_ROUNDS (4) and FARMHOP_FRAMES (300) set the
// length of the run. Prints each round as it goes, then the mean and median frame time of each
// page and its ratio against the first.
import { join, resolve } from 'node:path';
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir, cpus } from 'node:os';
import { fileURLToPath } from 'node:url';

const root = join(fileURLToPath(import.meta.url), '..', '..', '..');
const { serve } = await import(join(root, 'apps', 'web', 'serve.mjs'));
const { chromium } = await import(join(resolve(process.env.FARMHOP_NODE_MODULES ?? ''), 'playwright-core', 'index.mjs'));
const pages = process.argv.slice(2);
if (pages.length < 1) {
  console.error('usage: FARMHOP_NODE_MODULES=DIR node bench/web/frame-time.mjs PAGE_DIR PAGE_DIR...');
  process.exit(2);
}
const kRounds = Number(process.env.FARMHOP_ROUNDS ?? 4);
const kWarmFrames = 60;
const kFrames = Number(process.env.FARMHOP_FRAMES ?? 300);

const servers = await Promise.all(pages.map((dir) => serve(dir, 0)));
const profile = mkdtempSync(join(tmpdir(), 'farmhop-frames-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check'],
  viewport: { width: 360, height: 640 },
});
const page = context.pages()[0] || (await context.newPage());
await page.addInitScript(() => {
  const raf = window.requestAnimationFrame.bind(window);
  window.__frameMs = [];
  window.requestAnimationFrame = (callback) => raf((t) => {
    const start = performance.now();
    callback(t);
    window.__frameMs.push(performance.now() - start);
  });
});

const times = pages.map(() => []);
try {
  for (let r = 0; r < kRounds; ++r) {
    for (let i = 0; i < pages.length; ++i) {
      await page.goto(`http://127.0.0.1:${servers[i].address().port}/`);
      await page.waitForFunction(() => window.farmhop && window.farmhop.ready, null, { timeout: 30000 });
      await page.waitForFunction((n) => window.__frameMs.length >= n, kWarmFrames, { timeout: 60000, polling: 100 });
      const from = await page.evaluate(() => window.__frameMs.length);
      await page.waitForFunction((n) => window.__frameMs.length >= n, from + kFrames, { timeout: 120000, polling: 200 });
      const frames = await page.evaluate(([a, b]) => window.__frameMs.slice(a, b), [from, from + kFrames]);
      times[i].push(...frames);
      console.log(`round ${r + 1}, ${pages[i]}: mean ${(frames.reduce((a, b) => a + b, 0) / frames.length).toFixed(3)} ms`);
    }
  }
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
  for (const s of servers) s.close();
}

const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`${kRounds} rounds of ${kFrames} frames per page; load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores`);
const base = { mean: mean(times[0]), median: median(times[0]) };
pages.forEach((dir, i) => {
  const m = mean(times[i]), md = median(times[i]);
  console.log(`${dir}: mean ${m.toFixed(3)} ms, median ${md.toFixed(3)} ms per frame; ` +
              `ratio ${(m / base.mean).toFixed(3)} (mean), ${(md / base.median).toFixed(3)} (median) against the first`);
});
