// The page on big batches in every browser engine, beside each engine's
// floor: each FOLDER (a logger's folder, a tracks.bin in each subfolder) is
// given to the page's folder input, and timed from the input's change event
// until every row (#list > li) shows its downloads (its .downloads not
// hidden): the rows ready; and on until window.quorvanePage.busy() is 0 as
// well: the page, its tracks painted too. Nothing else of the page is
// read: the rows, the folder input and busy() are all the bench relies on.
//
//   node bench/web_batches.mjs PAGE FOLDER...
//
// For each engine (BENCH_ENGINES, all three: "chromium firefox webkit"),
// origin (BENCH_ORIGINS, both: "file http", as web/tests/engines.mjs opens
// or serves the page) and folder, two runs, each in a browser of its own:
// - the floor: a blank page of the bench's own, opened the same way, given
//   the same folder through its own folder input, reading every file's bytes
//   (File.arrayBuffer, all at once), from the change event to the last byte;
// - the page, with a recorder the bench puts into it once it has loaded and
//   the browser has gone quiet: a MutationObserver on #list marks the rows
//   changed, and a requestAnimationFrame loop, started before the folder is
//   given, counts the rows ready at each frame (so a row's time is that of
//   the first frame that shows it) and notes the gaps between frames, until
//   every row is ready and busy() is 0.
// It prints, for each run, the floor's time, the rows ready and the page's,
// the rows ready a second in the first 5 s and in the last 5 s (of the
// page's time, or of all of it when that is shorter), the time the first
// tenth of the rows took (from the change) and the last tenth (from the row
// before it), the longest gap between frames and the gaps over 100 ms, and
// how much the browser grew at the most (the sum of the proportional set
// sizes of its processes, sampled every 100 ms, beyond the page opened),
// with whether each goal is met: every row ready within 5 times the floor,
// the last tenth no slower than the first, no frame over 100 ms. A run not
// done within BENCH_BATCH_SECONDS (300) is a row that says what the page
// showed by then.
import { readdirSync, statSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { kEngines, kOrigins, launch, openSite } from '../web/tests/engines.mjs';
import { childrenMemory, childrenTicks } from './process_tree.mjs';

const [pagePath, ...folders] = process.argv.slice(2);
if (!pagePath || folders.length === 0) {
  console.error('usage: node bench/web_batches.mjs PAGE FOLDER...');
  process.exit(2);
}
const kBound = 1000 * Number(process.env.BENCH_BATCH_SECONDS || 300);
const engines = (process.env.BENCH_ENGINES || kEngines.join(' ')).split(' ').filter(Boolean);
const origins = (process.env.BENCH_ORIGINS || kOrigins.join(' ')).split(' ').filter(Boolean);
const kGoalRatio = 5;
const kGoalFrame = 100;  // ms
const kWindow = 5;       // s, of the rows a second at the start and at the end
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Every tracks.bin below root: the files the page lists.
function tracksBelow(root) {
  const found = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.toLowerCase() === 'tracks.bin') found.push(path);
    }
  };
  walk(root);
  return found;
}
const batches = folders.map((folder) => {
  const files = tracksBelow(resolve(folder));
  return { name: basename(resolve(folder)), folder: resolve(folder), files: files.length,
           bytes: files.reduce((sum, file) => sum + statSync(file).size, 0) };
});

const work = mkdtempSync(join(tmpdir(), 'quorvane-batches-'));
const floorPage = join(work, 'floor.html');
writeFileSync(floorPage, `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>floor</title></head>
<body><input id="pick-folder" type="file" webkitdirectory multiple>
<script>
window.floor = { given: null, read: null, files: 0, bytes: 0, error: null };
document.getElementById('pick-folder').addEventListener('change', (event) => {
  floor.given = performance.now();
  const files = [...event.target.files];
  floor.files = files.length;
  Promise.all(files.map((file) => file.arrayBuffer().then((bytes) => { floor.bytes += bytes.byteLength; })))
    .then(() => { floor.read = performance.now(); }, (error) => { floor.error = String(error); });
});
</script></body></html>
`);

// Polls fn(arg) in page until it returns something true, for at most ms;
// resolves to that, or to null.
async function poll(page, fn, arg, ms, interval = 200) {
  const end = Date.now() + ms;
  for (;;) {
    const seen = await page.evaluate(fn, arg);
    if (seen) return seen;
    if (Date.now() > end) return null;
    await sleep(interval);
  }
}

// Waits until the browser's processes have gone quiet (under 5 % of a core
// over half a second), so that what the page does on opening (its worker,
// its map) is neither timed nor counted as the batch's memory; at most 30 s.
async function browserQuiet(what) {
  const kTicksPerSecond = 100;
  const end = Date.now() + 30000;
  for (let before = childrenTicks(process.pid); ;) {
    await sleep(500);
    const now = childrenTicks(process.pid);
    if (now - before <= 0.05 * 0.5 * kTicksPerSecond) return;
    if (Date.now() > end) {
      console.error(`bench: ${what}: the browser did not go quiet in 30 s; going on`);
      return;
    }
    before = now;
  }
}

// The browser's memory from now on: stop() gives the largest growth seen.
function sampleMemory() {
  const idle = childrenMemory(process.pid);
  let peak = idle;
  const sampler = setInterval(() => { peak = Math.max(peak, childrenMemory(process.pid)); }, 100);
  return { stop: () => { clearInterval(sampler); return Math.max(peak, childrenMemory(process.pid)) - idle; } };
}

// Runs in the page: the recorder of rows ready and of frames, for count rows.
function installRecorder(count) {
  const input = document.querySelector('#pick-folder');
  const list = document.getElementById('list');
  const recorder = { given: null, ready: [], done: null, longest: 0, over: 0, frames: 0, fewer: 0, stop: false };
  window.benchRecorder = recorder;
  window.addEventListener('change', (event) => {
    if (event.target === input && recorder.given === null) recorder.given = performance.now();
  }, true);
  let changed = true;
  new MutationObserver(() => { changed = true; })
    .observe(list, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
  let last = null;
  const frame = (now) => {
    if (last !== null) {
      const gap = now - last;
      recorder.longest = Math.max(recorder.longest, gap);
      if (gap > 100) ++recorder.over;
    }
    last = now;
    ++recorder.frames;
    if (changed) {
      changed = false;
      let ready = 0;
      for (const row of document.querySelectorAll('#list > li')) {
        const downloads = row.querySelector('.downloads');
        if (downloads && !downloads.hidden) ++ready;
      }
      if (ready < recorder.ready.length) ++recorder.fewer;
      const at = performance.now();
      while (recorder.ready.length < ready) recorder.ready.push(at);
    }
    if (recorder.given !== null && recorder.ready.length >= count && window.quorvanePage.busy() === 0) {
      recorder.done = performance.now();
      return;
    }
    if (!recorder.stop) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return true;
}

// Runs in the page once the bound has passed: what it shows.
function shown() {
  const recorder = window.benchRecorder;
  recorder.stop = true;
  const rows = [...document.querySelectorAll('#list > li')];
  const ready = rows.filter((row) => { const downloads = row.querySelector('.downloads'); return downloads && !downloads.hidden; });
  const said = [...document.querySelectorAll('[role=status], [role=alert], [aria-live]')]
    .map((element) => element.textContent.trim()).filter(Boolean);
  let busy;
  try { busy = window.quorvanePage.busy(); } catch (error) { busy = String(error); }
  return { listed: rows.length, ready: ready.length, busy, said, given: recorder.given !== null,
           longest: recorder.longest, over: recorder.over, frames: recorder.frames };
}

async function floorRun(engineName, origin, batch) {
  const site = await openSite(floorPage, origin);
  const engine = await launch(engineName, site);
  try {
    const page = await engine.open({ tiles: false });
    await browserQuiet(`${engineName} ${origin} floor`);
    await page.setFolder('#pick-folder', batch.folder);
    const read = await poll(page, () => (window.floor.read !== null || window.floor.error !== null) && window.floor, null, kBound, 50);
    if (!read) return { version: engine.version, failed: `not read in ${kBound / 1000} s` };
    if (read.error) return { version: engine.version, failed: read.error };
    if (read.files !== batch.files || read.bytes !== batch.bytes) {
      throw new Error(`${engineName} ${origin}: the floor read ${read.files} files, ${read.bytes} bytes of ${batch.files}, ${batch.bytes}`);
    }
    return { version: engine.version, time: (read.read - read.given) / 1000 };
  } finally {
    await engine.close();
    await site.close();
  }
}

// The figures of one run of the page from the recorder's record.
function figures(record) {
  const ready = record.ready.map((at) => (at - record.given) / 1000);
  const time = (record.done - record.given) / 1000;
  const count = ready.length;
  const tenth = Math.ceil(count / 10);
  const end = ready[count - 1];
  const span = Math.min(kWindow, end);
  return {
    time,
    rowsTime: end,
    firstRate: ready.filter((at) => at <= span).length / span,
    lastRate: ready.filter((at) => at > end - span).length / span,
    firstTenth: ready[tenth - 1],
    lastTenth: end - (count > tenth ? ready[count - tenth - 1] : 0),
    longest: record.longest,
    over: record.over,
    fewer: record.fewer,
  };
}

async function pageRun(engineName, origin, batch) {
  const site = await openSite(resolve(pagePath), origin);
  const engine = await launch(engineName, site);
  try {
    const page = await engine.open({ tiles: false });
    const opened = await poll(page, () => document.querySelector('#pick-folder') !== null && window.quorvanePage !== undefined &&
                              window.quorvanePage.busy() === 0, null, 120000);
    if (!opened) throw new Error(`${engineName} ${origin}: the page did not open in 120 s`);
    await browserQuiet(`${engineName} ${origin} page`);
    await page.evaluate(installRecorder, batch.files);
    const memory = sampleMemory();
    let record;
    let grown;
    try {
      const started = Date.now();
      await page.setFolder('#pick-folder', batch.folder);
      console.error(`bench: ${engineName} ${origin} ${batch.name}: the driver gave the folder in ${((Date.now() - started) / 1000).toFixed(1)} s`);
      record = await poll(page, () => window.benchRecorder.done !== null && window.benchRecorder, null, kBound - (Date.now() - started));
    } finally {
      grown = memory.stop();
    }
    if (!record) {
      const seen = await page.evaluate(shown);
      return { version: engine.version, memory: grown, seen };
    }
    return { version: engine.version, memory: grown, ...figures(record) };
  } finally {
    await engine.close();
    await site.close();
  }
}

const rows = [];
try {
  for (const engineName of engines) {
    for (const origin of origins) {
      for (const batch of batches) {
        const floor = await floorRun(engineName, origin, batch);
        console.error(`bench: ${floor.version} ${origin} ${batch.name}: floor ${floor.failed ?? `${floor.time.toFixed(3)} s`}`);
        const run = await pageRun(engineName, origin, batch);
        console.error(`bench: ${run.version} ${origin} ${batch.name}: page ${run.seen ? `not done: ${JSON.stringify(run.seen)}` : `${run.time.toFixed(2)} s`}`);
        rows.push({ engine: run.version, origin, batch, floor, run });
      }
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

const yes = (met) => (met ? 'yes' : 'no');
console.log('Batches of logs given to the page\'s folder input, one run each in a browser of its own; times from the');
console.log('input\'s change event: the floor, a blank page reading every file\'s bytes; rows ready, until the first frame that');
console.log('shows every row\'s figures and downloads; the page, until then and the page is not busy (its tracks painted).');
console.log(`Rows a second over the first and the last ${kWindow} s; a tenth of the rows:`);
console.log('the first from the change, the last from the row before it. Memory: the browser\'s growth at the most (Pss).');
console.log(`Goals: every row ready within ${kGoalRatio}x the floor; the last tenth no slower than the first; no frame over ${kGoalFrame} ms.`);
console.log();
console.log('| engine | origin | batch | floor s | rows ready s | page s | rows ready/floor | page/floor | rows/s first 5 s / last 5 s | ' +
            'first tenth s / last tenth s | longest frame ms | frames over 100 ms | memory MiB | goals: rows 5x floor / tenths / frames |');
console.log('|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|');
for (const { engine, origin, batch, floor, run } of rows) {
  const start = `| ${engine} | ${origin} | ${batch.name}: ${batch.files} files, ${(batch.bytes / 1e6).toFixed(1)} MB | ` +
    `${floor.failed ? `not read: ${floor.failed}` : floor.time.toFixed(3)} | `;
  const memory = (run.memory / 1024).toFixed(0);
  if (run.seen) {
    const { seen } = run;
    console.log(`${start}not done in ${kBound / 1000} s: ${seen.ready} of ${batch.files} rows ready, ${seen.listed} listed, ` +
                `busy() ${seen.busy}${seen.given ? '' : ', no change event seen'}` +
                `${seen.said.length ? `; the page says "${seen.said.join('" / "')}"` : ''} | | | | | | ` +
                `${seen.longest.toFixed(0)} | ${seen.over} | ${memory} | no / - / ${yes(seen.over === 0)} |`);
    continue;
  }
  const rowsRatio = floor.failed ? null : run.rowsTime / floor.time;
  const ratio = floor.failed ? null : run.time / floor.time;
  console.log(`${start}${run.rowsTime.toFixed(2)} | ${run.time.toFixed(2)} | ` +
              `${rowsRatio === null ? '-' : rowsRatio.toFixed(1)} | ${ratio === null ? '-' : ratio.toFixed(1)} | ` +
              `${run.firstRate.toFixed(1)} / ${run.lastRate.toFixed(1)} | ${run.firstTenth.toFixed(2)} / ${run.lastTenth.toFixed(2)} | ` +
              `${run.longest.toFixed(0)} | ${run.over} | ${memory} | ` +
              `${rowsRatio === null ? '-' : yes(rowsRatio <= kGoalRatio)} / ${yes(run.lastTenth <= run.firstTenth)} / ${yes(run.over === 0)} |`);
}
const fewer = rows.filter(({ run }) => run.fewer > 0);
if (fewer.length) {
  console.log();
  console.log(`Rows ready were seen to become fewer (a row shown ready, then not) in: ${fewer.map(({ engine, origin, batch }) => `${engine} ${origin} ${batch.name}`).join(', ')}.`);
}
