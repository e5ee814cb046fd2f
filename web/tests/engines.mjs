// The browsers the page's tests drive, behind one small interface:
//
//   chromium  Debian's chromium, by playwright-core (DevTools)
//   firefox   Debian's firefox-esr, by puppeteer-core over WebDriver BiDi
//   webkit    Debian's WebKitWebDriver and its MiniBrowser under an Xvfb of
//             the test's own, by selenium-webdriver (classic WebDriver)
//
// openSite() puts the page where a user would open it: a folder of its own,
// opened from disk (file://) or served by an http://127.0.0.1 server started
// here; serveSite() serves the page's web site (index.html and the files
// beside it) as a static host does, and diskSite() opens it from disk.
// launch() starts an engine; engine.open() a fresh page in it, with map
// tiles answered (by the driver where it can intercept requests, else by a
// proxy of the test's own that the browser is given), refused as a server
// refuses, or refused as offline: no test reaches the network. What a driver
// cannot do is in engine.can, for the tests to skip.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { TLSSocket } from 'node:tls';
import { tmpdir } from 'node:os';
import { basename, join, relative, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export const kEngines = ['chromium', 'firefox', 'webkit'];
export const kOrigins = ['file', 'http'];

// What each engine's driver can do: list every request the page makes (and
// answer them), run a script before the page's own, hear the console, set a
// folder on a folder input, and speak DevTools (a file chooser's event, the
// keyboard as the browser's own, emulated media), and open a page in a
// browser profile of its own (not incognito: what installing needs).
export const kCapabilities = {
  chromium: { requests: true, initScript: true, console: true, folderInput: true, devTools: true, profile: true },
  firefox: { requests: true, initScript: true, console: true, folderInput: false, devTools: false, profile: false },
  webkit: { requests: false, initScript: false, console: false, folderInput: false, devTools: false, profile: false },
};

// Map tiles of the page's two servers, OpenStreetMap's and OpenTopoMap-R's,
// and a 1x1 PNG of grey 220 (8-bit greyscale) served for each: whole, its
// checksums right, as a picture's decoder (createImageBitmap) asks.
export const kTileHosts = ['tile.openstreetmap.org', 'tile.openmaps.fr'];
export const kTile = /^https:\/\/(tile\.openstreetmap\.org|tile\.openmaps\.fr\/opentopomap)\/\d+\/\d+\/\d+\.png$/;
const kTilePng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGO4AwAA3gDdXeHJVgAAAABJRU5ErkJggg==', 'base64');
const mentionsTile = (text) => /tile\.openstreetmap\.org|tile\.openmaps\.fr/.test(text);
// Every tile's answer lets any page read it (CORS), as the page needs to
// read a refusal's status.
const kTileHeaders = { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*' };

// The status a tile at url is answered with, the PNG its body, by
// engine.open's tiles: true, 200; false, none (the request fails, as
// offline); { host: status }, a tile of a host named with its status (403:
// as a server refusing the page answers, with a picture of its words; 'never':
// not answered while the page is open, as a server that hangs), the others
// with 200.
function tileStatus(tiles, url) {
  if (tiles === true || tiles === false) return tiles ? 200 : null;
  return tiles[new URL(url).host] ?? 200;
}

// Phone screens by name, as playwright's device table gives them to chromium
// (with touch, a mobile viewport and its pixel ratio); the other engines get
// a window (or, where the window cannot be made so narrow, a frame) of the
// same size in CSS pixels.
export const kPhones = {
  'Pixel 7': { width: 412, height: 839, scale: 2.625 },
  'iPhone 13': { width: 390, height: 664, scale: 3 },
  'narrowest (320 px)': { width: 320, height: 640, scale: 2 },
};
const kDesk = { width: 1280, height: 800 };

const kChromium = '/usr/bin/chromium';
const kFirefox = '/usr/bin/firefox-esr';
const kWebKitDriver = '/usr/bin/WebKitWebDriver';
const kMiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Runs in the page: scrolls element to the middle of its scrolling box and
// resolves once its box has stayed put from one frame to the next (30
// frames at the most), as a person clicks what they scrolled to once it is
// still: the rows scrolled into view are laid out only as they come into it
// (content-visibility), and those above it may then grow or shrink. Chromium's
// driver waits so of itself.
const scrolledStill = (element) => new Promise((done) => {
  element.scrollIntoView({ block: 'center', inline: 'nearest' });
  let last = '';
  let frames = 0;
  const look = () => {
    const box = element.getBoundingClientRect();
    const at = `${box.left} ${box.top} ${box.width} ${box.height}`;
    if (at === last || ++frames > 30) done(true);
    else requestAnimationFrame(look);
    last = at;
  };
  requestAnimationFrame(look);
});

// A host page that shows the page in a frame of a phone's size: for WebKit,
// whose MiniBrowser window keeps its toolbar's width (447 px) at the least.
const phoneHost = ({ width, height }) => `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>${width} x ${height}</title>
<style>html, body { margin: 0; } iframe { display: block; border: 0; width: ${width}px; height: ${height}px; }</style>
</head><body><iframe src="Quorvane.html"></iframe></body></html>
`;

// The page, copied into a folder of its own beside its phone hosts, and its
// URL: file://, or http:// from a server on the loopback that serves that
// folder alone. close() stops the server and removes the folder.
export async function openSite(pagePath, origin) {
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-site-'));
  copyFileSync(pagePath, join(folder, 'Quorvane.html'));
  // A page of the same origin that asks for nothing, for WebKit's driver to
  // clear the site's storage on.
  writeFileSync(join(folder, 'blank.html'), '<!DOCTYPE html>\n<title>blank</title>\n');
  for (const phone of Object.values(kPhones)) {
    writeFileSync(join(folder, `phone-${phone.width}.html`), phoneHost(phone));
  }
  let base;
  let server = null;
  if (origin === 'file') {
    base = pathToFileURL(folder).href + '/';
  } else if (origin === 'http') {
    server = createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).slice(1);
      const path = join(folder, name);
      if (!/^[\w.-]+\.html$/.test(name) || !statSync(path, { throwIfNoEntry: false })) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      response.end(readFileSync(path));
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    base = `http://127.0.0.1:${server.address().port}/`;
  } else {
    throw new Error(`no origin ${origin}: file or http`);
  }
  return {
    origin,
    url: base + 'Quorvane.html',
    // The URLs the page may ask for of its own site: itself alone.
    passes: (url) => url === base + 'Quorvane.html',
    blankUrl: base + 'blank.html',
    phoneUrl: (phone) => base + `phone-${phone.width}.html`,
    close: async () => {
      if (server) await new Promise((done) => server.close(done));
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// The types a static host gives the site's files.
const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.png': 'image/png',
                 '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8' };

// The site in folder (bundle.mjs --site), served by an http://127.0.0.1
// server of its own under path (/quorvane/: a host's folder, not its root),
// as a static host serves a folder: a file by its name, the folder by its
// index.html; pages, { name: html }, the test's own pages beside the site's
// files (blank.html, a page that asks for nothing, among them). url is the
// site's (its scope's); stop() cuts it off the network (the server closed,
// every connection too); serve(other) serves another folder in its place
// (a new build put on the host).
export async function serveSite(folder, { path = '/quorvane/', pages = {} } = {}) {
  let served = folder;
  const own = { 'blank.html': '<!DOCTYPE html>\n<title>blank</title>\n', ...pages };
  const server = createServer((request, response) => {
    const asked = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const name = asked.startsWith(path) ? asked.slice(path.length) || 'index.html' : null;
    const file = name !== null && /^[\w.-]+$/.test(name) ? join(served, name) : null;
    const type = name && kTypes[name.slice(name.lastIndexOf('.'))];
    if (name !== null && Object.hasOwn(own, name)) {
      response.writeHead(200, { 'Content-Type': kTypes['.html'], 'Cache-Control': 'no-cache' }).end(own[name]);
    } else if (file && type && statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' }).end(readFileSync(file));
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${server.address().port}${path}`;
  const stop = () => new Promise((done) => {
    if (!server.listening) return done();
    server.close(done);
    server.closeAllConnections();
  });
  return {
    origin: 'http',
    url: base,
    passes: (url) => url.startsWith(base),
    blankUrl: base + 'blank.html',
    pageUrl: (name) => base + name,
    phoneUrl: () => { throw new Error('the served site has no phone frames'); },
    stop,
    serve: (other) => { served = other; },
    close: stop,
  };
}

// The site in folder (bundle.mjs --site), copied into a folder of its own
// beside a blank.html and opened from disk: its index.html.
export function diskSite(folder) {
  const copy = mkdtempSync(join(tmpdir(), 'quorvane-site-'));
  for (const name of readdirSync(folder)) copyFileSync(join(folder, name), join(copy, name));
  writeFileSync(join(copy, 'blank.html'), '<!DOCTYPE html>\n<title>blank</title>\n');
  const base = pathToFileURL(copy).href + '/';
  return {
    origin: 'file',
    url: base + 'index.html',
    passes: (url) => url.startsWith(base),
    blankUrl: base + 'blank.html',
    phoneUrl: () => { throw new Error('the site has no phone frames'); },
    close: async () => rmSync(copy, { recursive: true, force: true }),
  };
}

// Every file below root, as [path on disk, path from root's parent] (the
// path a browser gives a file of a chosen folder).
function filesBelow(root) {
  const parent = join(root, '..');
  const found = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else found.push([path, relative(parent, path).split(sep).join('/')]);
    }
  };
  walk(root);
  return found;
}

// A folder for a driver that cannot set one on a folder input: its files,
// from disk, set on a scratch input of the page's, then handed to the folder
// input's change handler, each with the path a browser gives it.
const kScratchInput = 'quorvane-test-files';
function addScratchInput(id) {
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = true;
  input.hidden = true;
  input.id = id;
  document.body.append(input);
}
function handFolder([id, selector, paths]) {
  const scratch = document.getElementById(id);
  const files = [...scratch.files];
  files.forEach((file, i) => Object.defineProperty(file, 'webkitRelativePath', { value: paths[i] }));
  scratch.remove();
  const input = document.querySelector(selector);
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  input.dispatchEvent(new Event('change', { bubbles: true }));
  delete input.files;
}

// What every page offers, whatever drives it.
class Page {
  constructor(engine) {
    this.engine = engine;
    this.driverErrors = [];   // console errors, CSP reports and uncaught errors, where the driver hears them
    this.requests = null;     // every URL asked for, where the driver sees them
    this.tileRequests = [];   // every tile asked for, { url, referer } (its Referer header, or null),
                              // where the driver tells, byServiceWorker: whether a service worker asked
    // How tiles are answered: engine.open's tiles, which a test may change
    // once the page has loaded ('never' only so: the page's load waits for
    // the tiles its map shows).
    this.tiles = true;
  }

  // Polls fn(arg) in the page until it is true.
  async waitFor(fn, arg = null, { timeout = 30000, interval = 50 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(fn, arg)) return;
      if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${String(fn).slice(0, 200)}`);
      await sleep(interval);
    }
  }

  // A folder given to the folder input: every file below root, each named
  // by its path from root's parent.
  async setFolder(selector, root) {
    const files = filesBelow(root);
    await this.evaluate(addScratchInput, kScratchInput);
    await this.setFiles(`#${kScratchInput}`, files.map(([path]) => path));
    await this.evaluate(handFolder, [kScratchInput, selector, files.map(([, path]) => path)]);
  }

  // Clicking selector saves one download: { name, bytes }.
  async download(selector, options) {
    const [saved] = await this.downloads(() => this.click(selector), 1, options);
    return saved;
  }

  // Every error the page met: those it and its worker noted
  // (window.quorvanePage.errors()) and those the driver heard; map tiles
  // refused are not the page's.
  async errors() {
    const noted = await this.evaluate(() => (window.quorvanePage && typeof window.quorvanePage.errors === 'function'
      ? window.quorvanePage.errors().map((error) => (typeof error === 'string' ? error : JSON.stringify(error)))
      : null));
    return [...this.driverErrors, ...(noted ?? ['window.quorvanePage.errors() is missing'])]
      .filter((error) => !mentionsTile(error));
  }
}

// A download folder whose files a driver saves and this reads back.
class DownloadFolder {
  constructor(folder, ignore = (name) => name.startsWith('.')) {
    this.folder = folder;
    this.ignore = ignore;
    mkdirSync(folder, { recursive: true });
  }

  names() {
    return readdirSync(this.folder).filter((name) => !this.ignore(name));
  }

  empty() {
    for (const name of this.names()) rmSync(join(this.folder, name), { recursive: true, force: true });
  }

  // Runs action, then waits until count files are saved whole. WebKit writes
  // a download under its own name from the first byte, so a file is whole
  // once its writer has closed it, as the kernel tells (inotify's
  // close_write, by inotifywait).
  async collect(action, count, { timeout = 60000 } = {}) {
    this.empty();
    const watcher = spawn('inotifywait', ['-m', '-e', 'close_write', '--format', '%f', this.folder],
                          { stdio: ['ignore', 'pipe', 'pipe'] });
    try {
      await new Promise((done, failed) => {
        let said = '';
        watcher.stderr.on('data', (chunk) => {
          said += chunk;
          if (said.includes('Watches established')) done();
        });
        watcher.on('exit', (code) => failed(new Error(`inotifywait ended (${code}): ${said}`)));
      });
      const closed = new Set();
      let heard = () => {};
      let lines = '';
      watcher.stdout.on('data', (chunk) => {
        lines += chunk;
        for (let end = lines.indexOf('\n'); end >= 0; end = lines.indexOf('\n')) {
          const name = lines.slice(0, end);
          lines = lines.slice(end + 1);
          if (!this.ignore(name)) closed.add(name);
        }
        heard();
      });
      await action();
      await new Promise((done, failed) => {
        const timer = setTimeout(() => failed(new Error(`timed out waiting for ${count} downloads; saved: ${[...closed].join(', ')}`)),
                                 timeout);
        heard = () => {
          if (closed.size < count) return;
          clearTimeout(timer);
          done();
        };
        heard();
      });
      return [...closed].sort().map((name) => ({ name, bytes: readFileSync(join(this.folder, name)) }));
    } finally {
      watcher.kill();
      this.empty();
    }
  }
}

// ---- chromium, by playwright-core ----

class ChromiumPage extends Page {
  async start(site, { locale, phone, tiles, initScript, reducedMotion, profile }) {
    this.tiles = tiles;
    const { chromium, devices } = require('playwright-core');
    let screen = { viewport: kDesk };
    if (phone) {
      screen = devices[phone] ? { ...devices[phone] } : {
        viewport: { width: kPhones[phone].width, height: kPhones[phone].height },
        deviceScaleFactor: kPhones[phone].scale, isMobile: true, hasTouch: true };
      delete screen.defaultBrowserType;  // a device of any browser, shown in this chromium
    }
    const settings = { ...screen, locale, acceptDownloads: true, reducedMotion: reducedMotion ? 'reduce' : 'no-preference' };
    // A profile of its own is a browser of its own: a context of the
    // browser's is incognito, where nothing can be installed.
    if (profile) {
      this.profile = mkdtempSync(join(tmpdir(), 'quorvane-chromium-'));
      this.context = await chromium.launchPersistentContext(this.profile, { ...settings, executablePath: kChromium,
                                                                            args: ['--no-sandbox'] });
    } else {
      this.context = await this.engine.browser.newContext(settings);
    }
    if (initScript) await this.context.addInitScript(initScript.script, initScript.argument);
    this.requests = [];
    await this.context.route('**/*', async (route) => {
      const url = route.request().url();
      if (site.passes(url)) return route.continue();
      if (!kTile.test(url)) return route.abort();
      this.tileRequests.push({ url, referer: await route.request().headerValue('referer').catch(() => null),
                               byServiceWorker: Boolean(route.request().serviceWorker()) });
      const status = tileStatus(this.tiles, url);
      if (status === 'never') return undefined;
      return status === null ? route.abort() : route.fulfill({ status, headers: kTileHeaders, body: kTilePng });
    });
    this.raw = await this.context.newPage();
    this.raw.on('request', (request) => this.requests.push(request.url()));
    this.raw.on('pageerror', (error) => this.driverErrors.push(`uncaught: ${error.message}`));
    this.raw.on('console', (message) => {
      const text = message.text();
      // A tile refused (offline) is said as a failed load at the tile's URL.
      if (message.type() === 'error' && !kTile.test(message.location().url)) this.driverErrors.push(`console: ${text}`);
      else if (/Content.Security.Policy/i.test(text)) this.driverErrors.push(`console: ${text}`);
    });
    this.raw.on('download', (download) => this.saved?.push(download));
    await this.raw.goto(site.url);
  }

  evaluate(fn, arg = null) { return this.raw.evaluate(fn, arg); }
  run(source) { return this.raw.evaluate(source); }
  async goto(url) { await this.raw.goto(url); }
  waitFor(fn, arg = null, { timeout = 30000 } = {}) {
    return this.raw.waitForFunction(fn, arg, { timeout, polling: 50 });
  }
  setFiles(selector, paths) { return this.raw.setInputFiles(selector, paths); }
  setFolder(selector, root) { return this.raw.setInputFiles(selector, root); }
  click(selector) { return this.raw.click(selector); }
  hover(selector) { return this.raw.hover(selector); }
  press(key) { return this.raw.keyboard.press(key === ' ' ? 'Space' : key); }
  async fill(selector, text) {
    await this.raw.fill(selector, text);
    await this.raw.press(selector, 'Enter');
  }
  async downloads(action, count, { timeout = 60000 } = {}) {
    this.saved = [];
    const end = Date.now() + timeout;
    await action();
    while (this.saved.length < count) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${count} downloads`);
      await sleep(50);
    }
    const saved = this.saved;
    this.saved = null;
    return Promise.all(saved.map(async (download) => ({
      name: download.suggestedFilename(), bytes: readFileSync(await download.path()) })));
  }
  screenshot(path, { fullPage = false } = {}) { return this.raw.screenshot({ path, fullPage, scale: 'css' }); }
  // What DevTools finds missing for the page to be installed, and the
  // errors of its manifest: { installability: [...], manifest: [...] }.
  async installability() {
    const devTools = await this.context.newCDPSession(this.raw);
    try {
      const { installabilityErrors } = await devTools.send('Page.getInstallabilityErrors');
      const { errors } = await devTools.send('Page.getAppManifest');
      return { installability: installabilityErrors, manifest: errors };
    } finally {
      await devTools.detach();
    }
  }
  async close() {
    await this.context.close();
    if (this.profile) rmSync(this.profile, { recursive: true, force: true });
  }
}

class Chromium {
  name = 'chromium';

  async start() {
    const { chromium } = require('playwright-core');
    this.browser = await chromium.launch({ executablePath: kChromium, args: ['--no-sandbox'] });
    this.version = `Chromium ${this.browser.version()}`;
  }

  async open(site, options) {
    const page = new ChromiumPage(this);
    await page.start(site, options);
    return page;
  }

  close() { return this.browser.close(); }
}

// ---- firefox, by puppeteer-core over WebDriver BiDi ----

class FirefoxPage extends Page {
  async start(site, { phone, tiles, initScript }) {
    this.tiles = tiles;
    this.context = await this.engine.browser.createBrowserContext();
    this.raw = await this.context.newPage();
    const screen = phone ? kPhones[phone] : kDesk;
    await this.raw.setViewport({ width: screen.width, height: screen.height, deviceScaleFactor: phone ? screen.scale : 1 });
    if (initScript) await this.raw.evaluateOnNewDocument(initScript.script, initScript.argument);
    // Only the map tiles are intercepted, by WebDriver BiDi's own
    // network.addIntercept with their URL pattern, and answered here: a
    // request puppeteer's interception holds while node answers it (the
    // worker's blob: script among them) now and then left the worker silent.
    // Every request is still heard.
    this.requests = [];
    this.raw.on('request', (request) => this.requests.push(request.url()));
    const browsingContext = this.raw.mainFrame().browsingContext;
    const session = browsingContext.userContext.browser.session;
    await browsingContext.addIntercept({
      phases: ['beforeRequestSent'],
      urlPatterns: kTileHosts.map((hostname) => ({ type: 'pattern', protocol: 'https', hostname })),
    });
    this.answerTiles = (event) => {
      if (!event.isBlocked || event.context !== browsingContext.id) return;
      const { request, url, headers } = event.request;
      const referer = headers.find((header) => header.name.toLowerCase() === 'referer');
      this.tileRequests.push({ url, referer: referer ? referer.value.value : null });
      const status = tileStatus(this.tiles, url);
      if (status === 'never') return;
      // A request of a page closed meanwhile is no longer there to answer.
      const answer = status !== null
        ? session.send('network.provideResponse', {
          request, statusCode: status, reasonPhrase: status === 200 ? 'OK' : 'Refused',
          headers: Object.entries(kTileHeaders).map(([name, value]) => ({ name, value: { type: 'string', value } })),
          body: { type: 'base64', value: kTilePng.toString('base64') } })
        : session.send('network.failRequest', { request });
      answer.catch(() => {});
    };
    this.session = session;
    this.browsingContext = browsingContext;
    session.on('network.beforeRequestSent', this.answerTiles);
    this.raw.on('pageerror', (error) => this.driverErrors.push(`uncaught: ${error.message}`));
    this.raw.on('console', (message) => {
      const text = message.text();
      if (message.type() === 'error' || /Content.Security.Policy/i.test(text)) this.driverErrors.push(`console: ${text}`);
    });
    await this.raw.goto(site.url);
  }

  evaluate(fn, arg = null) { return this.raw.evaluate(fn, arg); }
  run(source) { return this.raw.evaluate(source); }
  async goto(url) { await this.raw.goto(url); }
  async setFiles(selector, paths) {
    const input = await this.raw.$(selector);
    await input.uploadFile(...[paths].flat());
    await input.dispose();
  }
  async click(selector) {
    const element = await this.raw.waitForSelector(selector, { visible: true });
    await element.evaluate(scrolledStill);
    await element.click();
    await element.dispose();
  }
  async hover(selector) {
    const element = await this.raw.waitForSelector(selector, { visible: true });
    await element.hover();
    await element.dispose();
  }
  press(key) { return this.raw.keyboard.press(key); }
  async fill(selector, text) {
    await this.raw.click(selector, { count: 3 });
    await this.raw.keyboard.press('Backspace');
    await this.raw.type(selector, text);
    await this.raw.keyboard.press('Enter');
  }
  // The downloads action starts, once WebDriver BiDi says each has ended
  // (browsingContext.downloadEnd): Firefox writes a download beside its
  // name first, and renames it.
  async downloads(action, count, { timeout = 60000 } = {}) {
    const ended = [];
    let heard = () => {};
    const onEnd = (event) => {
      if (event.context !== this.browsingContext.id) return;
      ended.push(event);
      heard();
    };
    this.session.on('browsingContext.downloadEnd', onEnd);
    try {
      this.engine.downloadFolder.empty();
      await action();
      await new Promise((done, failed) => {
        const timer = setTimeout(() => failed(new Error(`timed out waiting for ${count} downloads; ${ended.length} ended`)), timeout);
        heard = () => {
          if (ended.length < count) return;
          clearTimeout(timer);
          done();
        };
        heard();
      });
      const failed = ended.filter((event) => event.status !== 'complete');
      assert.deepEqual(failed, [], 'downloads that did not complete');
      return ended.map((event) => ({ name: basename(event.filepath), bytes: readFileSync(event.filepath) }));
    } finally {
      this.session.off('browsingContext.downloadEnd', onEnd);
      this.engine.downloadFolder.empty();
    }
  }
  screenshot(path, { fullPage = false } = {}) { return this.raw.screenshot({ path, fullPage }); }
  close() {
    this.session.off('network.beforeRequestSent', this.answerTiles);
    return this.context.close();
  }
}

class Firefox {
  name = 'firefox';

  async start({ locale }) {
    const puppeteer = require('puppeteer-core');
    this.home = mkdtempSync(join(tmpdir(), 'quorvane-firefox-'));
    this.downloadFolder = new DownloadFolder(join(this.home, 'downloads'));
    this.browser = await puppeteer.launch({
      browser: 'firefox', executablePath: kFirefox, headless: true,
      extraPrefsFirefox: {
        'intl.accept_languages': locale,
        // Scrollbars over the page, as a phone's: none takes the width of a phone's screen.
        'ui.useOverlayScrollbars': 1,
        'browser.download.folderList': 2,
        'browser.download.dir': this.downloadFolder.folder,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
      },
    });
    this.version = `Firefox ${(await this.browser.version()).replace(/^firefox\//, '')}`;
  }

  async open(site, options) {
    const page = new FirefoxPage(this);
    await page.start(site, options);
    return page;
  }

  async close() {
    await this.browser.close();
    rmSync(this.home, { recursive: true, force: true });
  }
}

// ---- webkit: WebKitWebDriver and MiniBrowser, by selenium-webdriver ----

// A free TCP port on the loopback.
async function freePort() {
  const server = createNetServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// An Xvfb of the test's own; resolves to { display, stop } once it accepts
// connections (it writes its display's number then).
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let said = '';
  xvfb.stderr.on('data', (chunk) => { said += chunk; });
  const number = await new Promise((done, failed) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) done(text.trim());
    });
    xvfb.on('exit', (code) => failed(new Error(`Xvfb ended (${code}): ${said}`)));
    setTimeout(() => failed(new Error(`Xvfb did not start in 20 s: ${said}`)), 20000);
  });
  return { display: `:${number}`, stop: () => stopProcess(xvfb) };
}

// A proxy for a browser whose driver answers no request (WebKit's): every
// request to a host beyond the loopback goes to it. One to a tile server is
// answered here, over TLS with a certificate made for the test (the browser
// told to ignore TLS errors), as the page now open asks (current(): a page
// with its tiles and tileRequests, or null: refused); any other is refused.
async function startTileProxy(folder, current) {
  const [keyPath, certificatePath] = [join(folder, '.tiles.key'), join(folder, '.tiles.crt')];
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', keyPath, '-out', certificatePath,
                           '-days', '2', '-subj', '/CN=tiles', '-addext',
                           `subjectAltName=${kTileHosts.map((host) => `DNS:${host}`).join(',')}`], { stdio: 'ignore' });
  const tls = { isServer: true, key: readFileSync(keyPath), cert: readFileSync(certificatePath) };
  const sockets = new Set();
  const held = (socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
    return socket;
  };
  const tiles = createServer((request, response) => {
    const url = `https://${request.headers.host}${request.url}`;
    const page = current();
    if (page) page.tileRequests.push({ url, referer: request.headers.referer ?? null });
    const status = page && kTile.test(url) ? tileStatus(page.tiles, url) : null;
    if (status === null) request.socket.destroy();
    else if (status !== 'never') response.writeHead(status, kTileHeaders).end(kTilePng);
  });
  const proxy = createServer((request, response) => response.writeHead(403).end());
  proxy.on('connection', held);
  proxy.on('connect', (request, socket) => {
    if (!kTileHosts.includes(request.url.replace(/:\d+$/, ''))) {
      socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    socket.write('HTTP/1.1 200 Connection Established\r\n\r\n', () => tiles.emit('connection', held(new TLSSocket(socket, tls))));
  });
  await new Promise((done) => proxy.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${proxy.address().port}`,
    close: async () => {
      for (const socket of sockets) socket.destroy();
      await new Promise((done) => proxy.close(done));
    },
  };
}

async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  await Promise.race([ended, sleep(5000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

class WebKitPage extends Page {
  async start(site, { phone, tiles }) {
    const driver = this.engine.driver;
    this.driver = driver;
    this.phone = phone ? kPhones[phone] : null;
    // The window's size in CSS pixels of the page: the desk's, or the
    // phone's frame's and a margin.
    const want = this.phone ? { width: Math.max(this.phone.width, 640), height: this.phone.height + 40 } : kDesk;
    await driver.switchTo().defaultContent();
    // A fresh page as the other drivers' fresh contexts give it: nothing the
    // site stored before (the language, the map chosen) is left, cleared on
    // a page of the site that asks for no tile.
    await driver.get(site.blankUrl);
    await driver.executeScript('try { localStorage.clear(); sessionStorage.clear(); } catch { /* none here */ }');
    await driver.get('about:blank');
    // The tiles asked for from now on are this page's.
    this.tiles = tiles;
    this.engine.pageOpen = this;
    const [chromeWidth, chromeHeight] = await driver.executeScript('return [outerWidth - innerWidth, outerHeight - innerHeight]');
    await driver.manage().window().setRect({ width: want.width + chromeWidth, height: want.height + chromeHeight });
    if (this.phone) {
      await driver.get(site.phoneUrl(this.phone));
      const { By, until } = require('selenium-webdriver');
      await driver.wait(until.elementLocated(By.css('iframe')), 10000);
      await driver.switchTo().frame(0);
      await this.waitFor(() => document.readyState === 'complete' && window.quorvanePage !== undefined, null, { timeout: 10000 });
    } else {
      await driver.get(site.url);
    }
  }

  evaluate(fn, arg = null) { return this.driver.executeScript(`return (${fn})(arguments[0]);`, arg); }
  goto(url) { return this.driver.get(url); }
  run(source) { return this.driver.executeScript(source); }
  async element(selector) {
    const { By } = require('selenium-webdriver');
    return this.driver.findElement(By.css(selector));
  }
  async setFiles(selector, paths) { await (await this.element(selector)).sendKeys([paths].flat().join('\n')); }
  // The element is scrolled to the middle of its scrolling box first, and
  // clicked once still, as a person scrolls to what they click: WebKit's
  // driver scrolls the page but leaves an element clipped by the list's own
  // scrolling box, which then lies under the page's footer. A click the driver refuses says where the
  // element was and what covered it.
  async click(selector) {
    try {
      const element = await this.element(selector);
      await this.driver.executeAsyncScript(`(${scrolledStill})(arguments[0]).then(arguments[1]);`, element);
      await element.click();
    } catch (error) {
      const seen = await this.evaluate((sought) => {
        const element = document.querySelector(sought);
        if (!element) return 'none';
        const box = element.getBoundingClientRect();
        const hidden = [];
        for (let at = element; at; at = at.parentElement) if (at.hidden || getComputedStyle(at).display === 'none') hidden.push(at.className || at.id || at.tagName);
        const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return JSON.stringify({ box: [box.left, box.top, box.width, box.height], hidden, view: [innerWidth, innerHeight, scrollX, scrollY],
                                over: top && (top.outerHTML || '').slice(0, 120) });
      }, selector).catch((reason) => `unknown (${reason.message})`);
      error.message = `${error.message} clicking ${selector}: ${seen}`;
      throw error;
    }
  }
  // The pointer moved over the element, scrolled into view as click does.
  async hover(selector) {
    const element = await this.element(selector);
    await this.driver.executeScript('arguments[0].scrollIntoView({ block: "center", inline: "nearest" });', element);
    await this.driver.actions().move({ origin: element }).perform();
  }
  // A key of the keyboard pressed on the element that has the focus: one of
  // Enter, Escape, Tab, the arrows (ArrowDown ...) or ' '.
  async press(key) {
    const { Key } = require('selenium-webdriver');
    const named = { Enter: Key.ENTER, Escape: Key.ESCAPE, Tab: Key.TAB, ' ': Key.SPACE, ArrowDown: Key.ARROW_DOWN,
                    ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT }[key];
    if (!named) throw new Error(`no key ${key} here`);
    await this.driver.actions().sendKeys(named).perform();
  }
  async fill(selector, text) {
    const { Key } = require('selenium-webdriver');
    const input = await this.element(selector);
    await input.clear();
    await input.sendKeys(text, Key.ENTER);
  }
  downloads(action, count, options) { return this.engine.downloadFolder.collect(action, count, options); }
  // The window's screen (the phone's frame alone); no engine here draws a
  // whole page over WebDriver.
  async screenshot(path) {
    let png;
    if (this.phone) {
      await this.driver.switchTo().defaultContent();
      png = await (await this.element('iframe')).takeScreenshot();
      await this.driver.switchTo().frame(0);
    } else {
      png = await this.driver.takeScreenshot();
    }
    writeFileSync(path, Buffer.from(png, 'base64'));
  }
  async close() {
    await this.driver.switchTo().defaultContent();
    await this.driver.get('about:blank');
    if (this.engine.pageOpen === this) this.engine.pageOpen = null;
  }
}

class WebKit {
  name = 'webkit';

  // One MiniBrowser for each locale (the process's LANG), its downloads in
  // its HOME, map tiles answered by a proxy of its own as the page open asks
  // (pageOpen), every other request beyond the loopback refused by it. What
  // was started is stopped again when the browser does not come up.
  async start({ locale }) {
    this.home = mkdtempSync(join(tmpdir(), 'quorvane-webkit-'));
    this.downloadFolder = new DownloadFolder(this.home);
    try {
      await this.startBrowser(locale);
    } catch (error) {
      await this.close();
      throw error;
    }
  }

  async startBrowser(locale) {
    const { Builder } = require('selenium-webdriver');
    this.pageOpen = null;
    this.tileProxy = await startTileProxy(this.home, () => this.pageOpen);
    this.xvfb = await startXvfb();
    const port = await freePort();
    this.server = spawn(kWebKitDriver, [`--port=${port}`], {
      env: { ...process.env, DISPLAY: this.xvfb.display, HOME: this.home, LANG: `${locale.replace('-', '_')}.UTF-8`,
             LANGUAGE: '', LC_ALL: '' },
      stdio: 'ignore',
    });
    const url = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; ++tries) {
      try {
        if ((await fetch(`${url}/status`)).ok) break;
      } catch {
        if (tries > 100) throw new Error('WebKitWebDriver did not start');
      }
      await sleep(100);
    }
    // MiniBrowser was seen, on a busy machine, to open no first window
    // ("The remote session failed to create a new browsing context", WebKit's
    // automation session finding no window made for it): the browser is
    // started again, and the test's output says so.
    for (let tries = 1; ; ++tries) {
      try {
        this.driver = await new Builder().usingServer(url).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: kMiniBrowser, args: [
            '--automation', `--proxy=${this.tileProxy.url}`, '--ignore-host=127.0.0.1', '--ignore-host=localhost',
            '--ignore-tls-errors'] },
        }).build();
        break;
      } catch (error) {
        if (tries === 3) throw error;
        console.log(`MiniBrowser opened no window (${error.message}); started again`);
      }
    }
    await this.driver.manage().setTimeouts({ script: 300000 });
    this.version = `WebKitGTK ${(await this.driver.getCapabilities()).get('browserVersion')}`;
  }

  async open(site, options) {
    const page = new WebKitPage(this);
    await page.start(site, options);
    return page;
  }

  async close() {
    try {
      await this.driver?.quit();
    } finally {
      if (this.server) await stopProcess(this.server);
      await this.xvfb?.stop();
      await this.tileProxy?.close();
      rmSync(this.home, { recursive: true, force: true });
    }
  }
}

const kDrivers = { chromium: Chromium, firefox: Firefox, webkit: WebKit };

// An engine: open(options) gives a fresh page of the site, options
// { locale ('en-US'), phone (a name of kPhones, or none: a desk's window),
// tiles (true: answered; false: refused, as offline; { host: status }: a
// tile server's tiles answered with that status, as a server that refuses
// the page answers, or 'never', the others answered), initScript
// ({ script, argument }, run before the page's own, where can.initScript),
// reducedMotion (the person asks for less motion, where can.devTools),
// profile (a browser profile of its own, not incognito, as installing asks,
// where can.profile), site (another site than launch's, serveSite's) }.
// closePages() closes those still open, resolving to the errors they met. Firefox and WebKit take their
// language from the browser's settings, so a browser is started for each
// locale asked for.
export async function launch(name, site) {
  if (!kDrivers[name]) throw new Error(`no engine ${name}: ${kEngines.join(', ')}`);
  const instances = new Map();
  const instance = async (locale) => {
    const key = name === 'chromium' ? '' : locale;
    if (!instances.has(key)) {
      const engine = new kDrivers[name]();
      await engine.start({ locale });
      instances.set(key, engine);
    }
    return instances.get(key);
  };
  const first = await instance('en-US');
  // The pages open, for a test that failed before it closed its own.
  const pages = new Set();
  return {
    name,
    version: first.version,
    can: kCapabilities[name],
    site,
    open: async ({ locale = 'en-US', phone = null, tiles = true, initScript = null, reducedMotion = false, profile = false,
                   site: at = site } = {}) => {
      const page = await (await instance(locale)).open(at, { locale, phone, tiles, initScript, reducedMotion, profile });
      pages.add(page);
      // A wait in vain says what the page was still waiting for.
      const waitFor = page.waitFor.bind(page);
      page.waitFor = async (...args) => {
        try {
          return await waitFor(...args);
        } catch (error) {
          const waiting = await page.evaluate(() => (window.quorvanePage ? window.quorvanePage.waiting() : null))
            .catch(() => null);
          throw new Error(`${error.message}\nthe page waits for: ${JSON.stringify(waiting)}`, { cause: error });
        }
      };
      const close = page.close.bind(page);
      page.close = () => {
        pages.delete(page);
        return close();
      };
      return page;
    },
    // Closes the pages still open; resolves to the errors they met (those
    // that can no longer be asked say so).
    closePages: async () => {
      const met = [];
      for (const page of [...pages]) {
        met.push(...await page.errors().catch((error) => [`the page could not be asked for its errors: ${error.message}`]));
        await page.close().catch(() => {});
      }
      return met;
    },
    close: async () => {
      for (const engine of instances.values()) await engine.close();
      instances.clear();
    },
  };
}
