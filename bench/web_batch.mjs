// The page's memory with a batch: gives the folder FOLDER to the page PAGE
// in headless chromium, as a user choosing it, waits until every file's
// figures are shown and the page has nothing left to do, and prints how much
// the browser grew: the sum of the proportional set sizes of its processes,
// with the page open and at the most while the batch was read (sampled every
// 100 ms), before any download is clicked.
//
//   node bench/web_batch.mjs PAGE FOLDER
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { treeMemory } from './process_tree.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pagePath, folder] = process.argv.slice(2);
if (!pagePath || !folder) {
  console.error('usage: node bench/web_batch.mjs PAGE FOLDER');
  process.exit(2);
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const context = await browser.newContext();
  const pageUrl = pathToFileURL(resolve(pagePath)).href;
  await context.route('**/*', (route) => (route.request().url() === pageUrl ? route.continue() : route.abort()));
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.waitForTimeout(1000);
  // The tree of this script: the browser's processes and this node, which
  // holds no page memory.
  const idle = treeMemory(process.pid);
  let peak = idle;
  const sampler = setInterval(() => { peak = Math.max(peak, treeMemory(process.pid)); }, 100);
  const started = Date.now();
  await page.setInputFiles('#pick-folder', resolve(folder));
  await page.waitForFunction(() => {
    const rows = [...document.querySelectorAll('#list > li')];
    return rows.length > 0 && window.quorvanePage.busy() === 0 &&
      rows.every((row) => !row.querySelector('.downloads').hidden);
  }, null, { timeout: 600000, polling: 200 });
  const settled = (Date.now() - started) / 1000;
  await page.waitForTimeout(2000);
  clearInterval(sampler);
  const after = treeMemory(process.pid);
  const rows = await page.locator('#list > li').count();
  console.log(`${rows} files read in ${settled.toFixed(1)} s. Browser memory (Pss of its processes): ` +
              `${(idle / 1024).toFixed(0)} MiB with the page open, ${(peak / 1024).toFixed(0)} MiB at the most, ` +
              `${(after / 1024).toFixed(0)} MiB when done; grown by ${((peak - idle) / 1024).toFixed(0)} MiB at the most.`);
} finally {
  await browser.close();
}
