// The worker's bytes in and out (src/worker.js runs the jobs): the pieces of
// a job's files, which the page reads and hands over as they are asked for,
// and the text of a conversion, gathered into Blobs on a thread of their own.
import { reasonOf } from './reason.js';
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
 * @typedef {{ postMessage(part: import('./messages.js').BlobPartMessage, transfer: Transferable[]): void,
 *             onmessage(answer: import('./messages.js').BlobMessage): void,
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
/** @param {import('./messages.js').BlobMessage} answer */
export function blobArrived(answer) {
  blobMaker.onmessage(answer);
}

// The pieces of files asked of the page and not yet come: `${id}/${index}`:
// { got, failed }. One at a time per file.
/** @type {Map<string, { got: (bytes: Uint8Array | null) => void, failed: (error: Error) => void }>} */
const piecesAwaited = new Map();

/** @param {Extract<import('./messages.js').ToWorker, { kind: 'piece' }>} piece */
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

// The text of a conversion, copied out of the core's memory piece by piece
// and kept as Blobs, which the browser holds outside the worker's memory.
export class TextParts {
  constructor() {
    /** @type {Promise<Blob>[]} */
    this.parts = [];
    /** @type {Uint8Array<ArrayBuffer> | null} */
    this.buffer = null;
    this.filled = 0;
  }

  /** @param {Uint8Array} bytes */
  add(bytes) {
    for (let at = 0; at < bytes.length;) {
      const buffer = this.buffer ||= new Uint8Array(spareBuffers.pop() || new ArrayBuffer(kBlobPartBytes));
      const taken = Math.min(bytes.length - at, kBlobPartBytes - this.filled);
      buffer.set(bytes.subarray(at, at + taken), this.filled);
      this.filled += taken;
      at += taken;
      if (this.filled === kBlobPartBytes) this.send();
    }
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
