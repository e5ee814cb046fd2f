// node convert_in_page.mjs PAGE FILE [FORMAT]: converts FILE with the page
// PAGE in headless chromium, as a user picking it there and pressing FORMAT
// (plt unless given), and saves the download in the current folder under the
// name the page gives it. For trying a packaged page as tracks2plt is tried.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [pagePath, file, format = 'plt'] = process.argv.slice(2);
if (!pagePath || !file) {
  console.error('usage: node convert_in_page.mjs PAGE FILE [FORMAT]');
  process.exit(2);
}
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const context = await browser.newContext({ acceptDownloads: true });
  const pageUrl = pathToFileURL(resolve(pagePath)).href;
  // Nothing but the page is loaded: no map tiles here.
  await context.route('**/*', (route) => (route.request().url() === pageUrl ? route.continue() : route.abort()));
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.setInputFiles('#pick-files', file);
  const link = page.locator(`#list > li .download[data-format="${format}"]`);
  await link.waitFor({ state: 'visible', timeout: 30000 });
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  await download.saveAs(download.suggestedFilename());
  console.log(download.suggestedFilename());
} finally {
  await browser.close();
}
