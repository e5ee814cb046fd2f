// "Download all" in every browser engine: gives the page each batch (a
// folder's tracks.bin files, picked as files), waits until every file's
// figures are shown and the page has nothing left to do, then clicks
// "Download all" and times it until the zip is saved whole where the browser
// saves it. For each engine and batch it prints the zip's size beside the
// sum of its entries, that time, and how much the browser grew at the most
// over the batch (the sum of the proportional set sizes of its processes,
// not counting this node, sampled every 100 ms from the page opened to the
// zip saved; and of that, how much it had grown by the click, the files
// added), for three pages: PAGE deflating where the engine can; PAGE made
// to store, as in an engine without CompressionStream (the worker's script
// starts by taking CompressionStream away); the site made beside PAGE
// (site/, served as a host serves it, its service worker in control), which
// saves the zip as it is made where the engine lets it; and BEFORE, a page
// to compare with (an earlier build; - for none). Every zip is tested by unzip, Python's zipfile and
// 7-Zip.
//
//   node bench/web_zip.mjs PAGE BEFORE FOLDER...
//
// BENCH_ENGINES names the engines to run (all three: "chromium firefox
// webkit"), BENCH_PAGES the pages (all: "deflating storing site before"). Each
// run has a browser of its own. A zip not saved within BENCH_ZIP_SECONDS
// (300) is said not saved.
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { kEngines, launch, openSite, serveSite } from '../web/tests/engines.mjs';
import { zipTested } from '../web/tests/page_support.mjs';
import { childrenMemory } from './process_tree.mjs';

const [pagePath, beforePath, ...folders] = process.argv.slice(2);
if (!pagePath || !beforePath || folders.length === 0) {
  console.error('usage: node bench/web_zip.mjs PAGE BEFORE FOLDER...');
  process.exit(2);
}
const kZipSeconds = Number(process.env.BENCH_ZIP_SECONDS || 300);
const seconds = (started) => Number(process.hrtime.bigint() - started) / 1e9;
const mib = (kib) => (kib / 1024).toFixed(0);
const mb = (bytes) => (bytes / 1e6).toFixed(1);

// The page made to store: its worker finds no CompressionStream. The
// worker's script is text the page makes a worker of, outside its policy's
// hashes.
const work = mkdtempSync(join(tmpdir(), 'quorvane-zip-bench-'));
const storing = join(work, 'storing.html');
const page = readFileSync(pagePath, 'utf8');
const workerStart = "id=\"worker-source\">\n'use strict';";
if (!page.includes(workerStart)) throw new Error('the worker\'s script does not start as expected');
writeFileSync(storing, page.replace(workerStart, `${workerStart} delete self.CompressionStream;`));
const siteFolder = join(dirname(resolve(pagePath)), 'site');
const kPages = [['deflating', resolve(pagePath)], ['storing', storing],
                ...(existsSync(join(siteFolder, 'sw.js')) ? [['site', siteFolder]] : []),
                ...(beforePath === '-' ? [] : [['before', resolve(beforePath)]])];

// A batch: a folder's files, in the order of their names.
const batches = folders.map((folder) => {
  const files = readdirSync(folder).sort().map((name) => join(resolve(folder), name));
  return { name: basename(resolve(folder)), files, bytes: files.reduce((sum, file) => sum + statSync(file).size, 0) };
});

const rows = [];
try {
  for (const engineName of (process.env.BENCH_ENGINES || kEngines.join(' ')).split(' ')) {
    for (const [pageName, path] of kPages.filter(([name]) => !process.env.BENCH_PAGES || process.env.BENCH_PAGES.split(' ').includes(name))) {
      for (const batch of batches) {
        // A browser of its own for each run: what one run left behind is not
        // counted in the next one's memory.
        const site = pageName === 'site' ? await serveSite(path) : await openSite(path, 'http');
        const engine = await launch(engineName, site);
        try {
          const opened = await engine.open({ site, tiles: false });
          if (pageName === 'site') {
            // Opened again once its service worker is in control, as a user's next visit.
            await opened.waitFor(() => Boolean(navigator.serviceWorker && navigator.serviceWorker.controller), null, { timeout: 120000 });
            await opened.goto(site.url);
            await opened.waitFor(() => Boolean(window.quorvanePage), null, { timeout: 120000 });
            await opened.waitFor(() => window.quorvanePage.savesAsMade() !== null, null, { timeout: 120000 });
            const saves = await opened.evaluate(() => window.quorvanePage.savesAsMade());
            console.error(`bench: ${engineName}, the site: the zip ${saves ? 'saved as it is made' : 'a Blob'}`);
          }
          await opened.waitFor(() => window.quorvanePage.converter() === 'ready', null, { timeout: 120000 });
          // The browser's processes, not this node's, which reads the zip saved.
          const idle = childrenMemory(process.pid);
          let peak = idle;
          const sampler = setInterval(() => { peak = Math.max(peak, childrenMemory(process.pid)); }, 100);
          await opened.setFiles('#pick-files', batch.files);
          await opened.waitFor((count) => {
            const listed = [...document.querySelectorAll('#list > li')];
            return listed.length === count && window.quorvanePage.busy() === 0 &&
              listed.every((row) => !row.querySelector('.downloads').hidden);
          }, batch.files.length, { timeout: 1200000, interval: 50 });
          const added = peak;
          const started = process.hrtime.bigint();
          let zip;
          try {
            [zip] = await opened.downloads(() => opened.click('#download-all'), 1, { timeout: 1000 * kZipSeconds });
          } catch (error) {
            // A zip the browser could not save is a figure too.
            const problem = await opened.evaluate(() => document.querySelector('#batch-problem').textContent).catch(() => '');
            rows.push({ engine: engine.version, page: pageName, batch, failed: `${error.message}${problem ? `; the page says "${problem}"` : ''}` });
            console.error(`bench: ${engine.version}, ${pageName}, ${batch.name}: failed (${error.message})`);
            continue;
          } finally {
            clearInterval(sampler);
          }
          const time = seconds(started);
          const zipPath = join(work, 'saved.zip');
          writeFileSync(zipPath, zip.bytes);
          const entries = zipTested(zipPath);
          if (entries.length !== batch.files.length * 4) throw new Error(`${engineName}, ${pageName}: ${entries.length} entries`);
          const entriesBytes = entries.reduce((sum, { size }) => sum + size, 0);
          rows.push({ engine: engine.version, page: pageName, batch, zip: zip.bytes.length, entriesBytes, time, grown: peak - idle, added: added - idle });
          console.error(`bench: ${engine.version}, ${pageName}, ${batch.name}: ${time.toFixed(2)} s, ${mib(peak - idle)} MiB`);
          rmSync(zipPath);
        } finally {
          await engine.close();
          await site.close();
        }
      }
    }
  }
} finally {
  rmSync(work, { recursive: true });
}

console.log('"Download all" of each batch, the page served from http://127.0.0.1; time from the click to the zip saved;');
console.log('memory: how much the browser grew at the most, from the page opened to the zip saved.');
console.log();
console.log('| engine | batch | page | zip / its entries | time | memory grown | of which before the click |');
console.log('|---|---|---|---:|---:|---:|---:|');
for (const row of rows) {
  const { batch } = row;
  const ran = `| ${row.engine} | ${batch.name}: ${batch.files.length} files, ${mb(batch.bytes)} MB | ${row.page} | `;
  if (row.failed) {
    console.log(`${ran}not saved: ${row.failed} | | | |`);
    continue;
  }
  console.log(`${ran}` +
              `${mb(row.zip)} MB / ${mb(row.entriesBytes)} MB (${(100 * row.zip / row.entriesBytes).toFixed(1)} %) | ` +
              `${row.time.toFixed(2)} s | ${mib(row.grown)} MiB | ${mib(row.added)} MiB |`);
}
