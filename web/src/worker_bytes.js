// The worker's bytes in and out (src/worker.js runs the jobs): the pieces of
// a job's files, which the page reads and hands over as they are asked for,
// and the text of a conversion, gathered into Blobs on a thread of their own.

// The text is gathered into parts of this size, each made a Blob: making a
// Blob costs the browser less in fewer, larger parts.
const kBlobPartBytes = 16 * 1024 * 1024;
// The most gathering buffers kept for the next conversions.
const kSpareBuffers = 4;

// Making a Blob of a part costs the browser about as much as converting it,
// so Blobs are made on a thread of their own while the core goes on: each
// part goes there as a buffer given away, with its number, and comes back
// with its Blob, to be filled again (fresh memory costs more to write than
// memory written before). Where a worker may start no worker (WebKit on a
// page opened from disk), they are made here, between the core's pieces.
const kBlobMakerSource = `'use strict';
  onmessage = ({ data: { part, buffer, size } }) => {
    const blob = new Blob([new Uint8Array(buffer, 0, size)]);
    postMessage({ part, buffer, blob }, [buffer]);
  };`;
function startBlobMaker() {
  try {
    return new Worker(URL.createObjectURL(new Blob([kBlobMakerSource], { type: 'text/javascript' })));
  } catch {
    const here = {
      postMessage: ({ part, buffer, size }) => setTimeout(() => {
        here.onmessage({ data: { part, buffer, blob: new Blob([new Uint8Array(buffer, 0, size)]) } });
      }),
    };
    return here;
  }
}
const spareBuffers = [];
const blobsAwaited = new Map();  // part number: { made, failed }
let lastPart = 0;
let blobMaker = null;
// A maker that fails fails the Blobs it was making, and is replaced. It is
// not ended: the Blobs it made before may still be read.
function useBlobMaker() {
  const maker = startBlobMaker();
  blobMaker = maker;
  maker.onmessage = ({ data: { part, buffer, blob } }) => {
    if (spareBuffers.length < kSpareBuffers) spareBuffers.push(buffer);
    const awaited = blobsAwaited.get(part);
    blobsAwaited.delete(part);
    if (awaited) awaited.made(blob);
  };
  maker.onerror = (event) => {
    if (event.preventDefault) event.preventDefault();
    for (const { failed } of blobsAwaited.values()) failed(new Failure('download', event.message || 'no Blob could be made'));
    blobsAwaited.clear();
    if (blobMaker === maker) useBlobMaker();
  };
}
useBlobMaker();

// The pieces of files asked of the page and not yet come: `${id}/${index}`:
// { got, failed }. One at a time per file.
const piecesAwaited = new Map();

function pieceArrived({ id, file, bytes, size, done, failed }) {
  const key = `${id}/${file}`;
  const awaited = piecesAwaited.get(key);
  piecesAwaited.delete(key);
  if (!awaited) return;
  if (failed !== undefined) awaited.failed(new Error(failed));
  else awaited.got(done ? null : new Uint8Array(bytes, 0, size));
}

// A cancelled job waits for no piece.
function stopWaiting(id) {
  for (const [key, { failed }] of piecesAwaited) {
    if (key.startsWith(`${id}/`)) {
      piecesAwaited.delete(key);
      failed(new Cancelled());
    }
  }
}

// The file of index in job's files, read by the page: a stream of the pieces
// it hands over, the next one asked for while the core takes the last.
function fileOfPage(job, index, file) {
  return {
    name: file.name,
    size: file.size,
    stream: () => new ReadableStream({
      pull: async (controller) => {
        checkCancelled(job.id);
        const bytes = await new Promise((got, failed) => {
          piecesAwaited.set(`${job.id}/${index}`, { got, failed });
          self.postMessage({ kind: 'read', id: job.id, file: index });
        });
        if (bytes) controller.enqueue(bytes);
        else controller.close();
      },
      cancel: () => {
        piecesAwaited.delete(`${job.id}/${index}`);
        self.postMessage({ kind: 'stop', id: job.id, file: index });
      },
    }, { highWaterMark: 2 }),
  };
}

// The text of a conversion, copied out of the core's memory piece by piece
// and kept as Blobs, which the browser holds outside the worker's memory.
class TextParts {
  constructor() {
    this.parts = [];  // promises of Blobs
    this.buffer = null;
    this.filled = 0;
  }

  add(bytes) {
    for (let at = 0; at < bytes.length;) {
      this.buffer ||= new Uint8Array(spareBuffers.pop() || new ArrayBuffer(kBlobPartBytes));
      const taken = Math.min(bytes.length - at, kBlobPartBytes - this.filled);
      this.buffer.set(bytes.subarray(at, at + taken), this.filled);
      this.filled += taken;
      at += taken;
      if (this.filled === kBlobPartBytes) this.send();
    }
  }

  send() {
    if (this.filled > 0) {
      const part = ++lastPart;
      const made = new Promise((done, failed) => blobsAwaited.set(part, { made: done, failed }));
      // Its failure is told when the text is asked for, by blob(); till then it is no error of its own.
      made.catch(() => {});
      this.parts.push(made);
      blobMaker.postMessage({ part, buffer: this.buffer.buffer, size: this.filled }, [this.buffer.buffer]);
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
