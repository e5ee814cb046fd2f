// The maps under the tracks, in one engine and origin (engines.mjs, as
// page_test.mjs): the map shown first (OpenTopoMap from disk, where the page
// can send OpenStreetMap's servers no Referer and asks them for nothing until
// the person chooses them; OpenStreetMap served), each map's tiles and
// attribution, OpenStreetMap's tiles asked for with their referrer policy and
// the warning from disk, the choice remembered and made by the keyboard, a
// server that refuses told in words on the map, a browser that keeps no
// settings, and the choice on a phone.
//
//   QUORVANE_PAGE=Quorvane.html QUORVANE_TRACKS2PLT=tracks2plt \
//   QUORVANE_ENGINE=chromium|firefox|webkit QUORVANE_ORIGIN=file|http \
//   node --test base_maps_test.mjs
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { kTileHosts } from './engines.mjs';
import { chooseMap, closeClean, kBaseMaps, skipWithout, tileAsked, useEngine } from './page_support.mjs';

const fromDisk = (process.env.QUORVANE_ORIGIN || 'file') === 'file';
const engine = useEngine();

const kHost = { osm: kTileHosts[0], topo: kTileHosts[1] };
const kServer = { osm: 'OpenStreetMap', topo: 'OpenTopoMap' };
// The map shown first, and the other one with tiles.
const kFirst = fromDisk ? 'topo' : 'osm';
const kOther = fromDisk ? 'osm' : 'topo';
// Each map's attribution as its terms ask, after Leaflet's own: its words and links.
const kAttribution = {
  osm: { text: ' Leaflet | © OpenStreetMap contributors', links: [['OpenStreetMap', 'https://www.openstreetmap.org/copyright']] },
  topo: { text: ' Leaflet | © OpenTopoMap-R ❤️ Donation © OpenStreetMap', links: [
    ['© OpenTopoMap-R', 'https://github.com/sletuffe/OpenTopoMap'], ['❤️ Donation', 'https://openmaps.fr/donate'],
    ['© OpenStreetMap', 'http://www.openstreetmap.org/copyright']] },
  none: { text: ' Leaflet', links: [] },
};
const kFromDiskWarning = 'Opened from disk, this page cannot send the Referer that OpenStreetMap\'s servers ask for, so they may ' +
  'refuse its tiles. If they do, choose OpenTopoMap, or open the page from a web host.';

const hostsAsked = (page) => [...new Set(page.tileRequests.map(({ url }) => new URL(url).host))].sort();

// What the map shows: the map chosen, as the page holds it and as its
// control checks it; the word on it and what was last said aloud; the
// attribution; the tiles drawn, each by its server and referrer policy.
const shown = (page) => page.evaluate(() => {
  const note = document.querySelector('.map-note');
  const attribution = document.querySelector('.leaflet-control-attribution');
  return {
    map: window.quorvanePage.baseMap(),
    checked: [...document.querySelectorAll('.leaflet-control-layers-base input')].map((input) => input.checked),
    note: note.hidden ? null : note.textContent,
    announced: document.querySelector('#announcer').textContent,
    attribution: attribution.textContent,
    links: [...attribution.querySelectorAll('a:not([href="https://leafletjs.com"])')].map((link) => [link.textContent, link.href]),
    tiles: [...document.querySelectorAll('.leaflet-tile-pane img')].map((img) => ({ host: new URL(img.src).host, policy: img.referrerPolicy })),
  };
});

// Until the tiles drawn are all of host (none: no tile drawn) and loaded.
const tilesDrawn = (page, host) => page.waitFor((wanted) => {
  const tiles = [...document.querySelectorAll('.leaflet-tile-pane img')];
  return wanted ? tiles.length > 0 && tiles.every((img) => img.complete && new URL(img.src).host === wanted) : tiles.length === 0;
}, host || null);

// Reloads the page, and resolves once it answers again: polled through the
// reload, when the page may not answer.
async function reload(page) {
  await page.evaluate(() => {
    window.beforeReload = true;
    setTimeout(() => location.reload(), 0);
    return true;
  });
  for (const end = Date.now() + 30000; ;) {
    const back = await page.evaluate(() => !window.beforeReload && window.quorvanePage !== undefined &&
      document.readyState === 'complete').catch(() => false);
    if (back) return;
    assert.ok(Date.now() < end, 'the page did not come back');
    await new Promise((done) => setTimeout(done, 100));
  }
}

describe('the maps', () => {
  test(`first ${kServer[kFirst]}${fromDisk ? ', nothing asked of OpenStreetMap\'s servers until it is chosen' : ''}; ` +
       'each map chosen shows its own tiles and attribution', async () => {
    const page = await engine.open();
    await tileAsked(page, kHost[kFirst]);
    await tilesDrawn(page, kHost[kFirst]);
    for (const id of [kFirst, kOther, 'none', kFirst]) {
      if (id !== (await shown(page)).map) await chooseMap(page, id);
      await tilesDrawn(page, kHost[id]);
      const now = await shown(page);
      assert.equal(now.map, id);
      assert.deepEqual(now.checked, kBaseMaps.map((each) => each === id), id);
      assert.equal(now.attribution, kAttribution[id].text, id);
      assert.deepEqual(now.links, kAttribution[id].links, id);
    }
    // Nothing was asked of OpenStreetMap's servers from disk before it was
    // chosen: its tiles come after the first map's, all of them.
    const firstOsm = page.tileRequests.findIndex(({ url }) => new URL(url).host === kHost.osm);
    if (fromDisk) {
      assert.ok(firstOsm > 0 && page.tileRequests.slice(0, firstOsm).every(({ url }) => new URL(url).host === kHost.topo),
                `asked: ${page.tileRequests.map(({ url }) => url).join(', ')}`);
    } else {
      assert.equal(firstOsm, 0);
    }
    await closeClean(page);
  });

  test('OpenStreetMap\'s tiles asked for with the referrer policy strict-origin-when-cross-origin: ' +
       (fromDisk ? 'from disk no Referer goes, and the page says so on the map and aloud, in both languages'
                 : 'served, the page\'s origin their Referer, and no warning'), async () => {
    const page = await engine.open();
    await tilesDrawn(page, kHost[kFirst]);
    if (kFirst !== 'osm') await chooseMap(page, 'osm');
    await tilesDrawn(page, kHost.osm);
    const now = await shown(page);
    assert.ok(now.tiles.every(({ policy }) => policy === 'strict-origin-when-cross-origin'), JSON.stringify(now.tiles));
    const referers = [...new Set(page.tileRequests.filter(({ url }) => new URL(url).host === kHost.osm).map(({ referer }) => referer))];
    if (fromDisk) {
      assert.deepEqual(referers, [null]);
      assert.equal(now.note, kFromDiskWarning);
      assert.equal(now.announced, kFromDiskWarning);
      await page.click('[data-language="ru"]');
      assert.equal((await shown(page)).note, 'Страница открыта с диска и не может послать серверам OpenStreetMap заголовок Referer, ' +
                   'которого они требуют, поэтому они могут отказать ей в плитках. Тогда выберите OpenTopoMap или откройте страницу с веб-сервера.');
      // Another map chosen, the warning goes.
      await chooseMap(page, 'topo');
      assert.equal((await shown(page)).note, null);
    } else {
      assert.deepEqual(referers, [`${new URL(engine.site().url).origin}/`]);
      assert.equal(now.note, null);
    }
    await closeClean(page);
  });
});

describe('the choice', () => {
  test('remembered across a reload: the other map, then no map', async () => {
    const page = await engine.open();
    await tilesDrawn(page, kHost[kFirst]);
    await chooseMap(page, kOther);
    await tilesDrawn(page, kHost[kOther]);
    page.tileRequests.length = 0;
    await reload(page);
    await tilesDrawn(page, kHost[kOther]);
    assert.equal((await shown(page)).map, kOther);
    assert.deepEqual(hostsAsked(page), [kHost[kOther]]);
    await chooseMap(page, 'none');
    await reload(page);
    const now = await shown(page);
    assert.deepEqual([now.map, now.checked, now.tiles], ['none', kBaseMaps.map((id) => id === 'none'), []]);
    await closeClean(page);
  });

  test('by the keyboard: Enter or Space opens it onto the map chosen, an arrow key chooses the next, ' +
       'Escape closes it onto its button, and it closes as the focus leaves', async () => {
    const page = await engine.open();
    await tilesDrawn(page, kHost[kFirst]);
    const focus = () => page.evaluate(() => {
      const control = document.querySelector('.leaflet-control-layers');
      const active = document.activeElement;
      return { open: control.classList.contains('leaflet-control-layers-expanded'),
               on: active.matches('.leaflet-control-layers-toggle') ? 'button'
                 : active.matches('.leaflet-control-layers-selector') ? active.closest('label').textContent.trim() : active.tagName,
               map: window.quorvanePage.baseMap() };
    });
    const kNames = { osm: 'OpenStreetMap', topo: 'OpenTopoMap: contour lines, for hikers', none: 'No map' };
    // Until the tasks the opening queued have run: Leaflet takes no click on
    // the list before (a tap's that opened it, on a phone), and a person's
    // next key comes later than a driver's.
    const opened = () => page.evaluate(() => new Promise((done) => setTimeout(() => done(true))));
    const next = kBaseMaps[kBaseMaps.indexOf(kFirst) + 1];
    await page.evaluate(() => {
      document.querySelector('.leaflet-control-layers-toggle').focus();
      return true;
    });
    assert.deepEqual(await focus(), { open: false, on: 'button', map: kFirst });
    await page.press('Enter');
    await opened();
    assert.deepEqual(await focus(), { open: true, on: kNames[kFirst], map: kFirst });
    await page.press('ArrowDown');
    await page.waitFor((wanted) => window.quorvanePage.baseMap() === wanted, next);
    assert.deepEqual(await focus(), { open: true, on: kNames[next], map: next });
    await page.press('Escape');
    assert.deepEqual(await focus(), { open: false, on: 'button', map: next });
    await page.press(' ');
    await opened();
    assert.deepEqual(await focus(), { open: true, on: kNames[next], map: next });
    // The focus taken elsewhere (as Tab out of the list does), the list closes.
    await page.evaluate(() => {
      document.querySelector('#choose-files').focus();
      return true;
    });
    assert.deepEqual(await focus(), { open: false, on: 'BUTTON', map: next });
    await closeClean(page);
  });

  // A browser that refuses the page its storage, as some do a page opened
  // from disk: reading or writing localStorage throws.
  const kNoStorage = {
    script: () => Object.defineProperty(window, 'localStorage', {
      configurable: true, get: () => { throw new DOMException('The operation is insecure.', 'SecurityError'); } }),
  };
  test('in a browser that keeps no settings: chosen all the same, not remembered, no error', { skip: skipWithout('initScript') }, async () => {
    const page = await engine.open({ initScript: kNoStorage });
    await tilesDrawn(page, kHost[kFirst]);
    await chooseMap(page, kOther);
    await tilesDrawn(page, kHost[kOther]);
    await reload(page);
    await tilesDrawn(page, kHost[kFirst]);
    assert.equal((await shown(page)).map, kFirst);
    await closeClean(page);
  });
});

describe('a server that refuses', () => {
  // Each server answering 403 with a picture of its words, as OpenStreetMap's
  // refuses a page that sends no Referer: all three engines show that
  // picture as a tile that loaded, so the page has to ask.
  const kRefused = {
    osm: fromDisk
      ? 'OpenStreetMap\'s servers refuse this page its tiles: opened from disk, it cannot send them the Referer they ask for. ' +
        'Choose another background map with the button at the top right, or open the page from a web host.'
      : 'The servers of OpenStreetMap refuse this page its tiles. Choose another background map with the button at the top right.',
    topo: 'The servers of OpenTopoMap refuse this page its tiles. Choose another background map with the button at the top right.',
  };
  const kRefusedRu = {
    osm: fromDisk
      ? 'Серверы OpenStreetMap отказывают этой странице в плитках: открытая с диска, она не может послать им заголовок Referer, ' +
        'которого они требуют. Выберите другую подложку кнопкой вверху справа или откройте страницу с веб-сервера.'
      : 'Серверы OpenStreetMap отказывают этой странице в плитках. Выберите другую подложку кнопкой вверху справа.',
    topo: 'Серверы OpenTopoMap отказывают этой странице в плитках. Выберите другую подложку кнопкой вверху справа.',
  };
  for (const id of ['osm', 'topo']) {
    test(`${kServer[id]}'s: told on the map and aloud, with the way out, in both languages; no map chosen, the word goes`, async () => {
      const page = await engine.open({ tiles: { [kHost[id]]: 403 } });
      if (id !== kFirst) {
        await tilesDrawn(page, kHost[kFirst]);
        await chooseMap(page, id);
      }
      await tilesDrawn(page, kHost[id]);
      await page.waitFor((wanted) => document.querySelector('.map-note').textContent === wanted, kRefused[id]);
      const now = await shown(page);
      assert.deepEqual([now.note, now.announced], [kRefused[id], kRefused[id]]);
      await page.click('[data-language="ru"]');
      assert.equal((await shown(page)).note, kRefusedRu[id]);
      await chooseMap(page, 'none');
      assert.equal((await shown(page)).note, null);
      await closeClean(page);
    });
  }
});

describe('on a phone', () => {
  test('320 px: the word on the map between its buttons; the choice open within the screen, each choice 44 px high', async () => {
    const page = await engine.open({ phone: 'narrowest (320 px)', tiles: { [kHost[kFirst]]: 403 } });
    await page.waitFor(() => !document.querySelector('.map-note').hidden);
    const boxes = (selector) => page.evaluate((chosen) => [...document.querySelectorAll(chosen)].filter((element) => element.getClientRects().length > 0)
      .map((element) => {
        const { left, top, right, bottom } = element.getBoundingClientRect();
        return { left, top, right, bottom };
      }), selector);
    const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const [note] = await boxes('.map-note');
    for (const button of await boxes('.leaflet-control-zoom a, .leaflet-control-layers-toggle')) {
      assert.ok(!overlap(note, button), `the note ${JSON.stringify(note)} over a button ${JSON.stringify(button)}`);
    }
    await page.evaluate(() => {
      document.querySelector('.leaflet-control-layers-toggle').click();
      return true;
    });
    const [map] = await boxes('#map');
    const [list] = await boxes('.leaflet-control-layers-expanded');
    assert.ok(list.left >= map.left && list.right <= map.right, `the choice ${JSON.stringify(list)} in the map ${JSON.stringify(map)}`);
    const choices = await boxes('.leaflet-control-layers-base label');
    assert.equal(choices.length, kBaseMaps.length);
    assert.ok(choices.every(({ top, bottom }) => bottom - top >= 44), JSON.stringify(choices));
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'sideways scroll');
    await closeClean(page);
  });
});
