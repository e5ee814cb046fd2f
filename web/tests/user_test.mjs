// What a user meets on the page beyond its downloads' bytes, in one engine
// and origin (engines.mjs, as page_test.mjs): Simplify taken as typed, with
// either decimal sign, and refused when it is no distance; a track's
// spikes and jumps told, and mended on request as tracks2plt mends them;
// rows told apart and added to; a file's warnings as tracks2plt gives them;
// a folder in tracks2plt's order; figures that agree after simplifying; the
// page's language in its figures and kept; one rule for the downloads'
// names and the zip's, dated entries; the notes where they matter; no
// flicker; and the page's races: a download tried again, a drop overtaken,
// a worker that died making a download, and a zip cancelled.
//
//   QUORVANE_PAGE=Quorvane.html QUORVANE_TRACKS2PLT=tracks2plt \
//   QUORVANE_ENGINE=chromium|firefox|webkit QUORVANE_ORIGIN=file|http \
//   QUORVANE_RESULTS=folder node --test user_test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { rmSync, utimesSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  beforeThePage, chooseMap, closeClean, coreStopsWhile, countJobs, fixtureBytes, glitchyWalk, holdReading, jobsSent, kFormats,
  kHeader, kJobHeard, makeUnreadable, point, settled, skipWithout, straightTrack, tracks2pltOutput, useEngine, walk, writeTree,
  zipContents, zipListing,
} from './page_support.mjs';

const pagePath = process.env.QUORVANE_PAGE;
const tracks2plt = process.env.QUORVANE_TRACKS2PLT;
assert.ok(pagePath && tracks2plt, 'QUORVANE_PAGE and QUORVANE_TRACKS2PLT name the page and tracks2plt');
const needsInitScript = skipWithout('initScript');

const golden = fixtureBytes();

const engine = useEngine();

const rowText = (page, index, selector) => page.evaluate(([i, s]) => {
  const element = document.querySelectorAll('#list > li')[i].querySelector(s);
  return element.hidden ? null : element.textContent;
}, [index, selector]);

// Types text into Simplify as a keyboard does (an input event a character)
// and, in the same task, clicks the link of selector: the value must count
// before the click.
const typeThenClick = (page, typed, selector) => page.evaluate(([value, link]) => {
  const field = document.querySelector('#simplify');
  for (let i = 1; i <= value.length; ++i) {
    field.value = value.slice(0, i);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }
  document.querySelector(link).click();
  return true;
}, [typed, selector]);

describe('Simplify', () => {
  let root;
  before(() => { root = writeTree({ 'trip/day1/tracks.bin': golden, 'trip/day2/tracks.bin': walk }); });
  after(() => rmSync(root, { recursive: true }));

  test('counts as it is typed: a click right after the typing saves the new value\'s download', async () => {
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'trip', 'day2', 'tracks.bin'));
    await settled(page, 1);
    const [saved] = await page.downloads(() => typeThenClick(page, '5', '#list > li .download[data-format="gpx"]'), 1);
    assert.ok(saved.bytes.equals(tracks2pltOutput(join(root, 'trip', 'day2'), 'gpx', 'expected.gpx',
                                                  ['tracks.bin'], 5)));
  });

  test('takes a comma or a dot as the decimal sign in either language; refuses what is no distance', async () => {
    const page = await engine.open({ locale: 'ru-RU' });
    await page.click('[data-language="ru"]');
    await page.setFiles('#pick-files', join(root, 'trip', 'day2', 'tracks.bin'));
    await settled(page, 1);
    for (const [typed, metres, shown] of [['2,5', 2.5, '2,5'], ['0.04', 0.04, '0,04'], ['2,25', 2.25, '2,25'], ['7.5', 7.5, '7,5']]) {
      const [saved] = await page.downloads(() => typeThenClick(page, typed, '[data-merged="geojson"]'), 1);
      assert.ok(saved.bytes.equals(tracks2pltOutput(join(root, 'trip', 'day2'), 'geojson', saved.name,
                                                    ['tracks.bin'], metres)), typed);
      assert.equal(await rowText(page, 0, '.kept-label'), `Точек оставлено при ${shown}\u00A0м`);
    }
    for (const typed of ['-3', '5 m', '1e3', '2,5,5']) {
      // The click is refused: nothing is saved, the field says why.
      const saved = await page.evaluate((value) => {
        const field = document.querySelector('#simplify');
        field.value = value;
        field.dispatchEvent(new Event('input', { bubbles: true }));
        const link = document.querySelector('#list > li .download[data-format="plt"]');
        return link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
      }, typed);
      assert.equal(saved, false, typed);
      assert.deepEqual(await page.evaluate(() => [document.querySelector('#simplify').getAttribute('aria-invalid'),
                                                   document.querySelector('#simplify-problem').hidden]), ['true', false]);
    }
    assert.equal(await rowText(page, 0, '.kept-label'), 'Точек оставлено при 7,5\u00A0м', 'the last distance stands');
  });

  test('the figures agree: points kept and left out, the kept line\'s length beside the track\'s; the old ones shown until the new are ready', async () => {
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'trip', 'day2', 'tracks.bin'));
    await settled(page, 1);
    const before = await page.evaluate(() => ({ length: document.querySelector('#list .length').textContent,
                                                 drawn: window.quorvanePage.tracks()[0].drawn.length }));
    // Right after the new value: the old figures and track still shown.
    const meanwhile = await page.evaluate(() => {
      const field = document.querySelector('#simplify');
      field.value = '5';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      return { facts: !document.querySelector('#list .facts').hidden, lines: window.quorvanePage.linesOnMap(),
               length: document.querySelector('#list .length').textContent };
    });
    assert.deepEqual(meanwhile, { facts: true, lines: 1, length: before.length });
    await page.waitFor(() => !document.querySelector('#list .kept').hidden && window.quorvanePage.busy() === 0);
    const kept = Number((await rowText(page, 0, '.kept')).replace(/,/g, ''));
    const leftOut = await rowText(page, 0, '.left-out');
    assert.equal(await rowText(page, 0, '.points'), '2,000');
    assert.equal(leftOut, `${(2000 - kept).toLocaleString('en')} by simplifying to 5 m`);
    const [, full, , line] = (await rowText(page, 0, '.length')).match(/^([\d.]+) km; the line kept at (5) m: ([\d.]+) km$/);
    assert.ok(Number(line) < Number(full), `${line} km kept of ${full} km`);
    assert.equal(`${full} km`, before.length);
    assert.equal((await page.evaluate(() => window.quorvanePage.tracks()))[0].drawn.length, kept);
    assert.ok(kept < before.drawn);
  });
});

describe('spikes and jumps', () => {
  let root;
  before(() => {
    root = writeTree({ 'spike.bin': glitchyWalk(3000, { spikeAt: 1500 }), 'jump.bin': glitchyWalk(3000, { jumpAfter: 2000 }),
                       'clean.bin': glitchyWalk(3000) });
  });
  after(() => rmSync(root, { recursive: true }));

  test('told on the row in the page\'s language, with the length without them; none on a clean track', async () => {
    const page = await engine.open();
    await page.setFiles('#pick-files', ['spike.bin', 'jump.bin', 'clean.bin'].map((name) => join(root, name)));
    await settled(page, 3);
    const told = () => Promise.all([0, 1, 2].map(async (index) => [await rowText(page, index, '.glitches'),
                                                                    await rowText(page, index, '.length')]));
    assert.deepEqual(await told(), [
      ['1 spike (point 1,500, 40 km out and back)', '85.994 km (6.0 km without the glitches)'],
      ['1 jump (after point 2,000, 30 km)', '35.998 km (6.0 km without the glitches)'],
      [null, '5.998 km'],
    ]);
    await page.click('[data-language="ru"]');
    // Russian groups the digits of 1500 or not, as the engine's Intl has it.
    const [spiked, jumped, clean] = await told();
    assert.match(spiked[0], /^выбросов: 1 \(точка 1[\u00A0\u202F]?500, 40\u00A0км туда и обратно\)$/);
    assert.match(jumped[0], /^скачков: 1 \(после точки 2[\u00A0\u202F]?000, 30\u00A0км\)$/);
    assert.deepEqual([spiked[1], jumped[1], clean], ['85,994\u00A0км (6,0\u00A0км без выбросов и скачков)',
                                                     '35,998\u00A0км (6,0\u00A0км без выбросов и скачков)', [null, '5,998\u00A0км']]);
    assert.equal(await rowText(page, 0, '.left-out'), 'нет', 'nothing left out unless asked');
  });

  // Each option as tracks2plt's: the downloads of the file it mends (the
  // spike's by default), the batch's as one file and the zip, made anew
  // once the option changes; by default nothing mended. Ten downloads a
  // page: headless Chromium saves no eleventh made in quick succession.
  for (const [what, boxes, options, mended] of [
    ['by default', [], [], 'spike.bin'],
    ['"Leave out spikes"', ['#drop-spikes'], ['--drop-spikes'], 'spike.bin'],
    ['"Break the track at jumps"', ['#break-at-jumps'], ['--break-at-jumps'], 'jump.bin'],
  ]) {
    test(`${what}: every download as tracks2plt${options.map((option) => ` ${option}`).join('')} writes it`, async () => {
      const files = ['spike.bin', 'jump.bin'];
      const page = await engine.open();
      await page.setFiles('#pick-files', files.map((name) => join(root, name)));
      await settled(page, 2);
      // Made before the option is turned on: made again after.
      await page.download('[data-merged="plt"]');
      for (const box of boxes) await page.click(box);
      await settled(page, 2);
      for (const format of kFormats) {
        const saved = await page.download(`#list > li:nth-child(${files.indexOf(mended) + 1}) .download[data-format="${format}"]`);
        assert.ok(saved.bytes.equals(tracks2pltOutput(root, format, saved.name, [mended], 0, options)), saved.name);
      }
      for (const format of kFormats) {
        const saved = await page.download(`[data-merged="${format}"]`);
        const expected = tracks2pltOutput(root, format, saved.name, files, 0, options);
        assert.ok(saved.bytes.equals(expected), saved.name);
        // The fixture has what the option mends.
        if (options.length > 0) assert.ok(!expected.equals(tracks2pltOutput(root, format, saved.name, files)), `${options} changes ${format}`);
      }
      const entries = zipContents((await page.download('#download-all')).bytes);
      assert.equal(entries.size, files.length * kFormats.length);
      for (const [name, bytes] of entries) {
        const [, stem, format] = name.match(/^(\w+)_bin\.(\w+)$/);
        assert.ok(bytes.equals(tracks2pltOutput(root, format, name, [`${stem}.bin`], 0, options)), `${name} in the zip`);
      }
      // The map draws what the downloads hold: the spike's point left out, or not.
      const spikeLeftOut = options.includes('--drop-spikes');
      const [spiked] = await page.evaluate(() => window.quorvanePage.tracks());
      assert.equal(spiked.drawn.some(([latitude]) => latitude > 55.9), !spikeLeftOut);
      assert.equal(await rowText(page, 0, '.left-out'), spikeLeftOut ? '1 in spikes' : 'none');
    });
  }
});

describe('rows and the list', () => {
  // Picked from two folders, which the browser does not tell, two files of
  // one name are numbered apart: on their rows, in their downloads' names as
  // the zip numbers a name met again, and in a merged document's tracks.
  test('files of one name told apart by date, size and number, added by a second pick, the same file not twice but said', async () => {
    const root = writeTree({ 'a/tracks.bin': golden, 'b/tracks.bin': walk });
    utimesSync(join(root, 'a', 'tracks.bin'), new Date(2026, 6, 14, 18, 32), new Date(2026, 6, 14, 18, 32));
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'a', 'tracks.bin'));
    await settled(page, 1);
    await page.setFiles('#pick-files', [join(root, 'b', 'tracks.bin'), join(root, 'a', 'tracks.bin')]);
    await settled(page, 2);
    const abouts = await page.evaluate(() => [...document.querySelectorAll('#list .about')].map((about) => about.textContent));
    assert.match(abouts[0], /^Jul 14, 2026, 0?6:32 PM · 35 bytes$/);
    assert.match(abouts[1], / · 16\.0 kB$/);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list .name')].map((name) => name.textContent)),
                     ['tracks.bin', 'tracks.bin (2)']);
    assert.equal(await page.evaluate(() => document.querySelector('#pick-problem').textContent), 'Already in the list: tracks.bin.');

    // What tracks2plt makes of files named so.
    const named = writeTree({ 'tracks.bin': golden, 'tracks.bin (2)': walk });
    const second = await page.download('#list > li:nth-child(2) .download[data-format="plt"]');
    assert.equal(second.name, 'tracks_bin (2).plt');
    assert.ok(second.bytes.equals(tracks2pltOutput(named, 'plt', 'tracks_bin (2).plt', ['tracks.bin (2)'])));
    const merged = await page.download('[data-merged="gpx"]');
    assert.ok(merged.bytes.equals(tracks2pltOutput(named, 'gpx', 'expected.gpx', ['tracks.bin', 'tracks.bin (2)'])));
    rmSync(named, { recursive: true });
    rmSync(root, { recursive: true });
  });

  test('a file\'s warnings as tracks2plt gives them', async () => {
    const cases = {
      'short.bin': [[0x01, 0x00, 0x00], 'The file is shorter than one record (3 of 8 bytes).'],
      'short_no_tracks.bin': [[0x00, 0x00, 0x00], 'The file holds no tracks. The file is shorter than one record (3 of 8 bytes).'],
      'empty.bin': [[], 'The file holds no tracks. The file is empty.'],
      'tail.bin': [[...kHeader, ...point(0x1AC03994, 0x27A53449), 0x11, 0x22, 0x33],
                   'The last 3 bytes make no whole record and were ignored.'],
    };
    const root = writeTree(Object.fromEntries(Object.entries(cases).map(([name, [bytes]]) => [name, bytes])));
    const page = await engine.open();
    await page.setFiles('#pick-files', Object.keys(cases).map((name) => join(root, name)));
    await settled(page, Object.keys(cases).length);
    for (const [index, [name, [, words]]] of Object.entries(cases).entries()) {
      assert.equal(await rowText(page, index, '.problem'), words, name);
      // tracks2plt says as much, a line each.
      const told = spawnSync(tracks2plt, ['-o', '-', name], { cwd: root }).stderr.toString().trim().split('\n');
      assert.equal(told.length, words.split('. ').length, `${name}: ${told.join(' | ')}`);
    }
    rmSync(root, { recursive: true });
  });

  // WebKitGTK's "Choose a folder…" dialog, titled "Select Files", picks
  // files only, and no engine says so: a dialog found to give files for a
  // folder (here, files without a folder set on the input, as such a dialog
  // gives them) takes the button away.
  test('"Choose a folder…" until the browser\'s dialog is found to pick files only; then the hint says to drag one in', async () => {
    const page = await engine.open();
    const offered = () => page.evaluate(() => ({ button: !document.querySelector('#choose-folder').hidden,
                                                 hint: document.querySelector('#drop p').textContent }));
    const filesOnly = { button: false,
                        hint: 'Drop tracks.bin files or folders here (this browser\'s dialog chooses no folder: drag it in), or' };
    assert.deepEqual(await offered(), { button: true, hint: 'Drop tracks.bin files or folders here, or' });
    await page.evaluate((bytes) => {
      const given = new DataTransfer();
      given.items.add(new File([new Uint8Array(bytes)], 'tracks.bin'));
      const input = document.querySelector('#pick-folder');
      input.files = given.files;
      input.dispatchEvent(new Event('change'));
    }, [...golden]);
    await settled(page, 1);
    assert.deepEqual(await offered(), filesOnly);
  });

  test('a track file of a text format refused on its row, naming the format; the batch as one file without it', async () => {
    const texts = {
      'day.plt': ['OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n', 'OziExplorer PLT'],
      'day.gpx': ['\uFEFF<?xml version="1.0"?>\n<gpx version="1.1"></gpx>\n', 'GPX'],
      'day.csv': ['lat,lon\n55.75,37.61\n', 'CSV'],
    };
    const root = writeTree({ ...Object.fromEntries(Object.entries(texts).map(([name, [content]]) => [name, Buffer.from(content)])),
                             'tracks.bin': golden });
    const names = [...Object.keys(texts), 'tracks.bin'];
    const page = await engine.open();
    await page.setFiles('#pick-files', names.map((name) => join(root, name)));
    // The refused rows offer no downloads, so are never settled.
    await page.waitFor((count) => document.querySelectorAll('#list > li').length === count &&
      window.quorvanePage.busy() === 0, names.length);
    for (const [index, [name, [, format]]] of Object.entries(texts).entries()) {
      assert.equal(await rowText(page, index, '.problem'), `A file in ${format} format, not a tracks.bin: nothing to convert.`, name);
      assert.ok(await page.evaluate((at) => document.querySelectorAll('#list > li')[at].querySelector('.downloads').hidden, index), name);
      // tracks2plt refuses it too, and writes nothing.
      const told = spawnSync(tracks2plt, [name], { cwd: root });
      assert.equal(told.status, 1, name);
      assert.match(told.stderr.toString(), new RegExp(`${name}: a file in ${format} format, not a tracks.bin; nothing written`));
    }
    const saved = await page.download('[data-merged="gpx"]');
    assert.ok(saved.bytes.equals(tracks2pltOutput(root, 'gpx', 'expected.gpx', ['tracks.bin'])));
    rmSync(root, { recursive: true });
  });

  test('a folder in the order tracks2plt takes it, numbers as numbers; as one file, its bytes', async () => {
    const days = ['день1', 'день10', 'день2', 'день3', '2024-07-10', '2024-07-01', 'day 3', 'day-4', 'Day5'];
    const root = writeTree(Object.fromEntries(days.map((day, i) => [`logs/${day}/tracks.bin`, i % 2 ? golden : walk])));
    const page = await engine.open();
    await page.setFolder('#pick-folder', join(root, 'logs'));
    await settled(page, days.length);
    const expected = tracks2pltOutput(root, 'gpx', 'logs.gpx', ['logs']);
    const order = [...expected.toString().matchAll(/<name>(logs\/[^<]*)<\/name>/g)].map((match) => match[1]);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list .name')].map((name) => name.textContent)),
                     order);
    assert.deepEqual(order.map((path) => path.split('/')[1]),
                     ['2024-07-01', '2024-07-10', 'day 3', 'day-4', 'Day5', 'день1', 'день2', 'день3', 'день10']);
    const saved = await page.download('[data-merged="gpx"]');
    assert.equal(saved.name, 'logs.gpx');
    assert.ok(saved.bytes.equals(expected));
    rmSync(root, { recursive: true });
  });
});

describe('names, language and notes', () => {
  test('one rule names a download: a batch of one file as the file, its zip likewise, entries dated as their file', async () => {
    const root = writeTree({ 'tracks.bin': walk });
    const modified = new Date(2026, 6, 14, 18, 32, 10);
    utimesSync(join(root, 'tracks.bin'), modified, modified);
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'tracks.bin'));
    await settled(page, 1);
    const row = await page.download('#list > li .download[data-format="plt"]');
    const merged = await page.download('[data-merged="plt"]');
    assert.equal(row.name, 'tracks_bin.plt');
    assert.equal(merged.name, row.name);
    assert.ok(merged.bytes.equals(row.bytes));
    const zip = await page.download('#download-all');
    assert.equal(zip.name, 'tracks_bin.zip');
    // Each local header's time and date (MS-DOS, local time): 18:32:10, 2026-07-14.
    for (let at = zip.bytes.indexOf('PK\x03\x04'); at >= 0; at = zip.bytes.indexOf('PK\x03\x04', at + 4)) {
      assert.equal(zip.bytes.readUInt32LE(at + 10), (((2026 - 1980) << 9 | 7 << 5 | 14) << 16 | 18 << 11 | 32 << 5 | 5) >>> 0);
    }
    // The PLT's note beside its downloads: past 999 points, not before.
    assert.equal(await rowText(page, 0, '.plt-note') !== null, true);
    rmSync(root, { recursive: true });
  });

  test('the note on PLTs past 999 points said once, on the first row it concerns', async () => {
    const root = writeTree({ 'short.bin': golden, 'a/tracks.bin': walk, 'b/tracks.bin': walk });
    const page = await engine.open();
    await page.setFiles('#pick-files', ['short.bin', 'a/tracks.bin', 'b/tracks.bin'].map((name) => join(root, name)));
    await settled(page, 3);
    assert.deepEqual(await Promise.all([0, 1, 2].map((index) => rowText(page, index, '.plt-note').then((note) => note !== null))),
                     [false, true, false]);
    rmSync(root, { recursive: true });
  });

  test('the map in the page\'s language: the marks, the zoom buttons, the choice of maps, OpenStreetMap\'s attribution; ' +
       '"Zoom to" shows a hidden track', async () => {
    const root = writeTree({ 'tracks.bin': golden });
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'tracks.bin'));
    await settled(page, 1);
    await chooseMap(page, 'osm');
    const words = () => page.evaluate(() => ({
      marks: window.quorvanePage.tracks()[0].marks,
      zoom: [...document.querySelectorAll('.leaflet-control-zoom a')].map((button) => button.title),
      maps: [document.querySelector('.leaflet-control-layers-toggle').title,
             document.querySelector('.leaflet-control-layers-base').getAttribute('aria-label'),
             ...[...document.querySelectorAll('.leaflet-control-layers-base label')].map((label) => label.textContent.trim())],
      attribution: document.querySelector('.leaflet-control-attribution').textContent,
    }));
    const english = await words();
    assert.deepEqual([english.marks, english.zoom], [['tracks.bin: start', 'tracks.bin: end'], ['Zoom in', 'Zoom out']]);
    assert.deepEqual(english.maps, ['Background map', 'Background map', 'OpenStreetMap', 'OpenTopoMap: contour lines, for hikers', 'No map']);
    assert.match(english.attribution, /© OpenStreetMap contributors$/);
    await page.click('#list > li .shown');
    await page.click('[data-language="ru"]');
    await page.click('#list > li .shown');
    const russian = await words();
    assert.deepEqual([russian.marks, russian.zoom], [['tracks.bin: начало', 'tracks.bin: конец'], ['Приблизить', 'Отдалить']]);
    assert.deepEqual(russian.maps, ['Подложка карты', 'Подложка карты', 'OpenStreetMap', 'OpenTopoMap: горизонтали, для походов', 'Без карты']);
    assert.match(russian.attribution, /© участники OpenStreetMap$/);

    await page.click('#list > li .shown');
    assert.equal((await page.evaluate(() => window.quorvanePage.tracks()))[0].shown, false);
    await page.click('#list > li .zoom');
    await page.waitFor(() => {
      const map = document.querySelector('#map');
      const [track] = window.quorvanePage.tracks();
      const [top, left, bottom, right] = track.box;
      return track.shown && document.querySelector('#list > li .shown').checked && top >= 0 && left >= 0 &&
        bottom <= map.clientHeight && right <= map.clientWidth;
    });
    rmSync(root, { recursive: true });
  });

  // A fix a degree off among 60,000 points a few decimetres apart: the map
  // shows what the downloads hold, the fix drawn and "Zoom to" taking it in.
  test('a far fix among 60,000 points is drawn, and "Zoom to" brings it into view', async () => {
    const kFar = 31234;
    const kDegree = Math.round(4294967295 / 360);
    const bytes = Buffer.alloc(kHeader.length + 8 * 60000);
    bytes.set(kHeader);
    for (let i = 0; i < 60000; ++i) {
      const off = i === kFar ? kDegree : 0;
      bytes.writeUInt32LE(0x1AC03994 + i * 50 + off, kHeader.length + 8 * i);
      bytes.writeUInt32LE(0x27A53449 + Math.round(600 * Math.sin(i / 9)) + off, kHeader.length + 8 * i + 4);
    }
    const degrees = (code) => code * 360 / 4294967295;
    const far = [degrees(0x27A53449 + Math.round(600 * Math.sin(kFar / 9)) + kDegree), degrees(0x1AC03994 + kFar * 50 + kDegree)];
    const root = writeTree({ 'tracks.bin': bytes });
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'tracks.bin'));
    await settled(page, 1);
    const [track] = await page.evaluate(() => window.quorvanePage.tracks());
    assert.ok(track.drawn.some(([latitude, longitude]) => Math.abs(latitude - far[0]) < 1e-6 && Math.abs(longitude - far[1]) < 1e-6),
              `the fix at ${far} among the ${track.drawn.length} points drawn`);
    assert.ok(track.drawn.length <= 10000, `${track.drawn.length} points drawn`);
    // Zoomed in on the track's middle, the fix out of view; then "Zoom to":
    // in view, with the whole of the track's bounds.
    for (let zoom = 0; zoom < 3; ++zoom) {
      const view = await page.evaluate(() => window.quorvanePage.view());
      await page.click('.leaflet-control-zoom-in');
      await page.waitFor((before) => window.quorvanePage.view() !== before && !document.querySelector('.leaflet-zoom-anim'), view);
    }
    const inView = (points) => {
      const [west, south, east, north] = window.quorvanePage.view().split(',').map(Number);
      const [w, s, e, n] = window.quorvanePage.tracks()[0].allBounds.split(',').map(Number);
      return [...points, [s, w], [n, e]].every(([latitude, longitude]) =>
        latitude >= south && latitude <= north && longitude >= west && longitude <= east);
    };
    assert.equal(await page.evaluate(inView, [far]), false, 'the fix out of view once zoomed in');
    await page.click('#list > li .zoom');
    await page.waitFor(inView, [far]);
    rmSync(root, { recursive: true });
  });

  test('Russian figures with a decimal comma, the scale in Russian, the language kept', async () => {
    const root = writeTree({ 'tracks.bin': golden });
    const page = await engine.open();
    await page.click('[data-language="ru"]');
    await page.setFiles('#pick-files', join(root, 'tracks.bin'));
    await settled(page, 1);
    // Units and abbreviations held to their numbers by no-break spaces.
    assert.equal(await rowText(page, 0, '.bounds'), 'от 0,000000° до 55,751244°\u00A0с.\u00A0ш., от 37,618423° до 180,000000°\u00A0в.\u00A0д.');
    assert.equal(await rowText(page, 0, '.plt-note'), null);
    assert.match(await page.evaluate(() => document.querySelector('.leaflet-control-scale-line').textContent), /^[\d\s\u00a0\u202f]+\u00a0к?м$/);
    // The scale's words within its bar.
    assert.ok(await page.evaluate(() => {
      const bar = document.querySelector('.leaflet-control-scale-line');
      return bar.scrollWidth <= bar.clientWidth;
    }));
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru');
    await page.evaluate(() => {
      window.beforeReload = true;
      setTimeout(() => location.reload(), 0);
      return true;
    });
    // The page reloaded, in Russian: polled through the reload, when the page may not answer.
    const end = Date.now() + 30000;
    for (;;) {
      const seen = await page.evaluate(() => (window.beforeReload || !window.quorvanePage ? null
        : [document.documentElement.lang, document.querySelector('#choose-files').textContent])).catch(() => null);
      if (seen) {
        assert.deepEqual(seen, ['ru', 'Выберите файлы…']);
        break;
      }
      assert.ok(Date.now() < end, 'the page did not come back');
      await new Promise((done) => setTimeout(done, 100));
    }
    rmSync(root, { recursive: true });
  });

  test('on a phone, Zoom to brings the map into view', async () => {
    const root = writeTree({ 'a/tracks.bin': golden, 'b/tracks.bin': walk, 'c/tracks.bin': walk.slice(0, 800) });
    const page = await engine.open({ phone: 'Pixel 7' });
    await page.setFiles('#pick-files', ['a', 'b', 'c'].map((folder) => join(root, folder, 'tracks.bin')));
    await settled(page, 3);
    await page.evaluate(() => {
      document.querySelector('#list > li:last-child .zoom').scrollIntoView({ block: 'end' });
      return true;
    });
    assert.ok(await page.evaluate(() => document.querySelector('#map').getBoundingClientRect().bottom < 0),
              'the map scrolled away');
    await page.click('#list > li:last-child .zoom');
    await page.waitFor(() => Math.abs(document.querySelector('#map').getBoundingClientRect().top) < 2);
    rmSync(root, { recursive: true });
  });

  test('a word on the map while its tiles cannot load', async () => {
    const page = await engine.open({ tiles: false });
    await page.click('[data-language="en"]');
    await page.waitFor(() => !document.querySelector('.map-note').hidden, null, { timeout: 15000 });
    assert.match(await page.evaluate(() => document.querySelector('.map-note').textContent), /^No map background/);
  });
});

describe('races', () => {
  test('a drop still walked when Clear is pressed adds nothing; one walked while files are picked comes first', async () => {
    const page = await engine.open();
    // A dropped folder stands for a directory entry, which a test cannot
    // make: this one lists its file when released.
    await page.evaluate((bytes) => {
      window.releaseWalk = [];
      const slowFolder = (name) => ({
        isFile: false, isDirectory: true, name, fullPath: `/${name}`,
        createReader: () => {
          let done = false;
          return { readEntries: (give) => window.releaseWalk.push(() => {
            give(done ? [] : [{ isFile: true, isDirectory: false, name: 'tracks.bin', fullPath: `/${name}/tracks.bin`,
                                file: (got) => got(new File([new Uint8Array(bytes)], 'tracks.bin')) }]);
            done = true;
          }) };
        },
      });
      window.dropFolder = (name) => {
        const drop = new Event('drop', { bubbles: true, cancelable: true });
        Object.defineProperty(drop, 'dataTransfer', {
          value: { items: [{ kind: 'file', webkitGetAsEntry: () => slowFolder(name) }], files: [new File([], name)] } });
        document.querySelector('#drop').dispatchEvent(drop);
      };
      window.release = () => {
        const waiting = window.releaseWalk.splice(0);
        for (const give of waiting) give();
        return waiting.length;
      };
      return true;
    }, golden);
    const root = writeTree({ 'picked.bin': golden });
    await page.setFiles('#pick-files', join(root, 'picked.bin'));
    await settled(page, 1);
    await page.evaluate(() => { window.dropFolder('cleared'); return true; });
    await page.click('#clear');
    while (await page.evaluate(() => window.release()) > 0);
    await page.waitFor(() => window.quorvanePage.busy() === 0);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#list > li').length), 0);

    await page.evaluate(() => { window.dropFolder('dropped'); return true; });
    await page.setFiles('#pick-files', join(root, 'picked.bin'));
    while (await page.evaluate(() => window.release()) > 0);
    await settled(page, 2);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list .name')].map((name) => name.textContent)),
                     ['dropped/tracks.bin', 'picked.bin']);
    rmSync(root, { recursive: true });
  });

  // Put before each worker's script, as if this went wrong: the first
  // download of once.bin gets no Blob.
  const kNoBlobOnce = `${kJobHeard}
    const MadeBlob = self.Blob;
    self.Blob = class extends MadeBlob {
      constructor(...args) {
        if (job.marked) throw new Error('out of memory');
        super(...args);
      }
    };`;
  const initScript = beforeThePage({ worker: kNoBlobOnce, marked: { kind: 'convert', name: 'once.bin' } });

  test('a download that failed, tried again and saved: its failure gone from the row', { skip: needsInitScript }, async () => {
    const root = writeTree({ 'once.bin': straightTrack(524300) });
    const page = await engine.open({ initScript });
    await page.setFiles('#pick-files', join(root, 'once.bin'));
    await settled(page, 1);
    await page.click('#list > li .download[data-format="gpx"]');
    await page.waitFor(() => !document.querySelector('#list .problem').hidden);
    assert.match(await rowText(page, 0, '.problem'), /^A download could not be made \(out of memory\)\.$/);
    const saved = await page.download('#list > li .download[data-format="gpx"]');
    assert.ok(saved.bytes.equals(tracks2pltOutput(root, 'gpx', 'expected.gpx', ['once.bin'])));
    await page.waitFor(() => document.querySelector('#list .problem').hidden);
    rmSync(root, { recursive: true });
  });

  // Put before each worker's script: the worker given the first download
  // of dies.bin dies before it hears of it.
  const kWorkerDiesOnce = `${kJobHeard}
    self.addEventListener('message', (event) => {
      if (!given(event.data) || !event.data.marked) return;
      event.stopImmediatePropagation();
      setTimeout(() => { throw new Error('the worker died'); });
    });`;

  test('a worker that died making a download: the download tried again made by another', { skip: needsInitScript }, async () => {
    const root = writeTree({ 'dies.bin': straightTrack(524300) });
    const page = await engine.open({ initScript: beforeThePage({ worker: kWorkerDiesOnce, marked: { kind: 'convert', name: 'dies.bin' } }) });
    await page.setFiles('#pick-files', join(root, 'dies.bin'));
    await settled(page, 1);
    await page.click('#list > li .download[data-format="plt"]');
    await page.waitFor(() => !document.querySelector('#list .problem').hidden);
    assert.match(await rowText(page, 0, '.problem'), /^The page's converting thread stopped \(.*the worker died\)/);
    const saved = await page.download('#list > li .download[data-format="plt"]');
    assert.ok(saved.bytes.equals(tracks2pltOutput(root, 'plt', 'dies_bin.plt', ['dies.bin'])));
    await page.waitFor(() => document.querySelector('#list .problem').hidden);
    await closeClean(page, [/^worker: .*the worker died/]);
    rmSync(root, { recursive: true });
  });

  test('a zip cancelled stops: a file given after Clear is read at once', async () => {
    const root = writeTree({ 'a.bin': golden, 'b.bin': golden, 'c.bin': golden, 'later.bin': walk });
    const page = await engine.open();
    await page.setFiles('#pick-files', ['a.bin', 'b.bin', 'c.bin'].map((name) => join(root, name)));
    await settled(page, 3);
    // The zip's files are never read: only its cancelling frees the workers.
    await holdReading(page, { names: ['a.bin', 'b.bin', 'c.bin'] });
    await page.click('#download-all');
    await page.waitFor(() => window.quorvanePage.jobs().includes('entries'));
    await page.click('#clear');
    await page.setFiles('#pick-files', join(root, 'later.bin'));
    await settled(page, 1);
    rmSync(root, { recursive: true });
  });
});

describe('the converter', () => {
  let root;
  before(() => { root = writeTree({ 'tracks.bin': walk }); });
  after(() => rmSync(root, { recursive: true }));

  // The workers a page starts: one a processor core, four at most.
  const poolSize = (page) => page.evaluate(() => Math.max(1, Math.min(4, navigator.hardwareConcurrency || 1)));

  test('a core slow to start (15 s to compile, 15 s to make) converts all the same, in the workers started first', { skip: needsInitScript }, async () => {
    const page = await engine.open({ initScript: beforeThePage({ compile: 'slow', worker: `{
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = (...args) => new Promise((done) => setTimeout(done, 15000))
        .then(() => instantiate.apply(WebAssembly, args));
    }` }) });
    await page.setFiles('#pick-files', join(root, 'tracks.bin'));
    await page.waitFor(() => document.querySelectorAll('#list > li').length === 1);
    assert.deepEqual(await page.evaluate(() => [window.quorvanePage.converter(), document.querySelector('#batch-progress').textContent]),
                     ['loading', 'Starting the converter…']);
    await settled(page, 1, { timeout: 120000 });
    const saved = await page.download('#list > li .download[data-format="plt"]');
    assert.ok(saved.bytes.equals(tracks2pltOutput(root, 'plt', 'tracks_bin.plt', ['tracks.bin'])));
    assert.equal(await page.evaluate(() => window.workersStarted), await poolSize(page));
  });

  // How a browser may fail to run the core, and the workers started by
  // then beyond the pool's first: three more where each dies.
  const kCannot = [
    { what: 'its WebAssembly cannot be compiled', faults: { compile: 'fails' }, reason: /no memory for the core/, more: 0 },
    { what: 'its core cannot be made', reason: /no memory for the core/, more: 0,
      faults: { worker: 'WebAssembly.instantiate = () => Promise.reject(new Error(\'no memory for the core\'));' } },
    { what: 'its worker dies as it starts', reason: /the thread died/, more: 3, errors: [/the thread died/],
      faults: { worker: 'throw new Error(\'the thread died\');' } },
  ];
  for (const { what, faults, reason, more, errors = [] } of kCannot) {
    test(`a browser where ${what}: the page says it cannot convert, in both languages, and starts no more workers`, { skip: needsInitScript }, async () => {
      const page = await engine.open({ initScript: beforeThePage(faults) });
      await page.waitFor(() => window.quorvanePage.converter() === 'unavailable');
      await page.setFiles('#pick-files', join(root, 'tracks.bin'));
      await page.waitFor(() => document.querySelector('#list .problem') && !document.querySelector('#list .problem').hidden);
      const said = () => page.evaluate(() => [document.querySelector('#converter-problem').hidden ? null
        : document.querySelector('#converter-problem').textContent, document.querySelector('#list .problem').textContent]);
      const [english, row] = await said();
      assert.match(english, /^This browser cannot run the converter \((.+)\), so nothing can be converted here\. Try another browser, or tracks2plt\.$/);
      assert.match(english, reason);
      assert.equal(row, 'Not converted: this browser cannot run the converter.');
      await page.click('[data-language="ru"]');
      const [russian, rowRussian] = await said();
      assert.match(russian, /^Этот браузер не может запустить конвертер \(.+\), поэтому здесь ничего не переводится\./);
      assert.equal(rowRussian, 'Не переведён: этот браузер не может запустить конвертер.');
      assert.equal(await page.evaluate(() => window.workersStarted), await poolSize(page) + more);
      await closeClean(page, errors);
    });
  }
});

describe('the list', () => {
  test('a file that failed, chosen again, is looked at again and converts', { skip: needsInitScript }, async () => {
    const root = writeTree({ 'flaky.bin': walk });
    // The core stops on its first look at flaky.bin.
    const page = await engine.open({ initScript: beforeThePage({ worker: `${kJobHeard}${coreStopsWhile('job.marked')}`,
                                                                 marked: { kind: 'look', name: 'flaky.bin' } }) });
    await page.setFiles('#pick-files', join(root, 'flaky.bin'));
    await page.waitFor(() => document.querySelector('#list .problem') && !document.querySelector('#list .problem').hidden);
    assert.match(await rowText(page, 0, '.problem'), /^The converter stopped on this file \(.+\); choose it again/);
    await page.setFiles('#pick-files', join(root, 'flaky.bin'));
    await settled(page, 1);
    assert.equal(await rowText(page, 0, '.problem'), null);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#list > li').length), 1);
    const saved = await page.download('#list > li .download[data-format="gpx"]');
    assert.ok(saved.bytes.equals(tracks2pltOutput(root, 'gpx', 'expected.gpx', ['flaky.bin'])));
    rmSync(root, { recursive: true });
  });

  test('a row that cannot be shown fails alone, in words; the batch goes on', async () => {
    // 777 points: the page cannot write that number (a fault made here).
    const odd = [...kHeader];
    for (let i = 0; i < 777; ++i) odd.push(...point(0x1AC03994 + i * 200, 0x27A53449));
    const root = writeTree({ 'odd.bin': odd, 'after.bin': walk });
    const page = await engine.open();
    await page.evaluate(() => {
      // A formatter's format is a getter of a function bound to it.
      const { get } = Object.getOwnPropertyDescriptor(Intl.NumberFormat.prototype, 'format');
      Object.defineProperty(Intl.NumberFormat.prototype, 'format', {
        get() {
          const write = get.call(this);
          return (value) => {
            if (Number(value) === 777) throw new Error('777 cannot be written');
            return write(value);
          };
        },
        configurable: true,
      });
      return true;
    });
    await page.setFiles('#pick-files', ['odd.bin', 'after.bin'].map((name) => join(root, name)));
    await page.waitFor(() => {
      const rows = document.querySelectorAll('#list > li');
      return rows.length === 2 && window.quorvanePage.busy() === 0 && !rows[1].querySelector('.downloads').hidden;
    });
    assert.equal(await rowText(page, 0, '.problem'), 'The page could not show this file (777 cannot be written).');
    assert.equal(await rowText(page, 1, '.problem'), null);
    assert.equal(await page.evaluate(() => document.querySelector('#batch-progress').textContent), '2 files');
    assert.deepEqual((await page.evaluate(() => window.quorvanePage.tracks())).map((track) => track.drawn.length), [0, 2000]);
    await closeClean(page, [/^showing odd\.bin: 777 cannot be written$/]);
    rmSync(root, { recursive: true });
  });

  test('a folder is listed while a long file is still read: its order is not queued behind it', async () => {
    const root = writeTree({ 'long.bin': walk, 'logs/day2/tracks.bin': golden, 'logs/day1/tracks.bin': golden });
    const page = await engine.open();
    await holdReading(page, { names: ['long.bin'] });
    await page.setFiles('#pick-files', join(root, 'long.bin'));
    await page.waitFor(() => window.quorvanePage.jobs().includes('look'));
    await page.setFolder('#pick-folder', join(root, 'logs'));
    await page.waitFor(() => document.querySelectorAll('#list > li').length === 3);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list .name')].map((name) => name.textContent)),
                     ['long.bin', 'logs/day1/tracks.bin', 'logs/day2/tracks.bin']);
    assert.equal(await page.evaluate(() => document.querySelector('#list .downloads').hidden), true, 'the long file still read');
    await page.evaluate(() => window.releaseReading());
    await settled(page, 3);
    rmSync(root, { recursive: true });
  });

  test('a dropped folder that cannot be read is named, above the list; the others are added', async () => {
    const page = await engine.open();
    await page.evaluate((bytes) => {
      const good = { isFile: false, isDirectory: true, name: 'good', fullPath: '/good', createReader: () => {
        let given = false;
        return { readEntries: (done) => setTimeout(() => {
          done(given ? [] : [{ isFile: true, isDirectory: false, name: 'tracks.bin', fullPath: '/good/tracks.bin',
                                file: (got) => got(new File([new Uint8Array(bytes)], 'tracks.bin')) }]);
          given = true;
        }) };
      } };
      const broken = { isFile: false, isDirectory: true, name: 'broken', fullPath: '/trip/broken', createReader: () => ({
        readEntries: (done, failed) => setTimeout(() => failed(new DOMException('the folder is gone', 'NotFoundError'))) }) };
      const drop = new Event('drop', { bubbles: true, cancelable: true });
      Object.defineProperty(drop, 'dataTransfer', { value: {
        items: [{ kind: 'file', webkitGetAsEntry: () => broken }, { kind: 'file', webkitGetAsEntry: () => good }],
        files: [new File([], 'broken'), new File([], 'good')] } });
      document.querySelector('#drop').dispatchEvent(drop);
      return true;
    }, golden);
    await settled(page, 1);
    assert.equal(await page.evaluate(() => document.querySelector('#list .name').textContent), 'good/tracks.bin');
    const notice = () => page.evaluate(() => {
      const problem = document.querySelector('#pick-problem');
      return problem.hidden ? null : problem.textContent;
    });
    assert.equal(await notice(), 'The folder trip/broken could not be read (the folder is gone).');
    await page.click('[data-language="ru"]');
    assert.equal(await notice(), 'Папку trip/broken не удалось прочитать (the folder is gone).');
    await page.click('#clear');
    assert.equal(await notice(), null);
  });

  test('a row\'s progress bar stays while its file is looked at anew after a download clicked ends', async () => {
    const root = writeTree({ 'big.bin': straightTrack(524300) });
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'big.bin'));
    await settled(page, 1);
    await holdReading(page, { names: ['big.bin'] });
    await page.evaluate(() => {
      document.querySelector('#list .download[data-format="plt"]').click();
      return true;
    });
    await page.waitFor(() => window.quorvanePage.jobs().includes('convert'));
    // A new Simplify value: the download's conversion is cancelled, its click ends, the new look is held.
    await page.fill('input[name="simplify"]', '5');
    await page.waitFor(() => window.quorvanePage.jobs().includes('look') && !document.querySelector('#list .download.busy'));
    assert.equal(await page.evaluate(() => document.querySelector('#list .progress').hidden), false);
    await page.evaluate(() => window.releaseReading());
    await page.waitFor(() => !document.querySelector('#list .kept').hidden && window.quorvanePage.busy() === 0);
    assert.equal(await page.evaluate(() => document.querySelector('#list .progress').hidden), true);
    rmSync(root, { recursive: true });
  });
});

describe('Download all', () => {
  test('a file added while the zip is made: the zip holds the list as it then is', async () => {
    const root = writeTree({ 'first.bin': golden, 'second.bin': walk });
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'first.bin'));
    await settled(page, 1);
    await page.waitFor(() => window.quorvanePage.busy() === 0);
    // The zip's reading of first.bin waits till second.bin is added.
    await holdReading(page, { names: ['first.bin'] });
    await countJobs(page);
    const [zip] = await page.downloads(async () => {
      await page.click('#download-all');
      await page.waitFor(() => window.jobsSent.entries === 1);
      await page.setFiles('#pick-files', join(root, 'second.bin'));
      // Made anew: the entries of both files.
      await page.waitFor(() => window.jobsSent.entries === 3);
      await page.evaluate(() => window.releaseReading());
    }, 1);
    assert.deepEqual(zipListing(zip.bytes), ['first_bin', 'second_bin'].flatMap((stem) => kFormats.map((format) => `${stem}.${format}`)));
    assert.equal(zip.name, 'tracks.zip');
    rmSync(root, { recursive: true });
  });

  // The methods of a zip's entries, its local headers read in turn.
  const zipMethods = (bytes) => {
    const methods = [];
    for (let at = 0; bytes.readUInt32LE(at) === 0x04034b50;
      at += 30 + bytes.readUInt16LE(at + 26) + bytes.readUInt16LE(at + 28) + bytes.readUInt32LE(at + 18)) {
      methods.push(bytes.readUInt16LE(at + 8));
    }
    return methods;
  };
  for (const [what, faults, method] of [
    ['deflated, where the engine deflates', null, 8],
    ['stored, where it cannot (no CompressionStream on the page or in its workers)', { noCompressionStream: true }, 0],
  ]) {
    test(`a zip ${what}: its entries are tracks2plt's outputs, named and in order`, { skip: faults ? needsInitScript : false }, async () => {
      const root = writeTree({ 'a.bin': walk, 'b.bin': golden });
      const page = await engine.open(faults ? { initScript: beforeThePage(faults) } : {});
      await page.setFiles('#pick-files', ['a.bin', 'b.bin'].map((name) => join(root, name)));
      await settled(page, 2);
      const zip = await page.download('#download-all');
      const entries = zipContents(zip.bytes);
      assert.deepEqual([...entries.keys()], ['a_bin', 'b_bin'].flatMap((stem) => kFormats.map((format) => `${stem}.${format}`)));
      for (const [name, bytes] of entries) {
        const [, stem, format] = name.match(/^(.)_bin\.(\w+)$/);
        assert.ok(bytes.equals(tracks2pltOutput(root, format, name, [`${stem}.bin`])), name);
      }
      assert.deepEqual(zipMethods(zip.bytes), [...entries.keys()].map(() => method));
      rmSync(root, { recursive: true });
    });
  }

  // Put before each worker's script: the first zip entries made of
  // first.bin cannot be deflated, every write to their deflater failing.
  const kDeflaterFails = `${kJobHeard}
    const Deflater = self.CompressionStream;
    self.CompressionStream = class extends Deflater {
      get writable() {
        return job.marked ? new WritableStream({ write: () => { throw new Error('the deflater failed'); } }) : super.writable;
      }
    };`;

  test('a deflater that failed: the zip without the file it had, said; the next zip whole', { skip: needsInitScript }, async () => {
    // A text of many pieces: the worker waits on the deflater that failed no longer.
    const root = writeTree({ 'first.bin': straightTrack(524300), 'second.bin': golden });
    const page = await engine.open({ initScript: beforeThePage({ worker: kDeflaterFails, marked: { kind: 'entries', name: 'first.bin' } }) });
    await page.setFiles('#pick-files', ['first.bin', 'second.bin'].map((name) => join(root, name)));
    await settled(page, 2);
    const [partial] = await page.downloads(() => page.click('#download-all'), 1);
    assert.deepEqual([...zipContents(partial.bytes).keys()], kFormats.map((format) => `second_bin.${format}`));
    assert.equal(await page.evaluate(() => document.querySelector('#batch-problem').textContent),
                 'The zip holds every file but these, which failed: first.bin.');
    assert.match(await rowText(page, 0, '.problem'), /^A download could not be made \(.*the deflater failed\)\.$/);
    const whole = await page.download('#download-all');
    const entries = zipContents(whole.bytes);
    assert.equal(entries.size, 2 * kFormats.length);
    for (const format of kFormats) {
      assert.ok(entries.get(`first_bin.${format}`).equals(tracks2pltOutput(root, format, `first_bin.${format}`, ['first.bin'])), format);
    }
    rmSync(root, { recursive: true });
  });

  test('a file that cannot be read as the zip is made: left out, said on its row and the batch\'s line', async () => {
    const root = writeTree({ 'first.bin': golden, 'second.bin': walk, 'third.bin': golden });
    const page = await engine.open();
    await page.setFiles('#pick-files', ['first.bin', 'second.bin', 'third.bin'].map((name) => join(root, name)));
    await settled(page, 3);
    await page.waitFor(() => window.quorvanePage.busy() === 0);
    await makeUnreadable(page, ['second.bin']);
    const [zip] = await page.downloads(() => page.click('#download-all'), 1);
    const entries = zipContents(zip.bytes);
    assert.deepEqual([...entries.keys()], ['first_bin', 'third_bin'].flatMap((stem) => kFormats.map((format) => `${stem}.${format}`)));
    for (const format of kFormats) {
      assert.ok(entries.get(`third_bin.${format}`).equals(tracks2pltOutput(root, format, `third_bin.${format}`, ['third.bin'])), format);
    }
    assert.equal(await page.evaluate(() => document.querySelector('#batch-problem').textContent),
                 'The zip holds every file but these, which failed: second.bin.');
    assert.equal(await rowText(page, 1, '.problem'), 'The file could not be read (the disk failed).');
    rmSync(root, { recursive: true });
  });

  test('a list whose every file failed: no zip, and why', async () => {
    const root = writeTree({ 'unreadable.bin': golden });
    const page = await engine.open();
    await makeUnreadable(page, ['unreadable.bin']);
    await countJobs(page);
    await page.setFiles('#pick-files', join(root, 'unreadable.bin'));
    await page.waitFor(() => !document.querySelector('#list .problem').hidden && window.quorvanePage.busy() === 0);
    await page.click('#download-all');
    await page.waitFor(() => !document.querySelector('#download-all').disabled && !document.querySelector('#batch-problem').hidden);
    assert.equal(await page.evaluate(() => document.querySelector('#batch-problem').textContent),
                 'No file of the list could be converted: there is nothing to zip.');
    assert.equal((await jobsSent(page)).entries, 0);
    rmSync(root, { recursive: true });
  });
});

describe('what the page holds and shows', () => {
  test('downloads made when clicked, each once; a batch of one as one file is its file\'s own download', async () => {
    const root = writeTree({ 'one.bin': golden, 'two.bin': walk });
    const page = await engine.open();
    await countJobs(page);
    await page.setFiles('#pick-files', join(root, 'one.bin'));
    await settled(page, 1);
    assert.deepEqual(await jobsSent(page), { look: 1, convert: 0, merge: 0, entries: 0 });
    const merged = await page.download('[data-merged="gpx"]');
    assert.equal(merged.name, 'one_bin.gpx');
    assert.ok(merged.bytes.equals(tracks2pltOutput(root, 'gpx', 'one_bin.gpx', ['one.bin'])));
    const own = await page.download('#list > li .download[data-format="gpx"]');
    assert.ok(own.bytes.equals(merged.bytes));
    assert.deepEqual(await jobsSent(page), { look: 1, convert: 1, merge: 0, entries: 0 });
    await page.setFiles('#pick-files', join(root, 'two.bin'));
    await settled(page, 2);
    const both = await page.download('[data-merged="gpx"]');
    assert.ok(both.bytes.equals(tracks2pltOutput(root, 'gpx', 'tracks.gpx', ['one.bin', 'two.bin'])));
    assert.deepEqual(await jobsSent(page), { look: 2, convert: 1, merge: 1, entries: 0 });
    rmSync(root, { recursive: true });
  });

  test('the map keeps the view the person moved to when only Simplify changes', async () => {
    const root = writeTree({ 'tracks.bin': walk });
    const page = await engine.open();
    await page.setFiles('#pick-files', join(root, 'tracks.bin'));
    await settled(page, 1);
    await page.waitFor(() => window.quorvanePage.busy() === 0);
    const fitted = await page.evaluate(() => window.quorvanePage.view());
    await page.click('.leaflet-control-zoom-out');
    await page.waitFor((view) => window.quorvanePage.view() !== view && !document.querySelector('.leaflet-zoom-anim'), fitted);
    const moved = await page.evaluate(() => window.quorvanePage.view());
    await page.fill('input[name="simplify"]', '5');
    await page.waitFor(() => !document.querySelector('#list .kept').hidden && window.quorvanePage.busy() === 0);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true)))));
    assert.equal(await page.evaluate(() => window.quorvanePage.tracks()[0].drawn.length) < 2000, true, 'drawn anew, simplified');
    assert.equal(await page.evaluate(() => window.quorvanePage.view()), moved);
    rmSync(root, { recursive: true });
  });

  test('counts in words by each language\'s plural rules', async () => {
    const files = { 'a/one.bin': [0x41], 'b/three.bin': [0x41, 0x42, 0x43], 'c/five.bin': [1, 2, 3, 4, 5], 'd/point.bin': [...kHeader, ...point(0x1AC03994, 0x27A53449)] };
    const root = writeTree(files);
    const page = await engine.open();
    await page.setFiles('#pick-files', Object.keys(files).map((path) => join(root, path)));
    await settled(page, 4);
    const abouts = () => page.evaluate(() => [...document.querySelectorAll('#list .about')].map((about) => about.textContent.split(' · ')[1]));
    assert.deepEqual(await abouts(), ['1 byte', '3 bytes', '5 bytes', '16 bytes']);
    assert.match(await rowText(page, 0, '.problem'), /shorter than one record \(1 of 8 bytes\)/);
    await page.click('[data-language="ru"]');
    assert.deepEqual(await abouts(), ['1\u00A0байт', '3\u00A0байта', '5\u00A0байт', '16\u00A0байт']);
    // A file's outcome as it is read aloud, in both languages.
    const announced = async (language) => {
      await page.click('#clear');
      await page.click(`[data-language="${language}"]`);
      await page.setFiles('#pick-files', join(root, 'd', 'point.bin'));
      await settled(page, 1);
      return page.evaluate(() => document.querySelector('#announcer').textContent);
    };
    assert.equal(await announced('en'), 'point.bin: 1 point converted. All files done: 1.');
    assert.equal(await announced('ru'), 'point.bin: переведена 1 точка. Готовы все файлы: 1.');
    rmSync(root, { recursive: true });
  });
});
