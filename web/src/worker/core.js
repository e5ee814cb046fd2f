// The core in the worker: the emscripten module before the worker's script
// (QuorvaneCore), made from the WebAssembly the page compiled once and hands
// over, so that no worker compiles it again and the loader fetches nothing
// (a fetch of a data: URL is refused by the page's policy); and what feeds
// it a file and takes its text. The core counts, measures and writes; this
// only moves bytes between files, the core and whoever takes its text.
import { Cancelled, Failure } from '../shared/failures.js';
import { kPieceBytes } from '../shared/messages.js';
import { reasonOf } from '../shared/reason.js';
import { jobFile } from './files.js';
import { checkCancelled, tellPage } from './page_link.js';

/** @typedef {import('../shared/messages.js').Making} Making */

/**
 * @param {WebAssembly.Module} module
 * @returns {Promise<Core>}
 */
export function startCore(module) {
  return new Promise((resolve, reject) => {
    QuorvaneCore({
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

// Copies a JavaScript string into the core's memory as UTF-8; free() it.
/**
 * @param {Core} core
 * @param {string} text
 */
export function allocateText(core, text) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  return at;
}

/**
 * @param {Core} core
 * @param {string} name
 */
export function formatCode(core, name) {
  const at = allocateText(core, name);
  const code = core._quorvane_format(at);
  core._free(at);
  if (code < 0) throw new Failure('core', `no format ${name}`);
  return code;
}

// Hands the bytes of file to use(bytes) in order, in pieces of at most
// kPieceBytes, until use returns (or resolves to) false or throws (then so
// does this); bytes is valid until use returns. Read as a stream: several
// times faster than File.slice in pieces.
/**
 * @param {{ stream(): ReadableStream<Uint8Array> }} file
 * @param {(bytes: Uint8Array) => boolean | Promise<boolean>} use
 */
async function readInPieces(file, use) {
  const reader = file.stream().getReader();
  let ended = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        ended = true;
        return;
      }
      for (let at = 0; at < value.length; at += kPieceBytes) {
        if (!(await use(value.subarray(at, at + kPieceBytes)))) return;
      }
    }
  } finally {
    // The rest is not read; a stream that failed has nothing to cancel.
    if (!ended) await reader.cancel().catch(() => {});
  }
}

/**
 * Feeds the index-th file of job to the core (quorvane_feed), telling the
 * page how far it came as part of progress (from done to done + share of 1);
 * between() is awaited after each piece. A file that cannot be read fails
 * with why "read"; the core's own failure, or the job's cancelling, is
 * thrown as it is.
 * @param {Core} core
 * @param {{ id: number, fed: boolean, sizes: number[] }} job
 * @param {number} index
 * @param {File} file
 * @param {{ done: number, share: number }} [progress]
 * @param {() => Promise<void>} [between]
 */
export async function feedFile(core, job, index, file, progress = { done: 0, share: 1 }, between = undefined) {
  const piece = core._malloc(kPieceBytes);
  try {
    let read = 0;
    // A job is heard of first once it has taken 100 ms: a batch's short
    // files say nothing but their answers.
    let lastProgress = Date.now();
    // What went wrong in the core (or the job was cancelled), as against
    // in reading the file.
    /** @type {unknown} */
    let stopped = null;
    await readInPieces(jobFile(job, index, file), (bytes) => {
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
        tellPage({ kind: 'progress', id: job.id, progress: progress.done + progress.share * read / job.sizes[index] });
        lastProgress = now;
      }
      return between ? between().then(() => true) : true;
    }).catch((error) => {
      throw error === stopped || error instanceof Failure || error instanceof Cancelled ? error : new Failure('read', reasonOf(error));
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
export const finish = (core) => JSON.parse(core.UTF8ToString(core._quorvane_finish()));

// Hands each piece of text the core writes to add, valid while add runs, until the next call.
/**
 * @param {Core} core
 * @param {((bytes: Uint8Array) => void) | null} add
 */
export function handTextTo(core, add) {
  core.onText = add && ((at, size) => add(core.HEAPU8.subarray(at, at + size)));
}

/**
 * Converts file, the index-th of job's, into a document of format, its
 * track named as the core names it for path saved as output, made as job
 * says (Making); each piece of its text is handed to add, valid while add
 * runs, and between() awaited after each piece of the file. Returns the
 * core's report.
 * @param {Core} core
 * @param {{ id: number, fed: boolean, sizes: number[] } & Making} job
 * @param {number} index
 * @param {File} file
 * @param {{ format: import('../shared/messages.js').Format, path: string, output: string }} document
 * @param {(bytes: Uint8Array) => void} add
 * @param {{ done: number, share: number }} [progress]
 * @param {() => Promise<void>} [between]
 */
export async function convertInto(core, job, index, file, { format, path, output }, add, progress, between) {
  const code = formatCode(core, format);
  handTextTo(core, add);
  const pathAt = allocateText(core, path);
  const outputAt = allocateText(core, output);
  core._quorvane_convert(code, core._quorvane_track_name(code, pathAt, outputAt), job.simplify, job.sizes[index],
                         Number(job.dropSpikes), Number(job.breakAtJumps));
  core._free(pathAt);
  core._free(outputAt);
  try {
    await feedFile(core, job, index, file, progress, between);
    return finish(core);
  } finally {
    handTextTo(core, null);
  }
}
