// What the web page costs in headless Chromium, served on 127.0.0.1:
//   first frame   from the start of the page's load to the first frame on its
//                 canvas (median of fresh loads); goal: under 400 ms
//   download      the page's files (wasm, scripts, page, style) before any
//                 compression; goal: under 2 MB
//   idle CPU      the page's processor time while the pointer rests on the
//                 grid (10 s); goal: under 0.5% of a core
//   drag CPU      the left button dragged across the grid at 100 moves a second
//                 (10 s), and the same moves over a blank page (what the browser
//                 spends on input it hands to no program); goal: the page's own
//                 part within 3 times the SDL window's, when SDL_DRAG_CPU
//                 (percent of a core) gives it
// The idle and drag figures are medians of ROUNDS rounds (PXT_WEB_ROUNDS, 3 by
// default), each on a fresh page followed by its blank page, so that a busy
// machine's moment moves both figures of a round alike; the page's own part is
// the median of the rounds' differences.
// Usage: node bench_web.mjs PAGE_DIR
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { serve, launch } from './browser.mjs';

const PAGE = path.resolve(process.argv[2] || 'build-web');
const LOADS = 9, SECONDS = 10, MOVES_PER_SECOND = 100;
const ROUNDS = Math.max(1, Number(process.env.PXT_WEB_ROUNDS) || 3);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const verdict = (ok) => (ok ? 'ok' : 'MISSED');

const server = await serve(PAGE);
const browser = await launch();
const cdp = await browser.target().createCDPSession();
// Processor seconds of the renderers (the page's processes).
async function rendererCpu() {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((s, p) => s + p.cpuTime, 0);
}

try {
  const bytes = readdirSync(PAGE).filter((f) => /\.(wasm|js|html|css)$/.test(f)).reduce((s, f) => s + statSync(path.join(PAGE, f)).size, 0);

  const firsts = [];
  for (let i = 0; i < LOADS; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1300, height: 1040 });
    await page.goto(server.url);
    await page.waitForFunction(() => window.pxtWeb && window.pxtWeb.firstFrame, { timeout: 30000 });
    firsts.push(await page.evaluate(() => window.pxtWeb.firstFrame));
    await context.close();
  }

  // One round: the page's idle and drag, then the same moves on a blank page
  // of the same size, whose figure is what the browser spends on the moves themselves.
  async function round() {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1300, height: 1040 });
    await page.goto(server.url);
    await page.waitForFunction(() => window.pxtWeb && window.pxtWeb.firstFrame, { timeout: 30000 });
    const box = await page.evaluate(() => { const b = document.getElementById('screen').getBoundingClientRect(); return { x: b.left, y: b.top, k: b.width / 640 }; });
    const at = (x, y) => [box.x + (x + 0.5) * box.k, box.y + (y + 0.5) * box.k];
    await page.mouse.move(...at(300, 200));
    await sleep(2000);
    const c0 = await rendererCpu(), t0 = Date.now();
    await sleep(SECONDS * 1000);
    const idle = (100 * (await rendererCpu() - c0)) / ((Date.now() - t0) / 1000);

    const input = await page.createCDPSession();
    async function drag() {
      await page.mouse.move(...at(180, 64));
      await page.mouse.down();
      await sleep(300);
      const c = await rendererCpu(), t = Date.now();
      const moves = MOVES_PER_SECOND * SECONDS, sent = [];
      // Sent without waiting for each to be handled, as a hand moves.
      for (let i = 0; i < moves; i++) {
        let x = 180 + (i % 63) * 7;
        if (Math.floor(i / 63) % 2) x = 614 - (i % 63) * 7;
        const y = 64 + ((Math.floor(i / 63) * 7) % 330);
        const [px, py] = at(x, y);
        sent.push(input.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: px, y: py, button: 'left', buttons: 1 }));
        const due = t + ((i + 1) * 1000) / MOVES_PER_SECOND;
        if (due > Date.now()) await sleep(due - Date.now());
      }
      await Promise.all(sent);
      const wall = (Date.now() - t) / 1000;
      const cpu = (100 * (await rendererCpu() - c)) / wall;
      await page.mouse.up();
      return { cpu, rate: moves / wall };
    }
    const dragged = await drag();
    await page.goto('about:blank');
    const blank = await drag();
    await context.close();
    return { idle, dragged, blank };
  }
  const rounds = [];
  for (let i = 0; i < ROUNDS; i++) rounds.push(await round());
  const idle = median(rounds.map((r) => r.idle));
  const dragged = { cpu: median(rounds.map((r) => r.dragged.cpu)), rate: median(rounds.map((r) => r.dragged.rate)) };
  const blank = { cpu: median(rounds.map((r) => r.blank.cpu)) };
  const own = Math.max(0, median(rounds.map((r) => r.dragged.cpu - r.blank.cpu)));
  const list = (f) => rounds.map((r) => f(r).toFixed(1)).join(' ');

  const first = median(firsts);
  console.log(`web_page: first frame ${first.toFixed(1)} ms (median of ${LOADS} loads), goal < 400: ${verdict(first < 400)}`);
  console.log(`web_page: download ${bytes} bytes, goal < 2000000: ${verdict(bytes < 2000000)}`);
  console.log(`web_page: idle CPU ${idle.toFixed(3)}% of a core (median of ${ROUNDS}), goal < 0.5: ${verdict(idle < 0.5)}`);
  const sdl = Number(process.env.SDL_DRAG_CPU);
  console.log(`web_page: drag CPU ${dragged.cpu.toFixed(3)}% of a core at ${dragged.rate.toFixed(1)} moves/s; ` +
              `the same moves on a blank page ${blank.cpu.toFixed(3)}%, the page's own part ${own.toFixed(3)}% ` +
              `(medians of ${ROUNDS} rounds: page ${list((r) => r.dragged.cpu)}, blank ${list((r) => r.blank.cpu)})`);
  if (sdl > 0)
    console.log(`web_page: drag beside the SDL window's ${sdl.toFixed(3)}%: the page's own part ${(own / sdl).toFixed(2)} times, ` +
                `goal <= 3: ${verdict(own <= 3 * sdl)}; with the browser's input ${(dragged.cpu / sdl).toFixed(2)} times`);
} finally {
  await browser.close();
  await server.close();
}
