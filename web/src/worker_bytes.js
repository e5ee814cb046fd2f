// The worker's bytes in and out (src/worker.js runs the jobs): the pieces of
// a job's files, which the page reads and hands over as they are asked for,
// and the text of a conversion, gathered into Blobs on a thread of their own.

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
const spareBuffers = [];
const blobsAwaited = new Map();  // part number: { made, failed }
let lastPart = 0;
let blobMaker = null;
// The Blob maker as this worker sees it. One that fails fails the Blobs it
// was making, and the next part goes to a new one.
function useBlobMaker() {
  const maker = {
    postMessage: ({ part, buffer, size }, transfer) => self.postMessage({ kind: 'blob part', part, buffer, size }, transfer),
  };
  blobMaker = maker;
  maker.onmessage = ({ data: { part, buffer, blob, failed } }) => {
    if (failed !== undefined) {
      maker.onerror({ message: failed });
      return;
    }
    if (spareBuffers.length < kSpareBuffers) spareBuffers.push(buffer);
    const awaited = blobsAwaited.get(part);
    blobsAwaited.delete(part);
    if (awaited) awaited.made(blob);
  };
  maker.onerror = (event) => {
    for (const { failed } of blobsAwaited.values()) failed(new Failure('download', event.message || 'no Blob could be made'));
    blobsAwaited.clear();
    if (blobMaker === maker) useBlobMaker();
  };
}
useBlobMaker();

// The page's answer to a part: { part, buffer, blob }, or { part, failed }
// when the Blob maker failed (every part it was making failed with it).
function blobArrived(answer) {
  blobMaker.onmessage({ data: answer });
}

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
