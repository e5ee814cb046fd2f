// The batch as a whole: its files as one document of each format, and every
// download in one zip; its picture is src/page/picture.js's. One rule names
// what a download holds: a file's, after the file (tracks_bin.plt); several
// files', after the folder they share (logs.plt), or "tracks" when they
// share none; the zip likewise (logs.zip, tracks_bin.zip). Each function
// takes the run (src/page/batch.js) it works for.
import { kFormats } from '../shared/messages.js';
import { ZipWriter, makeZip, windowsEntryNamer } from '../shared/zip.js';
import { announce, showBatchProblem } from './announcer.js';
import { Whole, batch, namesOf } from './batch.js';
import { element } from './dom.js';
import { MadeOnce, clickDownload, followLink, unoffer } from './downloads.js';
import { downloadOf, lookAt } from './files.js';
import { text } from './language.js';
import { rows } from './rows.js';
import { saveStreamed, streamedSaver } from './saved_stream.js';
import { clickShare } from './share.js';
import { refusedSimplify } from './simplify.js';
import { Cancelled, Failure, failureOf, live, workers } from './pool.js';

/**
 * @typedef {import('./batch.js').Run} Run
 * @typedef {import('./batch.js').Entry} Entry
 * @typedef {import('./batch.js').Look} Look
 * @typedef {import('../shared/messages.js').Format} Format
 * @typedef {import('../shared/zip.js').ZipEntry} ZipEntry
 */

const kZipOfferedMs = 60 * 1000;  // how long a zip stays offered after its download started
// Files whose zip entries are made ahead of those being saved, as a zip is
// saved as it is made: enough to keep every worker busy.
const kZipFilesAhead = 8;

/** @param {Format} format */
const mergedLink = (format) => /** @type {HTMLAnchorElement} */ (element(`[data-merged="${format}"]`));
// The batch's progress bar, under its line.
export const batchWorking = () => /** @type {HTMLProgressElement} */ (element('#batch-working'));

// The stem of the batch's downloads: its one file's download name without
// its extension, or the first folder its files share.
/** @param {Run} owned */
export function batchStem(owned) {
  const { entries } = batch;
  const look = entries.length === 1 ? owned.state(entries[0]).look : null;
  if (look) return namesOf(entries[0], look).plt.replace(/\.plt$/, '');
  const tops = new Set(entries.map((entry) => (entry.path.includes('/') ? entry.path.split('/')[0] : '')));
  const [top] = tops;
  return tops.size === 1 && top ? top : 'tracks';
}

// The files of the list that owned could look at, in its order, once each
// has been; throws Failure "nothing" when none could.
/** @param {Run} owned */
async function lookedAtFiles(owned) {
  const entries = [...batch.entries];
  await Promise.all(entries.map((entry) => lookAt(owned, entry)));
  const files = entries.filter((entry) => !owned.state(entry).failure);
  if (files.length === 0) throw new Failure('nothing', '');
  return files;
}

// The batch's files in format as one document, converted once in owned:
// every file read, in the order of the list (those that failed left out),
// named after the batch. A batch of one file is that file's own download.
/**
 * @param {Run} owned
 * @param {Format} format
 * @returns {MadeOnce}
 */
function mergedOf(owned, format) {
  const { whole } = owned;
  whole.merged[format] ||= new MadeOnce(async () => {
    const files = await lookedAtFiles(owned);
    const name = `${batchStem(owned)}.${format}`;
    if (batch.entries.length === 1) {
      const { blob } = await downloadOf(owned, files[0], format).get();
      return { blob, name };
    }
    const working = batchWorking();
    const { text: blob } = await workers.run({
      kind: 'merge', format, name, ...owned.making,
      files: files.map((entry) => ({ file: entry.file, path: entry.name })),
      positions: files.map((entry) => /** @type {Look} */ (owned.state(entry).look).report.pointsWritten),
    }, whole.owner, (fraction) => { working.value = fraction; });
    live(whole.owner);
    return { blob, name };
  });
  return whole.merged[format];
}

// The files as one are no longer offered (files added, a new run, Clear):
// their jobs cancelled, their Blobs released, a fresh Whole in their place.
/** @param {Run} owned */
export function renewWhole(owned) {
  const { whole } = owned;
  workers.cancel(whole.owner);
  for (const format of kFormats) {
    whole.merged[format]?.release();
    unoffer(mergedLink(format));
  }
  whole.picture?.download.release();
  unoffer(/** @type {HTMLAnchorElement} */ (element('#picture')));
  if (whole.zipUrl) URL.revokeObjectURL(whole.zipUrl);
  owned.whole = new Whole();
}

// A click on a download of the batch as one file (link, of the format it
// names) while owned is the batch's run. A failure shows on the batch's line.
/**
 * @param {MouseEvent} event
 * @param {HTMLAnchorElement} link
 * @param {Run} owned
 */
export function clickMergedDownload(event, link, owned) {
  const format = /** @type {Format} */ (link.dataset.merged);
  return clickDownload(event, link, {
    download: mergedOf(owned, format),
    progress: batchWorking(),
    failed: (failure) => showBatchProblem(rows.failureText(failure)),
  });
}

// A press on button, the Share button of the batch as one file in link's
// format, while owned is the batch's run: shared, made first when it is
// not. Its outcome shows on the batch's line, until the next press.
/**
 * @param {HTMLButtonElement} button
 * @param {HTMLAnchorElement} link
 * @param {Run} owned
 */
export function clickMergedShare(button, link, owned) {
  return clickShare(button, {
    download: mergedOf(owned, /** @type {Format} */ (link.dataset.merged)),
    progress: batchWorking(),
    starting: () => showBatchProblem(''),
    failed: (failure) => showBatchProblem(rows.failureText(failure)),
  });
}

// Every format of every file in one zip, each under its download's name
// (made valid on Windows) and dated as its file. It waits for files still
// being read; what fails is left out, and said. Files added or Simplify or
// an option changed meanwhile make it anew, of the list as it then is (currentRun()
// gives the batch's run); Clear ends it.
/** @param {() => Run | null} currentRun */
export async function downloadAll(currentRun) {
  const button = /** @type {HTMLButtonElement} */ (element('#download-all'));
  if (button.disabled || !currentRun() || refusedSimplify()) return;
  const working = batchWorking();
  button.disabled = true;
  showBatchProblem('');
  working.hidden = false;
  working.value = 0;
  try {
    for (let owned = currentRun(); owned; owned = currentRun()) {
      const { whole } = owned;
      try {
        await saveZip(owned, whole, working);
        return;
      } catch (error) {
        if (!(error instanceof Cancelled)) throw error;
        if (currentRun() === owned && owned.whole === whole) return;
      }
    }
  } catch (error) {
    showBatchProblem(rows.failureText(failureOf(error)));
  } finally {
    button.disabled = false;
    working.hidden = true;
  }
}

// Each file's zip entries, in the order of files, by entriesOf: at most
// ahead files' jobs at once beyond the one given next.
/**
 * @template T
 * @param {Entry[]} files
 * @param {number} ahead
 * @param {(entry: Entry, index: number) => Promise<T>} entriesOf
 * @returns {AsyncGenerator<T>}
 */
async function* inOrder(files, ahead, entriesOf) {
  // The jobs begun and not yet given, by index: a file's entries are let go
  // once given.
  /** @type {Map<number, Promise<T>>} */
  const jobs = new Map();
  let begun = 0;
  for (let index = 0; index < files.length; ++index) {
    for (; begun < Math.min(files.length, index + 1 + ahead); ++begun) {
      const job = entriesOf(files[begun], begun);
      // Awaited in its turn: its failure is not one the page missed.
      job.catch(() => {});
      jobs.set(begun, job);
    }
    const job = /** @type {Promise<T>} */ (jobs.get(index));
    jobs.delete(index);
    yield await job;
  }
}

// The zip of every file of owned that converts, made for whole and saved;
// never an empty one. Each file's entries are made by the worker that
// converts it, side by side, deflated as the core writes them: no text is
// held but what was compressed, and a file's downloads made for its row
// are not read again. Where the engine saves a download as it is made
// (src/page/saved_stream.js), the entries go to it in their turn, a few
// files made ahead; elsewhere they are joined into one Blob.
/**
 * @param {Run} owned
 * @param {Whole} whole
 * @param {HTMLProgressElement} working
 */
async function saveZip(owned, whole, working) {
  const entries = [...batch.entries];
  /** @type {Set<Entry>} */
  const failed = new Set();
  let files;
  try {
    files = await lookedAtFiles(owned);
  } catch (error) {
    if (!(error instanceof Failure) || error.why !== 'nothing') throw error;
    showBatchProblem(text('zipNothing'));
    return;
  }
  live(whole.owner);
  for (const entry of entries) if (!files.includes(entry)) failed.add(entry);
  const saver = streamedSaver();
  const progress = files.map(() => 0);
  const made = inOrder(files, saver ? kZipFilesAhead : files.length, async (entry, index) => {
    const state = owned.state(entry);
    try {
      const { entries: zipped } = await workers.run({
        kind: 'entries', file: entry.file, path: entry.name, names: namesOf(entry, /** @type {Look} */ (state.look)),
        modified: entry.file.lastModified, ...owned.making,
      }, whole.owner, (fraction) => {
        progress[index] = fraction;
        working.value = progress.reduce((sum, each) => sum + each, 0) / files.length;
      });
      live(whole.owner);
      return zipped;
    } catch (error) {
      const failure = failureOf(error);
      if (failure.why === 'core' || failure.why === 'worker' || failure.why === 'unavailable') throw error;
      failed.add(entry);
      state.downloadFailure = failure;
      if (entry.shown && entry.shown.state === state) rows.describe(entry, state, owned.making);
      return [];
    }
  });
  const name = `${batchStem(owned)}.zip`;
  const saved = saver ? await saveZipStreamed(saver, name, made) : await saveZipBlob(whole, name, made);
  if (!saved) {
    showBatchProblem(text('zipNothing'));
  } else if (failed.size > 0) {
    showBatchProblem(text('zipWithout', { files: entries.filter((entry) => failed.has(entry)).map((entry) => entry.name).join(', ') }));
  } else {
    announce(text('zipSaved', { name }));
  }
}

// The zip of made, a Blob, saved as name, offered for a while for the
// download to read; false if it would be empty.
/**
 * @param {Whole} whole
 * @param {string} name
 * @param {AsyncGenerator<ZipEntry[]>} made
 */
async function saveZipBlob(whole, name, made) {
  /** @type {ZipEntry[]} */
  const zipped = [];
  for await (const each of made) zipped.push(...each);
  if (zipped.length === 0) return false;
  const named = windowsEntryNamer();
  const zip = makeZip(zipped.map((entry) => ({ ...entry, name: named(entry.name) })));
  if (whole.zipUrl) URL.revokeObjectURL(whole.zipUrl);
  const url = URL.createObjectURL(zip);
  whole.zipUrl = url;
  followLink(url, name);
  setTimeout(() => {
    if (whole.zipUrl === url) {
      URL.revokeObjectURL(url);
      whole.zipUrl = null;
    }
  }, kZipOfferedMs);
  return true;
}

// The zip of made saved as name through saver as it is made, from the
// first file with entries on (none: false, and nothing saved).
/**
 * @param {ServiceWorker} saver
 * @param {string} name
 * @param {AsyncGenerator<ZipEntry[]>} made
 */
async function saveZipStreamed(saver, name, made) {
  // The file whose entries are being saved; those before it are let go.
  let next = await made.next();
  while (!next.done && next.value.length === 0) next = await made.next();
  if (next.done) return false;
  const writer = new ZipWriter();
  const named = windowsEntryNamer();
  /** @param {BlobPart[]} parts */
  async function* piecesOf(parts) {
    const reader = new Blob(parts).stream().getReader();
    for (let piece = await reader.read(); !piece.done; piece = await reader.read()) yield piece.value;
  }
  async function* pieces() {
    for (; !next.done; next = await made.next()) {
      for (const entry of next.value) yield* piecesOf(writer.add({ ...entry, name: named(entry.name) }));
    }
    yield* piecesOf(writer.end());
  }
  await saveStreamed(saver, name, 'application/zip', pieces());
  return true;
}
