// Quorvane.html in a real browser, opened as a user opens it: from disk
// (file://) or from a web server (http://127.0.0.1), in one of three engines
// (engines.mjs: chromium, firefox, webkit). Files and folders given to its
// inputs and dropped on it, every download compared byte for byte with what
// tracks2plt writes for the same input and name (each file's, the batch's as
// one file, simplified or not), the numbers shown, the tracks drawn, both
// languages, no request but map tiles, a batch cleared or replaced while it is
// read, failures shown on their rows, phone screens; no error in any page.
//
//   QUORVANE_PAGE=Quorvane.html QUORVANE_TRACKS2PLT=tracks2plt \
//   QUORVANE_ENGINE=chromium|firefox|webkit QUORVANE_ORIGIN=file|http \
//   QUORVANE_RESULTS=folder node --test page_test.mjs
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { kCapabilities, kPhones, kTile, launch, openSite } from './engines.mjs';
import {
  beforeThePage, closeClean, countJobs, engineName, expectedOutputs, fixtureBytes, holdReading, jobsSent, kFormats, kHeader,
  coreStopsWhile, kJobHeard, point, settled,
  skipWithout, sourceRoot, straightTrack, tracks2pltOutput, walk, writeTree, zipContents, zipListing,
} from './page_support.mjs';

const pagePath = process.env.QUORVANE_PAGE;
const tracks2plt = process.env.QUORVANE_TRACKS2PLT;
const origin = process.env.QUORVANE_ORIGIN || 'file';
const results = process.env.QUORVANE_RESULTS || mkdtempSync(join(tmpdir(), 'quorvane-page-'));
assert.ok(pagePath && tracks2plt, 'QUORVANE_PAGE and QUORVANE_TRACKS2PLT name the page and tracks2plt');

// The inputs, each under its own name, so that every output has its own.
const kFixtures = [
  { name: 'golden.bin', bytes: fixtureBytes('three_points_and_tail') },
  { name: 'tracks.bin', bytes: [...readFileSync(join(sourceRoot, 'samples', 'tracks.bin'))] },
  { name: 'above_90.bin', bytes: [
    ...kHeader,
    ...point(0x1AC03994, 0x27A53449),  // 37.618423, 55.751244
    ...point(0x1AC03994, 0x40000000),  // latitude 90.00000002: left out of GPX, KML, GeoJSON
    ...point(0x1AC03994, 0x7FFFFFFF),  // latitude 180.000000: left out too
    ...point(0x1AC13994, 0x27A63449),  // 37.62..., 55.75...
  ] },
  { name: 'one_point.bin', bytes: [...kHeader, ...point(0x1AC03994, 0x27A53449)] },
  { name: 'empty_track.bin', bytes: [...kHeader] },  // tracks, but not one point
  { name: 'no_tracks.bin', bytes: [
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // header word 0 zero: no tracks
    ...point(0x1AC03994, 0x27A53449),                // never read
  ] },
  { name: 'odd_length.bin', bytes: [...kHeader, ...point(0x1AC03994, 0x27A53449), 0x94, 0x39, 0xC0, 0x1A, 0x49] },
  { name: 'трек <&"\'>.bin', bytes: [...kHeader, ...point(0x1AC03994, 0x27A53449), ...point(0x1AC13994, 0x27A53449)] },
];

// What a track's GeoJSON from tracks2plt says: its points as [latitude, longitude] and their texts.
function geoJsonPoints(text) {
  const texts = [...text.toString().matchAll(/\[(\d+\.\d{6}),(\d+\.\d{6})\]/g)].map((m) => [m[2], m[1]]);
  const single = text.toString().match(/"Point","coordinates":\[(\d+\.\d{6}),(\d+\.\d{6})\]/);
  return single ? [[single[2], single[1]]] : texts;
}

// A count as the page shows it in English.
const number = (value) => value.toLocaleString('en');

function haversineKm([lat1, lon1], [lat2, lon2]) {
  const rad = Math.PI / 180;
  const h = Math.sin((lat2 - lat1) * rad / 2) ** 2 +
            Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin((lon2 - lon1) * rad / 2) ** 2;
  return 2 * 6371.0088 * Math.asin(Math.min(1, Math.sqrt(h)));
}

function writeFixtures(folder) {
  for (const fixture of kFixtures) writeFileSync(join(folder, fixture.name), Buffer.from(fixture.bytes));
}

let site;
let engine;
before(async () => {
  mkdirSync(results, { recursive: true });
  site = await openSite(pagePath, origin);
  engine = await launch(engineName, site);
  console.log(`${engine.version}, the page from ${site.url}`);
});
// A test that failed leaves no page at work beside the next.
afterEach(() => engine?.closePages());
after(async () => {
  await engine?.close();
  await site?.close();
});

// What this engine's driver can do.
const can = kCapabilities[engineName];

// Until the worker has answered every job, even those cancelled, and the map has been painted.
async function idle(page) {
  await page.waitFor(() => window.quorvanePage.busy() === 0, null, { timeout: 120000 });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true)))));
}

const row = (index) => `#list > li:nth-child(${index + 1})`;
const download = (page, index, format) => page.download(`${row(index)} .download[data-format="${format}"]`);
const tracks = (page) => page.evaluate(() => window.quorvanePage.tracks());
// The jobs of each kind given to the workers since countJobs(page).
const sent = jobsSent;

async function assertViewHoldsEveryTrack(page) {
  const [west, south, east, north] = (await page.evaluate(() => window.quorvanePage.view())).split(',').map(Number);
  for (const track of await tracks(page)) {
    if (!track.bounds) continue;
    const [w, s, e, n] = track.bounds.split(',').map(Number);
    assert.ok(w >= west && e <= east && s >= south && n <= north, `${track.path} in the view`);
  }
}

// The painted pixels of the map's overlay, where Leaflet's canvas draws the tracks.
const paintedPixels = (page) => page.evaluate(() => {
  let painted = 0;
  for (const canvas of document.querySelectorAll('.leaflet-overlay-pane canvas')) {
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) ++painted;
  }
  return painted;
});

// Where the map's overlay is painted, [top, left, bottom, right] in the
// map's pixels, as a track's box is given; null where nothing is.
const paintedBox = (page) => page.evaluate(() => {
  const map = document.querySelector('#map').getBoundingClientRect();
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  for (const canvas of document.querySelectorAll('.leaflet-overlay-pane canvas')) {
    const at = canvas.getBoundingClientRect();
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 3; i < pixels.length; i += 4) {
      if (pixels[i] === 0) continue;
      const [x, y] = [at.left - map.left + ((i >> 2) % canvas.width), at.top - map.top + Math.floor((i >> 2) / canvas.width)];
      box.splice(0, 4, Math.min(box[0], y), Math.min(box[1], x), Math.max(box[2], y), Math.max(box[3], x));
    }
  }
  return box[0] === Infinity ? null : box;
});

// The URLs that would leave the browser: neither the page nor a tile nor one of its own.
const strayRequests = (page) => page.requests.filter((url) => url !== site.url && !kTile.test(url) && !/^(data|blob):/.test(url));

describe('files given to the page', () => {
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-fixtures-'));
  writeFixtures(folder);
  const paths = kFixtures.map((fixture) => join(folder, fixture.name));
  after(() => rmSync(folder, { recursive: true }));

  for (const [index, fixture] of kFixtures.entries()) {
    // A page of its own for each file's downloads: chromium, driven by
    // playwright, gives one page no download events after its tenth.
    test(`${fixture.name}: every download as tracks2plt writes it, the numbers and the track`, async () => {
      const page = await engine.open();
      await page.setFiles('#pick-files', paths);
      await settled(page, kFixtures.length);
      const expected = expectedOutputs(folder, fixture.name);
      const stem = fixture.name.replace(/\.bin$/, '');
      for (const format of kFormats) {
        const got = await download(page, index, format);
        if (!/["<>]/.test(fixture.name)) assert.equal(got.name, `${stem}_bin.${format}`);  // browsers make those "_" or " "
        assert.ok(got.bytes.equals(expected[format]), `${fixture.name} as ${format}`);
      }

      // The numbers shown, from tracks2plt's outputs.
      const shown = await page.evaluate((selector) => {
        const li = document.querySelector(selector);
        return {
          points: li.querySelector('.points').textContent,
          leftOut: li.querySelector('.left-out').textContent,
          length: li.querySelector('.length').textContent,
          bounds: li.querySelector('.bounds').textContent,
          problem: li.querySelector('.problem').hidden ? '' : li.querySelector('.problem').textContent,
          facts: !li.querySelector('.facts').hidden,
        };
      }, row(index));
      const pltPoints = expected.plt.toString().split('\r\n').length - 1 - 6;
      const positions = geoJsonPoints(expected.geojson);
      const hasTracks = fixture.name !== 'no_tracks.bin';
      assert.equal(shown.facts, hasTracks);
      if (!hasTracks) {
        assert.equal(shown.problem, 'The file holds no tracks.');
      } else {
        const leftOut = pltPoints - positions.length;
        assert.equal(shown.points, leftOut === 0 ? `${pltPoints}` : `${pltPoints} in PLT, ${positions.length} in GPX, KML and GeoJSON`);
        assert.equal(shown.leftOut.startsWith(leftOut === 0 ? 'none' : `${leftOut} in GPX, KML and GeoJSON: latitude above 90°`), true, shown.leftOut);
        let km = 0;
        for (let i = 1; i < positions.length; ++i) km += haversineKm(positions[i - 1].map(Number), positions[i].map(Number));
        assert.ok(Math.abs(parseFloat(shown.length.replace(/,/g, '')) - km) < 0.0015, `${shown.length} against ${km}`);
        if (positions.length > 0) {
          const side = (i, pick) => positions.map((p) => p[i]).reduce((a, b) => (pick(Number(a), Number(b)) ? a : b));
          assert.equal(shown.bounds, `${side(0, (a, b) => a <= b)}° to ${side(0, (a, b) => a >= b)}° N, ` +
                                     `${side(1, (a, b) => a <= b)}° to ${side(1, (a, b) => a >= b)}° E`);
        }
        const tail = (fixture.bytes.length - 8) % 8;
        assert.equal(shown.problem, tail > 0 ? `The last ${tail} bytes make no whole record and were ignored.` : '');
      }

      // The track drawn: every point with a position (these are short), in order.
      const track = (await tracks(page))[index];
      assert.equal(track.path, fixture.name);
      assert.equal(track.drawn.length, hasTracks ? positions.length : 0);
      track.drawn.forEach(([lat, lon], i) => {
        assert.ok(Math.abs(lat - positions[i][0]) < 5e-7 && Math.abs(lon - positions[i][1]) < 5e-7, `point ${i}`);
      });
      if (track.drawn.length > 0) {
        assert.equal(track.shown, true);
        const [west, south, east, north] = track.bounds.split(',').map(Number);
        const lats = positions.map((p) => Number(p[0]));
        const lons = positions.map((p) => Number(p[1]));
        assert.ok(Math.abs(south - Math.min(...lats)) < 5e-7 && Math.abs(north - Math.max(...lats)) < 5e-7);
        assert.ok(Math.abs(west - Math.min(...lons)) < 5e-7 && Math.abs(east - Math.max(...lons)) < 5e-7);
      }
      await closeClean(page);
    });
  }

  test('the view holds every track drawn; a track is hidden and shown again; Download all: a zip of every format of every file', async () => {
    const page = await engine.open();
    await page.setFiles('#pick-files', paths);
    await settled(page, kFixtures.length);
    await idle(page);
    await page.screenshot(join(results, 'desk.png'));
    await assertViewHoldsEveryTrack(page);
    await page.click(`${row(1)} .shown`);
    assert.equal((await tracks(page))[1].shown, false);
    await page.click(`${row(1)} .shown`);
    assert.equal((await tracks(page))[1].shown, true);

    const [zip] = await page.downloads(() => page.click('#download-all'), 1);
    assert.equal(zip.name, 'tracks.zip');
    const entries = zipContents(zip.bytes);
    const listing = [...entries.keys()];
    assert.equal(listing.length, kFixtures.length * kFormats.length);
    // Names Windows can extract: 'трек <&"\'>.bin' among them.
    for (const name of listing) assert.doesNotMatch(name, /[\u0000-\u001f\\/:*?"<>|]|[. ]$/, name);
    assert.ok(listing.includes("трек _&_'__bin.plt"), listing.join(', '));
    // Each entry as tracks2plt writes its file in its format, in the list's order.
    for (const [at, fixture] of kFixtures.entries()) {
      const expected = expectedOutputs(folder, fixture.name);
      kFormats.forEach((format, i) => assert.ok(entries.get(listing[at * kFormats.length + i]).equals(expected[format]),
                                                `${listing[at * kFormats.length + i]} of ${fixture.name}`));
    }
    await closeClean(page);
  });

  test('no request but the page and map tiles', { skip: skipWithout('requests') }, async () => {
    const page = await engine.open();
    await page.setFiles('#pick-files', paths);
    await settled(page, kFixtures.length);
    await idle(page);
    assert.deepEqual(strayRequests(page), []);
    assert.ok(page.requests.some((url) => kTile.test(url)), 'tiles are asked for while online');
    await closeClean(page);
  });
});

describe('a long track', () => {
  // 600,000 points along a parallel: a file above the 4 MiB whose downloads
  // the page makes as soon as it is read, so each is converted when asked
  // for, and PLT and GPX texts of more than one 16 MiB part. Drawn through
  // a few of its points (a parallel is straight on the map), downloaded whole.
  const count = 600000;
  const bytes = straightTrack(count);
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-long-'));
  writeFileSync(join(folder, 'tracks.bin'), bytes);
  writeFileSync(join(folder, 'golden.bin'), Buffer.from(kFixtures[0].bytes));
  after(() => rmSync(folder, { recursive: true }));

  test('is drawn with at most 10,000 of its points, its first and its last among them; ' +
       'every download as tracks2plt writes it', async () => {
    const page = await engine.open();
    await countJobs(page);
    await page.setFiles('#pick-files', join(folder, 'tracks.bin'));
    await settled(page, 1);
    const expected = expectedOutputs(folder, 'tracks.bin');
    assert.ok(expected.plt.length > 16 * 1024 * 1024 && expected.gpx.length > 16 * 1024 * 1024);
    const positions = geoJsonPoints(expected.geojson);
    assert.equal(positions.length, count);
    const [track] = await tracks(page);
    assert.ok(track.drawn.length >= 2 && track.drawn.length <= 10000, `${track.drawn.length} points drawn`);
    // Points of the track, in its order.
    assert.ok(track.drawn.every(([latitude, longitude], i) => Math.abs(latitude - positions[0][0]) < 5e-7 &&
                                (i === 0 || longitude > track.drawn[i - 1][1])), 'the drawn points on the parallel, eastwards');
    for (const [drawn, position] of [[track.drawn[0], positions[0]], [track.drawn.at(-1), positions.at(-1)]]) {
      assert.ok(Math.abs(drawn[0] - position[0]) < 5e-7 && Math.abs(drawn[1] - position[1]) < 5e-7);
    }
    // Its figures came from one look that wrote no text.
    assert.deepEqual(await sent(page), { look: 1, convert: 0, merge: 0, entries: 0 });

    // Download all, and its PLT clicked while the zip is made: the zip
    // converts its entries in a job of its own, each download once for its row.
    const saved = await page.downloads(async () => {
      await page.click('#download-all');
      await page.click(`${row(0)} .download[data-format="plt"]`);
    }, 2, { timeout: 120000 });
    assert.deepEqual(saved.map((each) => each.name).sort(), ['tracks_bin.plt', 'tracks_bin.zip']);  // a batch of one: its zip named after it
    await page.waitFor(() => window.quorvanePage.busy() === 0 && !document.querySelector('#download-all').disabled);
    assert.deepEqual(await sent(page), { look: 1, convert: 1, merge: 0, entries: 1 });
    const zip = zipContents(saved.find((each) => each.name === 'tracks_bin.zip').bytes);
    for (const format of kFormats) {
      assert.ok(zip.get(`tracks_bin.${format}`).equals(expected[format]), `${format} in the zip`);
      assert.ok((await download(page, 0, format)).bytes.equals(expected[format]), format);
    }
    assert.equal((await sent(page)).convert, 4);
    await closeClean(page);
  });

  test('Download all pressed while it is read holds every file', async () => {
    const page = await engine.open();
    await page.setFiles('#pick-files', [join(folder, 'tracks.bin'), join(folder, 'golden.bin')]);
    const [zip] = await page.downloads(() => page.click('#download-all'), 1, { timeout: 120000 });
    assert.deepEqual(zipListing(zip.bytes),
                     kFormats.map((format) => `tracks_bin.${format}`).concat(kFormats.map((format) => `golden_bin.${format}`)));
    await closeClean(page);
  });
});

describe('a folder', () => {
  // logs/day1/tracks.bin and logs/day2/TRACKS.BIN are taken, whatever else is there is not.
  const root = writeTree({ 'logs/day1/tracks.bin': kFixtures[0].bytes, 'logs/day2/deeper/TRACKS.BIN': kFixtures[2].bytes,
                           'logs/day2/other.bin': kFixtures[3].bytes, 'logs/notes.txt': [0x41] });
  after(() => rmSync(root, { recursive: true }));

  // Firefox's and WebKit's drivers set no folder on an input: there its files
  // are given to the page's folder input with the paths a browser gives them.
  test(`every tracks.bin in it and below, named by its path${can.folderInput ? '' : ' (its files given with their paths: the driver sets no folder on an input)'}`, async () => {
    const page = await engine.open();
    await page.setFolder('#pick-folder', join(root, 'logs'));
    await settled(page, 2);
    const taken = [['logs/day1/tracks.bin', 'logs_day1_tracks_bin'], ['logs/day2/deeper/TRACKS.BIN', 'logs_day2_deeper_TRACKS_bin']];
    for (const [index, [path, stem]] of taken.entries()) {
      assert.equal(await page.evaluate((selector) => document.querySelector(selector).textContent, `${row(index)} .name`), path);
      // The PLT is named after its download, the others after the path: as
      // tracks2plt -o NAME and tracks2plt PATH, run in the folder above logs.
      const expected = expectedOutputs(root, path, `${stem}.plt`);
      for (const format of kFormats) {
        const got = await download(page, index, format);
        assert.equal(got.name, `${stem}.${format}`);
        assert.ok(got.bytes.equals(expected[format]), `${path} as ${format}`);
      }
    }
    await closeClean(page);
  });

  test('a Cyrillic folder: the PLT names its track in Windows-1251, as PLT readers read it', async () => {
    const cyrillic = writeTree({ 'Поход/tracks.bin': kFixtures[1].bytes });
    const page = await engine.open();
    await page.setFolder('#pick-folder', join(cyrillic, 'Поход'));
    await settled(page, 1);
    const got = await download(page, 0, 'plt');
    assert.equal(got.name, 'Поход_tracks_bin.plt');
    // Line 5: "0,2,255,NAME,0,0,2,8421376", its fourth field the name.
    const line5 = got.bytes.toString('latin1').split('\r\n')[4].split(',')[3];
    assert.equal(new TextDecoder('windows-1251').decode(Buffer.from(line5, 'latin1')), 'Поход_tracks_bin.plt');
    assert.ok(got.bytes.equals(tracks2pltOutput(cyrillic, 'plt', 'Поход_tracks_bin.plt', ['Поход/tracks.bin'])));
    await closeClean(page);
    rmSync(cyrillic, { recursive: true });
  });
});

describe('files dropped on the page', () => {
  test('a dropped file converts as a picked one', async () => {
    const page = await engine.open();
    const fixture = kFixtures[0];
    await page.evaluate(([name, bytes]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('#drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [fixture.name, fixture.bytes]);
    await settled(page, 1);
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-drop-'));
    writeFixtures(folder);
    const expected = expectedOutputs(folder, fixture.name);
    for (const format of kFormats) assert.ok((await download(page, 0, format)).bytes.equals(expected[format]), format);
    rmSync(folder, { recursive: true });
    await closeClean(page);
  });

  // A browser hands a dropped folder over as a directory entry, which a test
  // cannot make: this one stands in for it with the same interface (the
  // entries of logs/ below, read in two batches as browsers read them).
  test('a dropped folder: every tracks.bin in it and below, named by its path', async () => {
    const page = await engine.open();
    await page.evaluate(([golden, aboveNinety]) => {
      const nameOf = (path) => path.split('/').pop();
      const file = (path, bytes) => ({
        isFile: true, isDirectory: false, name: nameOf(path), fullPath: `/${path}`,
        file: (done) => done(new File([new Uint8Array(bytes)], nameOf(path))),
      });
      const folder = (path, children) => ({
        isFile: false, isDirectory: true, name: nameOf(path), fullPath: `/${path}`,
        createReader: () => {
          const batches = [children.slice(0, 1), children.slice(1), []];
          return { readEntries: (done) => setTimeout(() => done(batches.shift()), 0) };
        },
      });
      const logs = folder('logs', [
        folder('logs/day1', [file('logs/day1/tracks.bin', golden)]),
        folder('logs/day2', [file('logs/day2/Tracks.Bin', aboveNinety), file('logs/day2/notes.txt', [0x41])]),
      ]);
      const drop = new Event('drop', { bubbles: true, cancelable: true });
      Object.defineProperty(drop, 'dataTransfer', {
        value: { items: [{ kind: 'file', webkitGetAsEntry: () => logs }], files: [new File([], 'logs')] },
      });
      document.querySelector('#drop').dispatchEvent(drop);
    }, [kFixtures[0].bytes, kFixtures[2].bytes]);
    await settled(page, 2);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list > li .name')].map((name) => name.textContent)),
                     ['logs/day1/tracks.bin', 'logs/day2/Tracks.Bin']);
    const root = writeTree({ 'logs/day2/Tracks.Bin': kFixtures[2].bytes });
    const expected = expectedOutputs(root, 'logs/day2/Tracks.Bin', 'logs_day2_Tracks_bin.plt');
    for (const format of kFormats) {
      const got = await download(page, 1, format);
      assert.equal(got.name, `logs_day2_Tracks_bin.${format}`);
      assert.ok(got.bytes.equals(expected[format]), format);
    }
    rmSync(root, { recursive: true });
    await closeClean(page);
  });
});

describe('languages and offline', () => {
  const textOf = (page, selector) => page.evaluate((chosen) => document.querySelector(chosen).textContent, selector);

  test('Russian when the browser prefers it, English otherwise, switchable; <html lang> follows', async () => {
    const noTracks = writeTree({ 'tracks.bin': kFixtures[5].bytes });
    const russian = await engine.open({ locale: 'ru-RU' });
    assert.equal(await textOf(russian, '[data-text="pickFiles"]'), 'Выберите файлы…');
    assert.equal(await russian.evaluate(() => document.documentElement.lang), 'ru');
    await russian.setFiles('#pick-files', join(noTracks, 'tracks.bin'));
    await settled(russian, 1);
    assert.equal(await textOf(russian, '.problem'), 'Треков в файле не содержится.');
    await russian.click('[data-language="en"]');
    assert.equal(await textOf(russian, '[data-text="pickFiles"]'), 'Choose files…');
    assert.equal(await textOf(russian, '.problem'), 'The file holds no tracks.');
    assert.equal(await russian.evaluate(() => document.documentElement.lang), 'en');
    await closeClean(russian);
    rmSync(noTracks, { recursive: true });

    const english = await engine.open({ locale: 'de-DE' });
    assert.equal(await textOf(english, '[data-text="pickFiles"]'), 'Choose files…');
    await english.click('[data-language="ru"]');
    assert.equal(await textOf(english, '[data-text="downloadAll"]'), 'Скачать всё (zip)');
    assert.equal(await english.evaluate(() => document.documentElement.lang), 'ru');
    await closeClean(english);
  });

  // The track fitted clear of the note the map shows without tiles, and
  // fitted again when the map narrows (a window made a phone's width).
  test('without tiles the track still draws, clear of the note, with a scale bar; fitted again as the map narrows', async () => {
    const sample = writeTree({ 'tracks.bin': kFixtures[1].bytes });
    const page = await engine.open({ tiles: false });
    await page.waitFor(() => !document.querySelector('.map-note').hidden);
    await page.setFiles('#pick-files', join(sample, 'tracks.bin'));
    await settled(page, 1);
    const [track] = await tracks(page);
    assert.equal(track.drawn.length, geoJsonPoints(expectedOutputs(sample, 'tracks.bin').geojson).length);
    assert.ok(await page.evaluate(() => document.querySelector('.leaflet-control-scale-line').getClientRects().length > 0));
    const noteBottom = await page.evaluate(() => document.querySelector('.map-note').getBoundingClientRect().bottom -
      document.querySelector('#map').getBoundingClientRect().top);
    assert.ok(track.box[0] > noteBottom, `the track's top at ${track.box[0]} px, the note's bottom at ${noteBottom} px`);
    // Painted where its points lie, to its marks' edge (6 px and a 2 px rim).
    await idle(page);
    const painted = await paintedBox(page);
    assert.ok(painted && painted.every((side, i) => Math.abs(side - track.box[i]) <= 9),
              `painted at ${painted}, the track's box ${track.box}`);
    await page.evaluate(() => {
      const map = document.querySelector('#map');
      Object.assign(map.style, { flex: 'none', width: `${Math.round(map.clientWidth / 3)}px` });
    });
    await page.waitFor(() => {
      const map = document.querySelector('#map');
      const [top, left, bottom, right] = window.quorvanePage.tracks()[0].box;
      return map.style.width === `${map.clientWidth}px` && top >= 0 && left >= 0 && bottom <= map.clientHeight &&
        right <= map.clientWidth;
    });
    await idle(page);
    await page.screenshot(join(results, 'offline.png'));
    await closeClean(page);
    rmSync(sample, { recursive: true });
  });

  test('offline, no request but the page and the tiles refused', { skip: skipWithout('requests') }, async () => {
    const sample = writeTree({ 'tracks.bin': kFixtures[1].bytes });
    const page = await engine.open({ tiles: false });
    await page.setFiles('#pick-files', join(sample, 'tracks.bin'));
    await settled(page, 1);
    await idle(page);
    assert.deepEqual(strayRequests(page), []);
    await closeClean(page);
    rmSync(sample, { recursive: true });
  });
});

describe('the batch as one file, and simplified', () => {
  // In the order of the list; one_point is a GPX waypoint, written before the tracks.
  const files = {
    'trip/day1/tracks.bin': kFixtures[0].bytes,
    'trip/day2/tracks.bin': walk,
    'trip/day3/tracks.bin': kFixtures[3].bytes,
    'trip/day4/tracks.bin': kFixtures[5].bytes,  // no tracks: adds nothing
    'trip/day5/tracks.bin': kFixtures[2].bytes,
  };
  const paths = Object.keys(files);
  const root = writeTree(files);
  after(() => rmSync(root, { recursive: true }));

  async function openBatch(simplify) {
    const page = await engine.open();
    await page.setFolder('#pick-folder', join(root, 'trip'));
    await settled(page, paths.length);
    if (simplify) {
      await page.fill('input[name="simplify"]', String(simplify));
      await page.evaluate(() => document.activeElement.blur());
      await page.waitFor(() => document.querySelector('#list > li .kept') && !document.querySelector('#list > li .kept').hidden);
      await settled(page, paths.length);
    }
    return page;
  }

  for (const simplify of [0, 5]) {
    test(`one download per format holds every file${simplify ? `, simplified to ${simplify} m` : ''}, as tracks2plt -o NAME PATH... writes it`, async () => {
      const page = await openBatch(simplify);
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list > li .name')].map((name) => name.textContent)), paths);
      for (const format of kFormats) {
        const got = await page.download(`[data-merged="${format}"]`);
        assert.equal(got.name, `trip.${format}`);
        assert.ok(got.bytes.equals(tracks2pltOutput(root, format, got.name, paths, simplify)), `the batch as ${format}`);
      }
      await closeClean(page);
    });
  }

  test('simplified to 5 m: each file\'s downloads as tracks2plt --simplify writes them, the points kept shown and drawn', async () => {
    const page = await openBatch(5);
    const index = 1;  // the walk
    const stem = 'trip_day2_tracks_bin';
    const expected = {};
    for (const format of kFormats) {
      expected[format] = tracks2pltOutput(root, format, format === 'plt' ? `${stem}.plt` : `expected.${format}`, [paths[index]], 5);
      const got = await download(page, index, format);
      assert.equal(got.name, `${stem}.${format}`);
      assert.ok(got.bytes.equals(expected[format]), `the walk simplified as ${format}`);
    }
    const kept = geoJsonPoints(expected.geojson);
    assert.ok(kept.length > 2 && kept.length < 2000 / 4, `${kept.length} points kept`);
    const shown = await page.evaluate((selector) => [document.querySelector(`${selector} .points`).textContent,
                                                     document.querySelector(`${selector} .kept`).textContent], row(index));
    assert.deepEqual(shown, ['2,000', number(kept.length)]);
    const track = (await tracks(page))[index];
    assert.equal(track.drawn.length, kept.length);
    track.drawn.forEach(([lat, lon], i) => {
      assert.ok(Math.abs(lat - kept[i][0]) < 5e-7 && Math.abs(lon - kept[i][1]) < 5e-7, `point ${i}`);
    });
    // Drawn anew, one after the other, and the view fitted to them all.
    await assertViewHoldsEveryTrack(page);
    await closeClean(page);
  });
});

describe('a batch cleared or replaced while a long file is read', () => {
  // 5,000,000 points along a parallel, a few seconds' reading.
  const count = 5000000;
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-clear-'));
  before(() => {
    const bytes = straightTrack(count);
    writeFileSync(join(folder, 'long.bin'), bytes);
    writeFileSync(join(folder, 'short.bin'), Buffer.from(kFixtures[7].bytes));
  });
  after(() => rmSync(folder, { recursive: true }));

  test('Clear pressed while it is read: no row and no track is left', async () => {
    const page = await engine.open();
    await holdReading(page, { names: ['long.bin'] });
    await page.setFiles('#pick-files', join(folder, 'long.bin'));
    await page.waitFor(() => window.quorvanePage.jobs().includes('look'));
    await page.click('#clear');
    await idle(page);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#list > li').length), 0);
    assert.equal(await paintedPixels(page), 0, 'a track drawn without its row');
    await closeClean(page);
  });

  test('files added while it is read: both listed, each converted, the new one listed at once, not held behind it', async () => {
    const page = await engine.open();
    await holdReading(page, { names: ['long.bin'] });
    await page.setFiles('#pick-files', join(folder, 'long.bin'));
    await page.waitFor(() => window.quorvanePage.jobs().includes('look'));
    await page.setFiles('#pick-files', join(folder, 'short.bin'));
    // Listed and converted while the first is still held, unread.
    await page.waitFor(() => document.querySelectorAll('#list > li').length === 2 &&
                             !document.querySelector('#list > li:nth-child(2) .downloads').hidden);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list > li .downloads')].map((each) => each.hidden)),
                     [true, false]);
    await page.evaluate(() => window.releaseReading());
    await settled(page, 2);
    await idle(page);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list > li .name')].map((name) => name.textContent)),
                     ['long.bin', 'short.bin']);
    const [long, short] = await tracks(page);
    // The long one drawn to its last point: read whole.
    const last = [0x27A53449, 0x1AC03994 + (count - 1) * 64].map((code) => code * 360 / 4294967295);
    assert.ok(long.drawn.length >= 2 && short.drawn.length === 2, `${long.drawn.length} and ${short.drawn.length} points drawn`);
    assert.ok(Math.abs(long.drawn.at(-1)[0] - last[0]) < 5e-7 && Math.abs(long.drawn.at(-1)[1] - last[1]) < 5e-7,
              `the long track's last point drawn ${long.drawn.at(-1)}, its last ${last}`);
    assert.equal(await page.evaluate(() => window.quorvanePage.linesOnMap()), 2);
    await closeClean(page);
  });
});

describe('object URLs', () => {
  // The page's object URLs, counted as they are made and released.
  const initScript = {
    script: () => {
      const create = URL.createObjectURL;
      const revoke = URL.revokeObjectURL;
      window.liveUrls = new Set();
      URL.createObjectURL = (blob) => {
        const url = create(blob);
        window.liveUrls.add(url);
        return url;
      };
      URL.revokeObjectURL = (url) => {
        window.liveUrls.delete(url);
        revoke(url);
      };
    },
  };
  const liveUrls = (page) => page.evaluate(() => window.liveUrls.size);

  test('released when their downloads are no longer offered: simplified anew, cleared, replaced', { skip: skipWithout('initScript') }, async () => {
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-urls-'));
    writeFixtures(folder);
    const page = await engine.open({ initScript });
    const workerOnly = await liveUrls(page);
    const give = async () => {
      await page.setFiles('#pick-files', kFixtures.map((fixture) => join(folder, fixture.name)));
      await settled(page, kFixtures.length);
      await idle(page);
    };
    const offered = () => page.evaluate(() => document.querySelectorAll('a[href^="blob:"]').length);
    // Downloads are made as they are clicked: a file's and the batch's.
    const clickSome = async () => {
      await download(page, 0, 'plt');
      await page.download('[data-merged="gpx"]');
      assert.equal(await offered(), 2);
    };
    await give();
    assert.equal(await offered(), 0);
    await clickSome();
    assert.equal(await liveUrls(page), workerOnly + await offered());
    await page.fill('input[name="simplify"]', '10');
    await settled(page, kFixtures.length);
    await idle(page);
    assert.equal(await liveUrls(page), workerOnly);
    await clickSome();
    await give();
    assert.equal(await liveUrls(page), workerOnly + await offered());
    await page.click('#clear');
    assert.equal(await liveUrls(page), workerOnly);
    await closeClean(page);
    rmSync(folder, { recursive: true });
  });
});

describe('failures', () => {
  // Put before each worker's script: the core stops on core_stops.bin (its
  // feeding reads far past its memory), the worker fails on
  // worker_fails.bin before it hears of the job, and no Blob can be made of
  // no_blob.bin's conversions.
  const kFaults = `${kJobHeard}
    self.addEventListener('message', (event) => {
      if (given(event.data) && event.data.file.name === 'worker_fails.bin') {
        event.stopImmediatePropagation();
        setTimeout(() => { throw new Error('the worker failed'); });
      }
    });
    ${coreStopsWhile("job.file.name === 'core_stops.bin'")}
    const MadeBlob = self.Blob;
    self.Blob = class extends MadeBlob {
      constructor(...args) {
        if (job.kind === 'convert' && job.file.name === 'no_blob.bin') throw new Error('out of memory');
        super(...args);
      }
    };`;
  // unreadable.bin cannot be read, by a worker nor by the page.
  const initScript = beforeThePage({ worker: kFaults, unreadable: ['unreadable.bin'] });
  const kFiles = ['core_stops.bin', 'no_blob.bin', 'worker_fails.bin', 'unreadable.bin', 'tracks.bin'];
  // What the page notes of them: the worker that failed.
  const kFaultErrors = [/^worker: .*the worker failed/];
  const kProblems = {
    'core_stops.bin': [/^The converter stopped on this file \(.+\); choose it again/, /^Конвертер остановился на этом файле \(.+\); выберите его снова/],
    'worker_fails.bin': [/^The page's converting thread stopped \(.*the worker failed\)/, /^Поток перевода страницы остановился \(.*the worker failed\)/],
    'unreadable.bin': [/^The file could not be read \(the disk failed\)\.$/, /^Файл не удалось прочитать \(the disk failed\)\.$/],
    'no_blob.bin': [/^A download could not be made \(out of memory\)\.$/, /^Не удалось подготовить загрузку \(out of memory\)\.$/],
  };

  test('each on its own row, in words of its own in both languages; the other files convert', { skip: skipWithout('initScript') }, async () => {
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-faults-'));
    for (const name of kFiles) writeFileSync(join(folder, name), readFileSync(join(sourceRoot, 'samples', 'tracks.bin')));
    const page = await engine.open({ initScript });
    await page.setFiles('#pick-files', kFiles.map((name) => join(folder, name)));
    // No row waits forever: each ends with its figures or its problem.
    await page.waitFor((count) => {
      const rows = [...document.querySelectorAll('#list > li')];
      return rows.length === count && window.quorvanePage.busy() === 0 &&
        rows.every((each) => each.querySelector('.progress').hidden);
    }, kFiles.length, { timeout: 60000 });
    await idle(page);
    // The download that cannot be made fails when asked for.
    await page.click(`${row(1)} .download[data-format="gpx"]`);
    await page.waitFor((selector) => !document.querySelector(selector).hidden, `${row(1)} .problem`);
    for (const [language, index] of [['en', 0], ['ru', 1]]) {
      await page.click(`[data-language="${language}"]`);
      const problems = await page.evaluate(() => [...document.querySelectorAll('#list > li .problem')]
        .map((problem) => (problem.hidden ? null : problem.textContent)));
      for (const [at, name] of kFiles.entries()) {
        if (kProblems[name]) assert.match(problems[at] ?? '', kProblems[name][index], `${name} in ${language}`);
        else assert.equal(problems[at], null, name);
      }
    }
    assert.deepEqual((await tracks(page)).map((track) => track.drawn.length > 0), [false, true, false, false, true]);
    // The core and the worker that failed were replaced: the sample converts.
    const expected = expectedOutputs(folder, 'tracks.bin');
    assert.ok((await download(page, 4, 'gpx')).bytes.equals(expected.gpx));

    // Download all: every file that can be converted, and which could not, said.
    // The zip converts its files in a job of its own: no_blob.bin, whose
    // row's download failed, is in it.
    await page.click('[data-language="en"]');
    const [zip] = await page.downloads(() => page.click('#download-all'), 1);
    assert.deepEqual(zipListing(zip.bytes).sort(), ['no_blob_bin', 'tracks_bin'].flatMap((stem) => kFormats.map((format) => `${stem}.${format}`)).sort());
    assert.equal(await page.evaluate(() => document.querySelector('#batch-problem').textContent),
                 'The zip holds every file but these, which failed: core_stops.bin, worker_fails.bin, unreadable.bin.');
    // The faults made here are the only errors.
    await closeClean(page, kFaultErrors);
    rmSync(folder, { recursive: true });
  });
});

describe('phones', () => {
  // A batch from a folder whose names are long, in Russian.
  const root = writeTree({
    'Походы_по_Алтаю/2026-07-14-Катунь-неделя-первая/tracks.bin': kFixtures[1].bytes,
    'Походы_по_Алтаю/Катунь_неделя_вторая/день_восьмой_перевал/tracks.bin': kFixtures[2].bytes,
    'Походы_по_Алтаю/Без_треков/tracks.bin': kFixtures[5].bytes,
  });
  after(() => rmSync(root, { recursive: true }));

  for (const [phone, { width }] of Object.entries(kPhones)) {
    test(`${phone} (${width} px): one column, the map across, 44 px targets, no sideways scroll, names broken at folders`, async (t) => {
      const page = await engine.open({ locale: 'ru-RU', phone });
      await page.setFolder('#pick-folder', join(root, 'Походы_по_Алтаю'));
      await settled(page, 3);
      await idle(page);
      const layout = await page.evaluate(() => {
        const box = (selector) => {
          const { x, y, width, height } = document.querySelector(selector).getBoundingClientRect();
          return { x, y, width, height };
        };
        return {
          pickFolder: document.querySelector('[data-text="pickFolder"]').textContent,
          width: innerWidth, height: innerHeight, scrollWidth: document.documentElement.scrollWidth,
          header: box('header'), map: box('#map'), list: box('#list'),
        };
      });
      assert.equal(layout.pickFolder, 'Выберите папку…');
      assert.equal(layout.width, width);
      assert.ok(layout.scrollWidth <= layout.width, `${layout.scrollWidth} px wide, sideways scroll`);
      assert.ok(layout.header.height <= layout.height / 8, `a header ${layout.header.height} px high`);
      assert.equal(layout.map.x, 0);
      assert.equal(layout.map.width, width);
      assert.ok(layout.map.height >= layout.height / 3, `a map ${layout.map.height} px high`);
      assert.ok(layout.list.y >= layout.map.y + layout.map.height && layout.list.width >= width - 2 * 16, `a list ${layout.list.width} px wide`);

      // Every button, link and field a finger uses, but the map's attribution
      // (links within a line of text).
      const small = await page.evaluate(() => [...document.querySelectorAll(
        'button, a, label.button, .shown-box, input[name="simplify"], label.option')]
        .filter((element) => element.getClientRects().length > 0 && !element.closest('.leaflet-control-attribution'))
        .map((element) => ({ what: element.outerHTML.slice(0, 60), box: element.getBoundingClientRect() }))
        .filter(({ box }) => box.width < 44 || box.height < 44)
        .map(({ what, box }) => `${what}: ${box.width}x${box.height}`));
      assert.deepEqual(small, []);

      // Each line of a name ends at a folder separator, but the last; at
      // 320 px a folder's name alone may be wider than the line.
      const lineEnds = await page.evaluate(() => [...document.querySelectorAll('#list .name')].map((name) => {
        const ends = [];
        let lastTop = null;
        let previous = '';
        const walker = document.createTreeWalker(name, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (let i = 0; i < node.data.length; ++i) {
            const range = document.createRange();
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const top = Math.round(range.getBoundingClientRect().top);
            if (lastTop !== null && top > lastTop + 2) ends.push(previous);
            lastTop = top;
            previous = node.data[i];
          }
        }
        return { lines: ends.length + 1, ends };
      }));
      // The whole page, where the driver draws one, and the screen as it first shows.
      await page.evaluate(() => scrollTo(0, 0));
      await page.screenshot(join(results, `phone-${width}.png`), { fullPage: true });
      await page.screenshot(join(results, `phone-${width}-screen.png`));
      await closeClean(page);
      // A check of its own, reported as skipped where it cannot hold (the
      // page is closed by then: the hook after each test closes it).
      await t.test('each line of a name ends at a folder separator', {
        skip: width < 360 ? 'at 320 px a folder\'s name alone may be wider than the line' : false }, () => {
        for (const { lines, ends } of lineEnds) {
          assert.ok(ends.every((end) => end === '/'), `lines ending in ${JSON.stringify(ends)}`);
          assert.ok(lines <= 4, `${lines} lines`);
        }
      });
    });
  }
});

describe('the worker', () => {
  // A worker's prelude: it may read no chosen file, as WebKit's workers of
  // a page opened from disk, whose reads fail.
  const kReadsNoFile = `File.prototype.stream = function () {
    return new ReadableStream({ pull: (controller) => controller.error(new DOMException('not allowed', 'NotReadableError')) });
  };`;

  test('where it may read no chosen file, the page reads each for it: every row\'s figures, and Download all, as tracks2plt\'s',
       { skip: skipWithout('initScript') }, async () => {
    // The fixtures, and a file of several pieces.
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-fed-'));
    writeFixtures(folder);
    writeFileSync(join(folder, 'long.bin'), straightTrack(300000));
    const names = [...kFixtures.map((fixture) => fixture.name), 'long.bin'];
    try {
      const page = await engine.open({ initScript: beforeThePage({ worker: kReadsNoFile }) });
      await page.setFiles('#pick-files', names.map((name) => join(folder, name)));
      await settled(page, names.length);
      const expected = names.map((name) => expectedOutputs(folder, name));
      const shown = await page.evaluate(() => [...document.querySelectorAll('#list > li')].map((li) => li.querySelector('.points').textContent));
      expected.forEach(({ plt }, at) => {
        const points = plt.toString().split('\r\n').length - 1 - 6;
        if (names[at] !== 'no_tracks.bin' && names[at] !== 'above_90.bin') assert.equal(shown[at], number(points), names[at]);
      });
      const [zip] = await page.downloads(() => page.click('#download-all'), 1, { timeout: 120000 });
      const entries = zipContents(zip.bytes);
      const listing = [...entries.keys()];
      assert.equal(listing.length, names.length * kFormats.length);
      for (const [at, name] of names.entries()) {
        kFormats.forEach((format, i) => assert.ok(entries.get(listing[at * kFormats.length + i]).equals(expected[at][format]),
                                                  `${listing[at * kFormats.length + i]} of ${name}`));
      }
      await closeClean(page);
    } finally {
      rmSync(folder, { recursive: true });
    }
  });

  test('its script is strict from its first statement, which says it runs', async () => {
    const page = await engine.open();
    const lines = await page.evaluate(() => document.querySelector('#worker-source').textContent.trimStart().split('\n', 2));
    assert.deepEqual(lines, ["'use strict';", "self.postMessage({ kind: 'alive' });"]);
    await closeClean(page);
  });
});
