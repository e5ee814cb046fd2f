// The page's zip files (src/blob_io.js) under node, read back by unzip: as
// the page makes them, and with every zip64 field a zip of more than 4 GiB or
// 65,534 entries needs, which the limit argument asks for at any size; and
// the names of their entries, which Windows must be able to extract.
//
//   node --test zip_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { makeZip, windowsEntryNames } from '../src/blob_io.js';

const work = mkdtempSync(join(tmpdir(), 'quorvane-zip-'));
after(() => rmSync(work, { recursive: true }));

// Bytes 0 to 255 over and over, long enough for a piece boundary of the
// CRC's reading (1 MiB) to fall inside the entry.
const long = Buffer.alloc(1024 * 1024 + 100, 0).map((_, i) => i & 0xFF);
const kEntries = [
  { name: 'tracks_bin.plt', bytes: Buffer.from('OziExplorer Track Point File Version 2.1\r\n') },
  { name: 'трек <&"\'>_bin.gpx', bytes: Buffer.from('<gpx/>\n') },  // a name in UTF-8
  { name: 'empty.kml', bytes: Buffer.alloc(0) },
  { name: 'folder_tracks_bin.geojson', bytes: long },
];

// unzip gives names in the locale's character set.
const unzip = (...args) => execFileSync('unzip', args, {
  env: { ...process.env, LC_ALL: 'C.UTF-8' }, maxBuffer: 64 * 1024 * 1024 });

const zip64Records = (bytes) => ({
  end: bytes.includes(Buffer.from([0x50, 0x4b, 0x06, 0x06])),
  locator: bytes.includes(Buffer.from([0x50, 0x4b, 0x06, 0x07])),
});

for (const [what, limit, zip64] of [
  ['as the page makes it, without zip64 fields', undefined, false],
  ['with zip64 fields for every size, offset and the count', 0, true],
  ['with zip64 fields for the offsets past the first entries', 60, true],
]) {
  test(`a zip ${what} unpacks to the same names and bytes`, async () => {
    const zip = await makeZip(kEntries.map(({ name, bytes }) => ({ name, blob: new Blob([bytes]) })), limit);
    const path = join(work, `${limit}.zip`);
    const bytes = Buffer.from(await zip.arrayBuffer());
    writeFileSync(path, bytes);
    assert.equal(zip.type, 'application/zip');
    assert.deepEqual(zip64Records(bytes), { end: zip64, locator: zip64 });

    unzip('-tq', path);  // every CRC and header agrees
    assert.equal(unzip('-Z1', path).toString().trim().split('\n').length, kEntries.length);
    for (const { name, bytes: expected } of kEntries) {
      assert.ok(unzip('-p', path, name.replace(/[[*?\\]/g, '\\$&')).equals(expected), name);
    }
  });
}

// Names as folders and files give them, each with the name Windows can hold.
const kWindowsNames = [
  ['logs_day1_tracks_bin.plt', 'logs_day1_tracks_bin.plt'],        // valid already
  ['a:b_tracks_bin.plt', 'a_b_tracks_bin.plt'],                      // a drive's colon
  ['q?"<>|*_tracks_bin.gpx', 'q_______tracks_bin.gpx'],               // wildcards, quotes, a pipe
  ['back\\slash.kml', 'back_slash.kml'],                             // a folder separator of Windows
  ['tab\there\u0001.geojson', 'tab_here_.geojson'],                  // control characters
  ['ends in a dot.', 'ends in a dot_'],                               // Windows drops a last dot
  ['ends in a space ', 'ends in a space_'],                           // and a last space
  ['CON.plt', 'CON_.plt'],                                            // a device's name
  ['Поход_tracks_bin.plt', 'Поход_tracks_bin.plt'],                  // letters of any script stay
  ['A_B_tracks_bin.plt', 'A_B_tracks_bin (2).plt'],                  // as a:b above, letter case aside
  ['a_b_tracks_bin.PLT', 'a_b_tracks_bin (3).PLT'],
];

test('zip entry names are valid on Windows and unique, letter case aside', () => {
  const names = windowsEntryNames(kWindowsNames.map(([given]) => given));
  assert.deepEqual(names, kWindowsNames.map(([, valid]) => valid));
  for (const name of names) {
    assert.doesNotMatch(name, /[\u0000-\u001f\\/:*?"<>|]|[. ]$/, name);
  }
  assert.equal(new Set(names.map((name) => name.toLowerCase())).size, names.length);
});
