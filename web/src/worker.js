// The page's worker: converts one file at a time with the core (QuorvaneCore,
// the emscripten module before this script), reading the file in pieces so
// that only a piece of it is in memory at once.
//
// A job, posted by the page, is one of
// - { id, kind: 'convert', file, name, format, keepText, outline, outputPathsOf }:
//   name is the track's name (for PLT the description of its line 5); format
//   "plt", "gpx", "kml" or "geojson"; keepText: whether the text is wanted (a
//   Blob) or only the counts; outline: whether the points to draw are wanted;
//   outputPathsOf: a path to give the output paths of (MakeOutputPath), if any.
//   Answers { id, progress } now and then (0 to 1), then { id, done: true,
//   converted, pointsWritten, pointsLeftOut, text, outline, outputPaths }.
// - { id, kind: 'zip', entries: [{ name, blob }] }: answers { id, zip }, a
//   Blob of a zip file that stores the entries uncompressed.
// A job that fails answers { id, failed }, its reason.
'use strict';

// The text is gathered into parts of this size, each made a Blob: making a
// Blob costs the browser less in fewer, larger parts.
const kBlobPartBytes = 16 * 1024 * 1024;
// The most gathering buffers kept for the next conversions.
const kSpareBuffers = 4;
// The most bytes of the file handed to the core at once.
const kPieceBytes = 1024 * 1024;

const ready = QuorvaneCore();
let jobs = Promise.resolve();

self.onmessage = (event) => {
  const job = event.data;
  jobs = jobs.then(() => ready).then((core) => (job.kind === 'zip' ? zip(job) : convert(core, job))).then(
    (answer) => self.postMessage(answer),
    (error) => self.postMessage({ id: job.id, failed: String(error && error.message || error) }));
};

// Copies a JavaScript string into the core's memory as UTF-8; free() it.
function allocateText(core, text) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  return at;
}

// Making a Blob of a part costs the browser about as much as converting it,
// so Blobs are made on a thread of their own while the core goes on: each
// part goes there as a buffer given away, and comes back with its Blob, to be
// filled again (fresh memory costs more to write than memory written before).
const blobMaker = new Worker(URL.createObjectURL(new Blob([`
  onmessage = ({ data: { buffer, size } }) => {
    const blob = new Blob([new Uint8Array(buffer, 0, size)]);
    postMessage({ buffer, blob }, [buffer]);
  };`], { type: 'text/javascript' })));
const spareBuffers = [];
const blobsAwaited = [];  // { made, failed } of each part, in the order sent
blobMaker.onmessage = ({ data: { buffer, blob } }) => {
  if (spareBuffers.length < kSpareBuffers) spareBuffers.push(buffer);
  blobsAwaited.shift().made(blob);
};
blobMaker.onerror = (event) => {
  for (const { failed } of blobsAwaited.splice(0)) failed(new Error(event.message || 'no Blob could be made'));
};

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
      this.parts.push(new Promise((made, failed) => blobsAwaited.push({ made, failed })));
      blobMaker.postMessage({ buffer: this.buffer.buffer, size: this.filled }, [this.buffer.buffer]);
      this.buffer = null;
      this.filled = 0;
    }
  }

  async blob(type) {
    this.send();
    return new Blob(await Promise.all(this.parts), { type });
  }
}

async function convert(core, job) {
  const format = allocateText(core, job.format);
  const formatCode = core._quorvane_format(format);
  core._free(format);
  if (formatCode < 0) throw new Error(`no format ${job.format}`);

  const text = job.keepText ? new TextParts() : null;
  core.onText = text ? (at, size) => text.add(core.HEAPU8.subarray(at, at + size)) : () => {};

  const name = allocateText(core, job.name);
  core._quorvane_start(formatCode, name, job.outline ? 1 : 0);
  core._free(name);

  const file = job.file;
  const piece = core._malloc(kPieceBytes);
  try {
    let read = 0;
    let lastProgress = 0;
    await readInPieces(file, (bytes) => {
      core.HEAPU8.set(bytes, piece);
      read += bytes.length;
      if (!core._quorvane_feed(piece, bytes.length)) return false;
      const now = Date.now();
      if (now - lastProgress > 100) {
        self.postMessage({ id: job.id, progress: read / file.size });
        lastProgress = now;
      }
      return true;
    }, kPieceBytes);
  } finally {
    core._free(piece);
  }
  const converted = core._quorvane_finish() === 1;
  core.onText = null;

  const answer = {
    id: job.id,
    done: true,
    converted,
    pointsWritten: core._quorvane_points_written(),
    pointsLeftOut: core._quorvane_points_left_out(),
    // Saved, never shown: a type the browser shows would let it open the text
    // in place of saving it.
    text: text ? await text.blob('application/octet-stream') : null,
    outline: null,
  };
  if (job.outline) {
    const count = core._quorvane_outline_drawn_count();
    const at = core._quorvane_outline_drawn() / 8;
    answer.outline = {
      positions: core._quorvane_outline_positions(),
      lengthKm: core._quorvane_outline_length_km(),
      bounds: [0, 1, 2, 3].map((side) => core._quorvane_outline_bound(side)),
      drawn: core.HEAPF64.slice(at, at + 2 * count),
      boundsText: [0, 1, 2, 3].map((side) => core.UTF8ToString(core._quorvane_outline_bound_text(side))),
    };
  }
  if (job.outputPathsOf !== undefined) {
    answer.outputPaths = {};
    const path = allocateText(core, job.outputPathsOf);
    for (const extension of ['plt', 'gpx', 'kml', 'geojson']) {
      const at = allocateText(core, extension);
      answer.outputPaths[extension] = core.UTF8ToString(core._quorvane_output_path(path, at));
      core._free(at);
    }
    core._free(path);
  }
  return answer;
}

async function zip(job) {
  return { id: job.id, zip: await makeZip(job.entries) };
}
