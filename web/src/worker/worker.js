// The page's worker: runs the core (QuorvaneCore, the emscripten module before
// this script, made from the WebAssembly the page compiled) on one job at a
// time, each file handed over by the page in pieces as they are asked for,
// so that only a piece of it is in memory at once. The core counts, measures
// and writes; this script only moves bytes between the page, the core and
// Blobs (those bytes in and out are src/worker_bytes.js's). What it hears
// and says is declared in src/messages.js.
import { ZipEntryMaker, kDeflates, makeZip, readInPieces, windowsEntryNames } from '../shared/blob_io.js';
import { kFormats } from '../shared/messages.js';
import { reasonOf } from '../shared/reason.js';
import { DeflatedEntry, TextParts, blobArrived, currentBlobMaker, deflatedArrived, fileOfPage, pieceArrived, stopWaiting } from './worker_bytes.js';
import { Cancelled, Failure, cancelled, checkCancelled, tellPage } from './worker_jobs.js';

/**
 * @typedef {import('../shared/messages.js').JobKind} JobKind
 * @typedef {import('../shared/messages.js').ToWorker} ToWorker
 * @typedef {import('./worker_bytes.js').PageFile} PageFile
 */
/**
 * @template {JobKind} K
 * @typedef {import('../shared/messages.js').SentJob<K>} SentJob
 */
/**
 * @template {JobKind} K
 * @typedef {import('../shared/messages.js').AnswerOf<K>} AnswerOf
 */

// The most bytes of the file handed to the core at once.
const kPieceBytes = 1024 * 1024;

// The core: the emscripten module before this script (QuorvaneCore), made
// from the WebAssembly the page compiled once and hands over, so that no
// worker compiles it again and the loader fetches nothing (a fetch of a
// data: URL is refused by the page's policy). Each job waits for it,
// however long a slow device takes.
/** @type {WebAssembly.Module | null} */
let coreModule = null;
/** @returns {Promise<Core>} */
function startCore() {
  return new Promise((resolve, reject) => {
    QuorvaneCore({
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(/** @type {WebAssembly.Module} */ (coreModule), imports).then((instance) => {
          tellPage({ kind: 'step', step: 'instantiated' });
          receive(instance, coreModule);
        }, reject);
        return {};
      },
    }).then(resolve, reject);
  });
}
/** @type {() => void} */
let coreArrived = () => {};
let ready = new Promise((resolve) => { coreArrived = () => resolve(undefined); }).then(startCore);
// The page hears once whether the core loaded: ready, or unloadable (why),
// after which it sends no more jobs.
let coreLoaded = false;
ready.then(() => {
  coreLoaded = true;
  tellPage({ kind: 'ready' });
}, (error) => tellPage({ kind: 'unloadable', reason: reasonOf(error) }));
/** @type {Promise<unknown>} */
let queue = Promise.resolve();

self.addEventListener('securitypolicyviolation', (event) => {
  const { violatedDirective, blockedURI } = /** @type {SecurityPolicyViolationEvent} */ (event);
  tellPage({ kind: 'problem', text: `${violatedDirective} refused ${blockedURI}` });
});

// The jobs by kind, each given the core; the page's tests put faults in
// them (quorvaneWorker, below).
const jobs = { look, convert, merge, zip };

/** @param {MessageEvent<ToWorker>} event */
self.onmessage = (event) => {
  const job = event.data;
  if (job.kind === 'piece') {
    pieceArrived(job);
    return;
  }
  if (job.kind === 'core') {
    tellPage({ kind: 'step', step: 'module arrived' });
    coreModule = job.module;
    coreArrived();
    return;
  }
  if (job.kind === 'blob') {
    blobArrived(job);
    return;
  }
  if (job.kind === 'deflated') {
    deflatedArrived(job);
    return;
  }
  // A folder's order is wanted before its files can be listed: answered
  // once the core is there, not behind the jobs queued.
  if (job.kind === 'order') {
    ready.then((core) => tellPage({ kind: 'answered', id: job.id, answer: order(core, job) }),
               (error) => tellPage({ kind: 'failed', id: job.id, failed: reasonOf(error), why: 'core' }));
    return;
  }
  if (job.kind === 'cancel') {
    for (const id of job.ids) {
      cancelled.add(id);
      stopWaiting(id);
    }
    return;
  }
  queue = queue.then(async () => {
    if (cancelled.delete(job.id)) throw new Cancelled();
    const core = await ready;
    // Each kind's own job: TypeScript cannot follow the kind through an index.
    return jobs[job.kind](core, /** @type {any} */ (job));
  }).then(
    (answer) => tellPage({ kind: 'answered', id: job.id, answer }),
    (error) => {
      if (error instanceof Cancelled) {
        tellPage({ kind: 'cancelled', id: job.id });
        return;
      }
      const failure = error instanceof Failure ? error : new Failure('core', reasonOf(error));
      // A core that stopped (a WebAssembly trap, an abort) cannot go on: the
      // next job gets a fresh one. One that never loaded is the page's to tell.
      if (failure.why === 'core' && coreLoaded) ready = startCore();
      tellPage({ kind: 'failed', id: job.id, failed: failure.message, why: failure.why });
    }).finally(() => {
      cancelled.delete(job.id);
      stopWaiting(job.id);
    });
};

// Copies a JavaScript string into the core's memory as UTF-8; free() it.
/**
 * @param {Core} core
 * @param {string} text
 */
function allocateText(core, text) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  return at;
}

/**
 * @param {Core} core
 * @param {string} name
 */
function formatCode(core, name) {
  const at = allocateText(core, name);
  const code = core._quorvane_format(at);
  core._free(at);
  if (code < 0) throw new Failure('core', `no format ${name}`);
  return code;
}

// Feeds file to the core (quorvane_feed), telling the page how far it came
// as part of progress (from done to done + share of 1); between() is awaited
// after each piece.
/**
 * @param {Core} core
 * @param {{ id: number }} job
 * @param {PageFile} file
 * @param {() => Promise<void>} [between]
 */
async function feedFile(core, job, file, progress = { done: 0, share: 1 }, between = undefined) {
  const piece = core._malloc(kPieceBytes);
  try {
    let read = 0;
    let lastProgress = 0;
    // What went wrong in the core (or the job was cancelled), as against
    // in reading the file.
    /** @type {unknown} */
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
        tellPage({ kind: 'progress', id: job.id, progress: progress.done + progress.share * read / file.size });
        lastProgress = now;
      }
      return between ? between().then(() => true) : true;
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
/**
 * @param {Core} core
 * @returns {import('../shared/messages.js').Report}
 */
const finish = (core) => JSON.parse(core.UTF8ToString(core._quorvane_finish()));

// Hands each piece of text the core writes to add, valid while add runs.
/**
 * @param {Core} core
 * @param {(bytes: Uint8Array) => void} add
 */
function handTextTo(core, add) {
  core.onText = (at, size) => add(core.HEAPU8.subarray(at, at + size));
}

/**
 * Converts file, the index-th of job's, into a document of format, its
 * track named as the core names it for path saved as output, simplified to
 * simplify metres (0: not at all); each piece of its text is handed to add,
 * valid while add runs, and between() awaited after each piece of the file.
 * Returns the core's report.
 * @param {Core} core
 * @param {{ id: number }} job
 * @param {number} index
 * @param {File} file
 * @param {{ format: import('../shared/messages.js').Format, path: string, output: string, simplify: number }} document
 * @param {(bytes: Uint8Array) => void} add
 * @param {{ done: number, share: number }} [progress]
 * @param {() => Promise<void>} [between]
 */
async function convertInto(core, job, index, file, { format, path, output, simplify }, add, progress, between) {
  const code = formatCode(core, format);
  handTextTo(core, add);
  const pathAt = allocateText(core, path);
  const outputAt = allocateText(core, output);
  core._quorvane_convert(code, core._quorvane_track_name(code, pathAt, outputAt), simplify, file.size);
  core._free(pathAt);
  core._free(outputAt);
  try {
    await feedFile(core, job, fileOfPage(job, index, file), progress, between);
    return finish(core);
  } finally {
    core.onText = null;
  }
}

/**
 * @param {Core} core
 * @param {SentJob<'look'>} job
 * @returns {Promise<AnswerOf<'look'>>}
 */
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
  const path = allocateText(core, job.path);
  const outputPath = (/** @type {string} */ extension) => {
    const extensionAt = allocateText(core, extension);
    const made = core.UTF8ToString(core._quorvane_output_path(path, extensionAt));
    core._free(extensionAt);
    return made;
  };
  const outputPaths = /** @type {Record<import('../shared/messages.js').Format, string>} */ (
    Object.fromEntries(kFormats.map((format) => [format, outputPath(format)])));
  core._free(path);
  return { report, outline, outputPaths };
}

/**
 * @param {Core} core
 * @param {SentJob<'convert'>} job
 * @returns {Promise<AnswerOf<'convert'>>}
 */
async function convert(core, job) {
  const text = new TextParts();
  const report = await convertInto(core, job, 0, job.file, job, (bytes) => text.add(bytes));
  return { report, text: await text.blob() };
}

/**
 * @param {Core} core
 * @param {SentJob<'merge'>} job
 * @returns {Promise<AnswerOf<'merge'>>}
 */
async function merge(core, job) {
  const format = formatCode(core, job.format);
  const count = job.files.length;
  const positions = core._malloc(8 * Math.max(count, 1));
  core.HEAPF64.set(job.positions, positions / 8);
  const orderAt = core._quorvane_merge_order(format, positions, count) / 4;
  const order = [...core.HEAPU32.subarray(orderAt, orderAt + count)];
  core._free(positions);

  const text = new TextParts();
  handTextTo(core, (bytes) => text.add(bytes));
  const name = allocateText(core, job.name);
  core._quorvane_document(format, name);
  core._free(name);
  /** @type {import('../shared/messages.js').Report[]} */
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
  return { reports, text: await text.blob() };
}

/**
 * Every format of every file of job in one zip, each entry's text deflated
 * as the core writes it where this engine deflates (else stored), its CRC
 * computed as it passes, its compressed text gathered into Blobs: no text is
 * held whole or read twice. The deflaters deflate the entries side by side
 * while the core writes the next ones. A file that cannot be read, or whose
 * entries could not be made, is left out, and said in failed; a core that
 * stops fails the zip.
 * @param {Core} core
 * @param {SentJob<'zip'>} job
 * @returns {Promise<AnswerOf<'zip'>>}
 */
async function zip(core, job) {
  /** @type {AnswerOf<'zip'>['failed']} */
  const failed = [];
  /** @param {number} index @param {unknown} error */
  const fileFailed = (index, error) => {
    if (!(error instanceof Failure) || error.why === 'core') throw error;
    failed.push({ index, why: error.why, reason: error.message });
  };
  /** @type {{ index: number, made: Promise<import('../shared/blob_io.js').ZipEntry>[] }[]} */
  const converted = [];
  const total = job.files.length * kFormats.length;
  for (const [index, { file, path, names, modified }] of job.files.entries()) {
    /** @type {Promise<import('../shared/blob_io.js').ZipEntry>[]} */
    const made = [];
    try {
      for (const format of kFormats) {
        const maker = kDeflates ? new DeflatedEntry(names[format], modified)
          : new ZipEntryMaker(names[format], modified, false, new TextParts());
        const step = index * kFormats.length + made.length;
        try {
          await convertInto(core, job, index, file, { format, path, output: names[format], simplify: job.simplify },
                            (bytes) => maker.add(bytes), { done: step / total, share: 1 / total }, () => maker.ready());
        } finally {
          // Ended whatever came of it: its deflater lets it go.
          const entry = maker.finish().catch((error) => {
            throw error instanceof Failure ? error : new Failure('download', reasonOf(error));
          });
          // Its failure is the file's, told once the file's entries are awaited.
          entry.catch(() => {});
          made.push(entry);
        }
      }
    } catch (error) {
      fileFailed(index, error);
      continue;
    }
    converted.push({ index, made });
  }
  /** @type {import('../shared/blob_io.js').ZipEntry[]} */
  const entries = [];
  for (const { index, made } of converted) {
    try {
      entries.push(...await Promise.all(made));
    } catch (error) {
      fileFailed(index, error);
    }
  }
  checkCancelled(job.id);
  failed.sort((a, b) => a.index - b.index);
  const names = windowsEntryNames(entries.map((entry) => entry.name));
  return { zip: entries.length > 0 ? makeZip(entries.map((entry, i) => ({ ...entry, name: names[i] }))) : null, failed };
}

// The order of job.paths (a folder's files) in which tracks2plt and the
// dialog take them: their indices, sorted by the core's PathBefore.
/**
 * @param {Core} core
 * @param {SentJob<'order'>} job
 * @returns {AnswerOf<'order'>}
 */
function order(core, job) {
  const paths = job.paths.map((path) => allocateText(core, path));
  const before = (/** @type {number} */ a, /** @type {number} */ b) => core._quorvane_path_before(paths[a], paths[b]) === 1;
  const sorted = job.paths.map((_, i) => i).sort((a, b) => (before(a, b) ? -1 : before(b, a) ? 1 : 0));
  for (const path of paths) core._free(path);
  return { order: sorted };
}

// What the page's tests and benchmarks change in the worker: its jobs by
// kind, the Blob maker that parts go to now (made to fail), and a file's
// conversion (to time the core alone).
Object.assign(self, { quorvaneWorker: { jobs, blobMaker: currentBlobMaker, convertInto } });
