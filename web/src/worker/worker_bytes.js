// The worker's bytes in and out (src/worker.js runs the jobs): the pieces of
// a job's files, which the page reads and hands over as they are asked for,
// and the text of a conversion, gathered into Blobs on a thread of their own.
import { reasonOf } from '../shared/reason.js';
import { Cancelled, Failure, checkCancelled, tellPage } from './worker_jobs.js';

// The text is gathered into parts of this size, each made a Blob: making a
// Blob costs the browser less in fewer, larger parts.
const kBlobPartBytes = 16 * 1024 * 1024;
// The most gathering buffers kept for the next conversions.
const kSpareBuffers = 4;

// Making a Blob of a part costs the browser about as much as converting it,
// so Blobs are made on a thread of their own while the core goes on, the
// Blob maker (src/blob_maker.js): each part goes there as a buffer given
// away, with its number, and comes back with its Blob, to be filled again
// (fresh memory costs more to write than memory written before). The page
// starts the Blob maker and passes the parts between the two: a worker may
// start no worker in every engine (WebKit on a page opened from disk, and
// Firefox under its test driver now and then blocked one that did for good),
// and a MessagePort between two workers would copy each part (Firefox carries
// a port's messages through its parent process). A worker's message to its
// page gives a buffer away without a copy.
/** @type {ArrayBuffer[]} */
const spareBuffers = [];
/** @type {Map<number, { made: (blob: Blob) => void, failed: (error: Error) => void }>} */
const blobsAwaited = new Map();  // part number: its Blob's promise's ends
let lastPart = 0;

/**
 * The Blob maker as this worker sees it: a part posted to it, each Blob
 * made or its failure heard. One that fails fails the Blobs it was making,
 * and the next part goes to a new one.
 * @typedef {{ postMessage(part: import('../shared/messages.js').BlobPartMessage, transfer: Transferable[]): void,
 *             onmessage(answer: import('../shared/messages.js').BlobMessage): void,
 *             onerror(event: { message?: string }): void }} BlobMaker
 * @returns {BlobMaker}
 */
function newBlobMaker() {
  /** @type {BlobMaker} */
  const maker = {
    postMessage: (part, transfer) => tellPage(part, transfer),
    onmessage: (answer) => {
      if ('failed' in answer) {
        maker.onerror({ message: answer.failed });
        return;
      }
      if (spareBuffers.length < kSpareBuffers) spareBuffers.push(answer.buffer);
      const awaited = blobsAwaited.get(answer.part);
      blobsAwaited.delete(answer.part);
      if (awaited) awaited.made(answer.blob);
    },
    onerror: (event) => {
      for (const { failed } of blobsAwaited.values()) failed(new Failure('download', event.message || 'no Blob could be made'));
      blobsAwaited.clear();
      if (blobMaker === maker) blobMaker = newBlobMaker();
    },
  };
  return maker;
}
let blobMaker = newBlobMaker();

// The Blob maker parts go to now: the page's tests make it fail.
export const currentBlobMaker = () => blobMaker;

// The page's answer to a part: its Blob, or why the Blob maker failed
// (every part it was making failed with it).
/** @param {import('../shared/messages.js').BlobMessage} answer */
export function blobArrived(answer) {
  blobMaker.onmessage(answer);
}

// The pieces of files asked of the page and not yet come: `${id}/${index}`:
// { got, failed }. One at a time per file.
/** @type {Map<string, { got: (bytes: Uint8Array | null) => void, failed: (error: Error) => void }>} */
const piecesAwaited = new Map();

/** @param {Extract<import('../shared/messages.js').ToWorker, { kind: 'piece' }>} piece */
export function pieceArrived(piece) {
  const key = `${piece.id}/${piece.file}`;
  const awaited = piecesAwaited.get(key);
  piecesAwaited.delete(key);
  if (!awaited) return;
  if ('failed' in piece) awaited.failed(new Error(piece.failed));
  else awaited.got('done' in piece ? null : new Uint8Array(piece.bytes, 0, piece.size));
}

// A cancelled job waits for no piece.
/** @param {number} id */
export function stopWaiting(id) {
  for (const [key, { failed }] of piecesAwaited) {
    if (key.startsWith(`${id}/`)) {
      piecesAwaited.delete(key);
      failed(new Cancelled());
    }
  }
}

/**
 * A file of a job as the worker reads it: its size, and a stream of its bytes.
 * @typedef {{ size: number, stream(): ReadableStream<Uint8Array> }} PageFile
 */
// The file of index in job's files, read by the page: a stream of the pieces
// it hands over, the next one asked for while the core takes the last.
/**
 * @param {{ id: number }} job
 * @param {number} index
 * @param {Blob} file
 * @returns {PageFile}
 */
export function fileOfPage(job, index, file) {
  return {
    size: file.size,
    stream: () => new ReadableStream({
      pull: async (controller) => {
        checkCancelled(job.id);
        /** @type {Uint8Array | null} */
        const bytes = await new Promise((got, failed) => {
          piecesAwaited.set(`${job.id}/${index}`, { got, failed });
          tellPage({ kind: 'read', id: job.id, file: index });
        });
        if (bytes) controller.enqueue(bytes);
        else controller.close();
      },
      cancel: () => {
        piecesAwaited.delete(`${job.id}/${index}`);
        tellPage({ kind: 'stop', id: job.id, file: index });
      },
    }, { highWaterMark: 2 }),
  };
}

// Text copied out of the core's memory into buffers of pieceBytes, each
// sent on (send(), each kind its own way) once it is full; a buffer is taken
// from spares where one is there.
class BufferedText {
  /**
   * @param {number} pieceBytes
   * @param {ArrayBuffer[]} spares
   */
  constructor(pieceBytes, spares) {
    this.pieceBytes = pieceBytes;
    this.spares = spares;
    /** @type {Uint8Array<ArrayBuffer> | null} */
    this.buffer = null;
    this.filled = 0;
  }

  // The next piece of the text, copied before add returns.
  /** @param {Uint8Array} bytes */
  add(bytes) {
    for (let at = 0; at < bytes.length;) {
      const buffer = this.buffer ||= new Uint8Array(this.spares.pop() || new ArrayBuffer(this.pieceBytes));
      const taken = Math.min(bytes.length - at, this.pieceBytes - this.filled);
      buffer.set(bytes.subarray(at, at + taken), this.filled);
      this.filled += taken;
      at += taken;
      if (this.filled === this.pieceBytes) this.send();
    }
  }

  send() {}
}

// The text of a conversion, copied out of the core's memory piece by piece
// and kept as Blobs, which the browser holds outside the worker's memory.
export class TextParts extends BufferedText {
  constructor() {
    super(kBlobPartBytes, spareBuffers);
    /** @type {Promise<Blob>[]} */
    this.parts = [];
  }

  send() {
    if (this.buffer && this.filled > 0) {
      const part = ++lastPart;
      /** @type {Promise<Blob>} */
      const made = new Promise((done, failed) => blobsAwaited.set(part, { made: done, failed }));
      // Its failure is told when the text is asked for, by blob(); till then it is no error of its own.
      made.catch(() => {});
      this.parts.push(made);
      const { buffer } = this.buffer;
      blobMaker.postMessage({ kind: 'blob part', part, buffer, size: this.filled }, [buffer]);
      this.buffer = null;
      this.filled = 0;
    }
  }

  // Saved, never shown: a type the browser shows would let it open the text
  // in place of saving it.
  async blob() {
    this.send();
    try {
      return new Blob(await Promise.all(this.parts), { type: 'application/octet-stream' });
    } catch (error) {
      throw error instanceof Failure ? error : new Failure('download', reasonOf(error));
    }
  }
}

// A zip's entries are deflated on threads of their own, the deflaters
// (src/deflater.js), as many as the device has cores, up to four: deflating
// costs several times what converting does, and a batch's entries are
// deflated side by side while the core writes the next. The page starts them
// and passes the pieces between, as it does for the Blob maker. Each piece
// is a buffer given away, which comes back once the deflater has taken it.
const kDeflaters = Math.max(1, Math.min(4, navigator.hardwareConcurrency || 1));
const kDeflatePieceBytes = 1024 * 1024;
// The most text sent to a deflater and not yet taken: the core writes on
// while that much waits, so that it can run ahead to the next entry.
const kDeflaterWindow = 8 * 1024 * 1024;
// Every piece that comes back is kept to be filled again, as many as can be
// away at once: fresh buffers, given away and dropped by the thousand, cost
// the browser far more memory before they are collected.
const kSparePieces = kDeflaters * (kDeflaterWindow / kDeflatePieceBytes + 1);
/** @type {ArrayBuffer[]} */
const sparePieces = [];
const sentToDeflater = new Array(kDeflaters).fill(0);  // bytes sent to each and not yet taken
/** @type {(() => void)[][]} */
const roomAwaited = sentToDeflater.map(() => []);      // each deflater's waits for room
/** @type {Map<number, DeflatedEntry>} */
const deflating = new Map();  // the entries sent and not yet answered, by number
let lastEntry = 0;

// A deflater's answer about an entry.
/** @param {import('../shared/messages.js').DeflatedMessage} answer */
export function deflatedArrived(answer) {
  if ('buffer' in answer && sparePieces.length < kSparePieces) sparePieces.push(answer.buffer);
  const entry = deflating.get(answer.entry);
  if (entry) entry.answered(answer);
}

/**
 * A zip entry deflated by a deflater, its text handed over as the core
 * writes it, as a ZipEntryMaker (src/blob_io.js) would make it.
 */
export class DeflatedEntry extends BufferedText {
  /**
   * @param {string} name
   * @param {number} modified
   */
  constructor(name, modified) {
    super(kDeflatePieceBytes, sparePieces);
    this.name = name;
    this.modified = modified;
    this.number = ++lastEntry;
    // The deflater with the least text waiting.
    this.deflater = sentToDeflater.indexOf(Math.min(...sentToDeflater));
    this.waiting = 0;  // bytes of this entry sent and not yet taken
    /** @type {import('../shared/messages.js').DeflatedMessage | null} */
    this.answer = null;  // the deflater's last word on it: deflated, or failed
    /** @type {(answer: { crc: number, size: number, data: Blob }) => void} */
    this.done = () => {};
    /** @type {(error: Error) => void} */
    this.failed = () => {};
    /** @type {Promise<{ crc: number, size: number, data: Blob }>} */
    this.deflated = new Promise((done, failed) => Object.assign(this, { done, failed }));
    // Its failure is told by finish(); till then it is no error of its own.
    this.deflated.catch(() => {});
    deflating.set(this.number, this);
  }

  send() {
    if (!this.buffer || this.filled === 0) return;
    // One that failed sends no more: its text goes nowhere.
    if (this.answer) {
      this.filled = 0;
      return;
    }
    const { buffer } = this.buffer;
    this.waiting += this.filled;
    sentToDeflater[this.deflater] += this.filled;
    tellPage({ kind: 'deflate', deflater: this.deflater, entry: this.number, buffer, size: this.filled }, [buffer]);
    this.buffer = null;
    this.filled = 0;
  }

  // Resolves once this entry's deflater has room: the text is added no
  // faster than the deflaters take it.
  ready() {
    if (sentToDeflater[this.deflater] <= kDeflaterWindow) return Promise.resolve();
    return new Promise((room) => roomAwaited[this.deflater].push(() => room(undefined)));
  }

  // Bytes of this entry no longer waiting at its deflater.
  /** @param {number} size */
  release(size) {
    this.waiting -= size;
    sentToDeflater[this.deflater] -= size;
    if (sentToDeflater[this.deflater] <= kDeflaterWindow) {
      for (const room of roomAwaited[this.deflater].splice(0)) room();
    }
  }

  /** @param {import('../shared/messages.js').DeflatedMessage} answer */
  answered(answer) {
    if ('buffer' in answer) {
      this.release(answer.size);
      return;
    }
    deflating.delete(this.number);
    this.answer = answer;
    this.release(this.waiting);
    if ('failed' in answer) this.failed(new Failure('download', answer.failed));
    else this.done(answer);
  }

  // The entry, once deflated; rejects with a Failure when it could not be.
  /** @returns {Promise<import('../shared/blob_io.js').ZipEntry>} */
  async finish() {
    this.send();
    if (!this.answer) tellPage({ kind: 'deflate', deflater: this.deflater, entry: this.number, end: true });
    const { crc, size, data } = await this.deflated;
    return { name: this.name, modified: this.modified, crc, size, method: 8, data };
  }
}
