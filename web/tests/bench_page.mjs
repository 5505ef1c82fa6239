// The page's figures, written to build/bench/web.json:
//   download_gzip_bytes  the bytes that cross the network on a first visit,
//       counted on the connection (a counting relay between the browser and
//       the page's server): every answer, headers and all, the offline
//       cache's own fetches included, until its worker runs (goal: at most
//       1.2 MB); network_sent_bytes what the browser sent; download_bytes
//       the files' own sizes; requests, what the server was asked, by address
//   first_frame_ms   from the navigation to the first drawn frame of the
//       opening, on a first visit (the median of five; goal: at most 1.5 s)
//   slow_first_frame_ms, slow_level1_ms  the same first visit on a slow
//       phone: the CPU 4 times slower, 1.6 Mbit/s with 150 ms of latency
//       (the browser's own throttling); level 1 playable is a first visit
//       from the main menu (the opening is 28 s of film that no speed
//       shortens), Play, Chapter One and Level 1 tapped as soon as each
//       shows, until the house's first frames are shown (goals 8 s, 12 s;
//       the median of three); slow_level1_steps_ms when each step of the
//       median run was reached, and in `after` the frames of the first 3 s
//       of play after it (their mean and longest interval); level1_ms and
//       level1_steps_ms the same on this machine unthrottled
//   house_frame_ms   the chase of level 3 (bench/level_three_chase.hpp, the
//       desktop benchmarks' lap, ?bench=chase) as the browser shows it at a
//       phone's canvas (2402 by 1082 pixels): the mean time between animation
//       frames, with house_frame_work_ms the game's own work in it;
//       bare_frame_ms the same canvas in a bare WebGL page (a cleared screen
//       and one full-screen triangle), and house_to_bare their ratio (goal:
//       at most 4)
//   largest_paint_ms the largest contentful paint the browser recorded on
//       the first visit (its PerformanceObserver; Lighthouse is not run)
//   desktop_frame_ms the desktop renderer's frame of the same chase on this
//       machine, from build/bench/bench_render.json when the benchmarks made it
//
//   node web/tests/bench_page.mjs     (after the web build)
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { join } from 'node:path';
import {
  Fingers, frames, launchBrowser, openGame, pageDir, root, startServer, tap, waitForScene,
} from './browser.mjs';

const phoneCanvas = { width: 1201, height: 541, deviceScaleFactor: 2 };  // 2402 by 1082 pixels
const slow = { cpu: 4, latencyMs: 150, bitsPerSecond: 1.6e6 };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// A relay between the browser and the server that counts every byte each way.
function countingRelay(port) {
  const counts = { down: 0, up: 0 };
  const relay = createServer((client) => {
    const upstream = connect(port, '127.0.0.1');
    client.on('data', (d) => { counts.up += d.length; });
    upstream.on('data', (d) => { counts.down += d.length; });
    client.pipe(upstream);
    upstream.pipe(client);
    const close = () => { client.destroy(); upstream.destroy(); };
    client.on('error', close);
    upstream.on('error', close);
    client.on('close', close);
    upstream.on('close', close);
  });
  return new Promise((resolve) => relay.listen(0, '127.0.0.1', () => {
    resolve({ base: `http://127.0.0.1:${relay.address().port}/`, counts, close: () => relay.close() });
  }));
}

const portOf = (base) => Number(new URL(base).port);

// The desktop renderer's frame of the chase, when its benchmark has run.
function desktopFrameMs() {
  const report = join(root, 'build/bench/bench_render.json');
  if (!existsSync(report)) return null;
  try {
    const runs = (JSON.parse(readFileSync(report, 'utf8')).benchmarks || []).filter((b) => b.run_type !== 'aggregate');
    const run = runs.find((b) => /1280x720\/High/.test(b.name) && !/threads/.test(b.name)) || runs[0];
    if (!run) return null;
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[run.time_unit || 'ns'];
    return { name: run.name, real_ms: run.real_time * scale, cpu_ms: run.cpu_time * scale };
  } catch {
    return null;
  }
}

// The mean time between animation frames over 120 frames, or as many as 30 s hold.
function meanFrame(page) {
  return page.evaluate(() => new Promise((done) => {
    const times = [];
    function tick(t) {
      times.push(t);
      const n = times.length - 1;
      if (n < 120 && t - times[0] < 30000) requestAnimationFrame(tick);
      else done({ mean: (times[n] - times[0]) / n, frames: n });
    }
    requestAnimationFrame(tick);
  }));
}

// A first visit through the relay: what crossed the network until the
// offline cache's worker runs the page.
async function firstVisit(browser, server) {
  const relay = await countingRelay(portOf(server.base));
  const context = await browser.newContext({ viewport: { width: 960, height: 540 }, hasTouch: true });
  await context.addInitScript(() => {
    window.largestPaint = null;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.largestPaint = { ms: e.startTime, size: e.size };
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  });
  try {
    server.requests.length = 0;
    const page = await openGame(context, relay.base, '');
    const offline = await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 60000 })
      .then(() => true, () => false);
    await frames(page, 30);  // what the browser asks after (an icon) is counted too
    const largest = await page.evaluate(() => window.largestPaint);
    const requests = {};
    let bytes = 0;
    for (const r of server.requests) {
      const key = `${r.method} ${r.path} ${r.status}`;
      requests[key] = (requests[key] || 0) + 1;
      if (r.status === 200) {
        const name = r.path === '/' ? 'index.html' : r.path.slice(1);
        try { bytes += statSync(join(pageDir, name)).size; } catch { /* not a file of the page */ }
      }
    }
    return { down: relay.counts.down, up: relay.counts.up, bytes, requests, offline, largest };
  } finally {
    await context.close();
    relay.close();
  }
}

// A fresh phone with a slow CPU and a slow link, from the navigation on.
async function slowPhone(browser) {
  const context = await browser.newContext({ viewport: { width: 960, height: 540 }, hasTouch: true });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(String(e)));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: slow.latencyMs,
    downloadThroughput: slow.bitsPerSecond / 8, uploadThroughput: slow.bitsPerSecond / 8,
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: slow.cpu });
  return { context, page };
}

async function slowFirstFrame(browser, base) {
  const { context, page } = await slowPhone(browser);
  try {
    await page.goto(base, { timeout: 180000 });
    await page.waitForFunction(() => window.fiveKeys && window.fiveKeys.firstFrameMs() !== null, null,
      { timeout: 180000 });
    return await page.evaluate(() => window.fiveKeys.firstFrameMs());
  } finally {
    await context.close();
  }
}

// The intervals between animation frames over the first seconds of play:
// work put off past the mark that makes play stutter shows here.
function framesAfter(page, seconds) {
  return page.evaluate((ms) => new Promise((done) => {
    const times = [];
    function tick(t) {
      times.push(t);
      if (t - times[0] < ms) requestAnimationFrame(tick);
      else {
        const gaps = times.slice(1).map((v, i) => v - times[i]);
        done({ frames: gaps.length, mean_ms: (times[times.length - 1] - times[0]) / gaps.length, longest_ms: Math.max(...gaps) });
      }
    }
    requestAnimationFrame(tick);
  }), seconds * 1000);
}

// Level 1 from the main menu on a first visit, on the slow phone or on this
// machine as it is: when each step was reached, from the navigation.
async function levelOne(browser, base, throttled) {
  const { context, page } = throttled ? await slowPhone(browser) : await plainPhone(browser);
  try {
    await page.goto(base + '?scene=main', { timeout: 180000 });
    await page.waitForFunction(() => window.fiveKeys && window.fiveKeys.firstFrameMs() !== null, null,
      { timeout: 180000 });
    const steps = {};
    const reached = async (name) => { steps[name] = await page.evaluate(() => performance.now()); };
    steps.first_frame = await page.evaluate(() => window.fiveKeys.firstFrameMs());
    const fingers = await Fingers.on(page);
    await tap(page, fingers, 'Play', 120000);
    await reached('play_tapped');
    await waitForScene(page, 'Chapter Selection', 120000);
    await reached('chapters');
    await tap(page, fingers, 'Chapter One', 120000);
    await waitForScene(page, 'levelselection', 120000);
    await reached('levels');
    await tap(page, fingers, 'Level1', 120000);
    await reached('level1_tapped');
    await waitForScene(page, 'stage', 180000);
    await reached('stage');
    // Two frames shown after the one that found the house: the browser
    // holds an animation frame back until the GPU is done with the last,
    // so the house's first picture is on the screen (the game's own frame
    // count is no mark: a long frame plays several of them at once).
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await reached('playable');
    steps.after = await framesAfter(page, 3);
    return steps;
  } finally {
    await context.close();
  }
}

async function plainPhone(browser) {
  const context = await browser.newContext({ viewport: { width: 960, height: 540 }, hasTouch: true });
  const page = await context.newPage();
  return { context, page };
}

async function chaseFrame(browser, base) {
  const context = await browser.newContext({
    viewport: { width: phoneCanvas.width, height: phoneCanvas.height },
    deviceScaleFactor: phoneCanvas.deviceScaleFactor, hasTouch: true, isMobile: true,
  });
  try {
    const page = await openGame(context, base, '?bench=chase');
    await waitForScene(page, 'stage');
    // Settled: shaders built, the first shadows drawn, the render scale come
    // down to where the frame holds it (a software GPU's frame can take seconds).
    await page.waitForFunction(() => window.fiveKeys.frames() >= 40, null, { timeout: 300000 });
    const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    const shown = await meanFrame(page);
    const chase = await page.evaluate(() => JSON.parse(window.Module.UTF8ToString(window.Module._fk_page_chase())));
    const work = await page.evaluate(() => window.fiveKeys.frameWorkMs());
    return { ...shown, work, canvas, chase, problems: page.problems };
  } catch (e) {
    return { error: String(e) };
  } finally {
    await context.close();
  }
}

// The same canvas in a page that draws next to nothing.
async function bareFrame(browser) {
  const context = await browser.newContext({
    viewport: { width: phoneCanvas.width, height: phoneCanvas.height },
    deviceScaleFactor: phoneCanvas.deviceScaleFactor, isMobile: true,
  });
  try {
    const page = await context.newPage();
    await page.setContent(`<canvas id="c" style="position:fixed;inset:0;width:100vw;height:100vh"></canvas>
<script>
  const c = document.getElementById('c');
  c.width = ${phoneCanvas.width * phoneCanvas.deviceScaleFactor};
  c.height = ${phoneCanvas.height * phoneCanvas.deviceScaleFactor};
  const gl = c.getContext('webgl2', { alpha: false, antialias: true });
  const shader = (type, text) => { const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s; };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER, '#version 300 es\\nvoid main() { vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0); gl_Position = vec4(p, 0.0, 1.0); }'));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER, '#version 300 es\\nprecision mediump float; uniform float t; out vec4 colour; void main() { colour = vec4(0.1, 0.08, 0.06 + 0.02 * sin(t), 1.0); }'));
  gl.linkProgram(program);
  const t = gl.getUniformLocation(program, 't');
  function draw(now) {
    gl.viewport(0, 0, c.width, c.height);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.useProgram(program);
    gl.uniform1f(t, now / 1000);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    requestAnimationFrame(draw);
  }
  requestAnimationFrame(draw);
</script>`);
    await page.evaluate(() => new Promise((done) => { let n = 30; const f = () => (--n ? requestAnimationFrame(f) : done()); requestAnimationFrame(f); }));
    return await meanFrame(page);
  } finally {
    await context.close();
  }
}

const server = await startServer({ log: true });
const browser = await launchBrowser();
try {
  const visit = await firstVisit(browser, server);

  const firsts = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({ viewport: { width: 960, height: 540 }, hasTouch: true });
    const page = await openGame(context, server.base, '');
    firsts.push(await page.evaluate(() => window.fiveKeys.firstFrameMs()));
    await context.close();
  }

  const slowFirst = await slowFirstFrame(browser, server.base);
  const slowLevels = [], levels = [];
  for (let i = 0; i < 3; ++i) slowLevels.push(await levelOne(browser, server.base, true));
  for (let i = 0; i < 3; ++i) levels.push(await levelOne(browser, server.base, false));
  const slowLevel = slowLevels.slice().sort((a, b) => a.playable - b.playable)[1];
  const level = levels.slice().sort((a, b) => a.playable - b.playable)[1];
  const house = await chaseFrame(browser, server.base);
  const bare = await bareFrame(browser);

  const report = {
    download_gzip_bytes: visit.down,
    download_gzip_goal_bytes: 1.2e6,
    network_sent_bytes: visit.up,
    download_bytes: visit.bytes,
    offline_cache_running: visit.offline,
    requests: visit.requests,
    largest_paint_ms: visit.largest ? visit.largest.ms : null,
    first_frame_ms: median(firsts),
    first_frame_ms_runs: firsts,
    first_frame_goal_ms: 1500,
    slow_phone: { cpu_slowdown: slow.cpu, latency_ms: slow.latencyMs, bits_per_second: slow.bitsPerSecond },
    slow_first_frame_ms: slowFirst,
    slow_first_frame_goal_ms: 8000,
    slow_level1_ms: slowLevel.playable,
    slow_level1_ms_runs: slowLevels.map((r) => r.playable),
    slow_level1_steps_ms: slowLevel,
    slow_level1_goal_ms: 12000,
    level1_ms: level.playable,
    level1_ms_runs: levels.map((r) => r.playable),
    level1_steps_ms: level,
    house_frame_ms: house.mean ?? null,
    house_frames_measured: house.frames ?? null,
    house_frame_work_ms: house.work ?? null,
    house_canvas: house.canvas ?? null,
    house_chase: house.chase ?? null,
    house_error: house.error ?? (house.problems && house.problems.length ? house.problems : undefined),
    bare_frame_ms: bare.mean,
    house_to_bare: house.mean ? house.mean / bare.mean : null,
    house_to_bare_goal: 4,
    desktop_frame_ms: desktopFrameMs(),
    browser: browser.version(),
  };
  mkdirSync(join(root, 'build/bench'), { recursive: true });
  writeFileSync(join(root, 'build/bench/web.json'), JSON.stringify(report, null, 2) + '\n');
  console.log(JSON.stringify(report, null, 2));
} finally {
  await browser.close();
  server.server.kill();
}
