// The page in a headless browser (Debian's chromium, WebGL 2 through
// SwiftShader), served from 127.0.0.1 on a free port, played with real touch
// events of the DevTools protocol. Each test leaves its pictures in
// build/web-screens/.
//
//   node --test web/tests/page_test.mjs       (after the web build)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  Fingers, frames, launchBrowser, litButton, openGame as open, pageDir, patience, root, startServer, tap, viewport,
  waitForFirstFrame, waitForScene,
} from './browser.mjs';

const screens = join(root, 'build/web-screens');
let server;
let base;
let browser;

before(async () => {
  mkdirSync(screens, { recursive: true });
  ({ base, server } = await startServer());
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// A phone: a touch screen, landscape, of twice as many pixels as the page's;
// its own storage.
function phone(options = {}) {
  return browser.newContext({ viewport, hasTouch: true, deviceScaleFactor: 2, ...options });
}

// A small phone for the level, which the software GPU draws slowly pixel by pixel.
const smallScreen = { width: 640, height: 360 };
function smallPhone() {
  return browser.newContext({ viewport: smallScreen, hasTouch: true, deviceScaleFactor: 1 });
}

function openGame(context, query) {
  return open(context, base, query);
}

async function shoot(page, name) {
  return page.screenshot({ path: join(screens, `${name}.png`) });
}

// The spread of a picture: how much its pixels differ, measured in the browser.
async function pictureStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let sum = 0, sum2 = 0;
    const colours = new Set();
    const n = d.length / 4;
    for (let i = 0; i < d.length; i += 4) {
      const y = 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2];
      sum += y;
      sum2 += y * y;
      colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
    }
    const mean = sum / n;
    return { mean, spread: Math.sqrt(Math.max(0, sum2 / n - mean * mean)), colours: colours.size };
  }, png.toString('base64'));
}

// The offline cache's name and list of files, as the build wrote them into the worker.
function workerOf(dir = pageDir) {
  const text = readFileSync(join(dir, 'sw.js'), 'utf8');
  return { cache: text.match(/var CACHE = '([^']+)'/)[1], files: JSON.parse(text.match(/var FILES = (\[.*\]);/)[1]) };
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

test('the page loads and draws the first scene, with nothing written as an error', async () => {
  const context = await phone();
  // The largest paint the browser records while the page loads.
  await context.addInitScript(() => {
    window.paints = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.paints.push({ size: e.size, element: e.element ? e.element.className : null });
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  });
  const page = await openGame(context, '');
  await waitForScene(page, 'opening');
  await frames(page, 30);
  const png = await shoot(page, 'first-frame');
  const stats = await pictureStats(page, png);
  assert.ok(stats.colours > 20 && stats.spread > 4, `a blank or single-colour picture: ${JSON.stringify(stats)}`);
  // The canvas is drawn at the device's pixel ratio.
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });
  assert.deepEqual(size, [viewport.width * 2, viewport.height * 2, viewport.width, viewport.height]);
  assert.equal(await page.locator('#loading').count(), 0, 'the loading screen is gone');
  assert.equal(await page.evaluate(() => document.querySelector('link[rel=manifest]').href.endsWith('manifest.webmanifest')), true);
  // The loading screen's title was painted, and the browser counted it as content.
  const paints = await page.evaluate(() => window.paints);
  assert.ok(paints.some((p) => p.element === 'title' && p.size > 0), `no largest paint of the title: ${JSON.stringify(paints)}`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a first visit fetches each file once, compressed, and keeps every one; a second fetches none', async () => {
  // A server of its own, which tells every request it answers.
  const own = await startServer({ log: true });
  const context = await phone();
  const encodings = new Map();
  context.on('response', async (r) => {
    const path = new URL(r.url()).pathname;
    if (!r.fromServiceWorker()) encodings.set(path, (await r.allHeaders())['content-encoding'] || null);
  });
  try {
    const page = await open(context, own.base, '');
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: patience });
    const { cache, files } = workerOf();
    // Every file of the list in the cache, with the bytes of the build's file.
    const kept = await page.evaluate(async ({ cache, files }) => {
      const c = await caches.open(cache);
      const out = {};
      for (const f of files) {
        const hit = await c.match(f);
        if (!hit) continue;
        const digest = await crypto.subtle.digest('SHA-256', await hit.arrayBuffer());
        out[f] = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
      }
      return out;
    }, { cache, files });
    for (const f of files) {
      const onDisk = readFileSync(join(pageDir, f === './' ? 'index.html' : f));
      assert.equal(kept[f], sha256(onDisk), `the cache's ${f} is not the build's`);
    }
    const asked = new Map();
    const answered = new Map();
    for (const r of own.requests) {
      asked.set(r.path, (asked.get(r.path) || 0) + 1);
      if (r.status === 200) answered.set(r.path, (answered.get(r.path) || 0) + 1);
    }
    const log = JSON.stringify(own.requests);
    // What the page fetches itself, once; nothing sent twice; nothing else.
    for (const path of ['/', '/loader.js', '/fivekeys.js', '/fivekeys.wasm', '/fivekeys.data', '/sw.js']) {
      assert.equal(asked.get(path), 1, `${path} asked ${asked.get(path) || 0} times: ${log}`);
    }
    for (const [path, n] of answered) assert.equal(n, 1, `${path} sent ${n} times: ${log}`);
    const listed = new Set(['/', '/sw.js', ...files.map((f) => '/' + f.replace(/^\.\//, ''))]);
    for (const path of asked.keys()) assert.ok(listed.has(path), `${path} is not a file of the page: ${log}`);
    // The big ones came compressed.
    for (const path of ['/', '/loader.js', '/fivekeys.js', '/fivekeys.wasm', '/fivekeys.data']) {
      assert.ok(['br', 'gzip'].includes(encodings.get(path)), `${path} came as ${encodings.get(path)}`);
    }

    // A second visit: everything from the cache.
    own.requests.length = 0;
    await page.reload();
    await waitForFirstFrame(page);
    await frames(page, 10);
    const again = own.requests.filter((r) => r.path !== '/sw.js');
    assert.deepEqual(again, [], 'the second visit fetched files');
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
    own.server.kill();
  }
});

test('a rebuild with the same files keeps the cache\'s name and the game\'s script; a changed file changes it', () => {
  // The data packager gives every link a new random package id: a rebuild is
  // the build's folder with another id written in, assembled again.
  const work = mkdtempSync(join(tmpdir(), 'fivekeys-rebuild-'));
  try {
    cpSync(pageDir, work, { recursive: true });
    const assemble = () => execFileSync('node', [join(root, 'web/assemble.mjs'), join(root, 'web/page'), work]);
    const script = join(work, 'fivekeys.js');
    const relink = () => writeFileSync(script, readFileSync(script, 'utf8')
      .replace(/("package_uuid"\s*:\s*")[^"]*(")/, `$1${randomUUID()}$2`));
    const before = workerOf(pageDir).cache;
    relink();
    assert.notEqual(sha256(readFileSync(script)), sha256(readFileSync(join(pageDir, 'fivekeys.js'))), 'the id was not changed');
    assemble();
    assert.equal(sha256(readFileSync(script)), sha256(readFileSync(join(pageDir, 'fivekeys.js'))));
    assert.equal(workerOf(work).cache, before);
    // The compressed copies follow the file.
    const data = join(work, 'fivekeys.data');
    const bytes = readFileSync(data);
    bytes[bytes.length - 1] ^= 1;
    writeFileSync(data, bytes);
    relink();
    assemble();
    assert.notEqual(workerOf(work).cache, before);
    assert.equal(sha256(execFileSync('gzip', ['-dc', data + '.gz'])), sha256(bytes));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test('taps on Play, Chapter One and Level 1 reach the farmhouse, where two fingers walk and look at once', async () => {
  const context = await smallPhone();
  const page = await openGame(context);
  const fingers = await Fingers.on(page);
  await waitForScene(page, 'main');
  await tap(page, fingers, 'Play');
  await waitForScene(page, 'Chapter Selection');
  await shoot(page, 'touch-1-chapter-selection');
  await tap(page, fingers, 'Chapter One');
  await waitForScene(page, 'levelselection');
  await shoot(page, 'touch-2-level-selection');
  await tap(page, fingers, 'Level1');
  await waitForScene(page, 'stage');
  await frames(page, 30);
  await shoot(page, 'touch-3-level-1');

  const before = await page.evaluate(() => window.fiveKeys.player());
  assert.ok(before, 'a player in the level');
  const stick = await litButton(page, 'Joystick');
  const [left, top, width, height] = stick.rect;
  const cx = left + width / 2, cy = top + height / 2;
  // One thumb holds the stick forward while the other drags the look area.
  await fingers.press(10, cx, cy);
  await fingers.move(10, cx, cy - height * 0.48);
  const lookX = smallScreen.width * 0.6, lookY = smallScreen.height * 0.45;
  await fingers.press(11, lookX, lookY);
  for (let i = 1; i <= 10; ++i) {
    await fingers.move(11, lookX + i * 8, lookY);
    await frames(page, 1);
  }
  await frames(page, 30);
  await shoot(page, 'touch-4-walked-and-turned');
  await fingers.lift(11);
  await fingers.lift(10);
  const after = await page.evaluate(() => window.fiveKeys.player());
  const walked = Math.hypot(after.position[0] - before.position[0], after.position[2] - before.position[2]);
  const turned = Math.abs(((after.yaw - before.yaw + 540) % 360) - 180);
  assert.ok(walked > 0.5, `walked ${walked}`);
  assert.ok(turned > 5, `turned ${turned} degrees`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('the exit dialog\'s Yes opens the game again at its first scene', async () => {
  const context = await phone();
  const page = await openGame(context);
  const fingers = await Fingers.on(page);
  await waitForScene(page, 'main');
  await tap(page, fingers, 'Exit');
  await shoot(page, 'exit-dialog');
  await tap(page, fingers, 'Yes');
  await waitForScene(page, 'opening');
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('Rate opens the game\'s store page in a new tab', async () => {
  const context = await phone();
  // The store is not reached: the new tab gets a page of ours.
  await context.route('https://store.example.com/**', (route) => route.fulfill({ contentType: 'text/html', body: '<title>store</title>' }));
  const page = await openGame(context);
  const fingers = await Fingers.on(page);
  await waitForScene(page, 'main');
  const opened = context.waitForEvent('page', { timeout: patience });
  await tap(page, fingers, 'Rate');
  const tab = await opened;
  await tab.waitForLoadState();
  assert.equal(tab.url(), 'https://store.example.com/apps/five-keys');
  assert.equal(await page.evaluate(() => window.fiveKeys.scene()), 'main', 'the game stays where it was');
  await context.close();
});

test('chapter two chosen, the page reloaded: the chapter is still two and its locks show', async () => {
  const context = await phone();
  const page = await openGame(context);
  const fingers = await Fingers.on(page);
  await waitForScene(page, 'main');
  assert.equal(await page.evaluate(() => window.fiveKeys.storage().kept), true);
  await tap(page, fingers, 'Play');
  await waitForScene(page, 'Chapter Selection');
  const copies = await page.evaluate(() => window.fiveKeys.storage().copies);
  await tap(page, fingers, 'Chapter Two');
  await waitForScene(page, 'levelselection 1');
  assert.equal(await page.evaluate(() => window.fiveKeys.preference('Chapter')), 'Two');
  // Written within a second, then copied into the browser's storage.
  await page.waitForFunction((n) => window.fiveKeys.storage().copies > n, copies, { timeout: patience });

  await page.reload();
  await waitForFirstFrame(page);
  await waitForScene(page, 'main');
  assert.equal(await page.evaluate(() => window.fiveKeys.preference('Chapter')), 'Two');
  const again = await Fingers.on(page);
  await tap(page, again, 'Play');
  await waitForScene(page, 'Chapter Selection');
  await tap(page, again, 'Chapter Two');
  await waitForScene(page, 'levelselection 1');
  await frames(page, 10);
  await shoot(page, 'reload-chapter-two-locks');
  const locks = await page.evaluate(() => ['Lock6', 'Lock7', 'Lock8', 'Lock9', 'Lock10'].map((n) => window.fiveKeys.live(n)));
  assert.deepEqual(locks, [false, true, true, true, true]);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// The mean brightness of each of `bands` upright strips of a picture inside
// [left, top, right, bottom] (fractions of its width and height from the top left).
async function columnMeans(page, png, [left, top, right, bottom], bands) {
  return page.evaluate(async ([b64, l, t, r, b, n]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const x0 = Math.floor(img.width * l), x1 = Math.floor(img.width * r);
    const y0 = Math.floor(img.height * t), y1 = Math.floor(img.height * b);
    const d = g.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    const sums = new Array(n).fill(0), counts = new Array(n).fill(0);
    for (let i = 0; i < d.length; i += 4) {
      const x = (i / 4) % (x1 - x0);
      const band = Math.min(n - 1, Math.floor((x * n) / (x1 - x0)));
      sums[band] += 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2];
      ++counts[band];
    }
    return sums.map((v, k) => v / counts[k]);
  }, [png.toString('base64'), left, top, right, bottom, bands]);
}

test('in chapter two\'s entrance hall the player turns to the wardrobe, hides in it and looks out through the gap between its doors', async () => {
  const context = await smallPhone();
  const page = await openGame(context);
  const fingers = await Fingers.on(page);
  await waitForScene(page, 'main');
  await tap(page, fingers, 'Play');
  await waitForScene(page, 'Chapter Selection');
  await tap(page, fingers, 'Chapter Two');
  await waitForScene(page, 'levelselection 1');
  await tap(page, fingers, 'Level6');
  await waitForScene(page, 'Chapter2 Scene');
  await frames(page, 30);
  // The wardrobe stands against the hall's west wall, a step to the left of
  // the start: a finger drags the look area until the view faces west.
  const lookX = smallScreen.width * 0.6, lookY = smallScreen.height * 0.3;
  const facing = async () => {
    const p = await page.evaluate(() => window.fiveKeys.player());
    return ((p.yaw % 360) + 360) % 360;
  };
  for (let tries = 0; tries < 12 && !(await page.evaluate(() => window.fiveKeys.litButtons().some((b) => b.name === 'slide'))); ++tries) {
    const off = (((await facing()) - 270 + 540) % 360) - 180;
    await fingers.press(12, lookX, lookY);
    const steps = 6;
    for (let i = 1; i <= steps; ++i) {
      await fingers.move(12, lookX - Math.sign(off) * Math.min(40, Math.abs(off)) * i / steps, lookY);
      await frames(page, 1);
    }
    await fingers.lift(12);
    await frames(page, 5);
  }
  await shoot(page, 'wardrobe-1-before');
  const before = await page.screenshot();
  await tap(page, fingers, 'slide');
  await frames(page, 150);  // the doors swing open and are drawn back ajar
  await shoot(page, 'wardrobe-2-inside');
  const inside = await page.screenshot();
  // Between the on-screen buttons, below the hint and above the captions:
  // the doors' dark backs, and between them a narrow strip of the hall, brighter.
  const bands = 24;
  const columns = await columnMeans(page, inside, [0.2, 0.2, 0.8, 0.6], bands);
  console.log(`from inside the wardrobe: ${columns.map((m) => m.toFixed(1)).join(' ')}`);
  const sorted = [...columns].sort((a, b) => a - b);
  const doors = sorted[bands / 2], gap = sorted[bands - 1];
  const open = columns.filter((m) => m > doors * 1.6 + 1).length;
  const was = await pictureStats(page, before), now = await pictureStats(page, inside);
  assert.ok(gap > doors * 1.6 + 1, `no gap between the doors: the brightest strip ${gap.toFixed(1)}, the doors ${doors.toFixed(1)}`);
  assert.ok(open >= 1 && open <= 5, `${open} of ${bands} strips show the room`);
  assert.ok(Math.abs(was.mean - now.mean) > 1 || Math.abs(was.spread - now.spread) > 1, 'the view has not moved inside');
  assert.ok(await page.evaluate(() => window.fiveKeys.litButtons().some((b) => b.name === 'slide')), 'no way out shown');
  assert.deepEqual(page.problems, []);
  await context.close();
});

// Waits for `count` of the browser's own animation frames, whether or not the game plays in them.
async function browserFrames(page, count) {
  await page.evaluate((n) => new Promise((done) => {
    let left = n;
    const next = () => (--left <= 0 ? done() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), count);
}

test('two tabs: one keeps the progress, the other plays without saving and takes over, reading it, when the first closes', async () => {
  const context = await phone();
  const volume = (page) => page.evaluate(() => window.fiveKeys.preference('soundVolume'));
  // The first tab turns the sound down, and keeps it.
  const first = await openGame(context);
  await waitForScene(first, 'main');
  assert.equal(await first.evaluate(() => window.fiveKeys.storage().writer), true);
  const fingers = await Fingers.on(first);
  await tap(first, fingers, 'Settings');
  const copies = await first.evaluate(() => window.fiveKeys.storage().copies);
  await tap(first, fingers, 'SettingsVolumeDown');
  await first.waitForFunction((n) => window.fiveKeys.storage().copies > n, copies, { timeout: patience });
  const kept = await volume(first);
  assert.equal(typeof kept, 'number');

  // A second tab plays, says it keeps nothing, and turns the sound down twice more: not saved.
  const second = await openGame(context);
  await waitForScene(second, 'main');
  assert.equal(await second.evaluate(() => window.fiveKeys.storage().writer), false);
  const notice = second.locator('#notice-store');
  await notice.waitFor({ state: 'visible', timeout: patience });
  assert.match(await notice.textContent(), /Another tab of this page keeps your progress/);
  assert.equal(await volume(second), kept);
  const other = await Fingers.on(second);
  await tap(second, other, 'Settings');
  await tap(second, other, 'SettingsVolumeDown');
  await tap(second, other, 'SettingsVolumeDown');
  assert.notEqual(await volume(second), kept);
  await frames(second, 90);
  assert.equal(await second.evaluate(() => window.fiveKeys.storage().copies), 0, 'the second tab wrote nothing');
  await shoot(second, 'two-tabs-second-keeps-nothing');

  // The first closes: the second reads what it left and keeps it from now on.
  assert.deepEqual(first.problems, []);
  await first.close();
  await second.waitForFunction(() => window.fiveKeys.storage().writer, null, { timeout: patience });
  await second.waitForFunction((v) => window.fiveKeys.preference('soundVolume') === v, kept, { timeout: patience });
  assert.equal(await notice.count(), 0, 'the notice is gone');
  assert.deepEqual(second.problems, []);
  await second.close();

  const third = await openGame(context);
  await waitForScene(third, 'main');
  assert.equal(await volume(third), kept);
  assert.equal(await third.evaluate(() => window.fiveKeys.storage().writer), true);
  await context.close();
});

test('a lost picture stops the game\'s time with a notice, and comes back where the player was', async () => {
  const context = await phone();
  const page = await openGame(context);
  await waitForScene(page, 'main');
  await frames(page, 10);
  await page.evaluate(() => {
    window.loseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  await page.waitForFunction(() => window.fiveKeys.picture().lost, null, { timeout: patience });
  const notice = page.locator('#notice-picture');
  await notice.waitFor({ state: 'visible', timeout: patience });
  assert.match(await notice.textContent(), /picture was lost/);
  const stoppedAt = await page.evaluate(() => window.fiveKeys.frames());
  await browserFrames(page, 30);
  assert.equal(await page.evaluate(() => window.fiveKeys.frames()), stoppedAt, 'the game played on unseen');

  await page.evaluate(() => window.loseContext.restoreContext());
  await page.waitForFunction(() => !window.fiveKeys.picture().lost && window.fiveKeys.picture().restores === 1, null,
    { timeout: patience });
  await frames(page, 20);
  assert.equal(await page.evaluate(() => window.fiveKeys.scene()), 'main');
  assert.equal(await notice.count(), 0, 'the notice is gone');
  const stats = await pictureStats(page, await shoot(page, 'picture-restored'));
  assert.ok(stats.colours > 20 && stats.spread > 4, `the picture did not come back: ${JSON.stringify(stats)}`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a browser that refuses storage shows a notice, and the game plays', async () => {
  const context = await phone();
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', {
      configurable: true,
      get() { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); },
    });
  });
  const page = await openGame(context);
  const fingers = await Fingers.on(page);
  const notice = page.locator('#notice-storage');
  await notice.waitFor({ state: 'visible', timeout: patience });
  assert.match(await notice.textContent(), /keeps no progress/);
  assert.equal(await page.evaluate(() => window.fiveKeys.storage().kept), false);
  await waitForScene(page, 'main');
  await tap(page, fingers, 'Play');
  await waitForScene(page, 'Chapter Selection');
  await tap(page, fingers, 'Chapter One');
  await waitForScene(page, 'levelselection');
  assert.equal(await page.evaluate(() => window.fiveKeys.preference('Chapter')), 'One');
  // The game says it on its own screen, why in words, over nothing.
  const said = await gameNotice(page);
  assert.match(said.text, /^This browser keeps no progress for this page: .* Storage is switched off for this page, as in a private window\.$/);
  await shoot(page, 'storage-refused');
  assert.deepEqual(page.problems, []);
  await context.close();

  // In a level, on a small phone, in Russian: not over the battery, nor over anything else.
  const small = await smallPhone();
  await small.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', {
      configurable: true,
      get() { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); },
    });
  });
  const level = await openGame(small, '?scene=main');
  const hands = await Fingers.on(level);
  await waitForScene(level, 'main');
  await tap(level, hands, 'Language');
  await tap(level, hands, 'Russian');
  await tap(level, hands, 'Play');
  await waitForScene(level, 'Chapter Selection');
  await tap(level, hands, 'Chapter One');
  await waitForScene(level, 'levelselection');
  await tap(level, hands, 'Level1');
  await waitForScene(level, 'stage');
  await frames(level, 5);
  assert.equal(await level.evaluate(() => window.fiveKeys.live('BatteryLife')), true, 'no battery read-out to keep clear of');
  const russian = await gameNotice(level);
  assert.match(russian.text, /^Этот браузер не хранит прогресс/);
  assert.match(russian.text, /Хранилище для этой страницы отключено, как в приватном окне\.$/);
  await shoot(level, 'storage-refused-level-ru');
  assert.deepEqual(level.problems, []);
  await small.close();
});

// The notice about the progress that the game draws, once it shows: it lies
// inside the screen, over no element that shows (the battery's read-out, a
// button, a text) and clear of every lit button.
async function gameNotice(page) {
  const handle = await page.waitForFunction(() => {
    const n = window.fiveKeys.notice();
    return n && n.text && n.rect ? n : null;
  }, null, { timeout: patience });
  const notice = await handle.jsonValue();
  const [left, top, width, height] = notice.rect;
  const screen = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
  assert.ok(left >= 0 && top >= 0 && left + width <= screen[0] + 0.5 && top + height <= screen[1] + 0.5,
    `the notice leaves the screen: ${notice.rect} on ${screen}`);
  assert.deepEqual(notice.under, [], `the notice lies over ${notice.under}`);
  for (const b of await page.evaluate(() => window.fiveKeys.litButtons())) {
    if (!b.rect) continue;
    const [l, t, w, h] = b.rect;
    const apart = l >= left + width || l + w <= left || t >= top + height || t + h <= top;
    assert.ok(apart, `the notice covers ${b.name}`);
  }
  return notice;
}

test('a copy the browser\'s storage refuses is said on the screen, why and over nothing, until a copy goes in again', async () => {
  const context = await phone();
  const page = await openGame(context);
  const fingers = await Fingers.on(page);
  await waitForScene(page, 'main');
  await page.waitForFunction(() => window.fiveKeys.storage().read, null, { timeout: patience });
  assert.equal((await page.evaluate(() => window.fiveKeys.notice())).text, '');
  // The browser's storage fills up.
  await page.evaluate(() => {
    window.realPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  });
  await tap(page, fingers, 'Language');
  await tap(page, fingers, 'German');
  await page.waitForFunction(() => !window.fiveKeys.storage().kept, null, { timeout: patience });
  assert.equal(await page.evaluate(() => window.fiveKeys.storage().problem), 'its storage for pages is full');
  const said = await gameNotice(page);
  // In the language just chosen, why in words.
  assert.match(said.text, /^Dieser Browser speichert für diese Seite keinen Fortschritt/);
  assert.match(said.text, /Sein Speicher für Seiten ist voll\.$/);
  await shoot(page, 'storage-full');
  // Room again: the next write goes in, and the notice goes.
  await page.evaluate(() => { IDBObjectStore.prototype.put = window.realPut; });
  await tap(page, fingers, 'Language');
  await tap(page, fingers, 'English');
  await page.waitForFunction(() => window.fiveKeys.storage().kept, null, { timeout: patience });
  await page.waitForFunction(() => window.fiveKeys.notice().text === '', null, { timeout: patience });
  assert.equal(await page.locator('#notice-storage').count(), 0, 'the spoken line is gone too');
  await shoot(page, 'storage-room-again');
  // What was kept is the latest: a new page of the same browser reads English.
  await page.close();
  const again = await openGame(context);
  await waitForScene(again, 'main');
  assert.equal(await again.evaluate(() => window.fiveKeys.preference('Localization.CurrentLanguage')), 'English');
  assert.deepEqual(page.problems, []);
  assert.deepEqual(again.problems, []);
  await context.close();
});

test('offline after the first visit, a reload still starts the game', async () => {
  const context = await phone();
  const page = await openGame(context);
  await page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active));
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: patience });
  await context.setOffline(true);
  await page.reload();
  await waitForFirstFrame(page);
  await waitForScene(page, 'main');
  await frames(page, 30);
  const png = await shoot(page, 'offline-reload');
  const stats = await pictureStats(page, png);
  assert.ok(stats.colours > 20 && stats.spread > 4, `a blank picture offline: ${JSON.stringify(stats)}`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('?bench=chase plays the benchmarks\' chase in level 3, and leaves the stored progress alone', async () => {
  const context = await smallPhone();
  const page = await openGame(context, '?bench=chase');
  await waitForScene(page, 'stage');
  const chase = () => page.evaluate(() => JSON.parse(window.Module.UTF8ToString(window.Module._fk_page_chase())));
  const before = await page.evaluate(() => window.fiveKeys.player());
  const started = await page.evaluate(() => window.fiveKeys.frames());
  // The monster is let into the study and sees the player within a few seconds of the lap.
  await page.waitForFunction(() => JSON.parse(window.Module.UTF8ToString(window.Module._fk_page_chase())).chasing,
    null, { timeout: patience });
  const seenAfter = (await page.evaluate(() => window.fiveKeys.frames())) - started;
  assert.ok(seenAfter < 300, `the monster began chasing only after ${seenAfter} frames`);
  await frames(page, 20);
  const after = await page.evaluate(() => window.fiveKeys.player());
  const state = await chase();
  assert.equal(state.chasing, true, 'the monster is not chasing');
  assert.ok(state.offLap < 0.3, `the player is ${state.offLap} m off the lap`);
  const walked = Math.hypot(after.position[0] - before.position[0], after.position[2] - before.position[2]);
  assert.ok(walked > 0.5, `walked ${walked}`);
  assert.equal(await page.evaluate(() => window.fiveKeys.storage().copies), 0, 'the chase wrote to the storage');
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('in a desktop browser the keys walk and pause as in the window', async () => {
  const context = await browser.newContext({ viewport: smallScreen });
  const page = await openGame(context, '?scene=stage');
  await waitForScene(page, 'stage');
  await frames(page, 10);
  const before = await page.evaluate(() => window.fiveKeys.player());
  await page.keyboard.down('w');
  await frames(page, 40);
  await page.keyboard.up('w');
  const after = await page.evaluate(() => window.fiveKeys.player());
  const walked = Math.hypot(after.position[0] - before.position[0], after.position[2] - before.position[2]);
  assert.ok(walked > 0.3, `walked ${walked}`);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.fiveKeys.litButtons().some((b) => b.name === 'ResumeButton'), null, { timeout: patience });
  await shoot(page, 'keys-paused');
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('turning the phone upright asks to turn it back, and nothing is pressed meanwhile; a screen of very many pixels draws fewer', async () => {
  const context = await phone();
  const page = await openGame(context);
  await waitForScene(page, 'main');
  const playAt = async () => (await litButton(page, 'Play')).rect;
  const wide = await playAt();
  await page.setViewportSize({ width: viewport.height, height: viewport.width });
  await page.waitForFunction((w) => document.getElementById('canvas').width === w, viewport.height * 2, { timeout: patience });
  await frames(page, 2);
  // Upright, the game asks to turn the phone over a dimmed view, and nothing answers a finger.
  await page.waitForFunction(() => window.fiveKeys.upright(), null, { timeout: patience });
  assert.deepEqual(await page.evaluate(() => window.fiveKeys.litButtons()), []);
  const fingers = await Fingers.on(page);
  await fingers.press(1, viewport.height / 2, viewport.width * 0.4);
  await frames(page, 1);
  await fingers.lift(1);
  await frames(page, 30);
  assert.equal(await page.evaluate(() => window.fiveKeys.scene()), 'main', 'a tap went through the notice');
  const upright = await pictureStats(page, await shoot(page, 'turned-upright'));
  assert.ok(upright.mean < 40 && upright.colours > 4, `not a dimmed view with words: ${JSON.stringify(upright)}`);
  // Turned back, the menu is there again and a tap lands where Play shows.
  await page.setViewportSize(viewport);
  await page.waitForFunction((w) => document.getElementById('canvas').width === w, viewport.width * 2, { timeout: patience });
  await frames(page, 2);
  assert.equal(await page.evaluate(() => window.fiveKeys.upright()), false);
  assert.deepEqual(await playAt(), wide);
  await tap(page, fingers, 'Play');
  await waitForScene(page, 'Chapter Selection');
  await shoot(page, 'turned-back-chapter-selection');
  await context.close();

  // 1280 by 720 at three device pixels each would be 8.3 million pixels.
  const dense = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true, deviceScaleFactor: 3 });
  const big = await openGame(dense);
  const size = await big.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  assert.deepEqual(size, [2560, 1440]);
  await dense.close();
});

// Tilt steering chosen, then a drive: the truck with the throttle held.
async function driveWithTilt(context) {
  const page = await openGame(context, '?scene=controls');
  const fingers = await Fingers.on(page);
  await tap(page, fingers, 'Tilt');
  await waitForScene(page, 'main');
  assert.equal(await page.evaluate(() => window.fiveKeys.preference('controller')), 'accelometer');
  await page.waitForFunction(() => window.fiveKeys.storage().copies > 0, null, { timeout: patience });
  await page.goto(base + '?scene=showroom');
  await waitForFirstFrame(page);
  const again = await Fingers.on(page);
  await tap(page, again, 'Play');
  await waitForScene(page, 'drive');
  return { page, fingers: again };
}

test('tilting the phone steers the truck', async () => {
  const context = await smallPhone();
  const { page, fingers } = await driveWithTilt(context);
  // The phone's right edge dipped by 30 degrees: half a g sideways.
  const sensor = await page.context().newCDPSession(page);
  await sensor.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 0, gamma: 30 });
  await page.waitForFunction(() => Math.abs(window.fiveKeys.tilt().sideways - 0.5) < 0.01, null, { timeout: patience });
  assert.equal(await page.evaluate(() => window.fiveKeys.tilt().present), true);
  const before = await page.evaluate(() => window.fiveKeys.player());
  const throttle = await litButton(page, 'Throttle');
  const [left, top, width, height] = throttle.rect;
  await fingers.press(1, left + width / 2, top + height / 2);
  await frames(page, 90);
  await fingers.lift(1);
  await shoot(page, 'tilt-steered');
  const after = await page.evaluate(() => window.fiveKeys.player());
  const turned = ((after.yaw - before.yaw + 540) % 360) - 180;
  assert.ok(turned > 10, `the truck turned right by ${turned} degrees`);
  assert.equal(await page.locator('#notice-tilt').count(), 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('without a tilt sensor the tilt scheme steers with the buttons and says so', async () => {
  const context = await smallPhone();
  const { page } = await driveWithTilt(context);
  const notice = page.locator('#notice-tilt');
  await notice.waitFor({ state: 'visible', timeout: patience });
  assert.match(await notice.textContent(), /steer with the on-screen buttons/);
  assert.equal(await page.evaluate(() => window.fiveKeys.tilt().present), false);
  await shoot(page, 'tilt-without-sensor');
  assert.deepEqual(page.problems, []);
  await context.close();
});
