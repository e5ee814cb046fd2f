// The page's zip files (src/shared/zip.js) under node, their entries made
// as the workers make them, stored and deflated, read back by unzip, Python's
// zipfile and 7-Zip: as the page makes them, and with every zip64 field a
// zip of more than 4 GiB or 65,534 entries needs, which the limit argument
// asks for at any size; their CRC-32; and the names of their entries, which
// Windows must be able to extract.
//
//   node --test zip_test.mjs
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { ZipEntryMaker, crc32, kDeflates, makeZip, windowsEntryNames } from '../src/shared/zip.js';
import { zipEntries } from './page_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'quorvane-zip-'));
after(() => rmSync(work, { recursive: true }));

// Bytes 0 to 255 over and over, long enough for several of the pieces an
// entry is made of to fall inside it; and a text as a track's, which
// deflates well.
const long = Buffer.alloc(1024 * 1024 + 100, 0).map((_, i) => i & 0xFF);
const track = Buffer.from(Array.from({ length: 20000 }, (_, i) =>
  `  55.${String(751244 + i).padStart(6, '0')},  37.618423,0,   145.2, 45678.${String(i % 1000).padStart(3, '0')}\r\n`).join(''));
const kEntries = [
  { name: 'tracks_bin.plt', bytes: Buffer.from('OziExplorer Track Point File Version 2.1\r\n') },
  { name: 'трек <&"\'>_bin.gpx', bytes: Buffer.from('<gpx/>\n') },  // a name in UTF-8
  { name: 'empty.kml', bytes: Buffer.alloc(0) },
  { name: 'folder_tracks_bin.geojson', bytes: long },
  { name: 'hike_bin.plt', bytes: track },
];

const kModified = Date.UTC(2026, 6, 14, 18, 32, 10);
const kPieceBytes = 65536;

// The entries made as a worker makes them, stored or deflated, all at once:
// a piece of each in turn, each valid only while it is added (the core
// writes its next piece there), the next added once the entry's deflater
// is ready for it.
async function madeEntries(entries, deflate) {
  const makers = entries.map(({ name }) => new ZipEntryMaker(name, kModified, deflate));
  const piece = new Uint8Array(kPieceBytes);
  const longest = Math.max(...entries.map(({ bytes }) => bytes.length));
  for (let at = 0; at < longest; at += kPieceBytes) {
    for (const [i, { bytes }] of entries.entries()) {
      if (at >= bytes.length) continue;
      const taken = Math.min(kPieceBytes, bytes.length - at);
      piece.set(bytes.subarray(at, at + taken));
      makers[i].add(piece.subarray(0, taken));
      piece.fill(0xAA);
      await makers[i].ready();
    }
  }
  return Promise.all(makers.map((maker) => maker.finish()));
}

const zip64Records = (bytes) => ({
  end: bytes.includes(Buffer.from([0x50, 0x4b, 0x06, 0x06])),
  locator: bytes.includes(Buffer.from([0x50, 0x4b, 0x06, 0x07])),
});

test('CRC-32 as zip files have it, whatever pieces it is computed in', () => {
  // The standard check value, and a zip's CRC of the same bytes by Python.
  assert.equal(crc32(0, Buffer.from('123456789')), 0xCBF43926);
  assert.equal(crc32(0, Buffer.alloc(0)), 0);
  const whole = crc32(0, long);
  for (const cut of [1, 7, 8, 9, 65536, long.length - 3]) {
    assert.equal(crc32(crc32(0, long.subarray(0, cut)), long.subarray(cut)), whole, `cut at ${cut}`);
  }
});

test('this node deflates as the page does where it can', () => assert.equal(kDeflates, true));

for (const deflate of [false, true]) {
  for (const [what, limit, zip64] of [
    ['as the page makes it, without zip64 fields', undefined, false],
    ['with zip64 fields for every size, offset and the count', 0, true],
    ['with zip64 fields for the offsets past the first entries', 60, true],
  ]) {
    test(`a zip ${deflate ? 'deflated' : 'stored'} ${what} unpacks to the same names and bytes in every reader`, async () => {
      const entries = await madeEntries(kEntries, deflate);
      const zip = makeZip(entries, limit);
      const path = join(work, `${deflate}-${limit}.zip`);
      const bytes = Buffer.from(await zip.arrayBuffer());
      writeFileSync(path, bytes);
      assert.equal(zip.type, 'application/zip');
      assert.deepEqual(zip64Records(bytes), { end: zip64, locator: zip64 });
      assert.deepEqual(entries.map((entry) => entry.method), kEntries.map(() => (deflate ? 8 : 0)));

      const unpacked = zipEntries(path);
      assert.deepEqual([...unpacked.keys()], kEntries.map(({ name }) => name));
      for (const { name, bytes: expected } of kEntries) assert.ok(unpacked.get(name).equals(expected), name);
      // The track's text deflated to a fraction of its size.
      const packed = entries.at(-1).data.size;
      assert.ok(deflate ? packed < track.length / 4 : packed === track.length, `${packed} of ${track.length} bytes`);
    });
  }
}

// CompressionStreams that fail: one that cannot be made, and one whose every
// write fails.
const kFailingStreams = [
  ['cannot be made', class { constructor() { throw new Error('no memory for a deflater'); } }],
  ['fails every write', class {
    constructor() {
      return new TransformStream({ transform: () => { throw new Error('no memory for a deflater'); } });
    }
  }],
];
for (const [what, Failing] of kFailingStreams) {
  test(`an entry whose CompressionStream ${what} fails to be made, saying why`, async () => {
    const { CompressionStream } = globalThis;
    globalThis.CompressionStream = Failing;
    try {
      await assert.rejects(madeEntries(kEntries.slice(3), true), { message: 'no memory for a deflater' });
    } finally {
      globalThis.CompressionStream = CompressionStream;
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
