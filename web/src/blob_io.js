// Reading Blobs and Files in pieces, and zip files made of Blobs: the
// worker's (src/worker.js), and plain enough to run under node for its tests.
import { numberedName } from './names.js';

// Hands the bytes of blob (a File too) to use(bytes) in order, in pieces of
// at most pieceBytes, until use returns false or throws (then so does this);
// bytes is valid until use returns. Only a piece of the blob is in memory at once.
//
// Read as a stream: several times faster than File.slice in pieces. Not with
// a reader that fills a buffer of ours ("byob"), faster still, because
// chromium 156 left such reads unanswered now and then after a few dozen files.
/**
 * @param {{ stream(): ReadableStream<Uint8Array> }} blob
 * @param {(bytes: Uint8Array) => boolean} use
 * @param {number} [pieceBytes]
 */
export async function readInPieces(blob, use, pieceBytes = 1024 * 1024) {
  const reader = blob.stream().getReader();
  let ended = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        ended = true;
        return;
      }
      for (let at = 0; at < value.length; at += pieceBytes) {
        if (!use(value.subarray(at, at + pieceBytes))) return;
      }
    }
  } finally {
    // The rest is not read; a stream that failed has nothing to cancel.
    if (!ended) await reader.cancel().catch(() => {});
  }
}

// The CRC-32 of zip files (polynomial 0xEDB88320), a table per byte value.
const kCrcTable = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  return table;
})();

/** @param {{ stream(): ReadableStream<Uint8Array> }} blob */
async function crc32(blob) {
  let crc = -1;
  await readInPieces(blob, (bytes) => {
    for (let i = 0; i < bytes.length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return true;
  });
  return (crc ^ -1) >>> 0;
}

// The largest size, offset and count the zip format's first fields hold;
// beyond, a field says so with all its bits set and the value is in the
// zip64 fields.
const kZip32Limit = 0xFFFFFFFF;
const kZip16Limit = 0xFFFF;

// A zip64 extra field holding values.
/** @param {number[]} values */
function zip64Field(values) {
  const field = new DataView(new ArrayBuffer(4 + 8 * values.length));
  field.setUint16(0, 0x0001, true);
  field.setUint16(2, 8 * values.length, true);
  values.forEach((value, i) => field.setBigUint64(4 + 8 * i, BigInt(value), true));
  return field;
}

// A date (milliseconds since 1970) as MS-DOS writes it into a zip: the local
// time and date in one 32-bit value, to the even second, held to the years
// the format has (1980 to 2107). A date not given is 1980-01-01 00:00.
/** @param {number} [milliseconds] */
function dosDateTime(milliseconds) {
  if (milliseconds === undefined) return 0x00210000;
  const date = new Date(Math.min(Math.max(milliseconds, new Date(1980, 0, 1).getTime()),
                                 new Date(2107, 11, 31, 23, 59, 58).getTime()));
  const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
  const day = ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
  return ((day << 16) | time) >>> 0;
}

// A zip file of entries [{ name, blob, modified, source }], a Blob: stored
// (method 0), names in UTF-8 (flag bit 11), each dated modified
// (milliseconds since 1970, as File.lastModified), the entries' own Blobs
// its parts, not copies, read from source where given (what reads blob's
// bytes where this thread cannot read blob itself).
// The zip64 fields are written only where a size, an offset or the count
// needs them; limit, for tests, makes them needed sooner. beforeEach() is
// called before each entry is read, and may throw to end the making.
/**
 * @param {{ name: string, blob: Blob, modified?: number, source?: { stream(): ReadableStream<Uint8Array> } }[]} entries
 * @param {number} [limit]
 * @param {() => void} [beforeEach]
 * @returns {Promise<Blob>}
 */
export async function makeZip(entries, limit = kZip32Limit, beforeEach = () => {}) {
  /** @type {BlobPart[]} */
  const parts = [];
  /** @type {(DataView<ArrayBuffer> | Uint8Array<ArrayBuffer>)[]} */
  const central = [];
  let offset = 0;
  const encoder = new TextEncoder();
  /** @param {number} signature @param {number} size */
  const record = (signature, size) => {
    const view = new DataView(new ArrayBuffer(size));
    view.setUint32(0, signature, true);
    return view;
  };
  for (const { name, blob, modified, source } of entries) {
    beforeEach();
    const nameBytes = encoder.encode(name);
    const crc = await crc32(source || blob);
    const bigSize = blob.size >= limit;
    const bigOffset = offset >= limit;
    const version = bigSize || bigOffset ? 45 : 20;  // 4.5: zip64; 2.0: stored and folders

    const local = record(0x04034b50, 30);
    local.setUint16(4, version, true);      // version needed
    local.setUint16(6, 0x0800, true);       // flags: UTF-8 names
    local.setUint16(8, 0, true);            // method: stored
    local.setUint32(10, dosDateTime(modified), true);  // time and date
    local.setUint32(14, crc, true);
    local.setUint32(18, bigSize ? kZip32Limit : blob.size, true);  // compressed size
    local.setUint32(22, bigSize ? kZip32Limit : blob.size, true);  // size
    local.setUint16(26, nameBytes.length, true);
    local.setUint16(28, bigSize ? 20 : 0, true);  // extra fields' length
    parts.push(local, nameBytes);
    // The local header's zip64 field holds both sizes, when they are too big.
    if (bigSize) parts.push(zip64Field([blob.size, blob.size]));
    parts.push(blob);

    // The central header's holds just the values too big, in this order.
    const big = [...(bigSize ? [blob.size, blob.size] : []), ...(bigOffset ? [offset] : [])];
    const entry = record(0x02014b50, 46);
    // Made by a Unix host, for a file readable by all: unzip takes the names
    // of entries made by MS-DOS for its code page, whatever flag bit 11 says.
    entry.setUint16(4, 0x0300 | version, true);  // made by
    for (let i = 6; i < 30; ++i) entry.setUint8(i, local.getUint8(i - 2));  // version needed to name length
    entry.setUint16(30, big.length > 0 ? 4 + 8 * big.length : 0, true);  // extra fields' length
    entry.setUint32(38, 0o100644 << 16 >>> 0, true);                     // a file, rw-r--r--
    entry.setUint32(42, bigOffset ? kZip32Limit : offset, true);         // where the local header starts
    central.push(entry, nameBytes);
    if (big.length > 0) central.push(zip64Field(big));

    offset += 30 + nameBytes.length + (bigSize ? 20 : 0) + blob.size;
  }

  const centralSize = central.reduce((size, part) => size + part.byteLength, 0);
  const bigEnd = entries.length >= Math.min(limit, kZip16Limit) || centralSize >= limit || offset >= limit;
  if (bigEnd) {
    const end64 = record(0x06064b50, 56);
    end64.setBigUint64(4, 44n, true);       // the size of the rest of this record
    end64.setUint16(12, 45, true);          // made by
    end64.setUint16(14, 45, true);          // version needed
    end64.setBigUint64(24, BigInt(entries.length), true);  // entries on this disk
    end64.setBigUint64(32, BigInt(entries.length), true);  // entries
    end64.setBigUint64(40, BigInt(centralSize), true);
    end64.setBigUint64(48, BigInt(offset), true);          // where the central directory starts
    const locator = record(0x07064b50, 20);
    locator.setBigUint64(8, BigInt(offset + centralSize), true);  // where that record starts
    locator.setUint32(16, 1, true);         // disks
    central.push(end64, locator);
  }
  const end = record(0x06054b50, 22);
  const count = bigEnd ? kZip16Limit : entries.length;
  end.setUint16(8, count, true);
  end.setUint16(10, count, true);
  end.setUint32(12, bigEnd ? kZip32Limit : centralSize, true);
  end.setUint32(16, bigEnd ? kZip32Limit : offset, true);
  return new Blob([...parts, ...central, end], { type: 'application/zip' });
}

// Characters no Windows file name may hold: control characters and \ / : * ? " < > |.
const kNotInWindowsNames = /[\u0000-\u001f\u007f\\/:*?"<>|]/g;
// Names Windows keeps for devices, with any extension.
const kWindowsDeviceNames = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i;

// The names, in order, each made valid as a file name on Windows: every
// character it cannot hold made "_", a dot or space at the end and a device
// name given a "_" after them; a name met again (letter case aside) is
// numbered (numberedName, src/names.js).
/** @param {string[]} names */
export function windowsEntryNames(names) {
  const taken = new Set();
  return names.map((given) => {
    const valid = given.replace(kNotInWindowsNames, '_').replace(/[. ]$/, '_') || '_';
    const unique = kWindowsDeviceNames.test(valid) ? valid.replace(/^[^.]*/, '$&_') : valid;
    let name = unique;
    for (let copy = 2; taken.has(name.toLowerCase()); ++copy) name = numberedName(unique, copy);
    taken.add(name.toLowerCase());
    return name;
  });
}
