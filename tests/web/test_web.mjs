// The web page in headless Chromium against the native programs:
//  - scripts of the script display's format replayed as real pointer and key
//    events: at each screenshot the page's pixels, reduced by the scale, equal
//    the script display's screenshot, and the downloaded save equals its file;
//  - a BDF and a .psf.gz opened by the file picker and by a drop;
//  - a download of every writable format, read back by the native pxt;
//  - the stored font after a reload; the messages for bad files.
// Usage: node test_web.mjs BIN_DIR PAGE_DIR   (BIN_DIR: pxt_edit, pxt, PXT_EDIT.PXR)
// PXT_WEB_ONLY=draw,panel,open,formats,store,bad runs only those parts;
// PXT_WEB_SCREENSHOT=FILE keeps a picture of the page with a BDF open.
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';
import { serve, launch, openPage } from './browser.mjs';
import { decodePng } from './png.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const [BIN, PAGE] = process.argv.slice(2).map((p) => path.resolve(p));
const FIXTURES = path.join(HERE, '..', 'fixtures');
const TICK_MS = (65536 * 1000) / 1193182;
const W = 640, H = 480;
const TERMINUS_PCF = '/usr/share/fonts/X11/misc/ter-u16n_iso-8859-1.pcf.gz';
const TERMINUS_PSF = '/usr/share/consolefonts/Lat15-Terminus16.psf.gz';

const work = mkdtempSync(path.join(tmpdir(), 'pxt_web.'));
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++; else { failed++; console.error('FAILED: ' + what); }
  return ok;
}
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The native editor on the script display, in a folder of its own; what it wrote and said.
function native(name, script, args, files = {}) {
  const dir = path.join(work, 'native-' + name);
  mkdirSync(dir, { recursive: true });
  for (const [n, from] of Object.entries(files)) copyFileSync(from, path.join(dir, n));
  writeFileSync(path.join(dir, 'script.txt'), script);
  const r = spawnSync(path.join(BIN, 'pxt_edit'), args, {
    cwd: dir, encoding: 'utf8',
    env: { ...process.env, PXT_EDIT_SCRIPT: 'script.txt', PXT_EDIT_PXR: path.join(BIN, 'PXT_EDIT.PXR') },
  });
  return { dir, status: r.status, stderr: r.stderr.split('\n').filter((l) => l) };
}

function pxt(...args) { return spawnSync(path.join(BIN, 'pxt'), args, { encoding: 'utf8' }); }

// The page's screen as picture pixels: each scale x scale block of the
// screenshot must be one colour, which is the pixel's.
async function shownPixels(page) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { x: b.left, y: b.top, width: b.width, height: b.height };
  });
  const shot = Buffer.from(await page.screenshot({ clip: r, type: 'png' }));
  const png = decodePng(shot);
  const k = png.width / W;
  if (!Number.isInteger(k) || png.height !== H * k) throw new Error(`canvas shown at ${png.width}x${png.height}, no whole scale`);
  const out = Buffer.alloc(W * H * 4);
  let blurred = 0;
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++) {
      const first = ((y * k) * png.width + x * k) * 4;
      for (let dy = 0; dy < k; dy++)
        for (let dx = 0; dx < k; dx++) {
          const at = ((y * k + dy) * png.width + x * k + dx) * 4;
          if (png.data.readUInt32BE(at) !== png.data.readUInt32BE(first)) blurred++;
        }
      png.data.copy(out, (y * W + x) * 4, first, first + 4);
    }
  return { data: out, scale: k, blurred, shot };
}

// Compares the page's screen with a native screenshot; on a difference both are kept.
async function sameScreen(page, nativePng, what) {
  const want = decodePng(readFileSync(nativePng));
  const got = await shownPixels(page);
  let diff = 0, first = null;
  for (let i = 0; i < W * H; i++)
    if (want.data.readUIntBE(i * 4, 3) !== got.data.readUIntBE(i * 4, 3)) { diff++; if (!first) first = [i % W, (i / W) | 0]; }
  const ok = diff === 0 && got.blurred === 0;
  if (!ok) {
    const keep = path.join(work, 'failed');
    mkdirSync(keep, { recursive: true });
    const base = what.replace(/[^a-z0-9]+/gi, '_');
    copyFileSync(nativePng, path.join(keep, base + '.native.png'));
    writeFileSync(path.join(keep, base + '.page.png'), got.shot);
    console.error(`  ${what}: ${diff} pixels differ (first at ${first}), ${got.blurred} not sharp; kept in ${keep}`);
  }
  return check(ok, what);
}

// Input has reached the editor, a pass or two has seen nothing new since, and
// what it drew is on the canvas.
async function settle(page) {
  await page.waitForFunction(() => {
    const r = window.pxtWeb.run();
    if (!r) return true;
    const w = window.pxtWeb;
    if (r.queued > 0) { w.mark = null; return false; }
    if (w.mark == null) w.mark = r.empties;
    if (r.empties - w.mark >= 2 && !r.pending) { w.mark = null; return true; }
    return false;
  }, { polling: 5, timeout: 5000 }).catch(() => {});
}

const KEYS = {
  esc: 'Escape', enter: 'Enter', tab: 'Tab', backspace: 'Backspace', space: ' ', up: 'ArrowUp', down: 'ArrowDown',
  left: 'ArrowLeft', right: 'ArrowRight', home: 'Home', end: 'End', pgup: 'PageUp', pgdn: 'PageDown', ins: 'Insert', del: 'Delete',
};

// Plays a script as real events; at each screenshot compares with the native one in shots.
async function replay(page, script, shots, label) {
  const box = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { x: b.left, y: b.top, k: b.width / 640 };
  });
  const at = (x, y) => [box.x + (Number(x) + 0.5) * box.k, box.y + (Number(y) + 0.5) * box.k];
  const button = (b) => (b === 'right' ? 'right' : 'left');
  for (const raw of script.split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    const [cmd, ...rest] = line.split(/\s+/);
    if (cmd === 'tick') { await sleep((Number(rest[0] || 1)) * TICK_MS); await settle(page); }
    else if (cmd === 'move') await page.mouse.move(...at(rest[0], rest[1]));
    else if (cmd === 'press') await page.mouse.down({ button: button(rest[0]) });
    else if (cmd === 'release') await page.mouse.up({ button: button(rest[0]) });
    else if (cmd === 'click') {
      await page.mouse.move(...at(rest[0], rest[1]));
      await page.mouse.down({ button: button(rest[2]) });
      await page.mouse.up({ button: button(rest[2]) });
    } else if (cmd === 'type') await page.keyboard.type(raw.trim().slice(5));
    else if (cmd === 'wheel') {
      // One wheel event a notch, over the canvas where the last move left the pointer.
      for (let i = 0; i < Number(rest[1] || 1); i++) await page.mouse.wheel({ deltaY: rest[0] === 'up' ? -100 : 100 });
    } else if (cmd === 'key') {
      const k = rest[0];
      const u = /^u\+([0-9a-f]+)$/i.exec(k);
      const ch = u ? String.fromCodePoint(parseInt(u[1], 16)) : k;
      if (k.startsWith('ctrl+')) {
        await page.keyboard.down('Control');
        await page.keyboard.press(KEYS[k.slice(5)] || k.slice(5));
        await page.keyboard.up('Control');
      } else if (/^f\d+$/.test(k)) await page.keyboard.press(k.toUpperCase());
      else if ([...ch].length === 1 && ch.codePointAt(0) > 0x7e) {
        // A key beyond ASCII, as a keyboard of that language sends it (puppeteer knows none).
        const cdp = await page.createCDPSession();
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
        await cdp.detach();
      } else await page.keyboard.press(KEYS[k] || k);
    } else if (cmd === 'screenshot') {
      await settle(page);
      await sameScreen(page, path.join(shots, rest[0]), `${label}: ${rest[0]}`);
    }
  }
}

async function waitForFile(dir, name, ms = 15000) {
  const file = path.join(dir, name);
  for (let t = 0; t < ms; t += 50) {
    if (existsSync(file) && !existsSync(file + '.crdownload')) { await sleep(50); return file; }
    await sleep(50);
  }
  return null;
}

// A fresh profile's page (its own IndexedDB and downloads folder).
async function freshPage(browser, url, name) {
  const context = await browser.createBrowserContext();
  const downloads = path.join(work, 'downloads-' + name);
  mkdirSync(downloads, { recursive: true });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  const page = await openPage(context, url);
  return { context, page, downloads };
}

async function pick(page, file) {
  const input = await page.$('#open');
  await input.uploadFile(file);
}

async function drop(page, name, bytes) {
  await page.evaluate((n, b64) => {
    const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([data], n));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, name, Buffer.from(bytes).toString('base64'));
}

// Waits for the run on name to have the canvas.
async function runOn(page, shown) {
  await page.waitForFunction((s) => { const r = window.pxtWeb.run(); return r && r.shown === s && r.title; }, { timeout: 30000 }, shown);
  await settle(page);
}

// PXT_WEB_ONLY=draw,panel,... runs only those parts (all when unset).
const ONLY = process.env.PXT_WEB_ONLY ? new Set(process.env.PXT_WEB_ONLY.split(',')) : null;
const part = (name) => !ONLY || ONLY.has(name);

async function main() {
  const server = await serve(PAGE);
  const browser = await launch();
  try {
    const scripts = path.join(HERE, 'scripts');

    // Replays: a blank font (the page's first run), and a font opened by the picker.
    if (part('draw')) {
      const script = readFileSync(path.join(scripts, 'draw.txt'), 'utf8');
      const n = native('draw', script, []);
      check(n.status === 0, 'draw: the native run ends well');
      const { context, page, downloads } = await freshPage(browser, server.url, 'draw');
      check((await page.evaluate(() => window.pxtWeb.scale)) === 2, 'the page shows the screen at scale 2 in 1300 x 1040');
      await replay(page, script, n.dir, 'draw');
      const saved = await waitForFile(downloads, 'untitled.pxt');
      check(saved && readFileSync(saved).equals(readFileSync(path.join(n.dir, 'a.out'))), 'draw: the downloaded save equals the native a.out');
      await context.close();
    }
    if (part('panel')) {
      const script = readFileSync(path.join(scripts, 'panel.txt'), 'utf8');
      const n = native('panel', script, ['--', 'varied.pxt', 'varied.pxt'], { 'varied.pxt': path.join(FIXTURES, 'varied.pxt') });
      check(n.status === 0, 'panel: the native run ends well');
      const { context, page, downloads } = await freshPage(browser, server.url, 'panel');
      await page.mouse.move(1, 1);
      await pick(page, path.join(FIXTURES, 'varied.pxt'));
      await runOn(page, 'varied.pxt');
      await replay(page, script, n.dir, 'panel');
      const saved = await waitForFile(downloads, 'varied.pxt');
      check(saved && readFileSync(saved).equals(readFileSync(path.join(n.dir, 'varied.pxt'))), 'panel: the downloaded save equals the native one');
      await context.close();
    }

    // A BDF (bdftopcf's opposite, pcf2bdf, makes it from Terminus) and a .psf.gz, by picker and by drop.
    const fonts = path.join(work, 'fonts');
    mkdirSync(fonts, { recursive: true });
    writeFileSync(path.join(fonts, 'ter-u16n.bdf'), execFileSync('pcf2bdf', [], { input: gunzipSync(readFileSync(TERMINUS_PCF)) }));
    copyFileSync(TERMINUS_PSF, path.join(fonts, 'Lat15-Terminus16.psf.gz'));
    const start = 'tick 3\nscreenshot start.png\nkey esc\ntick 3\n';
    if (part('open')) {
      const { context, page } = await freshPage(browser, server.url, 'open');
      for (const name of ['ter-u16n.bdf', 'Lat15-Terminus16.psf.gz']) {
        const stem = name.replace(/\.gz$/, '').replace(/\.[^.]*$/, '');
        const n = native('open-' + stem, start, ['--', name, stem + '.pxt'], { [name]: path.join(fonts, name) });
        check(n.status === 0, `${name}: the native run ends well`);
        for (const how of ['picker', 'drop']) {
          if (how === 'picker') await pick(page, path.join(fonts, name));
          else await drop(page, name, readFileSync(path.join(fonts, name)));
          await runOn(page, name);
          await page.waitForFunction((k) => window.pxtWeb.messages.length >= k, { timeout: 10000 }, n.stderr.length).catch(() => {});
          await sleep(100);  // the page's layout follows the messages
          const said = await page.evaluate(() => window.pxtWeb.messages.slice());
          check(JSON.stringify(said) === JSON.stringify(n.stderr), `${name} by ${how}: the page says what the program says (${said.join(' | ')})`);
          await sameScreen(page, path.join(n.dir, 'start.png'), `${name} by ${how}: the first screen`);
          // The README's picture of the page (PXT_WEB_SCREENSHOT=FILE).
          if (process.env.PXT_WEB_SCREENSHOT && how === 'picker' && name.endsWith('.bdf'))
            writeFileSync(process.env.PXT_WEB_SCREENSHOT, await page.screenshot({ type: 'png' }));
          // The next open starts from the pointer where the native run has it.
          await page.mouse.move(1, 1);
        }
      }
      // A scalable face: the page asks for its pixel size and opens it read at that size.
      const ttf = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf';
      const made = path.join(work, 'DejaVuSansMono.pxt');
      pxt('convert', '--size', '16', ttf, made);
      const n = native('open-ttf', start, ['--', 'DejaVuSansMono.pxt', 'DejaVuSansMono.pxt'], { 'DejaVuSansMono.pxt': made });
      await page.evaluate(() => { window.pxtWeb.messages = []; });
      await pick(page, ttf);
      await page.waitForSelector('#size[open]', { timeout: 30000 });
      await page.$eval('#size-px', (e) => { e.value = '16'; });
      await page.click('#size button[value=ok]');
      await runOn(page, 'DejaVuSansMono.ttf');
      await sameScreen(page, path.join(n.dir, 'start.png'), 'DejaVuSansMono.ttf at 16 pixels: the first screen');
      await context.close();
    }

    // A whole font's pages: Ctrl+PgDn and Ctrl+PgUp, the wheel, and a typed
    // character beyond ASCII that goes to its page, as the native run does them.
    if (part('keys')) {
      const { context, page } = await freshPage(browser, server.url, 'keys');
      const name = 'ter-u16n.bdf';
      const script = 'tick 3\nkey ctrl+pgdn\ntick 3\nscreenshot next-page.png\nmove 300 200\ntick 2\n' +
                     'wheel down 3\ntick 3\nscreenshot wheel.png\nkey é\ntick 3\nscreenshot e-acute.png\n' +
                     'key u+2588\ntick 3\nscreenshot block.png\nkey ctrl+pgup\ntick 3\nscreenshot back.png\nkey esc\ntick 3\n';
      const n = native('keys', script, ['--', name, 'ter-u16n.pxt'], { [name]: path.join(fonts, name) });
      check(n.status === 0, `${name}: the native run of the keys ends well`);
      await pick(page, path.join(fonts, name));
      await runOn(page, name);
      await page.mouse.move(1, 1);  // where the native run's pointer starts
      await replay(page, script, n.dir, `${name}: keys`);
      await context.close();
    }

    // Every writable format downloaded, and read back by the native pxt as the
    // native conversion of the same font reads back.
    if (part('formats')) {
      const ref = native('formats', 'tick 3\nkey esc\ntick 3\n', ['--', 'varied.pxt', 'saved.pxt'], { 'varied.pxt': path.join(FIXTURES, 'varied.pxt') });
      const { context, page, downloads } = await freshPage(browser, server.url, 'formats');
      await pick(page, path.join(FIXTURES, 'varied.pxt'));
      await runOn(page, 'varied.pxt');
      await page.waitForFunction(() => window.pxtWeb.synced > 0, { timeout: 10000 });
      const writers = await page.evaluate(() => window.pxtWeb.writers);
      check(writers.length >= 5, `writable formats offered: ${writers.map((w) => w.name).join(' ')}`);
      const rows = String(readFileSync(path.join(ref.dir, 'saved.pxt'))[1]);
      for (const w of writers) {
        const refOut = path.join(ref.dir, w.name);
        mkdirSync(refOut, { recursive: true });
        const made = pxt('convert', path.join(ref.dir, 'saved.pxt'), path.join(refOut, 'varied' + w.ext), '--to', w.name);
        const before = new Set(readdirSync(downloads));
        await page.evaluate(() => { window.pxtWeb.messages = []; });
        await page.select('#format', w.name);
        await page.click('#download');
        if (made.status !== 0) {
          // What the format cannot hold: the page says what pxt says, and downloads nothing.
          const want = made.stderr.trim().split('\n').map((l) => l.replace(/^pxt: /, '').replace(refOut + '/', ''));
          await page.waitForFunction(() => window.pxtWeb.messages.length > 0, { timeout: 10000 }).catch(() => {});
          const said = (await page.evaluate(() => window.pxtWeb.messages)).map((l) => l.replace('/out/', ''));
          check(JSON.stringify(said) === JSON.stringify(want) && readdirSync(downloads).length === before.size,
                `${w.name}: refused as pxt refuses it (${said.join(' | ')} / ${want.join(' | ')})`);
          continue;
        }
        const file = await waitForFile(downloads, 'varied' + w.ext);
        if (!check(file, `${w.name}: downloaded as varied${w.ext}`)) continue;
        await sleep(300);  // a second file (BMFont's page) lands beside it
        const added = readdirSync(downloads).filter((f) => !before.has(f));
        const own = path.join(work, 'formats-' + w.name);
        mkdirSync(own, { recursive: true });
        for (const f of added) copyFileSync(path.join(downloads, f), path.join(own, f));
        const size = w.name === 'ttf' ? ['--size', rows] : [];
        const refBack = pxt('convert', ...size, path.join(refOut, 'varied' + w.ext), path.join(refOut, 'back.pxt'));
        if (refBack.status === 0) {
          const back = pxt('convert', ...size, path.join(own, 'varied' + w.ext), path.join(own, 'back.pxt'));
          check(back.status === 0 && readFileSync(path.join(own, 'back.pxt')).equals(readFileSync(path.join(refOut, 'back.pxt'))),
                `${w.name}: the download reads back as the native conversion does ${back.stderr}`);
        } else {
          // A format pxt only writes: the same files, byte for byte.
          const mine = readdirSync(refOut).sort();
          check(JSON.stringify(added.sort()) === JSON.stringify(mine) &&
                mine.every((f) => readFileSync(path.join(own, f)).equals(readFileSync(path.join(refOut, f)))),
                `${w.name}: the download is what pxt writes (${added.join(' ')} / ${mine.join(' ')})`);
        }
      }
      await context.close();
    }

    // The stored font after a reload: paint, reload, go on, the pixel is there.
    if (part('store')) {
      const paint = 'move 186 378\ntick 2\npress\ntick 2\nrelease\ntick 2\nkey esc\ntick 3\n';
      const n = native('store', paint, []);
      copyFileSync(path.join(n.dir, 'a.out'), path.join(work, 'untitled.pxt'));
      const look = 'move 300 450\ntick 3\nscreenshot resumed.png\nkey esc\ntick 3\n';
      const m = native('resumed', look, ['--', 'untitled.pxt', 'untitled.pxt'], { 'untitled.pxt': path.join(work, 'untitled.pxt') });
      const { context, page, downloads } = await freshPage(browser, server.url, 'store');
      await replay(page, paint.replace('key esc\ntick 3\n', 'key ctrl+s\ntick 3\n'), n.dir, 'store');
      // Ctrl+S writes and downloads at once, and the run goes on.
      const saved = await waitForFile(downloads, 'untitled.pxt');
      check(saved && readFileSync(saved).equals(readFileSync(path.join(n.dir, 'a.out'))) &&
            !(await page.evaluate(() => window.pxtWeb.run().ended)), 'Ctrl+S downloads the font as the end of the run writes it');
      await page.waitForFunction(() => window.pxtWeb.synced > 1, { timeout: 10000 });
      await sleep(300);
      await page.reload();
      await page.waitForSelector('#resume[open]', { timeout: 30000 });
      check((await page.$eval('#resume-name', (e) => e.textContent)) === 'a blank font', 'the reloaded page offers the kept font');
      await page.click('#resume button[value=resume]');
      await runOn(page, 'a blank font');
      await replay(page, look.replace('key esc\ntick 3\n', ''), m.dir, 'after a reload');
      await context.close();
    }

    // Bad files: the program's own messages on the page, and the editor goes on.
    if (part('bad')) {
      const broken = {
        'broken.bdf': Buffer.from('STARTFONT 2.1\nFONT broken\nSIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -4\nCHARS 1\nSTARTCHAR A\nENCODING 65\nBBX 8 16 0 -4\nBITMAP\nzz\n'),
        'broken.psf.gz': Buffer.concat([readFileSync(TERMINUS_PSF).subarray(0, 200)]),
        'empty.pxt': Buffer.alloc(0),
      };
      const { context, page } = await freshPage(browser, server.url, 'bad');
      for (const [name, bytes] of Object.entries(broken)) {
        writeFileSync(path.join(work, name), bytes);
        const stem = name.replace(/\.gz$/, '').replace(/\.[^.]*$/, '');
        const n = native('bad-' + stem, 'tick 3\nkey esc\ntick 3\n', ['--', name, stem + '.pxt'], { [name]: path.join(work, name) });
        const before = await page.evaluate(() => window.pxtWeb.run().shown);
        await drop(page, name, bytes);
        if (n.status === 0) await runOn(page, name);
        else await page.waitForFunction((k) => window.pxtWeb.messages.length >= k, { timeout: 30000 }, n.stderr.length);
        await sleep(200);
        const said = await page.evaluate(() => window.pxtWeb.messages.slice());
        check(n.stderr.length > 0 && JSON.stringify(said) === JSON.stringify(n.stderr), `${name}: the page says what the program says: ${said.join(' | ')} / ${n.stderr.join(' | ')}`);
        const run = await page.evaluate(() => window.pxtWeb.run());
        check(run && !run.ended && run.shown === (n.status === 0 ? name : before), `${name}: the editor goes on (${JSON.stringify(run)}, ${JSON.stringify(await page.evaluate(() => [window.pxtWeb.ended(), document.getElementById("messages").innerText]))})`);
      }
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().then(() => {
  console.log(`web: ${passed} passed, ${failed} failed`);
  if (failed === 0) rmSync(work, { recursive: true, force: true });
  process.exit(failed === 0 ? 0 : 1);
}, (e) => {
  console.error(e);
  console.log(`web: ${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
