// The page's figures, written to build/bench/web.json:
//   download_bytes, download_gzip_bytes  what a first visit fetches before the
//       game runs (the page, its loader, the game's .js, .wasm and data), raw
//       and gzip-compressed as a server would send them (goal: at most 3 MB)
//   first_frame_ms   from the navigation to the first drawn frame of the main
//       menu, on a first visit (the median of five; goal: at most 1.5 s)
//   house_frame_ms   the farmhouse's frame as the browser shows it (the mean
//       time between animation frames, at 960 by 540), and house_frame_work_ms,
//       the game's own work in it (the step and the draw's submission)
//   desktop_frame_ms the desktop renderer's frame of the same level on this
//       machine, from build/bench/bench_render.json when the benchmarks made it
//
//   node web/tests/bench_page.mjs     (after the web build)
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { frames, launchBrowser, openGame, pageDir, root, startServer, viewport, waitForScene } from './browser.mjs';

const firstVisit = ['index.html', 'loader.js', 'fivekeys.js', 'fivekeys.wasm', 'fivekeys.data'];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function downloads() {
  let raw = 0, gzip = 0;
  const files = {};
  for (const name of firstVisit) {
    const bytes = readFileSync(join(pageDir, name));
    const packed = gzipSync(bytes, { level: 9 }).length;
    files[name] = { bytes: bytes.length, gzip_bytes: packed };
    raw += bytes.length;
    gzip += packed;
  }
  return { raw, gzip, files };
}

// The desktop renderer's frame of level 3, when its benchmark has run.
function desktopFrameMs() {
  const report = join(root, 'build/bench/bench_render.json');
  if (!existsSync(report)) return null;
  try {
    const runs = JSON.parse(readFileSync(report, 'utf8')).benchmarks || [];
    const run = runs.find((b) => b.run_type !== 'aggregate') || runs[0];
    if (!run) return null;
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[run.time_unit || 'ns'];
    return { name: run.name, real_ms: run.real_time * scale, cpu_ms: run.cpu_time * scale };
  } catch {
    return null;
  }
}

const { base, server } = await startServer();
const browser = await launchBrowser();
try {
  const firsts = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({ viewport, hasTouch: true });
    const page = await openGame(context, base);
    firsts.push(await page.evaluate(() => window.fiveKeys.firstFrameMs()));
    await context.close();
  }

  const context = await browser.newContext({ viewport, hasTouch: true });
  const page = await openGame(context, base, '?scene=stage');
  await waitForScene(page, 'stage');
  await frames(page, 60);  // settled: shaders built, the first shadows drawn
  // 120 frames, or as many as 30 s hold where the GPU is a slow one.
  const shown = await page.evaluate(() => new Promise((done) => {
    const times = [];
    function tick(t) {
      times.push(t);
      const n = times.length - 1;
      if (n < 120 && t - times[0] < 30000) requestAnimationFrame(tick);
      else done({ mean: (times[n] - times[0]) / n, frames: n, work: window.fiveKeys.frameWorkMs() });
    }
    requestAnimationFrame(tick);
  }));
  await context.close();

  const bytes = downloads();
  const report = {
    download_bytes: bytes.raw,
    download_gzip_bytes: bytes.gzip,
    download_gzip_goal_bytes: 3e6,
    first_frame_ms: median(firsts),
    first_frame_ms_runs: firsts,
    first_frame_goal_ms: 1500,
    house_frame_ms: shown.mean,
    house_frames_measured: shown.frames,
    house_frame_work_ms: shown.work,
    desktop_frame_ms: desktopFrameMs(),
    files: bytes.files,
    browser: browser.version(),
  };
  mkdirSync(join(root, 'build/bench'), { recursive: true });
  writeFileSync(join(root, 'build/bench/web.json'), JSON.stringify(report, null, 2) + '\n');
  console.log(JSON.stringify(report, null, 2));
} finally {
  await browser.close();
  server.kill();
}
