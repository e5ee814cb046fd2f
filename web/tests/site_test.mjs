// The page as a web site (bundle.mjs --site: index.html, its manifest,
// icons and service worker) in a real browser, in one of three engines
// (engines.mjs), served as a static host serves a folder, under a path of
// its own: each test on a server of its own, a fresh origin with no worker
// or cache of another's. The site's files as the manifest names them;
// index.html from disk without a worker; offline after the first visit (the
// server stopped), map tiles left to the browser; a new build on the host
// told on the open page; installable (Chromium's DevTools); files shared
// into it (posted to its share target) and opened with it (its launch
// queue) listed as picked. Every download compared byte for byte with
// tracks2plt's; no error in any page.
//
//   QUORVANE_SITE=build/web/site QUORVANE_CORE=build/web/quorvane_core.js QUORVANE_TRACKS2PLT=tracks2plt \
//   QUORVANE_ENGINE=chromium|firefox|webkit node --test --test-concurrency=1 site_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { diskSite, kCapabilities, launch, serveSite } from './engines.mjs';
import {
  axeViolations, engineName, expectedOutputs, fixtureBytes, kFormats, readPng, settled, skipWithout, sourceRoot, tileAsked, zipContents,
} from './page_support.mjs';
import { kTexts } from '../src/page/texts.js';

// The site's folder, with the build's Quorvane.html beside it (as CMake
// leaves them), and the core's loader for building it again.
const siteFolder = process.env.QUORVANE_SITE;
const core = process.env.QUORVANE_CORE;
assert.ok(siteFolder && process.env.QUORVANE_TRACKS2PLT, 'QUORVANE_SITE and QUORVANE_TRACKS2PLT name the site and tracks2plt');
const can = kCapabilities[engineName];

const readJson = (folder, name) => JSON.parse(readFileSync(join(folder, name), 'utf8'));
const manifest = readJson(siteFolder, 'manifest.webmanifest');
// The version a page of the site says it is, from its generator's meta.
const versionOf = (html) => html.match(/<meta name="generator" content="Quorvane ([^"]+)">/)[1];
const policyOf = (html) => html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]+)">/)[1];

// The inputs: the sample logger's file, and a small one of three points.
const inputs = mkdtempSync(join(tmpdir(), 'quorvane-site-inputs-'));
writeFileSync(join(inputs, 'tracks.bin'), readFileSync(join(sourceRoot, 'samples', 'tracks.bin')));
writeFileSync(join(inputs, 'day2.bin'), Buffer.from(fixtureBytes('three_points_and_tail')));

let engine;
let disk;
const servers = [];
before(async () => {
  disk = diskSite(siteFolder);
  engine = await launch(engineName, disk);
  console.log(`${engine.version}, the site from ${siteFolder}`);
});
// The pages a test left open met no error; its servers are stopped.
afterEach(async () => {
  const errors = await engine?.closePages();
  for (const server of servers.splice(0)) await server.close();
  assert.deepEqual(errors, [], 'errors in the page');
});
after(async () => {
  await engine?.close();
  await disk?.close();
  rmSync(inputs, { recursive: true, force: true });
});

// The site on a server of its own, with the test's own pages beside it.
async function served(pages = {}) {
  const server = await serveSite(siteFolder, { pages });
  servers.push(server);
  return server;
}

// Until a service worker answers the page.
const controlled = (page) => page.waitFor(() => Boolean(navigator.serviceWorker && navigator.serviceWorker.controller));

// Until the page at url has loaded, over the navigations on the way.
async function arrived(page, url, { timeout = 30000 } = {}) {
  for (const end = Date.now() + timeout; ;) {
    const at = await page.evaluate(() => (window.quorvanePage ? location.href : null)).catch(() => null);
    if (at === url) return;
    if (Date.now() > end) throw new Error(`the page is at ${at}, not ${url}, after ${timeout} ms`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// The downloads of the list's rows, in order, for names, equal tracks2plt's for the same files.
async function assertDownloadsAsTracks2plt(page, names) {
  await settled(page, names.length);
  for (const [index, name] of names.entries()) {
    const expected = expectedOutputs(inputs, name);
    for (const format of kFormats) {
      const got = await page.download(`#list > li:nth-child(${index + 1}) .download[data-format="${format}"]`);
      assert.equal(got.name, `${name.replace(/\.bin$/, '')}_bin.${format}`);
      assert.ok(got.bytes.equals(expected[format]), `${name} as ${format}`);
    }
  }
}

// The width and height a PNG's header gives.
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
// The pixels of a PNG: pixel(x, y) gives [r, g, b, a].
function pngPixels(bytes) {
  const { width, rgba } = readPng(bytes);
  return (x, y) => [...rgba.subarray(4 * (y * width + x), 4 * (y * width + x) + 4)];
}

test('the site: its icons of the sizes the manifest gives, each kept by the service worker; index.html\'s policy is Quorvane.html\'s with the site\'s additions alone', () => {
  assert.deepEqual(readdirSync(siteFolder).sort(),
                   ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'index.html', 'manifest.webmanifest', 'sw.js']);
  for (const icon of manifest.icons) {
    assert.deepEqual(pngSize(readFileSync(join(siteFolder, icon.src))).join('x'), icon.sizes, icon.src);
  }
  assert.deepEqual(manifest.icons.map(({ sizes, purpose }) => `${sizes} ${purpose}`),
                   ['192x192 any', '512x512 any', '512x512 maskable']);
  // The maskable icon: outside the middle circle of 40 % of its size, which a
  // phone may keep alone, nothing but its ground, opaque; the others' corners clear.
  const maskable = manifest.icons.find(({ purpose }) => purpose === 'maskable');
  const pixel = pngPixels(readFileSync(join(siteFolder, maskable.src)));
  const size = Number(maskable.sizes.split('x')[0]);
  const ground = pixel(0, 0);
  assert.equal(ground[3], 255);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      if (Math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) > 0.4 * size) assert.deepEqual(pixel(x, y), ground, `${x}, ${y}`);
    }
  }
  for (const icon of manifest.icons.filter(({ purpose }) => purpose === 'any')) {
    assert.equal(pngPixels(readFileSync(join(siteFolder, icon.src)))(0, 0)[3], 0, icon.src);
  }
  // Every file the page and its manifest name is kept by the worker, the page first.
  const worker = readFileSync(join(siteFolder, 'sw.js'), 'utf8');
  const kept = JSON.parse(worker.match(/kSiteFiles = (\[[^\]]*\])/)[1]);
  assert.deepEqual(kept, ['index.html', 'manifest.webmanifest', ...manifest.icons.map(({ src }) => src)]);

  const page = readFileSync(join(siteFolder, 'index.html'), 'utf8');
  const file = readFileSync(join(siteFolder, '..', 'Quorvane.html'), 'utf8');
  const directives = (policy) => new Map(policy.split('; ').map((directive) => [directive.split(' ')[0], directive]));
  const [site, alone] = [directives(policyOf(page)), directives(policyOf(file))];
  const added = [...site].filter(([name, directive]) => alone.get(name) !== directive)
    .map(([name, directive]) => (alone.has(name) ? directive.slice(alone.get(name).length + 1) : directive) + ` (${name})`);
  assert.deepEqual(added.sort(), ["'self' (connect-src)", "'self' (img-src)", "'self' (worker-src)", "manifest-src 'self' (manifest-src)"]);
  assert.equal([...alone.keys()].filter((name) => !site.has(name)).length, 0);
  assert.ok(page.includes('<link rel="manifest" href="manifest.webmanifest">'));
  assert.ok(!file.includes('<link rel="manifest"') && file.includes('<link rel="icon" href="data:,">'));
});

test('index.html opened from disk converts as Quorvane.html does, without a service worker', async () => {
  const page = await engine.open();
  await page.setFiles('#pick-files', [join(inputs, 'tracks.bin')]);
  await assertDownloadsAsTracks2plt(page, ['tracks.bin']);
  assert.deepEqual(await page.evaluate(() => ({
    controlled: Boolean(navigator.serviceWorker && navigator.serviceWorker.controller),
    notice: document.querySelector('#version-notice').hidden,
  })), { controlled: false, notice: true });
});

test('after the first visit, offline (the server stopped), the page opens from its cache and converts; map tiles are the browser\'s', async () => {
  const site = await served();
  const page = await engine.open({ site });
  await controlled(page);
  await site.stop();
  page.tileRequests.length = 0;
  await page.goto(site.url + '?from=home-screen');
  await arrived(page, site.url + '?from=home-screen');
  assert.equal(await page.evaluate(() => document.querySelector('footer').textContent.trim()),
               `${kTexts.en.footer} · Quorvane ${versionOf(readFileSync(join(siteFolder, 'index.html'), 'utf8'))}`);
  await page.setFiles('#pick-files', [join(inputs, 'tracks.bin')]);
  await assertDownloadsAsTracks2plt(page, ['tracks.bin']);
  // The map's tiles reach the tile servers (here the driver's) as they would
  // with no worker, and no cache holds one.
  await tileAsked(page, 'tile.openstreetmap.org');
  assert.deepEqual(page.tileRequests.filter(({ byServiceWorker }) => byServiceWorker), [], 'tiles asked by the service worker');
  const cached = await page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys()) {
      for (const request of await (await caches.open(name)).keys()) urls.push(new URL(request.url).host);
    }
    return urls;
  });
  assert.deepEqual([...new Set(cached)], [new URL(site.url).host]);
});

// Whether each engine hands a stream to the site's service worker for a
// download to be answered with, as the page finds at start. WebKitGTK
// transfers no stream.
const kSavesAsMade = { chromium: true, firefox: true, webkit: false };

test('"Download all" is saved as it is made where the service worker can answer with the page\'s stream, and holds every file\'s entries',
     async () => {
  // More files than are made ahead of the one being saved.
  const names = Array.from({ length: 11 }, (_, i) => `day${String(i + 1).padStart(2, '0')}.bin`);
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-site-zip-'));
  try {
    names.forEach((name, i) => writeFileSync(join(folder, name), readFileSync(join(inputs, i % 2 ? 'day2.bin' : 'tracks.bin'))));
    const site = await served();
    const page = await engine.open({ site });
    await controlled(page);
    await page.goto(site.url);
    await arrived(page, site.url);
    await page.waitFor(() => window.quorvanePage.savesAsMade() !== null);
    assert.equal(await page.evaluate(() => window.quorvanePage.savesAsMade()), kSavesAsMade[engineName]);
    await page.setFiles('#pick-files', names.map((name) => join(folder, name)));
    await settled(page, names.length);
    const [zip] = await page.downloads(() => page.click('#download-all'), 1);
    assert.equal(zip.name, 'tracks.zip');
    const entries = zipContents(zip.bytes);
    assert.deepEqual([...entries.keys()], names.flatMap((name) => kFormats.map((format) => name.replace(/\.bin$/, `_bin.${format}`))));
    for (const name of names) {
      const expected = expectedOutputs(folder, name);
      for (const format of kFormats) assert.ok(entries.get(name.replace(/\.bin$/, `_bin.${format}`)).equals(expected[format]), `${name} as ${format}`);
    }
    await page.waitFor(() => !document.querySelector('#download-all').disabled);
    assert.equal(await page.evaluate(() => document.querySelector('#batch-problem').hidden), true);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

// The site built again as another version, in a folder of its own.
function nextBuild() {
  const version = versionOf(readFileSync(join(siteFolder, 'index.html'), 'utf8'));
  const next = version.replace(/\d+$/, (last) => String(Number(last) + 1));
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-next-'));
  execFileSync('node', [join(sourceRoot, 'web', 'bundle.mjs'), '--core', core, '--version', next,
                        '--out', join(folder, 'Quorvane.html'), '--site', join(folder, 'site')], { stdio: 'pipe' });
  return { version: next, folder, site: join(folder, 'site') };
}

test('a new build put on the host: the page open tells, in words and to a screen reader, that a reload brings it, and the reload does',
     { skip: core ? false : 'needs QUORVANE_CORE, the core\'s loader, to build the site again' }, async () => {
  const build = nextBuild();
  try {
    const site = await served();
    const page = await engine.open({ site });
    await controlled(page);
    const cacheNames = () => page.evaluate(async () => (await caches.keys()).sort());
    const [first] = await cacheNames();
    // The browser looks for a new worker as it does on a navigation or once a day.
    site.serve(build.site);
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((registration) => registration.update()).then(() => true));
    await page.waitFor(() => !document.querySelector('#version-notice').hidden);
    const told = () => page.evaluate(() => [document.querySelector('#version-notice').textContent,
                                            document.querySelector('#announcer').textContent]);
    assert.deepEqual(await told(), [kTexts.en.newVersion, kTexts.en.newVersion]);
    assert.deepEqual(await axeViolations(page), []);
    await page.click('[data-language="ru"]');
    assert.equal((await told())[0], kTexts.ru.newVersion);
    // The old build's cache is deleted as the new worker takes over (its
    // activation, which comes after the page has it as its worker).
    await page.evaluate(async (old) => {
      for (const end = Date.now() + 30000; (await caches.keys()).includes(old);) {
        if (Date.now() > end) throw new Error(`${old} is still kept`);
        await new Promise((done) => setTimeout(done, 50));
      }
      return true;
    }, first);
    const now = await cacheNames();
    assert.equal(now.length, 1, now.join(', '));
    assert.notEqual(now[0], first);
    assert.match(now[0], new RegExp(`^quorvane-${build.version.replaceAll('.', '\\.')}-`));
    await page.goto(site.url);
    await arrived(page, site.url);
    assert.match(await page.evaluate(() => document.querySelector('footer').textContent), new RegExp(`Quorvane ${build.version}$`));
    assert.equal(await page.evaluate(() => document.querySelector('#version-notice').hidden), true);
  } finally {
    rmSync(build.folder, { recursive: true, force: true });
  }
});

test('installable: Chromium\'s DevTools finds nothing missing, nor any error in the manifest',
     { skip: can.profile ? false : `${engineName}'s driver opens no page in a browser profile of its own (not incognito), where alone a page can be installed` },
     async () => {
  const site = await served();
  const page = await engine.open({ site, profile: true });
  await controlled(page);
  assert.deepEqual(await page.installability(), { installability: [], manifest: [] });
});

// A page of the test's own that posts its chosen files as a share does: to
// the manifest's share target, in its encoding, under its field's name.
const { share_target: share } = manifest;
const kShareForm = `<!DOCTYPE html>
<title>share</title>
<form method="${share.method}" enctype="${share.enctype}" action="${share.action}">
<input type="file" name="${share.params.files[0].name}" multiple>
<button type="submit">Share</button>
</form>
`;

test('files shared into the page (posted to its share target) are listed as picked, then no longer kept', async () => {
  const site = await served({ 'share-form.html': kShareForm });
  const page = await engine.open({ site });
  await controlled(page);
  await page.goto(site.pageUrl('share-form.html'));
  await page.setFiles('input[type="file"]', [join(inputs, 'tracks.bin'), join(inputs, 'day2.bin')]);
  await page.click('button[type="submit"]');
  await arrived(page, site.url);
  await assertDownloadsAsTracks2plt(page, ['tracks.bin', 'day2.bin']);
  assert.deepEqual(await page.evaluate(async () => (await caches.open('quorvane-shared')).keys().then((keys) => keys.length)), 0);
  // Opened again, the page lists nothing.
  await page.goto(site.url);
  await arrived(page, site.url);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#list > li').length), 0);
});

test('files opened with the installed page (its launch queue) are listed as picked', { skip: skipWithout('initScript') }, async () => {
  const site = await served();
  // The launch queue the browser gives an installed page, its consumer kept
  // for the test to hand files to.
  const page = await engine.open({ site, initScript: { argument: null, script: () => {
    Object.defineProperty(window, 'launchQueue', { configurable: true, value: {
      setConsumer: (consumer) => { window.launchConsumer = consumer; },
    } });
  } } });
  await page.waitFor(() => typeof window.launchConsumer === 'function');
  const files = ['tracks.bin', 'day2.bin'].map((name) => ({ name, bytes: [...readFileSync(join(inputs, name))] }));
  await page.evaluate((given) => window.launchConsumer({ files: given.map(({ name, bytes }) => ({
    kind: 'file', name, getFile: async () => new File([new Uint8Array(bytes)], name) })) }) || true, files);
  await assertDownloadsAsTracks2plt(page, ['tracks.bin', 'day2.bin']);
  // A launch without files (the page opened from its icon) adds nothing and says nothing.
  await page.evaluate(() => window.launchConsumer({ files: [] }) || true);
  await page.waitFor(() => window.quorvanePage.busy() === 0);
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#list > li').length,
                                              document.querySelector('#batch-problem').hidden]), [2, true]);
});
