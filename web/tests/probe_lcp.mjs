import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { launchBrowser, root } from './browser.mjs';
const server = spawn('python3', [join(root, 'web/serve.py'), '--port', '0', '--quiet', '--dir', process.argv[2]], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((r) => server.stdout.on('data', (c) => { const m = String(c).match(/http:\/\/127\.0\.0\.1:(\d+)\//); if (m) r(m[0]); }));
const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 960, height: 540 } });
await context.addInitScript(() => {
  window.lcp = [];
  new PerformanceObserver((l) => { for (const e of l.getEntries()) window.lcp.push({ t: e.startTime, size: e.size, el: e.element && (e.element.className || e.element.tagName) }); }).observe({ type: 'largest-contentful-paint', buffered: true });
});
const page = await context.newPage();
await page.goto(base + (process.argv[3] || ''));
await page.waitForTimeout(3000);
console.log(await page.evaluate(() => [window.lcp, performance.getEntriesByType('paint').map((p) => [p.name, p.startTime])]));
await browser.close(); server.kill();
