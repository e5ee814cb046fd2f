// The page's row of the benchmark: converts INPUT (a tracks.bin) in every
// format with the page PAGE in headless chromium, as a user pressing the
// format's download, ROUNDS times each, and tracks2plt as often, on the same
// machine; every download must equal tracks2plt's output. Prints a table of
// the median rates and the browser's peak memory.
//
//   node bench/web.mjs PAGE INPUT TRACKS2PLT POINTS [ROUNDS]
//
// INPUT must be called tracks.bin: its PLT, tracks_bin.plt, is written beside it.
//
// A page conversion is timed from the click to the download's start: the file
// read in pieces, converted in the worker, its text gathered into a Blob. The
// memory is the largest sum of the proportional set sizes of the browser's
// processes, sampled every 100 ms, and the same sum before the file was given.
// The page faults are those of all the browser's processes during a
// conversion, beside tracks2plt's (counted by GNU time, where it is here): on
// a machine where a fault costs much, they tell where the page's time goes.
// Last, the time the browser takes to make a
// Blob of each download's size alone, the least a download of that size can
// take in the page.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { processTree, statFields, treeFaults, treeMemory } from './process_tree.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pagePath, input, tracks2plt, pointsText, roundsText = '3'] = process.argv.slice(2);
if (!pagePath || !input || !tracks2plt || !pointsText) {
  console.error('usage: node bench/web.mjs PAGE INPUT TRACKS2PLT POINTS [ROUNDS]');
  process.exit(2);
}
const points = Number(pointsText);
const rounds = Number(roundsText);
const kFormats = ['plt', 'gpx', 'kml', 'geojson'];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const sha256 = (path) => new Promise((done, failed) => {
  const hash = createHash('sha256');
  createReadStream(path).on('data', (chunk) => hash.update(chunk)).on('end', () => done(hash.digest('hex'))).on('error', failed);
});

// How long this machine takes to write memory never written before, and to
// write the same memory again, in seconds a GiB: what a page fault costs here.
function memoryCost() {
  const bytes = 256 * 1024 * 1024;
  const started = process.hrtime.bigint();
  const memory = new Uint8Array(bytes);
  memory.fill(1);
  const written = process.hrtime.bigint();
  memory.fill(2);
  const rewritten = process.hrtime.bigint();
  return { fresh: Number(written - started) / 1e9 * 4, again: Number(rewritten - written) / 1e9 * 4 };
}

const work = mkdtempSync(join(tmpdir(), 'quorvane-bench-web-'));
try {
  // tracks2plt, the same rounds; its outputs are what the page must write.
  const native = {};
  const expected = {};
  const nativeFaults = {};
  const sizes = {};
  // Run in the input's folder on its name, the tracks are named as the page
  // names them; the PLT is named after its output, the name of the page's
  // download, which is written there.
  for (const format of kFormats) {
    const output = format === 'plt' ? join(dirname(resolve(input)), 'tracks_bin.plt') : join(work, `expected.${format}`);
    const times = [];
    for (let round = 0; round < rounds; ++round) {
      const started = process.hrtime.bigint();
      const run = spawnSync(resolve(tracks2plt), ['-f', format, '-o', format === 'plt' ? basename(output) : output, basename(input)],
                            { cwd: dirname(resolve(input)) });
      times.push(Number(process.hrtime.bigint() - started) / 1e9);
      if (run.status !== 0) throw new Error(`tracks2plt -f ${format}: ${run.error || run.stderr}`);
    }
    native[format] = median(times);
    // Its page faults, from one more run, where GNU time is here to count them.
    if (existsSync('/usr/bin/time')) {
      const run = spawnSync('/usr/bin/time', ['-f', '%R', resolve(tracks2plt), '-f', format, '-o', format === 'plt' ? basename(output) : output,
                                              basename(input)], { cwd: dirname(resolve(input)), encoding: 'utf8' });
      nativeFaults[format] = Number(run.stderr.trim().split('\n').pop());
    }
    expected[format] = await sha256(output);
    sizes[format] = statSync(output).size;
    rmSync(output);
  }

  // The browser, started here (one connected to over a socket would have
  // the file sent to it when given to the page), and its first process, the
  // chromium below this script whose parent is not one.
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const command = (pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  const browserPid = [...processTree(process.pid)].find(
    (pid) => command(pid) === 'chromium' && command(statFields(pid)[1]) !== 'chromium');
  const context = await browser.newContext({ acceptDownloads: true });
  const pageUrl = pathToFileURL(resolve(pagePath)).href;
  await context.route('**/*', (route) => (route.request().url() === pageUrl ? route.continue() : route.abort()));
  const open = async () => {
    const page = await context.newPage();
    await page.goto(pageUrl);
    return page;
  };
  let page = await open();
  await page.waitForTimeout(500);
  const idleRss = treeMemory(browserPid);
  let peakRss = idleRss;
  const sampler = setInterval(() => { peakRss = Math.max(peakRss, treeMemory(browserPid)); }, 100);

  const inPage = {};
  const faults = {};
  for (const format of kFormats) {
    inPage[format] = [];
    faults[format] = [];
  }
  for (let round = 0; round < rounds; ++round) {
    // A fresh page each round: a download is converted when first asked for,
    // and headless chromium stops telling of a page's downloads after ten.
    if (round > 0) {
      await page.close();
      page = await open();
    }
    await page.setInputFiles('#pick-files', input);
    const row = page.locator('#list > li').first();
    // Looked for every frame: a locator's wait looks less and less often, up
    // to a second apart.
    await page.waitForFunction(() => {
      const downloads = document.querySelector('#list > li .downloads');
      return downloads && !downloads.hidden;
    }, null, { polling: 'raf', timeout: 300000 });
    // Until the track is drawn, after the figures (the random points are a costly drawing).
    await page.waitForFunction(() => window.quorvanePage.busy() === 0, null, { timeout: 300000 });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
    for (const format of kFormats) {
      const link = row.locator(`.download[data-format="${format}"]`);
      const faultsBefore = treeFaults(browserPid);
      const started = process.hrtime.bigint();
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 300000 }), link.click()]);
      inPage[format].push(Number(process.hrtime.bigint() - started) / 1e9);
      faults[format].push(treeFaults(browserPid) - faultsBefore);
      if (round === 0) {
        const saved = join(work, `page.${format}`);
        await download.saveAs(saved);
        if (await sha256(saved) !== expected[format]) throw new Error(`the page's ${format} differs from tracks2plt's`);
        rmSync(saved);
      }
      await download.delete();
    }
  }
  clearInterval(sampler);

  // What the browser takes to make a Blob of each download's size from memory
  // the page has written before, in parts of 16 MiB as the page makes it:
  // the least a download of that size can take in the page, with nothing read
  // or converted.
  const blobAlone = {};
  for (const format of kFormats) {
    blobAlone[format] = [];
    for (let round = 0; round < rounds; ++round) {
      blobAlone[format].push(await page.evaluate((size) => {
        const part = new Uint8Array(16 * 1024 * 1024).fill(0x30);
        const started = performance.now();
        const parts = [];
        for (let left = size; left > 0; left -= part.length) parts.push(new Blob([part.subarray(0, Math.min(left, part.length))]));
        const blob = new Blob(parts);
        if (blob.size !== size) throw new Error('a Blob of the wrong size');
        return (performance.now() - started) / 1000;
      }, sizes[format]));
    }
  }
  const pageBytes = readFileSync(resolve(pagePath)).length;
  const version = browser.version();
  await browser.close();

  console.log(`${points} points; medians of ${rounds} runs; the page (${pageBytes} bytes) in chromium ${version}:`);
  console.log();
  console.log('| format | page, points/s | tracks2plt, points/s | page / tracks2plt | page faults: the browser | tracks2plt | a Blob of the download\'s size alone |');
  console.log('|---|---:|---:|---:|---:|---:|---:|');
  for (const format of kFormats) {
    const pageRate = points / median(inPage[format]);
    const nativeRate = points / native[format];
    console.log(`| ${format} | ${(pageRate / 1e6).toFixed(2)} M (${median(inPage[format]).toFixed(3)} s) | ` +
                `${(nativeRate / 1e6).toFixed(2)} M (${native[format].toFixed(3)} s) | ${(pageRate / nativeRate).toFixed(2)} | ` +
                `${median(faults[format]).toLocaleString('en')} | ${nativeFaults[format]?.toLocaleString('en') ?? '-'} | ` +
                `${median(blobAlone[format]).toFixed(3)} s (${(sizes[format] / 1e6).toFixed(0)} MB) |`);
  }
  console.log();
  console.log(`Browser memory (its processes' proportional set sizes): ${(idleRss / 1024).toFixed(0)} MiB with the page open, ` +
              `${(peakRss / 1024).toFixed(0)} MiB at the most while converting.`);
  const cost = memoryCost();
  console.log(`This machine writes a GiB of memory in ${cost.fresh.toFixed(2)} s the first time (a page fault every 4 KiB), ` +
              `in ${cost.again.toFixed(2)} s again.`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
