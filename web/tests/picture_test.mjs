// The trip as a picture, in one engine and origin (engines.mjs, as
// page_test.mjs): "Picture (PNG)" saves a PNG of the map named after the
// trip, at least 1,600 × 1,000 px, fitted to the tracks shown until the
// person moves the map, then of their view; each shown track in its colour
// with its marks, a hidden one left out; on the tiles' grey where the tiles
// come, with their attribution, on the map's plain ground offline, refused,
// with no map, or once servers that stop answering are waited for no
// longer; the trip's name and the scale on it; made anew as the
// tracks shown or the view change; said aloud, in both languages.
//
//   QUORVANE_PAGE=Quorvane.html QUORVANE_TRACKS2PLT=tracks2plt \
//   QUORVANE_ENGINE=chromium|firefox|webkit QUORVANE_ORIGIN=file|http \
//   node --test picture_test.mjs
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { kTileHosts } from './engines.mjs';
import { chooseMap, closeClean, kHeader, point, readPng, settled, useEngine, writeTree } from './page_support.mjs';

const engine = useEngine();

// Three walks due east, each 1,000 points 400 longitude codes (about 2 m)
// apart, the second 1 km north of the first and the third 1 km north of it.
const kLatitudeCodesPerKm = 2 ** 32 / 360 / 111.19493;
const eastward = (north) => {
  const bytes = [...kHeader];
  for (let i = 0; i < 1000; ++i) bytes.push(...point(0x1AC03994 + i * 400, 0x27A53449 + Math.round(north * kLatitudeCodesPerKm)));
  return bytes;
};
const kTrip = 'Алтай 2026';
const root = writeTree(Object.fromEntries([0, 1, 2].map((day) => [`${kTrip}/day${day + 1}/tracks.bin`, eastward(day)])));
after(() => rmSync(root, { recursive: true }));

// The tiles' grey (engines.mjs answers every tile with a 1x1 PNG of it), the
// map's plain ground (page.css), the start and end marks' fill.
const kTileGrey = [220, 220, 220];
const kGround = [0xE8, 0xEC, 0xEF];
const kMarks = [[0x1A, 0x96, 0x41], [0xD7, 0x19, 0x1C]];
const rgb = (hex) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
// A line's colour as drawn over ground: at the map's opacity, 0.9.
const over = (colour, ground) => colour.map((value, i) => Math.round(0.9 * value + 0.1 * ground[i]));

// How many pixels of a picture are colour, each channel within 3 of it.
function pixelsOf({ rgba }, colour) {
  let count = 0;
  for (let at = 0; at < rgba.length; at += 4) {
    if (Math.abs(rgba[at] - colour[0]) <= 3 && Math.abs(rgba[at + 1] - colour[1]) <= 3 && Math.abs(rgba[at + 2] - colour[2]) <= 3) ++count;
  }
  return count;
}

// The share of the pixels in a box of a picture ([left, top, width, height])
// that are bright (each channel 245 or more): the boxes of words drawn on it
// (white, 0.85 opaque), not the ground, the tiles nor a track.
function brightIn({ width, rgba }, [left, top, boxWidth, boxHeight]) {
  let bright = 0;
  for (let y = top; y < top + boxHeight; ++y) {
    for (let x = left; x < left + boxWidth; ++x) if (Math.min(...rgba.subarray(4 * (y * width + x), 4 * (y * width + x) + 3)) >= 245) ++bright;
  }
  return bright / (boxWidth * boxHeight);
}
// Where a picture of 1,600 × 1,000 px has its words: the trip's name at the
// top left, the scale at the bottom left, the tiles' attribution at the
// bottom right.
const kNameBox = [16, 16, 120, 50];
const kScaleBox = [16, 950, 100, 34];
const kAttributionBox = [1480, 962, 110, 30];

// The trip's three days on the page, the second hidden: the tracks as the page holds them.
async function tripShown(page) {
  await page.setFolder('#pick-folder', join(root, kTrip));
  await settled(page, 3);
  await page.click('#list > li:nth-child(2) .shown');
  await page.waitFor(() => window.quorvanePage.tracks()[1].shown === false);
  return page.evaluate(() => window.quorvanePage.tracks());
}

// Saves the picture: its name, its pixels, and what was said aloud.
async function picture(page) {
  const saved = await page.download('#picture');
  const announced = await page.evaluate(() => document.querySelector('#announcer').textContent);
  return { name: saved.name, image: readPng(saved.bytes), announced };
}

// What a picture shows of tracks over ground: more than half of it the
// ground, each shown track's colour and both marks in it, a hidden track's not.
function assertShows(image, tracks, ground) {
  assert.ok(pixelsOf(image, ground) > image.width * image.height / 2,
            `the ground ${ground} under ${pixelsOf(image, ground)} of ${image.width * image.height} pixels`);
  for (const track of tracks) {
    const drawn = pixelsOf(image, over(rgb(track.colour), ground));
    if (track.shown) assert.ok(drawn > 100, `${track.name} (${track.colour}) drawn in ${drawn} pixels`);
    else assert.equal(drawn, 0, `${track.name} (${track.colour}), hidden, drawn`);
  }
  for (const mark of kMarks) assert.ok(pixelsOf(image, mark) > 20, `a mark of ${mark}`);
}

describe('the trip as a picture', () => {
  const kGrounds = [
    { what: 'the tiles answered: on the tiles\' grey', tiles: true, map: null, ground: kTileGrey },
    { what: 'offline, every tile failing: on the map\'s plain ground', tiles: false, map: null, ground: kGround },
    { what: 'no map chosen: on the map\'s plain ground', tiles: true, map: 'none', ground: kGround },
    { what: 'every tile refused by its server: on the map\'s plain ground', tiles: Object.fromEntries(kTileHosts.map((host) => [host, 403])),
      map: null, ground: kGround },
    { what: 'servers that stop answering: on the map\'s plain ground once the tiles are waited for no longer',
      tiles: true, then: Object.fromEntries(kTileHosts.map((host) => [host, 'never'])), map: null, ground: kGround },
  ];
  for (const { what, tiles, then, map, ground } of kGrounds) {
    test(`${what}; 1,600 × 1,000 px fitted to the tracks shown, named after the trip, with the scale, ` +
         `the attribution where a tile is drawn; said aloud`, async () => {
      const page = await engine.open({ tiles });
      if (then) page.tiles = then;
      if (map) await chooseMap(page, map);
      const tracks = await tripShown(page);
      const { name, image, announced } = await picture(page);
      assert.equal(name, `${kTrip}.png`);
      assert.deepEqual([image.width, image.height], [1600, 1000]);
      assertShows(image, tracks, ground);
      assert.ok(brightIn(image, kNameBox) > 0.4 && brightIn(image, kScaleBox) > 0.4, 'the name and the scale drawn');
      if (ground === kTileGrey) assert.ok(brightIn(image, kAttributionBox) > 0.4, 'the attribution drawn');
      else assert.equal(brightIn(image, kAttributionBox), 0, 'an attribution drawn without tiles');
      assert.equal(announced, `Saved ${kTrip}.png.`);
      await closeClean(page);
    });
  }

  test('made anew as a track is hidden and as the person moves the map, then of their view; in Russian', async () => {
    const page = await engine.open();
    const tracks = await tripShown(page);
    assertShows((await picture(page)).image, tracks, kTileGrey);
    await page.click('#list > li:nth-child(3) .shown');
    await page.waitFor(() => window.quorvanePage.tracks()[2].shown === false);
    const fewer = await page.evaluate(() => window.quorvanePage.tracks());
    assertShows((await picture(page)).image, fewer, kTileGrey);

    // Zoomed in by the map's button: the picture is of the view, enlarged
    // to at least 1,600 × 1,000 px.
    const before = await page.evaluate(() => window.quorvanePage.view());
    await page.click('.leaflet-control-zoom-in');
    await page.waitFor((view) => window.quorvanePage.view() !== view && !document.querySelector('.leaflet-zoom-anim'), before);
    const [width, height] = await page.evaluate(() => [document.querySelector('#map').clientWidth, document.querySelector('#map').clientHeight]);
    const enlarged = Math.max(1, 1600 / width, 1000 / height);
    const { image } = await picture(page);
    assert.deepEqual([image.width, image.height], [Math.ceil(width * enlarged), Math.ceil(height * enlarged)], `a map of ${width} × ${height} px`);
    assert.ok(image.width >= 1600 && image.height >= 1000);

    await page.click('[data-language="ru"]');
    assert.equal(await page.evaluate(() => document.querySelector('#picture').textContent), 'Картинка (PNG)');
    assert.equal((await picture(page)).announced, `Сохранён ${kTrip}.png.`);
    await closeClean(page);
  });
});
