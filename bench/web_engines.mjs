// The page in every browser engine side by side: converts INPUT (a
// tracks.bin) to PLT with the page PAGE in chromium, firefox-esr and WebKit
// (web/tests/engines.mjs drives them), ROUNDS times in each, the page served
// from a loopback web server (ORIGIN http) or opened from disk (file); every
// download must equal tracks2plt's output (BENCH_ENGINES names fewer
// engines, as "firefox webkit"). Prints a table of the medians.
//
//   node bench/web_engines.mjs PAGE INPUT TRACKS2PLT POINTS [ROUNDS] [ORIGIN]
//
// A conversion is timed from the click on the file's PLT to the download
// saved whole where the browser saves it (chromium: playwright's download;
// firefox and WebKit: their download folders, looked at every 100 ms): the
// file read in pieces, converted in the worker, its text gathered into a Blob
// and saved. INPUT must be called tracks.bin: its PLT, tracks_bin.plt, is
// written beside it. Each round has a fresh page, the file given and looked at first,
// as a user sees its figures before downloading.
//
// Beside it, two figures of each engine: its floor, a Blob of the PLT's size
// made of parts of the page's size (16 MiB) on the click of a link and saved
// by it; and the core alone, on a page of the bench's own: the file read on
// its thread, handed to a worker of the core (BENCH_CORE, quorvane_core.js
// with its .wasm beside it; by default the one PAGE was bundled from, in its
// build's web/), which converts it through the functions the page's worker
// calls, the text counted and dropped; timed in that page from the file
// input's change to the worker's answer. Without the core, that column says
// so.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { kEngines, launch, openSite } from '../web/tests/engines.mjs';

const [pagePath, input, tracks2plt, pointsText, roundsText = '3', origin = 'http'] = process.argv.slice(2);
if (!pagePath || !input || !tracks2plt || !pointsText) {
  console.error('usage: node bench/web_engines.mjs PAGE INPUT TRACKS2PLT POINTS [ROUNDS] [ORIGIN]');
  process.exit(2);
}
const points = Number(pointsText);
const rounds = Number(roundsText);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const seconds = (started) => Number(process.hrtime.bigint() - started) / 1e9;

// tracks2plt, as often, in the input's folder on its name, so that its track
// is named as the page names it: after the PLT's own name, the download's,
// written there. Its output is what every download must be.
const folder = dirname(resolve(input));
const nativeTimes = [];
for (let round = 0; round < rounds; ++round) {
  const started = process.hrtime.bigint();
  const run = spawnSync(resolve(tracks2plt), ['-o', 'tracks_bin.plt', basename(input)], { cwd: folder });
  nativeTimes.push(seconds(started));
  if (run.status !== 0) throw new Error(`tracks2plt: ${run.error || run.stderr}`);
}
const expected = readFileSync(join(folder, 'tracks_bin.plt'));
const expectedHash = sha256(expected);
rmSync(join(folder, 'tracks_bin.plt'));

// The core alone: a page with a file input and a worker of the core, which
// converts the file's bytes, given whole, in pieces of the page's (1 MiB).
const work = mkdtempSync(join(tmpdir(), 'quorvane-engines-'));
const corePath = process.env.BENCH_CORE || join(dirname(resolve(pagePath)), 'web', 'quorvane_core.js');
const corePage = existsSync(corePath) ? join(work, 'core.html') : null;
if (corePage) {
  const coreWorker = `
let core;
const text = (string) => {
  const size = core.lengthBytesUTF8(string) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(string, at, size);
  return at;
};
onmessage = async ({ data }) => {
  if (data.wasm) {
    const module = await WebAssembly.compile(data.wasm);
    core = await QuorvaneCore({ instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    } });
    postMessage({ ready: true });
    return;
  }
  let handed = 0;
  core.onText = (at, size) => { handed += size; };
  const formatAt = text('plt');
  const code = core._quorvane_format(formatAt);
  const pathAt = text(data.name);
  const outputAt = text(data.output);
  core._quorvane_convert(code, core._quorvane_track_name(code, pathAt, outputAt), 0, data.bytes.byteLength);
  [formatAt, pathAt, outputAt].forEach((at) => core._free(at));
  const piece = core._malloc(1 << 20);
  const bytes = new Uint8Array(data.bytes);
  for (let at = 0; at < bytes.length; at += 1 << 20) {
    const part = bytes.subarray(at, at + (1 << 20));
    core.HEAPU8.set(part, piece);
    if (!core._quorvane_feed(piece, part.length)) break;
  }
  core._free(piece);
  const report = JSON.parse(core.UTF8ToString(core._quorvane_finish()));
  postMessage({ handed, status: report.status });
};
`;
  writeFileSync(corePage, `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>the core alone</title></head>
<body><input id="pick-files" type="file">
<script type="text/plain" id="core">${readFileSync(corePath, 'utf8')}
${coreWorker}</script>
<script type="text/plain" id="wasm">${readFileSync(corePath.replace(/\.js$/, '.wasm')).toString('base64')}</script>
<script>
window.coreAlone = { ready: false, given: null, answer: null, time: null };
const source = document.getElementById('core').textContent;
const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
const wasm = Uint8Array.from(atob(document.getElementById('wasm').textContent), (c) => c.charCodeAt(0));
worker.onmessage = ({ data }) => {
  if (data.ready) {
    coreAlone.ready = true;
    return;
  }
  coreAlone.time = (performance.now() - coreAlone.given) / 1000;
  coreAlone.answer = data;
};
worker.postMessage({ wasm }, [wasm.buffer]);
const input = document.getElementById('pick-files');
input.addEventListener('change', async () => {
  coreAlone.given = performance.now();
  const bytes = await input.files[0].arrayBuffer();
  worker.postMessage({ bytes, name: input.files[0].name, output: 'tracks_bin.plt' }, [bytes]);
});
</script></body></html>
`);
}

// A link on page that, clicked, makes a Blob of size bytes from parts of
// 16 MiB, each filled, and saves it as floor.plt.
const addFloorLink = (page, size) => page.evaluate((bytes) => {
  const link = document.createElement('a');
  link.id = 'floor';
  link.href = '#';
  link.textContent = 'floor';
  link.addEventListener('click', (event) => {
    if (link.download) return;
    event.preventDefault();
    const parts = [];
    for (let at = 0; at < bytes; at += 16 * 1024 * 1024) {
      parts.push(new Blob([new Uint8Array(Math.min(16 * 1024 * 1024, bytes - at)).fill(0x30)]));
    }
    link.href = URL.createObjectURL(new Blob(parts, { type: 'application/octet-stream' }));
    link.download = 'floor.plt';
    link.click();
  });
  document.body.prepend(link);
  return true;
}, size);

// A fresh page of site with the input given and looked at.
async function pageWithInput(engine) {
  const page = await engine.open({ tiles: false });
  await page.setFiles('#pick-files', resolve(input));
  await page.waitFor(() => {
    const row = document.querySelector('#list > li');
    return row && !row.querySelector('.downloads').hidden && window.quorvanePage.busy() === 0;
  }, null, { timeout: 600000, interval: 20 });
  return page;
}

// Times of rounds of measure(page) on fresh pages of the page at path, in an
// engine, each opened by prepare(engine) (by default with the input given
// and looked at).
async function timed(engineName, path, measure, prepare = pageWithInput) {
  const site = await openSite(path, origin);
  const engine = await launch(engineName, site);
  const times = [];
  try {
    for (let round = 0; round < rounds; ++round) {
      const page = await prepare(engine);
      times.push(await measure(page));
      await page.close();
    }
    return { version: engine.version, times };
  } finally {
    await engine.close();
    await site.close();
  }
}

const rows = [];
try {
  for (const name of (process.env.BENCH_ENGINES || kEngines.join(' ')).split(' ').filter(Boolean)) {
    const converted = await timed(name, resolve(pagePath), async (page) => {
      const started = process.hrtime.bigint();
      const [saved] = await page.downloads(() => page.click('#list > li .download[data-format="plt"]'), 1, { timeout: 600000 });
      const time = seconds(started);
      if (saved.name !== 'tracks_bin.plt' || sha256(saved.bytes) !== expectedHash) {
        throw new Error(`${name}: the page's ${saved.name} (${saved.bytes.length} bytes) differs from tracks2plt's (${expected.length} bytes)`);
      }
      return time;
    });
    const floor = await timed(name, resolve(pagePath), async (page) => {
      await addFloorLink(page, expected.length);
      const started = process.hrtime.bigint();
      const [saved] = await page.downloads(() => page.click('#floor'), 1, { timeout: 600000 });
      const time = seconds(started);
      if (saved.bytes.length !== expected.length) throw new Error(`${name}: the floor's Blob has ${saved.bytes.length} bytes`);
      return time;
    });
    const core = corePage && await timed(name, corePage, async (page) => {
      await page.setFiles('#pick-files', resolve(input));
      await page.waitFor(() => window.coreAlone.answer !== null, null, { timeout: 600000 });
      const { answer, time } = await page.evaluate(() => window.coreAlone);
      if (answer.status !== 'converted' || answer.handed !== expected.length) {
        throw new Error(`${name}: the core alone wrote ${answer.handed} bytes (${answer.status}), not ${expected.length}`);
      }
      return time;
    }, async (engine) => {
      const page = await engine.open({ tiles: false });
      await page.waitFor(() => window.coreAlone.ready, null, { timeout: 120000 });
      return page;
    });
    rows.push({ name, version: converted.version, time: median(converted.times), times: converted.times,
                floor: median(floor.times), core: core ? median(core.times) : null });
  }
} finally {
  rmSync(work, { recursive: true });
}

const native = median(nativeTimes);
console.log(`${points} points to PLT (${(expected.length / 1e6).toFixed(0)} MB); medians of ${rounds} runs; ` +
            `the page (${readFileSync(pagePath).length} bytes) ${origin === 'http' ? 'served from http://127.0.0.1' : 'opened from disk'}:`);
console.log();
console.log('| engine | points/s | time (each run) | page / tracks2plt | floor: a Blob of its size saved | the core alone |');
console.log('|---|---:|---:|---:|---:|---:|');
for (const row of rows) {
  console.log(`| ${row.version} | ${(points / row.time / 1e6).toFixed(2)} M | ${row.time.toFixed(2)} s ` +
              `(${row.times.map((time) => time.toFixed(2)).join(', ')}) | ${(row.time / native).toFixed(1)}x the time | ` +
              `${row.floor.toFixed(2)} s | ${row.core === null ? `no core at ${corePath}` : `${row.core.toFixed(2)} s`} |`);
}
console.log(`| tracks2plt | ${(points / native / 1e6).toFixed(2)} M | ${native.toFixed(2)} s | | | |`);
