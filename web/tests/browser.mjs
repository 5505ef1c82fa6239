// What the page's tests and its benchmark share: the page's own server on a
// free port of 127.0.0.1, Debian's chromium headless with WebGL 2 through
// SwiftShader, opening the game, waiting on it, and real touches.
import { spawn, execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = process.env.FIVEKEYS_PAGE_DIR || join(root, 'build/web/page');
// A landscape phone's screen.
export const viewport = { width: 960, height: 540 };

// Starts the page's own server on a free port; resolves to the address it
// prints and the process, to be stopped with kill(). With { log: true } every
// request it answers is kept in `requests`, as { method, path, status }.
export function startServer({ log = false, dir = pageDir } = {}) {
  return new Promise((resolveStart, reject) => {
    const args = [join(root, 'web/serve.py'), '--port', '0', '--dir', dir];
    if (!log) args.push('--quiet');
    const server = spawn('python3', args, { stdio: ['ignore', 'pipe', log ? 'pipe' : 'inherit'] });
    const requests = [];
    if (log) {
      let partial = '';
      server.stderr.on('data', (chunk) => {
        const lines = (partial + chunk).split('\n');
        partial = lines.pop();
        for (const line of lines) {
          const found = line.match(/"(GET|HEAD|POST) (\S+) HTTP\/[\d.]+" (\d+)/);
          if (found) requests.push({ method: found[1], path: found[2], status: Number(found[3]) });
          else if (line.trim()) process.stderr.write(line + '\n');
        }
      });
    }
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const found = said.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) resolveStart({ base: found[0], server, requests });
    });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code}): ${said}`)));
  });
}

export function launchBrowser() {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
}

// Opens the page and waits for the game's first drawn frame. Everything the
// page writes to the console as an error is collected in page.problems.
export async function openGame(context, base, query = '?scene=main') {
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(m.text()); });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  await page.goto(base + query);
  await waitForFirstFrame(page);
  return page;
}

// How long a wait for the game may take before a test gives up. The page's
// software GL on a two-core machine that is busy with other work can take
// a minute to a first frame; a page that never draws still fails.
export const patience = 180000;

export async function waitForFirstFrame(page) {
  await page.waitForFunction(() => window.fiveKeys && window.fiveKeys.firstFrameMs() !== null, null,
    { timeout: patience });
}

export async function waitForScene(page, name, timeout = patience) {
  await page.waitForFunction((n) => window.fiveKeys.scene() === n, name, { timeout });
}

// Waits until the game has played `count` more frames.
export async function frames(page, count = 1) {
  const from = await page.evaluate(() => window.fiveKeys.frames());
  await page.waitForFunction((n) => window.fiveKeys.frames() >= n, from + count, { timeout: patience });
}

// A button a finger can press now, once it shows: { name, rect }.
export async function litButton(page, name, timeout = patience) {
  const handle = await page.waitForFunction(
    (n) => window.fiveKeys.litButtons().find((b) => b.name === n && b.rect) || null, name, { timeout });
  return handle.jsonValue();
}

// A tap in the middle of a lit button: down, a frame, up.
export async function tap(page, fingers, name, timeout = patience) {
  const button = await litButton(page, name, timeout);
  const [left, top, width, height] = button.rect;
  await fingers.press(1, left + width / 2, top + height / 2);
  await frames(page, 1);
  await fingers.lift(1);
  await frames(page, 1);
}

// Real touches through the DevTools protocol: every finger by its identifier,
// each event listing the fingers still down.
export class Fingers {
  constructor(session) {
    this.session = session;
    this.down = new Map();
  }
  static async on(page) {
    return new Fingers(await page.context().newCDPSession(page));
  }
  send(type) {
    const touchPoints = [...this.down.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
    return this.session.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  async press(id, x, y) {
    this.down.set(id, { x, y });
    await this.send('touchStart');
  }
  async move(id, x, y) {
    this.down.set(id, { x, y });
    await this.send('touchMove');
  }
  async lift(id) {
    this.down.delete(id);
    await this.send('touchEnd');
  }
}

