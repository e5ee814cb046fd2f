// Quorvane.html's Share buttons. In a browser that shares files (its
// navigator.canShare and navigator.share replaced before the page's script,
// sharingBrowser, where the driver can run one), a Share button beside every
// download, each handing over one File of its download's name, type and
// bytes, as tracks2plt writes them, and beside the picture, handing over the
// picture; where it shares pictures alone, a button beside the picture
// alone; a share refused as the press's
// activation ran out asks for a second press, in both languages, and one
// refused otherwise is told; the person's cancel is no problem. In a browser
// that shares no files, no button at all. On phones, 44 px targets.
//
//   QUORVANE_PAGE=Quorvane.html QUORVANE_TRACKS2PLT=tracks2plt \
//   QUORVANE_ENGINE=chromium|firefox|webkit QUORVANE_ORIGIN=file|http node --test share_test.mjs
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import {
  closeClean, expectedOutputs, kFormats, readPng, settled, sharedFiles, sharingBrowser, skipWithout, sourceRoot, tracks2pltOutput,
  useEngine, walk, writeTree,
} from './page_support.mjs';

const engine = useEngine();
const needsInitScript = skipWithout('initScript');
const results = process.env.QUORVANE_RESULTS;

// Two files, in the list's order: the sample, and a walk of 2,000 points.
const files = { 'tracks.bin': readFileSync(join(sourceRoot, 'samples', 'tracks.bin')), 'walk.bin': walk };
const paths = Object.keys(files);
const root = writeTree(files);
after(() => rmSync(root, { recursive: true }));

// The type of every download's Blob: saved, never shown.
const kSavedType = 'application/octet-stream';

const rowShare = (index, format) => `#list > li:nth-child(${index + 1}) .download[data-format="${format}"] + .share`;
const mergedShare = (format) => `[data-merged="${format}"] + .share`;
// The kinds of download the page asks the browser about: the tracks' four and the picture.
const kKinds = [...kFormats.map((format) => ({ extension: format, type: kSavedType })), { extension: 'png', type: 'image/png' }];
// A download for each format of each file and of the batch as one, and the picture.
const kDownloads = kFormats.length * 3 + 1;

// The page in a browser that shares files (or, with shares false, one
// whose canShare says no), with both files listed.
async function openSharing({ shares = true, ...options } = {}) {
  const page = await engine.open({ initScript: sharingBrowser({ shares }), ...options });
  await page.setFiles('#pick-files', paths.map((path) => join(root, path)));
  await settled(page, paths.length);
  return page;
}

// Presses selector, a Share button, and waits for the count-th share.
async function shareBy(page, selector, count) {
  await page.click(selector);
  await page.waitFor((shares) => window.shared.length === shares, count);
}

// Every download link of the page and what follows it: a Share button's
// tag, type, text and accessible name, or null.
const sharesBeside = (page) => page.evaluate(() => [...document.querySelectorAll('.download')].map((link) => {
  const next = link.nextElementSibling;
  return { link: link.getAttribute('aria-label') || link.textContent,
           share: next && next.matches('.share') ? { tag: next.tagName, type: next.getAttribute('type'), text: next.textContent,
                                                      name: next.getAttribute('aria-label') } : null };
}));

describe('in a browser that shares files', () => {
  test('a Share button beside every download, named by it; each hands over one File of its download\'s name, type and bytes, ' +
       'as tracks2plt writes them: a file\'s and the batch\'s as one file', { skip: needsInitScript }, async () => {
    const page = await openSharing();
    // Asked once, at start, of a File of each kind the downloads are.
    const asked = await page.evaluate(() => window.shareAsked);
    assert.deepEqual(asked, kKinds.map(({ extension, type }) => ({ name: `tracks_bin.${extension}`, type, isFile: true })));

    const beside = await sharesBeside(page);
    assert.equal(beside.length, kDownloads);
    for (const { link, share } of beside) {
      assert.ok(share, `no Share button beside ${link}`);
      assert.deepEqual({ tag: share.tag, type: share.type, text: share.text }, { tag: 'BUTTON', type: 'button', text: 'Share' });
      // The visible text begins its name, which names the download.
      assert.equal(share.name, `Share: ${link}`);
    }

    let count = 0;
    const expected = expectedOutputs(root, 'walk.bin');
    for (const format of kFormats) {
      await shareBy(page, rowShare(1, format), ++count);
      const given = await sharedFiles(page, count - 1);
      assert.deepEqual(given.map(({ name, type, isFile }) => ({ name, type, isFile })),
                       [{ name: `walk_bin.${format}`, type: kSavedType, isFile: true }]);
      assert.ok(given[0].bytes.equals(expected[format]), `walk.bin as ${format}`);
    }
    for (const format of kFormats) {
      await shareBy(page, mergedShare(format), ++count);
      const given = await sharedFiles(page, count - 1);
      assert.deepEqual(given.map(({ name, type, isFile }) => ({ name, type, isFile })),
                       [{ name: `tracks.${format}`, type: kSavedType, isFile: true }]);
      assert.ok(given[0].bytes.equals(tracks2pltOutput(root, format, `tracks.${format}`, paths)), `the batch as ${format}`);
    }
    // The link saves what was shared.
    const saved = await page.download('#list > li:nth-child(2) .download[data-format="gpx"]');
    assert.ok(saved.bytes.equals(expected.gpx));
    // The picture: a PNG of the trip, named after it.
    await shareBy(page, '#picture + .share', ++count);
    const [picture] = await sharedFiles(page, count - 1);
    assert.deepEqual({ name: picture.name, type: picture.type, isFile: picture.isFile }, { name: 'tracks.png', type: 'image/png', isFile: true });
    const { width, height } = readPng(picture.bytes);
    assert.ok(width >= 1600 && height >= 1000, `${width} x ${height}`);
    await closeClean(page);
  });

  test('a browser that shares pictures and no track files (as Chrome on Android): a Share button beside the picture alone',
       { skip: needsInitScript }, async () => {
    const page = await openSharing({ shares: ['png'] });
    assert.deepEqual((await sharesBeside(page)).filter(({ share }) => share).map(({ link, share }) => [link, share.name]),
                     [['Picture (PNG)', 'Share: Picture (PNG)']]);
    await closeClean(page);
  });

  // How a refused share is told, on the row and on the batch's line; each
  // case on a format of its own, so that each download is made by its own
  // first press (or, where made, by a share that went through before).
  const kAgain = 'The file is ready now: press Share again to send it.';
  const kRefusals = [
    { what: 'refused as the press\'s activation ran out while its download was made', made: false, refusal: 'NotAllowedError',
      told: kAgain },
    { what: 'refused at once, its download made before', made: true, refusal: 'NotAllowedError',
      told: 'The file could not be shared (the share was refused (NotAllowedError)).' },
    { what: 'refused for its data', made: false, refusal: 'DataError',
      told: 'The file could not be shared (the share was refused (DataError)).' },
    { what: 'cancelled by the person', made: false, refusal: 'AbortError', told: null },
  ];
  test('a share refused: told on the row, on the batch\'s line and aloud, in the page\'s language; the next press shares; ' +
       'a cancel is no problem', { skip: needsInitScript }, async () => {
    const page = await openSharing();
    let count = 0;
    for (const [at, { what, made, refusal, told }] of kRefusals.entries()) {
      const format = kFormats[at];
      for (const [selector, shown, aloud] of [[rowShare(0, format), '#list > li:nth-child(1) .problem', `tracks.bin: ${told}`],
                                               [mergedShare(format), '#batch-problem', told]]) {
        if (made) await shareBy(page, selector, ++count);
        await page.evaluate((name) => window.shareRefusals.push(name), refusal);
        await page.click(selector);
        if (told) {
          await page.waitFor((where) => !document.querySelector(where).hidden, shown);
        } else {
          await page.waitFor(() => window.shareRefusals.length === 0 && !document.querySelector('.share.busy'));
        }
        const now = await page.evaluate((where) => ({ shown: document.querySelector(where).hidden ? null : document.querySelector(where).textContent,
                                                      aloud: document.querySelector('#announcer').textContent }), shown);
        assert.equal(now.shown, told, `${what}: ${selector}`);
        if (told) assert.equal(now.aloud, aloud, `${what}: said`);
        assert.equal(await page.evaluate(() => window.shared.length), count, `${what}: nothing shared`);
        if (told === kAgain && shown !== '#batch-problem') {
          await page.click('[data-language="ru"]');
          assert.deepEqual(await page.evaluate((where) => [document.querySelector(where).textContent,
                                                           document.querySelector('#list > li:nth-child(1) .share').getAttribute('aria-label')], shown),
                           ['Файл готов: нажмите «Поделиться» ещё раз, чтобы отправить его.', 'Поделиться: PLT файла tracks.bin']);
          await page.click('[data-language="en"]');
        }
        await shareBy(page, selector, ++count);
        assert.equal(await page.evaluate((where) => document.querySelector(where).hidden, shown), true, `${what}: told till the next press`);
      }
    }
    await closeClean(page);
  });
});

describe('in a browser that shares no files', () => {
  test('canShare saying no: no Share button made', { skip: needsInitScript }, async () => {
    const page = await openSharing({ shares: false });
    assert.equal(await page.evaluate(() => window.shareAsked.length), kKinds.length);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.share').length), 0);
    await closeClean(page);
  });

  test('this engine as it is: a Share button beside each download where its canShare takes a File, else none', async (t) => {
    const page = await engine.open();
    await page.setFiles('#pick-files', paths.map((path) => join(root, path)));
    await settled(page, paths.length);
    const shared = await page.evaluate((kinds) => kinds.filter(({ extension, type }) => typeof navigator.canShare === 'function' &&
      navigator.canShare({ files: [new File([''], `tracks_bin.${extension}`, { type })] })).map(({ extension }) => extension), kKinds);
    t.diagnostic(`this engine shares ${shared.length > 0 ? shared.join(', ') : 'no'} files`);
    const buttons = shared.reduce((sum, extension) => sum + (extension === 'png' ? 1 : paths.length + 1), 0);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.share').length), buttons);
    await closeClean(page);
  });
});

describe('on a phone, in a browser that shares files', () => {
  for (const phone of ['Pixel 7', 'narrowest (320 px)']) {
    test(`${phone}: every Share button a 44 px target on its download's line, no sideways scroll; Tab goes from a download to its Share button`,
         { skip: needsInitScript }, async () => {
      const page = await openSharing({ phone, locale: 'ru-RU' });
      const layout = await page.evaluate(() => ({
        width: innerWidth, scrollWidth: document.documentElement.scrollWidth,
        small: [...document.querySelectorAll('.share')].map((button) => button.getBoundingClientRect())
          .filter((box) => box.width < 44 || box.height < 44).map((box) => `${box.width}x${box.height}`),
        shares: document.querySelectorAll('.share').length,
        // A Share button not on its download's line.
        apart: [...document.querySelectorAll('.download + .share')].filter((button) =>
          button.getBoundingClientRect().top !== button.previousElementSibling.getBoundingClientRect().top)
          .map((button) => button.getAttribute('aria-label')),
      }));
      assert.equal(layout.shares, kDownloads);
      assert.deepEqual(layout.small, []);
      assert.deepEqual(layout.apart, []);
      assert.ok(layout.scrollWidth <= layout.width, `${layout.scrollWidth} px wide, sideways scroll`);
      if (results) await page.screenshot(join(results, `share-${layout.width}.png`), { fullPage: true });
      await page.evaluate(() => {
        document.querySelector('#list > li:nth-child(1) .download[data-format="kml"]').focus();
        return true;
      });
      await page.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Поделиться: KML файла tracks.bin');
      await closeClean(page);
    });
  }
});
