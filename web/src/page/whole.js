// The batch as a whole: its files as one document of each format, and every
// download in one zip. One rule names what a download holds: a file's,
// after the file (tracks_bin.plt); several files', after the folder they
// share (logs.plt), or "tracks" when they share none; the zip likewise
// (logs.zip, tracks_bin.zip). Each function takes the run (src/batch.js) it
// works for.
import { announce, showBatchProblem } from './announcer.js';
import { element } from './dom.js';
import { clickDownload, offer, unoffer } from './downloads.js';
import { text } from './language.js';
import { kFormats } from '../shared/messages.js';
import { rows } from './rows.js';
import { refusedSimplify } from './simplify.js';
import { Cancelled, JobFailure, Owner, failureOf, live, workers } from './worker_client.js';

/**
 * @typedef {import('./batch.js').Run} Run
 * @typedef {import('../shared/messages.js').Format} Format
 * @typedef {{ url: string, blob: Blob, name: string }} MergedOffer
 */

const kZipOfferedMs = 60 * 1000;  // how long a zip stays offered after its download started

// The batch's files as one document of each format, and all of them in a
// zip: made for one set of files, and made anew when files are added.
export class Whole {
  constructor() {
    this.owner = new Owner();
    /** @type {Partial<Record<Format, Promise<MergedOffer>>>} */
    this.merged = {};
    /** @type {Partial<Record<Format, MergedOffer>>} */
    this.offers = {};  // once made
    /** @type {string | null} */
    this.zipUrl = null;
  }
}

/** @param {Format} format */
const mergedLink = (format) => /** @type {HTMLAnchorElement} */ (element(`[data-merged="${format}"]`));
const batchWorking = () => /** @type {HTMLProgressElement} */ (element('#batch-working'));

// The stem of the batch's downloads: its one file's download name without
// its extension, or the first folder its files share.
/** @param {Run} owned */
function batchStem(owned) {
  const entries = owned.entries();
  if (entries.length === 1) {
    const names = owned.state(entries[0]).names;
    if (names) return names.plt.replace(/\.plt$/, '');
  }
  const tops = new Set(entries.map((entry) => (entry.path.includes('/') ? entry.path.split('/')[0] : '')));
  const [top] = tops;
  return tops.size === 1 && top ? top : 'tracks';
}

// The batch's files in format as one document, converted once in owned: every
// file read, in the order of the list (those that failed left out), named
// after the batch.
/**
 * @param {Run} owned
 * @param {Format} format
 * @returns {Promise<MergedOffer>}
 */
export function mergedOf(owned, format) {
  const { whole } = owned;
  whole.merged[format] ||= (async () => {
    const entries = [...owned.entries()];
    const files = [];
    for (const entry of entries) {
      await owned.lookAt(entry);
      if (!owned.state(entry).failure) files.push(entry);
    }
    if (files.length === 0) throw new JobFailure('nothing', '');
    const name = `${batchStem(owned)}.${format}`;
    const working = batchWorking();
    const answer = await workers.run({ kind: 'merge', format, name, simplify: owned.simplify,
                                       files: files.map((entry) => ({ file: entry.file, path: entry.name })),
                                       positions: files.map((entry) => {
                                         const { look } = owned.state(entry);
                                         return look ? look.report.pointsWritten : 0;
                                       }) },
                                     whole.owner, (fraction) => { working.value = fraction; });
    live(whole.owner);
    owned.held += answer.text.size;
    const made = { url: URL.createObjectURL(answer.text), blob: answer.text, name };
    whole.offers[format] = made;
    offer(mergedLink(format), made.url, name);
    return made;
  })().catch((error) => {
    if (!(error instanceof Cancelled)) delete whole.merged[format];
    throw error;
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
    const made = whole.offers[format];
    if (made) {
      URL.revokeObjectURL(made.url);
      owned.held -= made.blob.size;
    }
    unoffer(mergedLink(format));
  }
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
    made: () => owned.whole.offers[format],
    make: () => mergedOf(owned, format),
    progress: batchWorking(),
    failed: (failure) => showBatchProblem(rows.failureText(failure)),
  });
}

// Every format of every file in one zip, each under its download's name
// (made valid on Windows by the worker) and dated as its file. It waits for
// files still being read; what fails is left out, and said. Files added or Simplify changed meanwhile make it anew, of
// the list as it then is (currentRun() gives the batch's run); Clear ends it.
/** @param {() => Run | null} currentRun */
export async function downloadAll(currentRun) {
  const button = /** @type {HTMLButtonElement} */ (element('#download-all'));
  if (button.disabled || !currentRun() || refusedSimplify()) return;
  const working = batchWorking();
  button.disabled = true;
  showBatchProblem('');
  working.hidden = false;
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

// The zip of every file of owned that converts, made for whole and saved;
// never an empty one. Its files are converted anew in the zip's own job,
// which holds no text but what it has compressed: a file's downloads made
// for its row are not read again.
/**
 * @param {Run} owned
 * @param {Whole} whole
 * @param {HTMLProgressElement} working
 */
async function saveZip(owned, whole, working) {
  const entries = [...owned.entries()];
  /** @type {Set<import('./batch.js').Entry>} */
  const failed = new Set();
  const files = [];
  for (const entry of entries) {
    await owned.lookAt(entry);
    const state = owned.state(entry);
    if (state.failure || !state.names) failed.add(entry);
    else files.push({ entry, state, names: state.names });
  }
  live(whole.owner);
  const answer = files.length === 0 ? { zip: null, failed: [] }
    : await workers.run({ kind: 'zip', simplify: owned.simplify,
                          files: files.map(({ entry, names }) => ({ file: entry.file, path: entry.name, names,
                                                                     modified: entry.file.lastModified })) },
                        whole.owner, (fraction) => { working.value = fraction; });
  live(whole.owner);
  for (const { index, why, reason } of answer.failed) {
    const { entry, state } = files[index];
    failed.add(entry);
    state.downloadFailure = { why, reason };
    if (entry.shown && entry.shown.state === state) rows.describe(entry, state, owned.simplify);
  }
  if (!answer.zip) {
    showBatchProblem(text('zipNothing'));
    return;
  }
  if (whole.zipUrl) URL.revokeObjectURL(whole.zipUrl);
  const url = URL.createObjectURL(answer.zip);
  whole.zipUrl = url;
  const link = document.createElement('a');
  link.href = url;
  link.download = `${batchStem(owned)}.zip`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => {
    if (whole.zipUrl === url) {
      URL.revokeObjectURL(url);
      whole.zipUrl = null;
    }
  }, kZipOfferedMs);
  if (failed.size > 0) {
    showBatchProblem(text('zipWithout', { files: entries.filter((entry) => failed.has(entry)).map((entry) => entry.name).join(', ') }));
  } else {
    announce(text('zipSaved', { name: link.download }));
  }
}
