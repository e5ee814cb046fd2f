// The worker's jobs, each given the core and run whole: its files read,
// converted, and its answer's Blobs made here. What each asks and answers is
// declared in src/shared/messages.js.
import { Failure } from '../shared/failures.js';
import { kFormats } from '../shared/messages.js';
import { reasonOf } from '../shared/reason.js';
import { BlobParts, ZipEntryMaker, kDeflates } from '../shared/zip.js';
import { allocateText, convertInto, feedFile, finish, formatCode, handTextTo } from './core.js';

/**
 * @typedef {import('../shared/messages.js').JobKind} JobKind
 * @typedef {import('../shared/messages.js').Format} Format
 */
/**
 * @template {JobKind} K
 * @typedef {import('../shared/messages.js').SentJob<K>} SentJob
 */
/**
 * @template {JobKind} K
 * @typedef {import('../shared/messages.js').AnswerOf<K>} AnswerOf
 */

// A conversion's text is gathered into parts of this size, each made a
// Blob: making a Blob costs the browser less in fewer, larger parts.
const kTextPartBytes = 16 * 1024 * 1024;

// What failed in making a download: the job's download failed.
/** @param {unknown} error */
const downloadFailure = (error) => new Failure('download', reasonOf(error));

/**
 * What make() makes, or a download failure.
 * @template T
 * @param {() => T} make
 * @returns {T}
 */
function downloadMade(make) {
  try {
    return make();
  } catch (error) {
    throw downloadFailure(error);
  }
}

// The text gathered so far, as one Blob.
/** @param {BlobParts} text */
const textBlob = (text) => text.blob().catch((error) => { throw downloadFailure(error); });

/**
 * @param {Core} core
 * @param {SentJob<'look'>} job
 * @returns {Promise<AnswerOf<'look'>>}
 */
async function look(core, job) {
  core._quorvane_look(job.simplify, job.sizes[0], Number(job.dropSpikes), Number(job.breakAtJumps));
  handTextTo(core, () => {});
  try {
    await feedFile(core, job, 0, job.file);
  } finally {
    handTextTo(core, null);
  }
  const report = finish(core);
  // A track file of a text format is refused: nothing is made of it.
  if (report.status === 'otherFormat') throw new Failure('format', report.textFormat);
  const count = core._quorvane_outline_drawn_count();
  const at = core._quorvane_outline_drawn() / 8;
  const drawn = core.HEAPF64.slice(at, at + 2 * count);
  // Projected by the core, so that the page draws a track at any zoom with a multiply.
  const mercatorAt = core._quorvane_outline_mercator() / 8;
  const outline = {
    positions: core._quorvane_outline_positions(),
    lengthKm: core._quorvane_outline_length_km(),
    keptLengthKm: core._quorvane_outline_kept_length_km(),
    drawn,
    mercator: core.HEAPF64.slice(mercatorAt, mercatorAt + 2 * count),
    bounds: [0, 1, 2, 3].map((side) => core._quorvane_outline_bound(side)),
    boundsText: [0, 1, 2, 3].map((side) => core.UTF8ToString(core._quorvane_outline_bound_text(side))),
  };
  const path = allocateText(core, job.path);
  const outputPath = (/** @type {string} */ extension) => {
    const extensionAt = allocateText(core, extension);
    const made = core.UTF8ToString(core._quorvane_output_path(path, extensionAt));
    core._free(extensionAt);
    return made;
  };
  const outputPaths = /** @type {Record<Format, string>} */ (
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
  const text = new BlobParts(kTextPartBytes);
  const report = await convertInto(core, job, 0, job.file, job, (bytes) => text.add(bytes));
  return { report, text: await textBlob(text) };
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

  const text = new BlobParts(kTextPartBytes);
  handTextTo(core, (bytes) => text.add(bytes));
  try {
    const name = allocateText(core, job.name);
    core._quorvane_document(format, name, Number(job.breakAtJumps));
    core._free(name);
    /** @type {import('../shared/messages.js').Report[]} */
    const reports = new Array(count);
    for (const [step, index] of order.entries()) {
      const { file, path } = job.files[index];
      const trackName = allocateText(core, path);
      core._quorvane_track(trackName, job.simplify, job.sizes[index], Number(job.dropSpikes), Number(job.breakAtJumps));
      core._free(trackName);
      await feedFile(core, job, index, file, { done: step / count, share: 1 / count });
      reports[index] = finish(core);
    }
    core._quorvane_document_finish();
    return { reports, text: await textBlob(text) };
  } finally {
    handTextTo(core, null);
  }
}

/**
 * A file's zip entries, one a format, each entry's text deflated as the
 * core writes it where this engine deflates (else stored), its CRC computed
 * as it passes, its compressed text gathered into Blobs: no text is held
 * whole or read twice. The core waits for the deflating after each piece of
 * the file.
 * @param {Core} core
 * @param {SentJob<'entries'>} job
 * @returns {Promise<AnswerOf<'entries'>>}
 */
async function entries(core, job) {
  const made = [];
  for (const [step, format] of kFormats.entries()) {
    const maker = downloadMade(() => new ZipEntryMaker(job.names[format], job.modified, kDeflates));
    try {
      await convertInto(core, job, 0, job.file, { format, path: job.path, output: job.names[format] },
                        (bytes) => maker.add(bytes), { done: step / kFormats.length, share: 1 / kFormats.length },
                        () => maker.ready().catch((error) => { throw downloadFailure(error); }));
    } catch (error) {
      // Ended all the same: its deflater lets it go.
      maker.finish().catch(() => {});
      throw error;
    }
    made.push(await maker.finish().catch((error) => { throw downloadFailure(error); }));
  }
  return { entries: made };
}

// The order of job.paths (a folder's files) in which tracks2plt and the
// dialog take them: their indices, sorted by the core's PathBefore.
/**
 * @param {Core} core
 * @param {SentJob<'order'>} job
 * @returns {AnswerOf<'order'>}
 */
export function order(core, job) {
  const paths = job.paths.map((path) => allocateText(core, path));
  const before = (/** @type {number} */ a, /** @type {number} */ b) => core._quorvane_path_before(paths[a], paths[b]) === 1;
  const sorted = job.paths.map((_, i) => i).sort((a, b) => (before(a, b) ? -1 : before(b, a) ? 1 : 0));
  for (const path of paths) core._free(path);
  return { order: sorted };
}

// The jobs of a queue, by kind (order is answered ahead of them).
export const jobs = { look, convert, merge, entries };
