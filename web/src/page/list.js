// The list's changes: files added (each looked at in the batch's run), the
// new runs of Simplify and the mending options, and Clear.
import { announce, showBatchProblem, showNotice } from './announcer.js';
import { Run, batch } from './batch.js';
import { element } from './dom.js';
import { unoffer } from './downloads.js';
import { nextFrame } from './drawing.js';
import { additionOf, downloadOf, lookAt, rowAtWork, showProgress, shownBox } from './files.js';
import { text } from './language.js';
import { mapView } from './map_view.js';
import { rows } from './rows.js';
import { mendingChosen } from './mending.js';
import { simplifyMetres } from './simplify.js';
import { renewWhole } from './whole.js';
import { Cancelled, workers } from './pool.js';

/**
 * @typedef {import('../shared/messages.js').Format} Format
 * @typedef {import('./batch.js').Entry} Entry
 * @typedef {import('./drawing.js').Addition} Addition
 */

const kColours = ['#d7301f', '#2b8cbe', '#31a354', '#88419d', '#fe9929', '#1c9099', '#e7298a', '#525252'];

// Every file of entries looked at in owned, side by side, their tracks
// drawn together with addition's. The looks are begun kSliceMs' worth at a
// time, the page answering between: each reads its file's size, which
// Chromium asks of the system, a file at a time, the first time it is read.
const kSliceMs = 8;
/**
 * @param {Run} owned
 * @param {Entry[]} entries
 * @param {Addition | null} addition
 */
function work(owned, entries, addition) {
  const start = performance.now();
  let begun = 0;
  while (begun < entries.length && performance.now() - start < kSliceMs) {
    lookAt(owned, entries[begun++], addition).catch((error) => {
      if (!(error instanceof Cancelled)) throw error;
    });
  }
  if (begun < entries.length && owned.owner.live) setTimeout(() => work(owned, entries.slice(begun), addition));
}

// A file of the list, its row (made when first wanted) with its controls
// handed to the batch's run.
/**
 * @param {File} file
 * @param {string} path
 * @returns {Entry}
 */
function newEntry(file, path) {
  // A file of a name already listed (picked from another folder, which the
  // browser does not tell) is told apart by its number.
  const copy = 1 + batch.entries.filter((entry) => entry.path.toLowerCase() === path.toLowerCase()).length;
  const name = copy > 1 ? `${path} (${copy})` : path;
  const colour = kColours[batch.lastColour++ % kColours.length];
  const drawn = () => entry.shown && entry.shown.state.drawn;
  /** @type {HTMLLIElement | null} */
  let made = null;
  /** @type {Entry} */
  const entry = {
    file, path, copy, name, colour, shown: null, fading: null,
    // Made when first wanted, as the file's look is begun or its row listed:
    // a batch's first files go to the workers before its last rows are made.
    get row() {
      made ||= makeRow();
      return made;
    },
    get rowMade() { return made !== null; },
  };
  const makeRow = () => rows.make({ name, colour }, {
    shown: (checked) => {
      const track = drawn();
      if (track) mapView.show(track.group, checked);
    },
    // A hidden track is shown as it is zoomed to.
    zoom: () => {
      const track = drawn();
      if (!track) return;
      const shown = shownBox(entry);
      if (!shown.checked) {
        shown.checked = true;
        mapView.show(track.group, true);
      }
      mapView.zoomTo(track);
    },
    download: (event, link) => {
      const run = batch.run;
      if (!run) {
        event.preventDefault();
        return;
      }
      const format = /** @type {Format} */ (link.dataset.format);
      rows.clickRowDownload(event, link, entry, {
        state: run.state(entry), making: run.making, download: downloadOf(run, entry, format),
        atWork: () => rowAtWork(entry),
      });
    },
    share: (button, link) => {
      const run = batch.run;
      if (!run) return;
      rows.clickRowShare(button, entry, {
        state: run.state(entry), making: run.making, download: downloadOf(run, entry, /** @type {Format} */ (link.dataset.format)),
        atWork: () => rowAtWork(entry),
      });
    },
  });
  return entry;
}

// Adds found ([{ file, path }], in order) to the list, but those already in
// it (the same path, size and date); one of those that failed is looked at
// again.
/** @param {{ file: File, path: string }[]} found */
export function addFiles(found) {
  if (found.length === 0) {
    if (batch.entries.length > 0) {
      showBatchProblem(text('noTracksBin'));
    } else {
      element('#batch-progress').textContent = text('noTracksBin');
      element('#batch').hidden = false;
    }
    return;
  }
  /** @param {{ file: File, path: string }} given */
  const listed = ({ file, path }) => batch.entries.find((entry) =>
    entry.path === path && entry.file.size === file.size && entry.file.lastModified === file.lastModified);
  const fresh = found.filter((each) => !listed(each));
  const again = found.flatMap((each) => {
    const entry = listed(each);
    const state = entry && batch.run && batch.run.states.get(entry);
    return entry && state && state.failure ? [entry] : [];
  });
  const known = found.flatMap((each) => {
    const entry = listed(each);
    return entry && !again.includes(entry) ? [entry] : [];
  });
  if (known.length > 0) showNotice('#pick-problem', 'alreadyListed', { names: known.map((entry) => entry.name).join(', ') });
  if (fresh.length === 0 && again.length === 0) return;
  if (batch.run) renewWhole(batch.run);
  else batch.run = new Run(makingChosen());
  const owned = batch.run;
  showBatchProblem('');
  for (const entry of again) {
    owned.states.delete(entry);
    rows.progress(entry.row, 0);
  }
  const added = fresh.map(({ file, path }) => newEntry(file, path));
  batch.entries.push(...added);
  element('#batch').hidden = false;
  showProgress(owned);
  work(owned, [...again, ...added], additionOf([...again, ...added]));
  listInFrames(added);
}

// The rows put on the list at the most in a frame: a thousand files given
// at once are listed in a few frames, the page answering between them.
const kRowsAFrame = 50;
let rowsWaiting = 0;

// Puts the rows of entries on the list, kRowsAFrame of them a frame; their
// files are looked at meanwhile, a row not yet listed showing its figures as
// it would on the list. Clear ends it.
/** @param {Entry[]} entries */
function listInFrames(entries) {
  const listed = entries.slice(0, kRowsAFrame);
  element('#list').append(...listed.map((entry) => entry.row));
  for (const entry of listed) rows.placePltNote(entry.row);
  const rest = entries.slice(kRowsAFrame);
  if (rest.length === 0) return;
  rowsWaiting += rest.length;
  nextFrame(() => {
    rowsWaiting -= rest.length;
    if (batch.entries.includes(rest[0])) listInFrames(rest);
  });
}

// The rows not yet on the list.
export const rowsNotListed = () => rowsWaiting;

// The downloads of owned are no longer offered: their Blobs released.
/** @param {Run} owned */
function releaseRun(owned) {
  for (const [entry, state] of owned.states) {
    for (const download of Object.values(state.downloads)) download.release();
    for (const link of entry.row.querySelectorAll('.download')) unoffer(/** @type {HTMLAnchorElement} */ (link));
  }
}

// How the downloads are made as the page's controls stand: Simplify's
// metres and the mending options.
/** @returns {import('../shared/messages.js').Making} */
const makingChosen = () => ({ simplify: simplifyMetres(), ...mendingChosen() });

// A new Simplify value or option: a new run, every file looked at again and
// its downloads made anew; the old run's jobs cancelled and its downloads
// released. Each row shows its old figures and track until its new ones
// are ready; the view is left as it is, but for files not yet drawn.
export function remake() {
  const old = batch.run;
  const making = makingChosen();
  if (!old || (old.making.simplify === making.simplify && old.making.dropSpikes === making.dropSpikes &&
                old.making.breakAtJumps === making.breakAtJumps)) return;
  workers.cancel(old.owner);
  renewWhole(old);
  releaseRun(old);
  const owned = batch.run = new Run(making);
  showBatchProblem('');
  for (const entry of batch.entries) rows.progress(entry.row, 0);
  showProgress(owned);
  work(owned, batch.entries, additionOf(batch.entries.filter((entry) => !(entry.shown && entry.shown.state.drawn))));
}

// Ends the batch: its jobs cancelled, its rows, tracks and downloads gone.
export function clear() {
  showNotice('#pick-problem', null);
  const owned = batch.run;
  if (owned) {
    workers.cancel(owned.owner);
    renewWhole(owned);
    releaseRun(owned);
  }
  for (const entry of batch.entries) {
    if (entry.shown && entry.shown.state.drawn) entry.shown.state.drawn.group.remove();
    if (entry.fading) entry.fading.group.remove();
    entry.row.remove();
  }
  Object.assign(batch, { entries: [], run: null, lastColour: 0 });
  showBatchProblem('');
  element('#batch-progress').textContent = '';
  /** @type {HTMLButtonElement} */ (element('#download-all')).disabled = false;
  element('#batch-working').hidden = true;
  element('#batch').hidden = true;
  announce(text('cleared'));
  // The button that hid is gone from under the keyboard: the next step is choosing files.
  element('#choose-files').focus();
}
