// The page's worker: runs the core (QuorvaneCore, the emscripten module before
// this script, made from the WebAssembly the page compiled) on one job at a
// time, each file handed over by the page in pieces as they are asked for,
// so that only a piece of it is in memory at once. The core counts, measures
// and writes; this script only moves bytes between the page, the core and
// Blobs (those bytes in and out are in src/worker_bytes.js, joined after
// this).
//
// A job, posted by the page, is one of
// - { id, kind: 'look', file, path, simplify }: the first look at a file, one
//   pass that writes no text. Answers { id, report, outline, outputPaths }:
//   the core's figures, the outline of the points a download holds (with
//   simplify, in metres, those simplifying keeps; 0 keeps all) and the output
//   paths MakeOutputPath gives path for each format.
// - { id, kind: 'convert', file, format, path, output, simplify }: the file,
//   at path, as one document of format ("plt", "gpx", "kml" or "geojson")
//   saved as output, its track named as the core names it for those (for PLT
//   the description of its line 5). Answers { id, report, text }, text a Blob.
// - { id, kind: 'merge', format, name, simplify, files: [{ file, path }],
//   positions }: the files as one document of format called name, each
//   track named after its path, written in the order the core gives for
//   positions (each file's report.pointsWritten from a look with the same
//   simplify). Answers { id, reports, text }, reports in the order of files.
// - { id, kind: 'zip', entries: [{ name, blob, modified }] }: answers
//   { id, zip }, a Blob of a zip file that stores the entries uncompressed,
//   under their names made valid on Windows (windowsEntryNames), dated modified.
// - { id, kind: 'order', paths }: answers { id, order }, the indices of paths
//   in the order a folder walk gives them (the core's), as soon as the core
//   is there, ahead of the jobs queued.
// - { kind: 'cancel', ids }: the jobs of those ids, running or waiting, end
//   at once and answer { id, cancelled: true }.
// - { kind: 'core', module }: the core's WebAssembly.Module, compiled by the
//   page; every job waits for it.
// - { kind: 'blob', part, buffer, blob }: the Blob the page's Blob maker made
//   of a part of a conversion's text, which the worker sent as { kind: 'blob
//   part', part, buffer, size } (src/worker_bytes.js); { kind: 'blob', part,
//   failed } when the Blob maker failed.
// The files of a job (and a zip's Blobs) are read by the page, not here: a
// File or Blob given to a worker cannot be read in it in every engine (WebKit
// refuses it on a page opened from disk), while the page's own thread reads
// it in all of them. For the next piece of a job's file (its index in the
// job's files or entries; 0 for look and convert) the worker asks { kind: 'read', id, file }; the page answers
// { kind: 'piece', id, file, bytes, size } (size bytes of the ArrayBuffer
// bytes, given away), { kind: 'piece', id, file, done: true } at its end or
// { kind: 'piece', id, file, failed } when it cannot be read. It asks
// { kind: 'stop', id, file } when it reads no more of it.
//
// What goes wrong beside a job (a request the page's policy refused) is told
// as { kind: 'problem', text }; how far the core's making came, as
// { kind: 'step', step }. Its first statement says { kind: 'alive' };
// once its core is made it says { kind: 'ready' }, or { kind: 'unloadable',
// reason } when the core cannot be made.
// A job answers { id, progress } now and then (0 to 1). A job that fails
// answers { id, failed, why }: its reason, and why it failed: "read" (the
// file), "core" (the core stopped), "download" (no Blob could be made), or
// "format" (a track file of a text format, the reason naming it).

// The most bytes of the file handed to the core at once.
const kPieceBytes = 1024 * 1024;
const kFormats = ['plt', 'gpx', 'kml', 'geojson'];


class Failure extends Error {
  constructor(why, reason) {
    super(reason);
    this.why = why;
  }
}
class Cancelled extends Error {}

// The core: the emscripten module before this script (QuorvaneCore), made
// from the WebAssembly the page compiled once and hands over, so that no
// worker compiles it again and the loader fetches nothing (a fetch of a
// data: URL is refused by the page's policy). Each job waits for it,
// however long a slow device takes.
let coreModule = null;
function startCore() {
  return new Promise((resolve, reject) => {
    QuorvaneCore({
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(coreModule, imports).then((instance) => {
          self.postMessage({ kind: 'step', step: 'instantiated' });
          receive(instance, coreModule);
        }, reject);
        return {};
      },
    }).then(resolve, reject);
  });
}
let coreArrived;
let ready = new Promise((resolve) => { coreArrived = resolve; }).then(startCore);
// The page hears once whether the core loaded: { kind: 'ready' }, or
// { kind: 'unloadable', reason }, after which it sends no more jobs.
let coreLoaded = false;
ready.then(() => {
  coreLoaded = true;
  self.postMessage({ kind: 'ready' });
}, (error) => self.postMessage({ kind: 'unloadable', reason: reasonOf(error) }));
let queue = Promise.resolve();
const cancelled = new Set();

self.addEventListener('securitypolicyviolation', (event) => {
  self.postMessage({ kind: 'problem', text: `${event.violatedDirective} refused ${event.blockedURI}` });
});

self.onmessage = (event) => {
  const job = event.data;
  if (job.kind === 'piece') {
    pieceArrived(job);
    return;
  }
  if (job.kind === 'core') {
    self.postMessage({ kind: 'step', step: 'module arrived' });
    coreModule = job.module;
    coreArrived();
    return;
  }
  if (job.kind === 'blob') {
    blobArrived(job);
    return;
  }
  // A folder's order is wanted before its files can be listed: answered
  // once the core is there, not behind the jobs queued.
  if (job.kind === 'order') {
    ready.then((core) => self.postMessage(order(core, job)),
               (error) => self.postMessage({ id: job.id, failed: reasonOf(error), why: 'core' }));
    return;
  }
  if (job.kind === 'cancel') {
    for (const id of job.ids) {
      cancelled.add(id);
      stopWaiting(id);
    }
    return;
  }
  const kinds = { look, convert, merge, zip };
  queue = queue.then(async () => {
    if (cancelled.delete(job.id)) return { id: job.id, cancelled: true };
    return kinds[job.kind](await ready, job);
  }).then(
    (answer) => self.postMessage(answer),
    (error) => {
      if (error instanceof Cancelled) {
        self.postMessage({ id: job.id, cancelled: true });
        return;
      }
      const failure = error instanceof Failure ? error : new Failure('core', reasonOf(error));
      // A core that stopped (a WebAssembly trap, an abort) cannot go on: the
      // next job gets a fresh one. One that never loaded is the page's to tell.
      if (failure.why === 'core' && coreLoaded) ready = startCore();
      self.postMessage({ id: job.id, failed: failure.message, why: failure.why });
    }).finally(() => {
      cancelled.delete(job.id);
      stopWaiting(job.id);
    });
};

const reasonOf = (error) => String(error && error.message || error);

// Ends the job of id, when the page has cancelled it.
function checkCancelled(id) {
  if (cancelled.has(id)) throw new Cancelled();
}

// Copies a JavaScript string into the core's memory as UTF-8; free() it.
function allocateText(core, text) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  return at;
}

function formatCode(core, name) {
  const at = allocateText(core, name);
  const code = core._quorvane_format(at);
  core._free(at);
  if (code < 0) throw new Failure('core', `no format ${name}`);
  return code;
}

// Feeds file to the core (quorvane_feed), telling the page how far it came
// as part of progress (from done to done + share of 1).
async function feedFile(core, job, file, progress = { done: 0, share: 1 }) {
  const piece = core._malloc(kPieceBytes);
  try {
    let read = 0;
    let lastProgress = 0;
    // What went wrong in the core (or the job was cancelled), as against
    // in reading the file.
    let stopped = null;
    await readInPieces(file, (bytes) => {
      try {
        checkCancelled(job.id);
        core.HEAPU8.set(bytes, piece);
        read += bytes.length;
        if (!core._quorvane_feed(piece, bytes.length)) return false;
      } catch (error) {
        stopped = error;
        throw error;
      }
      const now = Date.now();
      if (now - lastProgress > 100) {
        self.postMessage({ id: job.id, progress: progress.done + progress.share * read / file.size });
        lastProgress = now;
      }
      return true;
    }, kPieceBytes).catch((error) => {
      throw error === stopped || error instanceof Cancelled ? error : new Failure('read', reasonOf(error));
    });
  } finally {
    core._free(piece);
  }
  checkCancelled(job.id);
}

// The core's report of the file just finished: its status, its figures and
// its warnings, by the names the core gives them.
const finish = (core) => JSON.parse(core.UTF8ToString(core._quorvane_finish()));

// Collects the text the core hands over into a TextParts.
function gatherText(core) {
  const text = new TextParts();
  core.onText = (at, size) => text.add(core.HEAPU8.subarray(at, at + size));
  return text;
}

async function look(core, job) {
  core.onText = () => {};
  core._quorvane_look(job.simplify, job.file.size);
  await feedFile(core, job, fileOfPage(job, 0, job.file));
  const report = finish(core);
  // A track file of a text format is refused: nothing is made of it.
  if (report.status === 'otherFormat') throw new Failure('format', report.textFormat);
  const count = core._quorvane_outline_drawn_count();
  const at = core._quorvane_outline_drawn() / 8;
  const outline = {
    positions: core._quorvane_outline_positions(),
    lengthKm: core._quorvane_outline_length_km(),
    keptLengthKm: core._quorvane_outline_kept_length_km(),
    drawn: core.HEAPF64.slice(at, at + 2 * count),
    boundsText: [0, 1, 2, 3].map((side) => core.UTF8ToString(core._quorvane_outline_bound_text(side))),
  };
  const outputPaths = {};
  const path = allocateText(core, job.path);
  for (const extension of kFormats) {
    const extensionAt = allocateText(core, extension);
    outputPaths[extension] = core.UTF8ToString(core._quorvane_output_path(path, extensionAt));
    core._free(extensionAt);
  }
  core._free(path);
  return { id: job.id, report, outline, outputPaths };
}

async function convert(core, job) {
  const format = formatCode(core, job.format);
  const text = gatherText(core);
  const path = allocateText(core, job.path);
  const output = allocateText(core, job.output);
  core._quorvane_convert(format, core._quorvane_track_name(format, path, output), job.simplify, job.file.size);
  core._free(path);
  core._free(output);
  await feedFile(core, job, fileOfPage(job, 0, job.file));
  const report = finish(core);
  core.onText = null;
  return { id: job.id, report, text: await text.blob() };
}

async function merge(core, job) {
  const format = formatCode(core, job.format);
  const count = job.files.length;
  const positions = core._malloc(8 * Math.max(count, 1));
  core.HEAPF64.set(job.positions, positions / 8);
  const orderAt = core._quorvane_merge_order(format, positions, count) / 4;
  const order = [...core.HEAPU32.subarray(orderAt, orderAt + count)];
  core._free(positions);

  const text = gatherText(core);
  const name = allocateText(core, job.name);
  core._quorvane_document(format, name);
  core._free(name);
  const reports = new Array(count);
  for (const [step, index] of order.entries()) {
    const { file, path } = job.files[index];
    const trackName = allocateText(core, path);
    core._quorvane_track(trackName, job.simplify, file.size);
    core._free(trackName);
    await feedFile(core, job, fileOfPage(job, index, file), { done: step / count, share: 1 / count });
    reports[index] = finish(core);
  }
  core._quorvane_document_finish();
  core.onText = null;
  return { id: job.id, reports, text: await text.blob() };
}

async function zip(core, job) {
  try {
    const names = windowsEntryNames(job.entries.map((entry) => entry.name));
    // The Blobs came from the page, which reads them: WebKit lets a worker of
    // a page opened from disk read no Blob the page gave it.
    const entries = job.entries.map((entry, i) => ({ ...entry, name: names[i], source: fileOfPage(job, i, entry.blob) }));
    return { id: job.id, zip: await makeZip(entries, undefined, () => checkCancelled(job.id)) };
  } catch (error) {
    throw error instanceof Failure || error instanceof Cancelled ? error : new Failure('download', reasonOf(error));
  }
}

// The order of job.paths (a folder's files) in which tracks2plt and the
// dialog take them: their indices, sorted by the core's PathBefore.
function order(core, job) {
  const paths = job.paths.map((path) => allocateText(core, path));
  const before = (a, b) => core._quorvane_path_before(paths[a], paths[b]) === 1;
  const sorted = job.paths.map((_, i) => i).sort((a, b) => (before(a, b) ? -1 : before(b, a) ? 1 : 0));
  for (const path of paths) core._free(path);
  return { id: job.id, order: sorted };
}
