// Reading Blobs and Files in pieces, and zip files: each entry made from its
// text as it comes (its CRC-32, deflated or stored), then the entries put
// together. The worker's (src/worker.js), and plain enough to run under node
// for its tests.
import { numberedName } from './names.js';

// Hands the bytes of blob (a File too) to use(bytes) in order, in pieces of
// at most pieceBytes, until use returns (or resolves to) false or throws
// (then so does this); bytes is valid until use returns. Only a piece of the
// blob is in memory at once.
//
// Read as a stream: several times faster than File.slice in pieces. Not with
// a reader that fills a buffer of ours ("byob"), faster still, because
// chromium 156 left such reads unanswered now and then after a few dozen files.
/**
 * @param {{ stream(): ReadableStream<Uint8Array> }} blob
 * @param {(bytes: Uint8Array) => boolean | Promise<boolean>} use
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
        if (!(await use(value.subarray(at, at + pieceBytes)))) return;
      }
    }
  } finally {
    // The rest is not read; a stream that failed has nothing to cancel.
    if (!ended) await reader.cancel().catch(() => {});
  }
}

// The CRC-32 of zip files (polynomial 0xEDB88320), eight bytes a step: a
// table for each of the eight places of a byte in the step, so that a
// step's bytes are looked up independently of each other.
const kCrcTables = (() => {
  const tables = new Int32Array(8 * 256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c;
  }
  for (let n = 0; n < 256; ++n) {
    for (let t = 1; t < 8; ++t) tables[256 * t + n] = tables[tables[256 * (t - 1) + n] & 0xFF] ^ (tables[256 * (t - 1) + n] >>> 8);
  }
  return tables;
})();

/**
 * The CRC-32 of bytes following that of the bytes before them, crc (of
 * none: 0).
 * @param {number} crc
 * @param {Uint8Array} bytes
 * @returns {number}
 */
export function crc32(crc, bytes) {
  const t = kCrcTables;
  let c = ~crc;
  let i = 0;
  for (const end = bytes.length - 8; i <= end; i += 8) {
    const low = c ^ (bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24);
    c = t[1792 + (low & 0xFF)] ^ t[1536 + ((low >>> 8) & 0xFF)] ^ t[1280 + ((low >>> 16) & 0xFF)] ^ t[1024 + (low >>> 24)] ^
      t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
  }
  for (; i < bytes.length; ++i) c = t[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return ~c >>> 0;
}

// Whether this engine deflates as a zip's method 8 does ('deflate-raw'),
// found once: Firefox before 113 and Safari before 16.4 have no such
// CompressionStream, and their zips store their entries.
export const kDeflates = (() => {
  try {
    new CompressionStream('deflate-raw');
    return true;
  } catch {
    return false;
  }
})();

/**
 * Where a zip entry's data goes as it is made: its bytes added (valid only
 * while add runs), then all of them as one Blob.
 * @typedef {{ add(bytes: Uint8Array): void, blob(): Promise<Blob> }} Gatherer
 */
/**
 * A zip entry made: its name, date (milliseconds since 1970), CRC-32 and size
 * of its text, and its data as stored (method 0) or deflated (8).
 * @typedef {{ name: string, modified?: number, crc: number, size: number, method: 0 | 8, data: Blob }} ZipEntry
 */

/**
 * Makes an entry of a zip from its text as it comes, a piece at a time: its
 * CRC-32 computed as the piece passes, the piece deflated where deflate is
 * true (CompressionStream's 'deflate-raw'), else stored, into gatherer.
 */
export class ZipEntryMaker {
  /**
   * @param {string} name
   * @param {number | undefined} modified
   * @param {boolean} deflate
   * @param {Gatherer} gatherer
   */
  constructor(name, modified, deflate, gatherer) {
    this.name = name;
    this.modified = modified;
    this.gatherer = gatherer;
    this.crc = 0;
    this.size = 0;
    /** @type {WritableStreamDefaultWriter<BufferSource> | null} */
    this.writer = null;
    /** @type {Promise<void>} */
    this.pumped = Promise.resolve();
    if (deflate) {
      const stream = new CompressionStream('deflate-raw');
      this.writer = stream.writable.getWriter();
      this.pumped = (async () => {
        const reader = stream.readable.getReader();
        for (let read = await reader.read(); !read.done; read = await reader.read()) gatherer.add(read.value);
      })();
      // Its failure is told by finish(); till then it is no error of its own.
      this.pumped.catch(() => {});
    }
  }

  // The next piece of the text, copied before add returns (the deflater
  // takes it later, and may hold a chunk after its write has resolved, as
  // node's CompressionStream does). Resolves once the deflater has taken it,
  // or rejects with its failure, which finish() tells too.
  /**
   * @param {Uint8Array} bytes
   * @returns {Promise<void>}
   */
  add(bytes) {
    this.crc = crc32(this.crc, bytes);
    this.size += bytes.length;
    if (!this.writer) {
      this.gatherer.add(bytes);
      return Promise.resolve();
    }
    const written = this.writer.write(bytes.slice());
    written.catch(() => {});
    return written;
  }

  // Resolves once the deflater has taken what it was given but a piece or
  // two: the text is added no faster than it is deflated.
  ready() {
    return this.writer ? this.writer.ready : Promise.resolve();
  }

  /** @returns {Promise<ZipEntry>} */
  async finish() {
    if (this.writer) await this.writer.close();
    await this.pumped;
    const { name, modified, crc, size } = this;
    return { name, modified, crc, size, method: this.writer ? 8 : 0, data: await this.gatherer.blob() };
  }
}

/**
 * What a deflater (src/deflater.js) hears: a piece of an entry's text
 * (size bytes of buffer, given away), or the entry's end; and what it says:
 * a piece taken (its buffer given back), the entry deflated (its text's
 * CRC-32 and size, its data), or why it could not be.
 * @typedef {{ entry: number, buffer: ArrayBuffer, size: number } | { entry: number, end: true }} DeflaterPiece
 * @typedef {{ entry: number, buffer: ArrayBuffer, size: number }
 *   | { entry: number, crc: number, size: number, data: Blob }
 *   | { entry: number, failed: string }} DeflaterAnswer
 */

// A deflater's work, on whichever thread runs it: each entry's pieces, in
// the order they come, deflated by a ZipEntryMaker of its own, several
// entries at once. A piece's buffer is given back once the deflater has
// taken it, so that the sender sends no faster than it deflates (and fills
// it again). An entry that fails takes no more pieces and is said failed
// once.
/**
 * @param {(answer: DeflaterAnswer, transfer?: Transferable[]) => void} reply
 * @returns {(piece: DeflaterPiece) => void}
 */
export function deflaterOf(reply) {
  /** @type {Map<number, ZipEntryMaker | null>} */
  const makers = new Map();  // the entries open: their makers, null for one failed
  /** @type {(entry: number, error: unknown) => void} */
  const failed = (entry, error) => {
    if (makers.get(entry) === null) return;
    makers.set(entry, null);
    reply({ entry, failed: error instanceof Error ? error.message : String(error) });
  };
  return (piece) => {
    const { entry } = piece;
    let maker = makers.get(entry);
    if (maker === undefined) {
      try {
        maker = new ZipEntryMaker('', undefined, true, new BlobGatherer());
      } catch (error) {
        maker = null;
        failed(entry, error);
      }
      makers.set(entry, maker);
    }
    if ('end' in piece) {
      makers.delete(entry);
      if (maker) maker.finish().then(({ crc, size, data }) => reply({ entry, crc, size, data }), (error) => failed(entry, error));
      return;
    }
    const taken = () => reply({ entry, buffer: piece.buffer, size: piece.size }, [piece.buffer]);
    if (maker) {
      maker.add(new Uint8Array(piece.buffer, 0, piece.size)).then(taken, (error) => {
        failed(entry, error);
        taken();
      });
    } else {
      taken();
    }
  };
}

// A Gatherer that copies what it is given into one buffer, made a Blob each
// time it is full and filled again: the deflater's output is held by the
// browser as it comes, and leaves no pieces behind to be collected.
const kGatheredBytes = 4 * 1024 * 1024;
class BlobGatherer {
  constructor() {
    /** @type {Blob[]} */
    this.blobs = [];
    this.buffer = new Uint8Array(kGatheredBytes);
    this.filled = 0;
  }

  /** @param {Uint8Array} bytes */
  add(bytes) {
    for (let at = 0; at < bytes.length;) {
      const taken = Math.min(bytes.length - at, kGatheredBytes - this.filled);
      this.buffer.set(bytes.subarray(at, at + taken), this.filled);
      this.filled += taken;
      at += taken;
      if (this.filled === kGatheredBytes) this.flush();
    }
  }

  flush() {
    this.blobs.push(new Blob([this.buffer.subarray(0, this.filled)]));
    this.filled = 0;
  }

  async blob() {
    if (this.filled > 0) this.flush();
    return new Blob(this.blobs);
  }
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

// A zip file of entries, a Blob: names in UTF-8 (flag bit 11), the entries'
// data Blobs its parts, not copies. The zip64 fields are written only where
// a size, an offset or the count needs them; limit, for tests, makes them
// needed sooner.
/**
 * @param {ZipEntry[]} entries
 * @param {number} [limit]
 * @returns {Blob}
 */
export function makeZip(entries, limit = kZip32Limit) {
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
  for (const { name, modified, crc, size, method, data } of entries) {
    const nameBytes = encoder.encode(name);
    const packed = data.size;
    const bigSize = size >= limit || packed >= limit;
    const bigOffset = offset >= limit;
    const version = bigSize || bigOffset ? 45 : 20;  // 4.5: zip64; 2.0: deflate and folders

    const local = record(0x04034b50, 30);
    local.setUint16(4, version, true);      // version needed
    local.setUint16(6, 0x0800, true);       // flags: UTF-8 names
    local.setUint16(8, method, true);       // 0 stored, 8 deflated
    local.setUint32(10, dosDateTime(modified), true);  // time and date
    local.setUint32(14, crc, true);
    local.setUint32(18, bigSize ? kZip32Limit : packed, true);  // compressed size
    local.setUint32(22, bigSize ? kZip32Limit : size, true);    // size
    local.setUint16(26, nameBytes.length, true);
    local.setUint16(28, bigSize ? 20 : 0, true);  // extra fields' length
    parts.push(local, nameBytes);
    // The local header's zip64 field holds both sizes, when either is too big.
    if (bigSize) parts.push(zip64Field([size, packed]));
    parts.push(data);

    // The central header's holds both sizes, then the offset, where too big.
    const big = [...(bigSize ? [size, packed] : []), ...(bigOffset ? [offset] : [])];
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

    offset += 30 + nameBytes.length + (bigSize ? 20 : 0) + packed;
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
