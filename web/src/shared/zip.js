// Zip files: each entry made from its text as it comes (its CRC-32,
// deflated or stored) by the worker that converts it, then the entries put
// together by the page. Plain enough to run under node for its tests.
import { numberedName } from './names.js';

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
 * A zip entry made: its name, date (milliseconds since 1970), CRC-32 and size
 * of its text, and its data as stored (method 0) or deflated (8).
 * @typedef {{ name: string, modified?: number, crc: number, size: number, method: 0 | 8, data: Blob }} ZipEntry
 */

/**
 * Makes an entry of a zip from its text as it comes, a piece at a time: its
 * CRC-32 computed as the piece passes, the piece deflated where deflate is
 * true (CompressionStream's 'deflate-raw'), else stored, into Blob parts.
 */
export class ZipEntryMaker {
  /**
   * @param {string} name
   * @param {number | undefined} modified
   * @param {boolean} deflate
   */
  constructor(name, modified, deflate) {
    this.name = name;
    this.modified = modified;
    const gatherer = this.gatherer = new BlobParts();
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
  // node's CompressionStream does). A failure to deflate it is told by
  // ready() and finish().
  /** @param {Uint8Array} bytes */
  add(bytes) {
    this.crc = crc32(this.crc, bytes);
    this.size += bytes.length;
    if (!this.writer) {
      this.gatherer.add(bytes);
      return;
    }
    this.writer.write(bytes.slice()).catch(() => {});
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

// The type of a download's Blob: saved, never shown, as a type the browser
// shows would let it open the text in place of saving it.
export const kSavedType = 'application/octet-stream';

// What it is given, copied into one buffer of partBytes, made a Blob part
// each time it is full and filled again: text held by the browser as it
// comes, outside the thread's memory, leaving no pieces behind to be
// collected (a Blob copies its parts as it is made). A part that cannot be
// made fails the whole when it is asked for.
export class BlobParts {
  constructor(partBytes = 4 * 1024 * 1024) {
    /** @type {Blob[]} */
    this.parts = [];
    this.buffer = new Uint8Array(partBytes);
    this.filled = 0;
    /** @type {unknown} */
    this.failure = null;
  }

  // The next bytes, copied before add returns.
  /** @param {Uint8Array} bytes */
  add(bytes) {
    for (let at = 0; at < bytes.length;) {
      const taken = Math.min(bytes.length - at, this.buffer.length - this.filled);
      this.buffer.set(bytes.subarray(at, at + taken), this.filled);
      this.filled += taken;
      at += taken;
      if (this.filled === this.buffer.length) this.flush();
    }
  }

  flush() {
    try {
      if (this.filled > 0 && !this.failure) this.parts.push(new Blob([this.buffer.subarray(0, this.filled)]));
    } catch (error) {
      this.failure = error;
    }
    this.filled = 0;
  }

  // Everything given, as one Blob; of kSavedType where type is not given.
  async blob(type = kSavedType) {
    this.flush();
    if (this.failure) throw this.failure;
    return new Blob(this.parts, { type });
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

/** @param {number} signature @param {number} size */
function record(signature, size) {
  const view = new DataView(new ArrayBuffer(size));
  view.setUint32(0, signature, true);
  return view;
}

// A zip file written an entry at a time, as its parts: names in UTF-8 (flag
// bit 11), the entries' data Blobs its parts, not copies. add() gives an
// entry's local header and data, to follow those before; end(), the central
// directory, after the last. The zip64 fields are written only where a size,
// an offset or the count needs them; limit, for tests, makes them needed
// sooner.
export class ZipWriter {
  /** @param {number} [limit] */
  constructor(limit = kZip32Limit) {
    this.limit = limit;
    /** @type {(DataView<ArrayBuffer> | Uint8Array<ArrayBuffer>)[]} */
    this.central = [];
    this.offset = 0;
    this.count = 0;
    this.encoder = new TextEncoder();
  }

  /**
   * @param {ZipEntry} entry
   * @returns {BlobPart[]}
   */
  add({ name, modified, crc, size, method, data }) {
    const { limit, offset } = this;
    const nameBytes = this.encoder.encode(name);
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
    /** @type {BlobPart[]} */
    const parts = [local, nameBytes];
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
    this.central.push(entry, nameBytes);
    if (big.length > 0) this.central.push(zip64Field(big));

    this.offset += 30 + nameBytes.length + (bigSize ? 20 : 0) + packed;
    ++this.count;
    return parts;
  }

  /** @returns {BlobPart[]} */
  end() {
    const { limit, offset, count, central } = this;
    const centralSize = central.reduce((size, part) => size + part.byteLength, 0);
    const bigEnd = count >= Math.min(limit, kZip16Limit) || centralSize >= limit || offset >= limit;
    /** @type {BlobPart[]} */
    const parts = [...central];
    if (bigEnd) {
      const end64 = record(0x06064b50, 56);
      end64.setBigUint64(4, 44n, true);       // the size of the rest of this record
      end64.setUint16(12, 45, true);          // made by
      end64.setUint16(14, 45, true);          // version needed
      end64.setBigUint64(24, BigInt(count), true);  // entries on this disk
      end64.setBigUint64(32, BigInt(count), true);  // entries
      end64.setBigUint64(40, BigInt(centralSize), true);
      end64.setBigUint64(48, BigInt(offset), true);  // where the central directory starts
      const locator = record(0x07064b50, 20);
      locator.setBigUint64(8, BigInt(offset + centralSize), true);  // where that record starts
      locator.setUint32(16, 1, true);         // disks
      parts.push(end64, locator);
    }
    const end = record(0x06054b50, 22);
    const counted = bigEnd ? kZip16Limit : count;
    end.setUint16(8, counted, true);
    end.setUint16(10, counted, true);
    end.setUint32(12, bigEnd ? kZip32Limit : centralSize, true);
    end.setUint32(16, bigEnd ? kZip32Limit : offset, true);
    parts.push(end);
    return parts;
  }
}

// A zip file of entries, a Blob (ZipWriter's parts).
/**
 * @param {ZipEntry[]} entries
 * @param {number} [limit]
 * @returns {Blob}
 */
export function makeZip(entries, limit = kZip32Limit) {
  const writer = new ZipWriter(limit);
  return new Blob([...entries.flatMap((entry) => writer.add(entry)), ...writer.end()], { type: 'application/zip' });
}

// Characters no Windows file name may hold: control characters and \ / : * ? " < > |.
const kNotInWindowsNames = /[\u0000-\u001f\u007f\\/:*?"<>|]/g;
// Names Windows keeps for devices, with any extension.
const kWindowsDeviceNames = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i;

// Names given in order, each made valid as a file name on Windows: every
// character it cannot hold made "_", a dot or space at the end and a device
// name given a "_" after them; a name met again (letter case aside) is
// numbered (numberedName, src/names.js). The namer remembers the names it
// gave.
export function windowsEntryNamer() {
  const taken = new Set();
  /** @param {string} given */
  return (given) => {
    const valid = given.replace(kNotInWindowsNames, '_').replace(/[. ]$/, '_') || '_';
    const unique = kWindowsDeviceNames.test(valid) ? valid.replace(/^[^.]*/, '$&_') : valid;
    let name = unique;
    for (let copy = 2; taken.has(name.toLowerCase()); ++copy) name = numberedName(unique, copy);
    taken.add(name.toLowerCase());
    return name;
  };
}

/** @param {string[]} names */
export const windowsEntryNames = (names) => names.map(windowsEntryNamer());
