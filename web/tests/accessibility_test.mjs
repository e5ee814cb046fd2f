// Quorvane.html for every person: axe-core's WCAG 2.2 AA and best-practice
// rules on the empty page, on a batch with a failed row, a spike told and
// Simplify and the options set, on a phone, with Share buttons (where the
// driver can replace the browser's sharing), and with the choice of maps
// open and a word on the map; and, where the driver has the browser's own
// keyboard and file chooser (chromium), the whole job and the choice of a
// map done from the keyboard alone, the focus shown on every control
// reached, and the map fitted without animation when the user asks for
// reduced motion.
//
//   QUORVANE_PAGE=Quorvane.html QUORVANE_TRACKS2PLT=tracks2plt \
//   QUORVANE_ENGINE=chromium|firefox QUORVANE_ORIGIN=file|http node --test accessibility_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { kCapabilities, kTileHosts } from './engines.mjs';
import {
  axeViolations as violations, closeClean, engineName, glitchyWalk, kFormats, kHeader, point, readPng, settled, sharingBrowser, skipWithout,
  sourceRoot, useEngine,
} from './page_support.mjs';

const pagePath = process.env.QUORVANE_PAGE;
const tracks2plt = process.env.QUORVANE_TRACKS2PLT;
assert.ok(pagePath && tracks2plt, 'QUORVANE_PAGE and QUORVANE_TRACKS2PLT name the page and tracks2plt');
const can = kCapabilities[engineName];

// Two files: the sample, converted, and one without tracks, its row failed.
const folder = mkdtempSync(join(tmpdir(), 'quorvane-a11y-'));
mkdirSync(join(folder, 'trip', 'day1'), { recursive: true });
mkdirSync(join(folder, 'trip', 'day2'), { recursive: true });
writeFileSync(join(folder, 'trip', 'day1', 'tracks.bin'), readFileSync(join(sourceRoot, 'samples', 'tracks.bin')));
writeFileSync(join(folder, 'trip', 'day2', 'tracks.bin'), Buffer.from([0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF]));  // no tracks
const kSample = join(folder, 'trip', 'day1', 'tracks.bin');
const kNoTracks = join(folder, 'trip', 'day2', 'tracks.bin');
// A short track some 1,000 km south of the sample: the view of both is not the view of either.
const kSouth = join(folder, 'south.bin');
writeFileSync(kSouth, Buffer.from([...kHeader, ...point(0x1AC03994, 0x20000000), ...point(0x1AC13994, 0x20010000)]));
// A walk with a spike, which its row tells.
const kSpike = join(folder, 'spike.bin');
writeFileSync(kSpike, glitchyWalk(3000, { spikeAt: 1500 }));

const engine = useEngine();
after(() => rmSync(folder, { recursive: true }));


describe('axe-core: WCAG 2.2 AA and best practice', () => {
  test('the empty page', async () => {
    const page = await engine.open();
    assert.deepEqual(await violations(page), []);
    await closeClean(page);
  });

  test('a batch with a failed row, a spike told, Simplify set and spikes left out', async () => {
    const page = await engine.open();
    await page.setFiles('#pick-files', [kSample, kNoTracks, kSpike]);
    await settled(page, 3);
    await page.fill('input[name="simplify"]', '5');
    await page.click('#drop-spikes');
    await page.waitFor(() => /in spikes/.test(document.querySelector('#list > li:nth-child(3) .left-out').textContent));
    await settled(page, 3);
    assert.equal(await page.evaluate(() => document.querySelector('#list > li:nth-child(3) .glitches').hidden), false);
    assert.deepEqual(await violations(page), []);
    await closeClean(page);
  });

  test('a phone (Pixel 7), in Russian', async () => {
    const page = await engine.open({ phone: 'Pixel 7', locale: 'ru-RU' });
    await page.setFiles('#pick-files', [kSample, kNoTracks]);
    await settled(page, 2);
    assert.deepEqual(await violations(page), []);
    await closeClean(page);
  });

  // Share buttons where the browser shares files (its sharing replaced
  // before the page's script), one of them having asked for a second press.
  for (const [what, options] of [['on a desk', {}], ['on a phone (Pixel 7), in Russian', { phone: 'Pixel 7', locale: 'ru-RU' }]]) {
    test(`Share buttons, one asking to be pressed again, ${what}`, { skip: skipWithout('initScript') }, async () => {
      const page = await engine.open({ ...options, initScript: sharingBrowser() });
      await page.setFiles('#pick-files', [kSample, kNoTracks]);
      await settled(page, 2);
      await page.evaluate(() => window.shareRefusals.push('NotAllowedError'));
      await page.click('#list > li:nth-child(1) .download[data-format="gpx"] + .share');
      await page.waitFor(() => !document.querySelector('#list > li:nth-child(1) .problem').hidden);
      // Each format's of each row and of the batch as one file, and the picture's.
      assert.equal(await page.evaluate(() => document.querySelectorAll('.share').length), 4 * 3 + 1);
      assert.deepEqual(await violations(page), []);
      await closeClean(page);
    });
  }

  // Every map's server refusing, so that the map says so in words.
  const refusing = Object.fromEntries(kTileHosts.map((host) => [host, 403]));
  for (const [what, options] of [['on a desk', {}], ['on a phone (Pixel 7), in Russian', { phone: 'Pixel 7', locale: 'ru-RU' }]]) {
    test(`the choice of maps open, and a word on the map, ${what}`, async () => {
      const page = await engine.open({ ...options, tiles: refusing });
      await page.waitFor(() => !document.querySelector('.map-note').hidden);
      await page.evaluate(() => {
        document.querySelector('.leaflet-control-layers-toggle').click();
        return true;
      });
      assert.equal(await page.evaluate(() => document.querySelector('.leaflet-control-layers-expanded') !== null), true);
      assert.deepEqual(await violations(page), []);
      await closeClean(page);
    });
  }
});

describe('the keyboard alone', () => {
  const kDevTools = can.devTools ? false : `${engineName}'s driver has no file chooser event, emulated media or browser keyboard of DevTools`;

  // Presses Tab until the focus is on an element that matches selector;
  // every element it stops at must show its focus. Returns those elements.
  async function tabTo(raw, selector, { backwards = false, limit = 40 } = {}) {
    const reached = [];
    for (let i = 0; i < limit; ++i) {
      await raw.keyboard.press(backwards ? 'Shift+Tab' : 'Tab');
      const focus = await raw.evaluate((wanted) => {
        const element = document.activeElement;
        if (!element || element === document.body) return null;
        const style = getComputedStyle(element);
        const outlined = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
        return {
          what: `${element.tagName.toLowerCase()}${element.id ? '#' + element.id : ''}.${[...element.classList].join('.')} ` +
                `"${(element.getAttribute('aria-label') || element.textContent).trim().slice(0, 40)}"`,
          visible: element.matches(':focus-visible') && (outlined || style.boxShadow !== 'none'),
          matches: element.matches(wanted),
        };
      }, selector);
      if (!focus) continue;
      reached.push(focus);
      assert.ok(focus.visible, `no visible focus on ${focus.what}`);
      if (focus.matches) return reached;
    }
    throw new Error(`Tab never reached ${selector}; it reached ${reached.map((focus) => focus.what).join(', ')}`);
  }

  test('choose files with Enter, a folder with Space, show and hide, zoom, simplify, the options, save a download, the picture, Download all, Clear', { skip: kDevTools }, async () => {
    const page = await engine.open();
    const raw = page.raw;
    // The choosers opened, answered here: listened to from the start, so
    // that playwright catches every chooser from the first.
    const choosers = [];
    raw.on('filechooser', (chooser) => choosers.push(chooser));
    const chooserOf = async (key) => {
      await raw.keyboard.press(key);
      await page.waitFor(() => true);
      for (const end = Date.now() + 10000; choosers.length === 0 && Date.now() < end;) await new Promise((done) => setTimeout(done, 50));
      assert.equal(choosers.length, 1, `${key === ' ' ? 'Space' : key} opened a chooser`);
      return choosers.pop();
    };

    // The two pickers, each opening its chooser, which the test answers; each pick adds to the list.
    await tabTo(raw, '#choose-files');
    await (await chooserOf('Enter')).setFiles([kSouth]);
    await settled(page, 1);
    assert.equal(await raw.getAttribute('#announcer', 'aria-live'), 'polite');
    await page.waitFor(() => document.querySelector('#announcer').textContent.trim() !== '');
    await tabTo(raw, '#choose-folder');
    await (await chooserOf(' ')).setFiles(join(folder, 'trip'));
    await settled(page, 3);
    assert.deepEqual(await raw.locator('#list > li .name').allTextContents(), ['south.bin', 'trip/day1/tracks.bin', 'trip/day2/tracks.bin']);

    // Show and hide a track, and zoom to it.
    await tabTo(raw, '#list > li:nth-child(2) .shown');
    await raw.keyboard.press(' ');
    assert.equal((await page.evaluate(() => window.quorvanePage.tracks()))[1].shown, false);
    await raw.keyboard.press(' ');
    assert.equal((await page.evaluate(() => window.quorvanePage.tracks()))[1].shown, true);
    await tabTo(raw, '#list > li:nth-child(2) .zoom');
    const before = await page.evaluate(() => window.quorvanePage.view());
    await raw.keyboard.press('Enter');
    await page.waitFor((view) => window.quorvanePage.view() !== view, before);

    // A download, read as what it saves, saved with Enter.
    await tabTo(raw, '#list > li:nth-child(2) .download[data-format="plt"]');
    assert.equal(await raw.getByRole('link', { name: 'PLT of trip/day1/tracks.bin', exact: true }).count(), 1);
    assert.equal(await raw.evaluate(() => document.activeElement.textContent), 'PLT');
    const [saved] = await page.downloads(() => raw.keyboard.press('Enter'), 1);
    assert.equal(saved.name, 'trip_day1_tracks_bin.plt');
    execFileSync(tracks2plt, ['-o', saved.name, 'trip/day1/tracks.bin'], { cwd: folder });
    assert.ok(saved.bytes.equals(readFileSync(join(folder, saved.name))), 'the PLT saved from the keyboard');

    // Simplify, Download all and Clear, backwards from the rows.
    await tabTo(raw, 'input[name="simplify"]', { backwards: true });
    await raw.keyboard.type('5');
    await raw.keyboard.press('Enter');
    await page.waitFor(() => document.querySelector('#list > li .kept') && !document.querySelector('#list > li .kept').hidden);
    await settled(page, 3);
    // The options beside it, each turned on with Space: a new look at every file.
    for (const option of ['#drop-spikes', '#break-at-jumps']) {
      await tabTo(raw, option);
      await raw.keyboard.press(' ');
      assert.equal(await page.evaluate((selector) => document.querySelector(selector).checked, option), true, option);
      assert.ok(await page.evaluate(() => window.quorvanePage.busy() > 0), `${option} looks at the files anew`);
      await settled(page, 3);
    }
    // The picture of the map, saved with Enter: a PNG named after the batch.
    await tabTo(raw, '#picture', { backwards: true });
    assert.equal(await raw.evaluate(() => document.activeElement.textContent), 'Picture (PNG)');
    const [picture] = await page.downloads(() => raw.keyboard.press('Enter'), 1);
    assert.equal(picture.name, 'tracks.png');
    const { width, height } = readPng(picture.bytes);
    assert.ok(width >= 1600 && height >= 1000, `a picture of ${width} × ${height} px`);
    await tabTo(raw, '#download-all', { backwards: true });
    const [zip] = await page.downloads(() => raw.keyboard.press('Enter'), 1);
    assert.equal(zip.name, 'tracks.zip');
    writeFileSync(join(folder, 'saved.zip'), zip.bytes);
    assert.deepEqual(execFileSync('unzip', ['-Z1', join(folder, 'saved.zip')]).toString().trim().split('\n'),
                     ['south_bin', 'trip_day1_tracks_bin', 'trip_day2_tracks_bin'].flatMap((stem) => kFormats.map((format) => `${stem}.${format}`)));
    await tabTo(raw, '#clear');
    await raw.keyboard.press('Enter');
    assert.equal(await raw.locator('#list > li').count(), 0);
    // The keyboard is given to what comes next, not left on the page's body.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'choose-files');

    // The choice of maps: opened with Enter onto the map chosen, its focus
    // shown, the next map chosen with an arrow key (once the tasks the
    // opening queued have run: a person's next key comes later than a
    // driver's), closed with Escape onto its button.
    await tabTo(raw, '.leaflet-control-layers-toggle');
    const first = await page.evaluate(() => window.quorvanePage.baseMap());
    await raw.keyboard.press('Enter');
    await page.evaluate(() => new Promise((done) => setTimeout(() => done(true))));
    const onRadio = () => page.evaluate(() => {
      const active = document.activeElement;
      return active.matches('.leaflet-control-layers-selector:checked:focus-visible') && getComputedStyle(active).outlineStyle !== 'none';
    });
    assert.equal(await onRadio(), true, 'the focus shown on the map chosen');
    await raw.keyboard.press('ArrowDown');
    await page.waitFor((was) => window.quorvanePage.baseMap() !== was, first);
    assert.equal(await onRadio(), true, 'the focus shown on the map chosen');
    await raw.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.matches('.leaflet-control-layers-toggle') &&
                                           !document.querySelector('.leaflet-control-layers-expanded')), true);
    await closeClean(page);
  });

  test('"Zoom to" fits the map without animation under prefers-reduced-motion', { skip: kDevTools }, async () => {
    const page = await engine.open({ reducedMotion: true });
    await page.setFiles('#pick-files', [kSample]);
    await settled(page, 1);
    // Zoomed out, then "Zoom to": the view is the track's at once, in the
    // click's own task (an animated zoom moves the view only as it ends).
    const fitted = await page.evaluate(() => window.quorvanePage.view());
    await page.click('.leaflet-control-zoom-out');
    await page.waitFor((view) => window.quorvanePage.view() !== view && !document.querySelector('.leaflet-zoom-anim'), fitted);
    const [zoomedOut, atClick] = await page.evaluate(() => {
      const before = window.quorvanePage.view();
      document.querySelector('#list > li .zoom').click();
      return [before, window.quorvanePage.view()];
    });
    assert.notEqual(atClick, zoomedOut, '"Zoom to" moved the view at once');
    const [west, south, east, north] = atClick.split(',').map(Number);
    const [w, s, e, n] = (await page.evaluate(() => window.quorvanePage.tracks()[0].bounds)).split(',').map(Number);
    assert.ok(w >= west && e <= east && s >= south && n <= north, `the track ${[w, s, e, n]} in the view ${atClick}`);
    // Nothing animates afterwards: the view stays where the click put it.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true)))));
    assert.equal(await page.evaluate(() => document.querySelector('.leaflet-zoom-anim') === null), true);
    assert.equal(await page.evaluate(() => window.quorvanePage.view()), atClick);
    await closeClean(page);
  });
});
