// A job's files as the worker reads them: each File read here, a piece at a
// time, so that only a piece of it is in memory at once; or, where this
// engine lets no worker read a chosen file (WebKit on a page opened from
// disk), read by the page and handed over as each next piece is asked for.
// Which of the two is found on the first file: a worker that cannot read it
// asks the page, and once the page could, it reads every file.
import { Cancelled } from '../shared/failures.js';
import { cancelled, tellPage } from './page_link.js';

/**
 * A file of a job as the worker reads it: its size, and a stream of its bytes.
 * @typedef {{ size: number, stream(): ReadableStream<Uint8Array> }} JobFile
 */

/** @typedef {import('../shared/messages.js').PieceMessage} PieceMessage */

// The pieces asked of the page and not yet come: `${id}/${index}`: { got, failed }.
/** @type {Map<string, { got: (piece: PieceMessage) => void, failed: (error: Error) => void }>} */
const piecesAwaited = new Map();
// The pieces the page handed before they were asked for (the first of a
// job's first file comes with the job): `${id}/${index}`: the piece.
/** @type {Map<string, PieceMessage>} */
const piecesEarly = new Map();
// The jobs, fed by the page, that this worker holds: an early piece of
// another (one cancelled meanwhile) is dropped.
/** @type {Set<number>} */
const fedJobs = new Set();

// The page will hand job pieces of its files, the first unasked.
/** @param {{ id: number, fed: boolean }} job */
export function expectPieces(job) {
  if (job.fed) fedJobs.add(job.id);
}

/** @param {PieceMessage} piece */
export function pieceArrived(piece) {
  const key = `${piece.id}/${piece.file}`;
  const awaited = piecesAwaited.get(key);
  piecesAwaited.delete(key);
  if (awaited) awaited.got(piece);
  else if (fedJobs.has(piece.id)) piecesEarly.set(key, piece);
}

// The files read ahead: `${id}/${index}`: the reader of a job's file given
// while others run, and its first read, begun as the job came or, with
// kReadsAhead begun, as one of those was taken up. The files of the jobs
// given after those wait their turn (readsWaiting): in WebKit a worker's
// read waits on the page's thread, and many begun at once all came in late.
/** @type {Map<string, { reader: Pick<ReadableStreamDefaultReader<Uint8Array>, 'read' | 'cancel'>,
 *                       first: Promise<ReadableStreamReadResult<Uint8Array>> }>} */
const readAhead = new Map();
const kReadsAhead = 16;
// `${id}/${index}`: the file, in the order the jobs came.
/** @type {Map<string, File>} */
const readsWaiting = new Map();

function beginReadsAhead() {
  for (const [key, file] of readsWaiting) {
    if (readAhead.size >= kReadsAhead) return;
    readsWaiting.delete(key);
    const reader = readHere(file);
    const first = reader.read();
    // A failure is met, and answered, when the job reads.
    first.catch(() => {});
    readAhead.set(key, { reader, first });
  }
}

// The file read ahead, or waiting to be, under key is the job's own now.
/** @param {string} key */
function takeReadAhead(key) {
  const ahead = readAhead.get(key);
  readAhead.delete(key);
  readsWaiting.delete(key);
  beginReadsAhead();
  return ahead;
}

// A cancelled or ended job waits for no piece, and what was read ahead for
// it goes.
/** @param {number} id */
export function stopWaiting(id) {
  fedJobs.delete(id);
  for (const key of piecesEarly.keys()) {
    if (key.startsWith(`${id}/`)) piecesEarly.delete(key);
  }
  for (const [key, { failed }] of piecesAwaited) {
    if (key.startsWith(`${id}/`)) {
      piecesAwaited.delete(key);
      failed(new Cancelled());
    }
  }
  for (const [key, { reader }] of readAhead) {
    if (key.startsWith(`${id}/`)) {
      readAhead.delete(key);
      reader.cancel().catch(() => {});
    }
  }
  for (const key of readsWaiting.keys()) {
    if (key.startsWith(`${id}/`)) readsWaiting.delete(key);
  }
  beginReadsAhead();
}

// Whether this worker has read a byte of a chosen file itself.
let readsHere = false;

// Reads file, the index-th of job, ahead (as the job comes, or in its
// turn), once this worker has read a file of its own: a batch's short
// files are read side by side while the jobs before them run, not one
// after another. (WebKit, where no worker may read a chosen file, fails
// some of the page's own reads of files that its workers tried to read at
// once.)
/**
 * @param {{ id: number, fed: boolean, sizes: number[] }} job
 * @param {number} index
 * @param {File} file
 */
export function readAheadOf(job, index, file) {
  if (job.fed || !readsHere) return;
  readsWaiting.set(`${job.id}/${index}`, file);
  beginReadsAhead();
}

// The page's pieces of the index-th file of job id, as a stream's reader.
/**
 * @param {number} id
 * @param {number} index
 * @returns {ReadableStreamDefaultReader<Uint8Array>}
 */
function readByPage(id, index) {
  const key = `${id}/${index}`;
  return new ReadableStream({
    pull: async (controller) => {
      if (cancelled.has(id)) throw new Cancelled();
      const early = piecesEarly.get(key);
      piecesEarly.delete(key);
      /** @type {PieceMessage} */
      const piece = early || await new Promise((got, failed) => {
        piecesAwaited.set(key, { got, failed });
        tellPage({ kind: 'read', id, file: index });
      });
      if ('failed' in piece) throw new Error(piece.failed);
      if ('bytes' in piece) controller.enqueue(new Uint8Array(piece.bytes, 0, piece.size));
      if (!('bytes' in piece) || piece.last) controller.close();
    },
    cancel: () => {
      piecesEarly.delete(key);
      piecesAwaited.delete(key);
      tellPage({ kind: 'stop', id, file: index });
    },
  }, { highWaterMark: 2 }).getReader();
}

// file's own stream's reader; one that fails at its first read where the
// engine refuses the stream itself.
/**
 * @param {File} file
 * @returns {Pick<ReadableStreamDefaultReader<Uint8Array>, 'read' | 'cancel'>}
 */
function readHere(file) {
  try {
    return file.stream().getReader();
  } catch (error) {
    return { read: () => Promise.reject(error), cancel: () => Promise.resolve() };
  }
}

/**
 * The index-th file of job: read here unless job.fed says the page reads
 * it; read by the page all the same when this worker cannot read it at all.
 * @param {{ id: number, fed: boolean, sizes: number[] }} job
 * @param {number} index
 * @param {File} file
 * @returns {JobFile}
 */
export function jobFile(job, index, file) {
  return {
    size: job.sizes[index],
    stream: () => {
      const ahead = takeReadAhead(`${job.id}/${index}`);
      let reader = ahead ? ahead.reader : job.fed ? readByPage(job.id, index) : readHere(file);
      let first = ahead ? ahead.first : null;
      let began = job.fed;
      let here = !job.fed;
      return new ReadableStream({
        pull: async (controller) => {
          /** @type {ReadableStreamReadResult<Uint8Array>} */
          let read;
          try {
            read = await (first || reader.read());
            first = null;
          } catch (error) {
            if (began || error instanceof Cancelled) throw error;
            // Not a byte could be read here: the page tries, and where it
            // can, it reads every file from now on.
            reader = readByPage(job.id, index);
            here = false;
            read = await reader.read();
            tellPage({ kind: 'fed' });
          }
          if (!began && here && !read.done) readsHere = true;
          began = true;
          if (read.done) controller.close();
          else controller.enqueue(read.value);
        },
        cancel: (reason) => reader.cancel(reason),
      });
    },
  };
}
