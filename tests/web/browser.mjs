// What the browser tests and benchmarks share: the page served on 127.0.0.1
// and a headless Chromium that drives it.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { accessSync, constants } from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

// Serves the files of root (nothing above it) on 127.0.0.1 at a free port.
export async function serve(root) {
  const top = path.resolve(root);
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = path.resolve(top, '.' + decodeURIComponent(url.pathname).replace(/\/$/, '/index.html'));
    if (file !== top && !file.startsWith(top + path.sep)) { res.writeHead(403).end(); return; }
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Content-Length': body.length });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

// Chromium as PXT_CHROMIUM names it, else the first chromium on PATH.
export function chromiumPath() {
  if (process.env.PXT_CHROMIUM) return process.env.PXT_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir || '.', name);
      try { accessSync(p, constants.X_OK); return p; } catch { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (set PXT_CHROMIUM to the browser to use)');
}

// The machine's network is closed: Chromium's own connections are turned off.
// Its sandbox cannot start as root, and only then is it left off.
export async function launch(downloads) {
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-extensions', '--mute-audio'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, protocolTimeout: 120000 });
  return browser;
}

// A page whose downloads land in folder, at width x height CSS pixels.
export async function openPage(browser, url, folder, width = 1300, height = 1040) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  if (folder) {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  }
  page.on('pageerror', (e) => console.error('page error:', e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.error('console:', m.text()); });
  await page.goto(url);
  await page.waitForFunction(() => window.pxtWeb && window.pxtWeb.run() && window.pxtWeb.run().title, { timeout: 60000 });
  return page;
}
