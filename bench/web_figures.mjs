// The time from a file chosen to its figures shown in the page: the core's
// first look at it, one pass that writes no text (counted, measured and
// outlined), and the row and track drawn. Timed inside the page, from the
// file input's change event to the row's downloads shown, so that the time
// playwright takes to hand the file over does not count. Each round opens
// the page afresh and waits until it has settled.
//
//   node bench/web_figures.mjs PAGE INPUT [ROUNDS]
//
// Prints one line: the median, and each round's time.
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

// playwright-core is the page's, in web/node_modules.
const { chromium } = createRequire(new URL('../web/package.json', import.meta.url))('playwright-core');

const [pagePath, input, roundsText = '5'] = process.argv.slice(2);
if (!pagePath || !input) {
  console.error('usage: node bench/web_figures.mjs PAGE INPUT [ROUNDS]');
  process.exit(2);
}
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
try {
  const times = [];
  for (let round = 0; round < Number(roundsText); ++round) {
    const page = await browser.newPage();
    // Offline: no tiles.
    await page.route(/^https?:/, (route) => route.abort());
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitForTimeout(800);
    await page.evaluate(() => {
      const marks = (window.benchMarks = {});
      document.querySelector('#pick-files').addEventListener('change', () => { marks.chosen = performance.now(); },
                                                             { capture: true });
      new MutationObserver(() => {
        const downloads = document.querySelector('#list > li .downloads');
        if (downloads && !downloads.hidden && marks.shown === undefined) marks.shown = performance.now();
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    await page.setInputFiles('#pick-files', input);
    await page.waitForFunction(() => window.benchMarks.shown !== undefined, null, { timeout: 300000 });
    times.push(await page.evaluate(() => (window.benchMarks.shown - window.benchMarks.chosen) / 1000));
    await page.close();
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`${sorted[Math.floor(sorted.length / 2)].toFixed(3)} s (${times.map((t) => t.toFixed(3)).join(', ')})`);
} finally {
  await browser.close();
}
