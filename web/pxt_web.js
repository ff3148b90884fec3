// The page around the editor. Each run of the editor (a font opened, a blank
// one, the one kept from the last visit) is a fresh instance of the program,
// as a new `pxt_edit FONT` is; this script hands it the canvas, the pointer and
// the keys, downloads what its save writes, and keeps its font in the browser's
// storage (IndexedDB) so a closed tab or a reload loses nothing.
'use strict';
(() => {
  const W = 640, H = 480;
  // Each new picture on the canvas costs the browser about a millisecond of its
  // own work whatever its size, so a stream of changes (a drag) goes onto the
  // canvas at most once in this many ms; a change after a rest shows at once.
  const SHOW_GAP_MS = 30;
  const EV = { MOVE: 1, BUTTON: 2, KEY: 3, CLOSE: 4, REDRAW: 5, CHAR: 6, WHEEL: 7 };
  const DIR = '/fonts';             // the runs' current folder: the fonts go there by their own names
  const STORED = '/store/font.pxt'; // written by the program after every step
  const META = '/store/run.json';   // the name shown and the output of the kept font
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const ctx = canvas.getContext('2d', { alpha: false });

  // The program is compiled once; every run and conversion is an instance of it.
  const compiled = fetch('pxt_edit.wasm')
    .then((r) => { if (!r.ok) throw new Error('pxt_edit.wasm: ' + r.status); return r.arrayBuffer(); })
    .then((b) => WebAssembly.compile(b));

  let active = null;   // the run that has the canvas
  let last = null;     // the latest run that opened, for "download as" after its end
  let readyResolve;
  // What the tests and the benchmarks look at.
  const page = window.pxtWeb = {
    messages: [], downloads: [], scale: 1,
    ready: new Promise((r) => { readyResolve = r; }),
    run: () => active && {
      title: active.title, shown: active.shown, output: active.output, queued: active.events.length,
      empties: active.web.empties, ended: active.ended, pending: active.frame !== 0,
    },
    ended: () => (last ? { ended: last.ended, status: last.status } : null),
    openBytes: (name, bytes) => openFile({ name, arrayBuffer: async () => bytes }),
  };

  // A line of the program's output; the text screen's escape codes mean nothing here.
  function say(text, info, quiet) {
    text = String(text).replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '');
    if (!text) return;
    if (!quiet) page.messages.push(text);
    const line = document.createElement('div');
    line.textContent = text;
    if (info) line.className = 'info';
    $('messages').append(line);
    $('messages').scrollTop = 1e9;
  }

  function instance(extra) {
    return compiled.then((mod) => createPxt(Object.assign({
      noInitialRun: true,
      instantiateWasm(imports, ok) {
        WebAssembly.instantiate(mod, imports).then((inst) => ok(inst, mod));
        return {};
      },
      print: (t) => say(t, true, true),
      printErr: (t) => say(t),
    }, extra)));
  }

  function mountStore(M) {
    M.FS.mkdir('/store');
    M.FS.mount(M.IDBFS, {}, '/store');
    return new Promise((ok) => M.FS.syncfs(true, (e) => {
      if (e) say('This browser keeps no font between visits here (' + e + ')');
      ok();
    }));
  }

  // IndexedDB is written in the background; a step that comes meanwhile is written after it.
  function syncStore(run) {
    if (run.syncing) { run.syncAgain = true; return; }
    run.syncing = true;
    run.M.FS.syncfs(false, (e) => {
      run.syncing = false;
      if (e && !run.syncWarned) { run.syncWarned = true; say('The browser did not keep the font (' + e + ')'); }
      if (run.syncAgain) { run.syncAgain = false; syncStore(run); } else page.synced = (page.synced || 0) + 1;
    });
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    page.downloads.push(name);
  }

  // A file's name as a name in the program's folder: no folders, no control characters.
  function safeName(name) {
    let n = String(name).replace(/[/\\\x00-\x1f\x7f]/g, '_').slice(-200);
    if (n === '' || n === '.' || n === '..') n = 'font';
    return n;
  }
  function stem(name) {
    const n = name.replace(/\.gz$/i, '');
    const dot = n.lastIndexOf('.');
    return dot > 0 ? n.slice(0, dot) : n;
  }
  const downloadName = (run) => (run.output === 'a.out' ? 'untitled.pxt' : run.output);

  function send(run, ev) {
    if (!run || run.ended) return;
    run.events.push(ev);
    if (run.web.wake) run.web.wake();
  }

  function layout() {
    const r = $('stage').getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const k = Math.max(1, Math.floor(Math.min((r.width * dpr) / W, (r.height * dpr) / H)));
    canvas.style.width = (W * k) / dpr + 'px';
    canvas.style.height = (H * k) / dpr + 'px';
    page.scale = k;
  }

  // At a display frame: too soon after the last picture, it waits for a later one.
  function onFrame(run, now) {
    if (now - run.shownAt < SHOW_GAP_MS && active === run) {
      run.frame = requestAnimationFrame((t) => onFrame(run, t));
      return;
    }
    run.shownAt = now;
    show(run);
  }

  function show(run) {
    run.frame = 0;
    const d = run.damage;
    run.damage = null;
    if (active !== run || !d) return;
    // Memory may have grown since the rectangle was drawn: the view follows it.
    if (run.image.data.buffer !== run.M.HEAPU8.buffer) run.image = new ImageData(new Uint8ClampedArray(run.M.HEAPU8.buffer, run.ptr, W * H * 4), W, H);
    ctx.putImageData(run.image, 0, 0, d[0], d[1], d[2] - d[0], d[3] - d[1]);
    if (!page.firstFrame) page.firstFrame = performance.now();  // since the page's load began
  }

  // The canvas goes to run; the run that had it ends first, as its exit button
  // would end it (its font written, and downloaded when it held edits).
  async function takeCanvas(run) {
    const old = active;
    if (old && old !== run && !old.ended) {
      old.replacing = true;
      send(old, [EV.CLOSE, 0, 0]);
      await old.done;
    }
    active = run;
    last = run;
    run.opened = true;
    $('ended').hidden = true;
    canvas.hidden = false;
    $('name').textContent = run.shown;
    layout();
    readyResolve();
    return 0;
  }

  // The program wrote its output (a save, or the end of the run): download it.
  function written(run, path) {
    if (path !== run.output && path !== DIR + '/' + run.output) return;
    if (run.replacing && !run.dirty) return;  // nothing new to hand over
    setTimeout(() => {
      try { download(downloadName(run), run.M.FS.readFile(DIR + '/' + run.output)); } catch (e) { say(run.output + ': cannot be downloaded (' + e + ')'); }
    }, 0);
  }

  function finish(run, status) {
    if (run.ended) return;
    run.ended = true;
    run.status = status;
    if (status !== 0 && run.opened) {
      // A fatal error kept the font in a rescue file: hand it over too.
      for (const dir of [DIR, '/tmp']) {
        let names = [];
        try { names = run.M.FS.readdir(dir); } catch (e) { /* no such folder */ }
        for (const n of names) if (n.includes('.rescue')) download(n, run.M.FS.readFile(dir + '/' + n));
      }
    }
    if (active === run) {
      active = null;
      if (!run.replacing) $('ended').hidden = false;
    }
    run.resolve(status);
  }

  // Starts the program on input (a name in DIR, its bytes), writing to output;
  // no input: a blank font, written to a.out as the program does.
  async function startRun({ input, bytes, output, shown }) {
    const run = { events: [], title: '', shown, output: output || 'a.out', ended: false, status: null, frame: 0, shownAt: -Infinity };
    run.done = new Promise((r) => { run.resolve = r; });
    run.web = {
      events: run.events, wake: null, empties: 0, slept: false,
      // The changed rectangles go onto the canvas together at a display frame
      // (the browser shows no more often than that), SHOW_GAP_MS apart.
      put(heap, ptr, x, y, w, h) {
        if (active !== run) return;
        if (!run.image || run.image.data.buffer !== heap.buffer || run.ptr !== ptr) {
          run.image = new ImageData(new Uint8ClampedArray(heap.buffer, ptr, W * H * 4), W, H);
          run.ptr = ptr;
        }
        const d = run.damage;
        run.damage = d ? [Math.min(d[0], x), Math.min(d[1], y), Math.max(d[2], x + w), Math.max(d[3], y + h)] : [x, y, x + w, y + h];
        if (!run.frame) run.frame = requestAnimationFrame((t) => onFrame(run, t));
      },
      border(r, g, b) { if (active === run) $('stage').style.background = `rgb(${r},${g},${b})`; },
      open: () => takeCanvas(run),
      close() {},
      title(t) {
        run.title = t;
        run.dirty = t.includes(' * - ');
        if (active === run || !run.opened) document.title = t;
      },
      stored: () => syncStore(run),
      ended: (status) => finish(run, status),
    };
    const M = await instance({
      web: run.web,
      // A run ended to make way for another says its "Wrote" only when it held edits.
      print: (t) => { if (!run.replacing || run.dirty) say(t, true, true); },
      printErr: (t) => say(t, false, run.replacing),
      // Every exit of the program passes here; the one callMain makes when the
      // program first waits is not an end.
      quit(status, toThrow) {
        if (!(run.inMain && run.web.slept)) finish(run, status);
        throw toThrow;
      },
    });
    run.M = M;
    M.FS.mkdir(DIR);
    M.FS.chdir(DIR);
    if (input) M.FS.writeFile(input, bytes);
    // A file written and closed, or renamed into place (the safe writer's way).
    const FS = M.FS, changed = new Set(), write = FS.write, close = FS.close, rename = FS.rename;
    FS.write = function (stream, ...rest) { if (stream.path) changed.add(stream.path); return write.call(this, stream, ...rest); };
    FS.close = function (stream) {
      const p = stream.path;
      const r = close.call(this, stream);
      if (changed.delete(p)) written(run, p);
      return r;
    };
    FS.rename = function (from, to) { const r = rename.call(this, from, to); written(run, to); return r; };
    await mountStore(M);
    M.FS.writeFile(META, JSON.stringify({ shown, output: run.output }));
    const args = input ? ['--', input, run.output] : [];
    run.inMain = true;
    try { M.callMain(args); } finally { run.inMain = false; }
    return run;
  }

  function ask(dialog) {
    return new Promise((ok) => {
      dialog.addEventListener('close', () => ok(dialog.returnValue), { once: true });
      dialog.showModal();
    });
  }

  async function openFile(file) {
    $('messages').textContent = '';
    page.messages = [];
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = safeName(file.name);
    const conv = await instance({});
    conv.FS.mkdir(DIR);
    conv.FS.chdir(DIR);
    conv.FS.writeFile(name, bytes);
    let input = name, data = bytes;
    const output = stem(name) + '.pxt';
    if (conv.ccall('web_scalable', 'number', ['string'], [name])) {
      $('size-name').textContent = file.name;
      if ((await ask($('size'))) !== 'ok') return;
      const px = Math.max(1, Math.min(1000, Number($('size-px').value) | 0));
      if (conv.ccall('web_convert', 'number', ['string', 'string', 'string', 'number'], [name, 'pxt', output, px]) !== 0) return;
      input = output;
      data = conv.FS.readFile(output);
    }
    if (conv.ccall('web_check', 'number', ['string'], [input]) !== 0) return;  // said why; the run goes on
    await startRun({ input, bytes: data, output, shown: file.name });
  }

  // The font as the last step left it, written in format fmt by the formats layer.
  async function downloadAs(fmt) {
    const run = active || last;
    if (!run) return;
    let font;
    try { font = run.M.FS.readFile(STORED); } catch (e) { say('No font to download yet'); return; }
    const w = page.writers.find((x) => x.name === fmt);
    const conv = await instance({});
    conv.FS.mkdir('/in');
    conv.FS.mkdir('/out');
    conv.FS.writeFile('/in/font.pxt', font);
    const out = '/out/' + stem(downloadName(run)) + w.ext;
    if (conv.ccall('web_convert', 'number', ['string', 'string', 'string', 'number'], ['/in/font.pxt', fmt, out, 0]) !== 0) return;
    for (const n of conv.FS.readdir('/out')) if (n !== '.' && n !== '..') download(n, conv.FS.readFile('/out/' + n));
  }

  // The formats "download as" offers, from the formats layer itself.
  function listWriters(conv) {
    page.writers = conv.ccall('web_writers', 'string', [], []).trim().split('\n').map((l) => {
      const [name, ext, summary] = l.split('\t');
      return { name, ext, summary };
    });
    for (const w of page.writers) {
      const o = document.createElement('option');
      o.value = w.name;
      o.textContent = `${w.name} (${w.ext})`;
      o.title = w.summary;
      $('format').append(o);
    }
  }

  async function boot() {
    layout();
    const conv = await instance({});
    await mountStore(conv);
    if (conv.FS.analyzePath(STORED).exists) {
      listWriters(conv);
      let meta = { shown: 'the kept font', output: 'untitled.pxt' };
      try { meta = Object.assign(meta, JSON.parse(conv.FS.readFile(META, { encoding: 'utf8' }))); } catch (e) { /* none */ }
      const output = safeName(meta.output === 'a.out' ? 'untitled.pxt' : meta.output);
      const bytes = conv.FS.readFile(STORED);
      $('resume-name').textContent = meta.shown || output;
      if ((await ask($('resume'))) === 'resume') return startRun({ input: output, bytes, output, shown: meta.shown || output });
      download(output, bytes);  // afresh, but the kept font is not thrown away unseen
      return startRun({ shown: 'a blank font' });
    }
    await startRun({ shown: 'a blank font' });  // the first frame first
    listWriters(conv);
  }

  // Keys as the window gives them to the program: [EV.KEY, key, aux], or a
  // character beyond ASCII as [EV.CHAR, code point, 0].
  const SCAN = {
    F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
    F11: 0x85, F12: 0x86, ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d, Home: 0x47,
    End: 0x4f, PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  };
  const NAMED = { Escape: 27, Enter: 13, Tab: 9, Backspace: 8 };
  // Keys the browser keeps for itself as well (reload, its full screen, its tools, tabs).
  const BROWSER = new Set(['F5', 'F11', 'F12']);
  const BROWSER_CTRL = new Set(['r', 'w', 't', 'n', 'q', 'l']);

  function keyOf(e) {
    if (e.key in NAMED) return [EV.KEY, NAMED[e.key], 0];
    // Ctrl+PgUp and Ctrl+PgDn have scan codes of their own, as on a PC keyboard.
    const ctrlOnly = e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey;
    if (ctrlOnly && (e.key === 'PageUp' || e.key === 'PageDown')) return [EV.KEY, 0, e.key === 'PageUp' ? 0x84 : 0x76];
    if (e.key in SCAN) return [EV.KEY, 0, SCAN[e.key]];
    if (e.ctrlKey && !e.altKey && !e.metaKey) {
      if (/^[a-z]$/i.test(e.key)) return [EV.KEY, e.key.toLowerCase().charCodeAt(0) - 96, 0];
      const at = /^Key([A-Z])$/.exec(e.code || '');  // a layout without Latin letters: the key's place
      return at ? [EV.KEY, at[1].charCodeAt(0) - 64, 0] : null;
    }
    if (e.metaKey || [...e.key].length !== 1) return null;
    const c = e.key.codePointAt(0);
    if (c >= 32 && c < 127) return [EV.KEY, c, 0];
    return c >= 0xa0 ? [EV.CHAR, c, 0] : null;
  }

  document.addEventListener('keydown', (e) => {
    if (document.querySelector('dialog[open]') || /^(INPUT|SELECT|TEXTAREA)$/.test(e.target.tagName)) return;
    if (e.key === 'Enter' && e.altKey) {
      if (document.fullscreenElement) document.exitFullscreen(); else $('stage').requestFullscreen();
      e.preventDefault();
      return;
    }
    const k = keyOf(e);
    if (!k || !active) return;
    send(active, k);
    const ctrlBrowser = e.ctrlKey && BROWSER_CTRL.has(e.key.toLowerCase());
    if (!BROWSER.has(e.key) && !ctrlBrowser) e.preventDefault();
  });

  // Pointer: picture pixels through the scale; buttons by their changes, so a
  // second button pressed during a drag is seen too.
  // The browser cannot put its cursor where the program put the pointer (the
  // window does): the pointer stays there until the hand moves.
  let held = 0, lastX = null, lastY = null;
  function pointer(e) {
    if (!active) return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - r.left) * W) / r.width), y = Math.floor(((e.clientY - r.top) * H) / r.height);
    if (x !== lastX || y !== lastY) send(active, [EV.MOVE, x, y]);
    lastX = x;
    lastY = y;
    const now = e.buttons & 7;
    for (const [bit, b] of [[1, 0], [2, 1], [4, 2]])
      if ((now ^ held) & bit) send(active, [EV.BUTTON, b, now & bit ? 1 : 0]);
    held = now;
  }
  canvas.addEventListener('pointerdown', (e) => { canvas.setPointerCapture(e.pointerId); canvas.focus(); pointer(e); e.preventDefault(); });
  canvas.addEventListener('pointermove', pointer);
  // The wheel steps through the characters as the window's does: one step a notch.
  canvas.addEventListener('wheel', (e) => {
    if (active && e.deltaY) send(active, [EV.WHEEL, e.deltaY > 0 ? 1 : -1, 0]);
    e.preventDefault();
  }, { passive: false });
  canvas.addEventListener('pointerup', pointer);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // Files: the picker and a drop anywhere on the page.
  $('open').addEventListener('change', (e) => { if (e.target.files[0]) openFile(e.target.files[0]); e.target.value = ''; });
  let dragDepth = 0;
  document.addEventListener('dragenter', (e) => { e.preventDefault(); dragDepth++; $('drop').hidden = false; });
  document.addEventListener('dragleave', () => { if (--dragDepth <= 0) { dragDepth = 0; $('drop').hidden = true; } });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    dragDepth = 0;
    $('drop').hidden = true;
    const f = e.dataTransfer && e.dataTransfer.files[0];
    if (f) openFile(f);
  });

  const button = (id, f) => $(id).addEventListener('click', () => { f(); canvas.focus(); });
  button('save', () => send(active, [EV.KEY, 19, 0]));  // Ctrl+S
  button('download', () => downloadAs($('format').value));
  button('blank', () => startRun({ shown: 'a blank font' }));
  button('again', () => startRun({ shown: 'a blank font' }));
  button('keys', () => {
    const t = $('keytable');
    t.hidden = !t.hidden;
    $('keys').setAttribute('aria-expanded', String(!t.hidden));
  });
  window.addEventListener('resize', layout);
  new ResizeObserver(layout).observe($('stage'));  // the messages above it come and go
  document.addEventListener('fullscreenchange', layout);

  boot().catch((e) => say('The editor could not start: ' + e));
})();
