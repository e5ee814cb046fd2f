// The batch: the files given, in the order of the list, and its run, the
// work of one Simplify value over them. Each run owns its jobs: a new
// Simplify value starts a new run and cancels the old one's, Clear cancels
// the run, and every result is shown only while its run is live, so no late
// answer lands on a later run. A row keeps showing its file as the last run
// that looked at it saw it, until the new run's look is ready. The batch as
// one file and as a zip is src/whole.js's.
import { announce, showBatchProblem, showNotice } from './announcer.js';
import { element } from './dom.js';
import { downloadName, offer, unoffer } from './downloads.js';
import { text } from './language.js';
import { mapView } from './map_view.js';
import { kFormats } from '../shared/messages.js';
import { numberedName } from '../shared/names.js';
import { problems } from './problems.js';
import { reasonOf } from '../shared/reason.js';
import { rows } from './rows.js';
import { simplifyMetres } from './simplify.js';
import { Whole, mergedOf, renewWhole } from './whole.js';
import { Cancelled, JobFailure, Owner, converter, failureOf, live, workers } from './worker_client.js';

/**
 * @typedef {import('../shared/messages.js').Format} Format
 * @typedef {import('../shared/messages.js').AnswerOf<'look'>} Look
 * @typedef {import('./map_view.js').Drawn} Drawn
 * @typedef {import('./worker_client.js').Failure} Failure
 * @typedef {{ url: string, blob: Blob }} Offer
 */
/**
 * A file of the list: the File, its path from what was given, its number
 * among the files listed of that path (letter case aside) and the name that
 * tells it apart, its track's colour, its row, what the row shows (a state
 * of a run) and the track that stays on the map till the next is drawn.
 * @typedef {{ file: File, path: string, copy: number, name: string, colour: string, row: HTMLLIElement,
 *             shown: { run: Run, state: FileState } | null, fading: import('leaflet').FeatureGroup | null }} Entry
 */

// Files up to this size have their downloads made before they are asked
// for, while the run's made downloads hold less than kRunBudget bytes of
// text; the others are made on their click.
const kPreparedBytes = 4 * 1024 * 1024;
const kRunBudget = 256 * 1024 * 1024;
const kColours = ['#d7301f', '#2b8cbe', '#31a354', '#88419d', '#fe9929', '#1c9099', '#e7298a', '#525252'];

// A file's state in a run: its look (the core's figures and outline, and
// the names of its downloads), or why it failed; its downloads, made or
// being made; why its last download failed; its track on the map.
export class FileState {
  constructor() {
    /** @type {Look | null} */
    this.look = null;
    /** @type {Promise<void> | null} */
    this.looking = null;
    /** @type {Failure | null} */
    this.failure = null;
    /** @type {Record<Format, string> | null} */
    this.names = null;
    /** @type {Partial<Record<Format, Promise<Offer>>>} */
    this.downloads = {};
    /** @type {Partial<Record<Format, Offer>>} */
    this.offers = {};
    /** @type {Failure | null} */
    this.downloadFailure = null;
    /** @type {Drawn | null} */
    this.drawn = null;
  }
}

// The work of one Simplify value over the batch's files.
export class Run {
  /** @param {number} simplify */
  constructor(simplify) {
    this.owner = new Owner();
    this.simplify = simplify;
    this.held = 0;            // the bytes of text its downloads hold
    /** @type {Map<Entry, FileState>} */
    this.states = new Map();
    this.whole = new Whole();
  }

  /** @param {Entry} entry */
  state(entry) {
    let state = this.states.get(entry);
    if (!state) {
      state = new FileState();
      this.states.set(entry, state);
    }
    return state;
  }

  // The batch's files, in the order of the list.
  entries() {
    return batch.entries;
  }

  /** @param {Entry} entry */
  lookAt(entry) {
    return lookAt(this, entry);
  }
}

export const batch = {
  /** @type {Entry[]} */
  entries: [],  // the list
  /** @type {Run | null} */
  run: null,    // the current run; null with no file given
  working: 0,   // the batch's work beside the worker's jobs, for the tests' busy()
  lastColour: 0,
};

// Resolves once the next frame is painted, or soon when no frame comes (a
// hidden page paints none).
/** @returns {Promise<void>} */
const afterPaint = () => new Promise((done) => {
  requestAnimationFrame(() => setTimeout(done, 0));
  setTimeout(done, 100);
});

/** @param {Entry} entry */
const shownBox = (entry) => /** @type {HTMLInputElement} */ (element('.shown', entry.row));

// Shows state, the file's state in owned, on entry's row and map, in place
// of what it showed. With keepLine, the track shown before stays on the map
// until this one is drawn.
/**
 * @param {Entry} entry
 * @param {Run} owned
 * @param {FileState} state
 */
function display(entry, owned, state, keepLine = false) {
  const before = entry.shown;
  entry.shown = { run: owned, state };
  if (before && before.state !== state && before.state.drawn) {
    if (keepLine) entry.fading = before.state.drawn.group;
    else before.state.drawn.group.remove();
  }
  if (!keepLine && entry.fading) {
    entry.fading.remove();
    entry.fading = null;
  }
  rows.describe(entry, state, owned.simplify);
  if (state.drawn) mapView.show(state.drawn.group, shownBox(entry).checked);
}

// The first look at entry's file in owned: its figures, its outline and the
// names of its downloads, no text. Its failure is the row's.
/**
 * @param {Run} owned
 * @param {Entry} entry
 * @returns {Promise<void>}
 */
function lookAt(owned, entry) {
  const state = owned.state(entry);
  state.looking ||= (async () => {
    rows.progress(entry.row, 0);
    try {
      const look = await workers.run({ kind: 'look', file: entry.file, path: entry.path, simplify: owned.simplify },
                                     owned.owner, (fraction) => rows.progress(entry.row, fraction));
      state.look = look;
      state.names = /** @type {Record<Format, string>} */ (Object.fromEntries(kFormats.map((format) =>
        [format, numberedName(downloadName(look.outputPaths[format]), entry.copy)])));
    } catch (error) {
      state.failure = failureOf(error);
    }
    live(owned.owner);
    if (!rowAtWork(entry)) rows.progress(entry.row, null);
    // The figures are shown first; the track is drawn after they are
    // painted, as drawing a long or scattered track can take a while. The
    // view is fitted to a file new to the map, and left as the person moved
    // it when a file is only simplified anew.
    const outline = state.look && state.look.outline;
    const drawable = Boolean(outline && state.look && state.look.report.status === 'converted' && outline.drawn.length > 0);
    const newToMap = !(entry.shown && entry.shown.state.drawn);
    showOrFail(entry, owned, state, () => {
      display(entry, owned, state, drawable);
      showProgress(owned);
      announceOutcome(owned, entry, state);
    });
    if (outline && drawable && !state.failure) {
      await afterPaint();
      live(owned.owner);
      showOrFail(entry, owned, state, () => {
        state.drawn = mapView.track(outline.drawn, entry.colour, entry.name);
        display(entry, owned, state);
        if (newToMap) mapView.fit(drawnGroups());
      });
    }
  })();
  return state.looking;
}

// Runs show(), which shows entry's file in owned; should it throw, that file
// alone fails, on its row, and the batch goes on.
/**
 * @param {Entry} entry
 * @param {Run} owned
 * @param {FileState} state
 * @param {() => void} show
 */
function showOrFail(entry, owned, state, show) {
  try {
    show();
  } catch (error) {
    const reason = reasonOf(error);
    problems.push(`showing ${entry.name}: ${reason}`);
    if (state.drawn) state.drawn.group.remove();
    state.drawn = null;
    state.failure = { why: 'page', reason };
    try {
      display(entry, owned, state);
      showProgress(owned);
    } catch {
      // The row keeps what it showed; the failure is among the page's problems.
    }
  }
}

// Whether something is still at work for entry's row: its look in the
// current run, or a download clicked. Its progress bar stays till then.
/** @param {Entry} entry */
function rowAtWork(entry) {
  const state = batch.run && batch.run.states.get(entry);
  return Boolean(batch.run && !(state && (state.look || state.failure))) ||
    Boolean(entry.row.querySelector('.download.busy'));
}

const drawnGroups = () => batch.entries.flatMap((entry) =>
  (entry.shown && entry.shown.state.drawn ? [entry.shown.state.drawn.group] : []));

// The files of the list owned has looked at, or failed to.
/** @param {Run} owned */
const lookedAt = (owned) => batch.entries.filter((entry) => {
  const state = owned.states.get(entry);
  return state && (state.look || state.failure);
}).length;

// The batch's line: how far its files are looked at, or that the converter
// is still starting (a slow device takes a while).
/** @param {Run} owned */
export function showProgress(owned) {
  const done = lookedAt(owned);
  const total = batch.entries.length;
  element('#batch-progress').textContent = done === total ? text('finished', { count: total })
    : converter.state === 'loading' ? text('coreLoading') : text('working', { done: done + 1, total });
}

// A file's outcome in owned, and the batch's progress with it.
/**
 * @param {Run} owned
 * @param {Entry} entry
 * @param {FileState} state
 */
function announceOutcome(owned, entry, state) {
  const problem = element('.problem', entry.row);
  const outcome = !problem.hidden || !state.look ? problem.textContent || ''
    : text('announcePoints', { count: state.look.report.pltPoints });
  const done = lookedAt(owned);
  const total = batch.entries.length;
  announce(text('announceFile', { path: entry.name, outcome,
                                  progress: done < total ? text('announceDone', { done, total })
                                    : text('announceAllDone', { total }) }));
}

// Every file looked at, in the order of the list, then the downloads made
// that the run's budget allows.
/** @param {Run} owned */
async function work(owned) {
  ++batch.working;
  try {
    for (const entry of [...batch.entries]) await lookAt(owned, entry);
    await prepare(owned);
  } catch (error) {
    if (!(error instanceof Cancelled)) throw error;
  } finally {
    --batch.working;
  }
}

// A file's download in format, converted once in owned: a download asked
// for again while it is made waits for the same conversion. Resolves to
// its offer; a failure is forgotten, so that a later click tries again.
/**
 * @param {Run} owned
 * @param {Entry} entry
 * @param {Format} format
 * @returns {Promise<Offer>}
 */
function downloadOf(owned, entry, format) {
  const state = owned.state(entry);
  state.downloads[format] ||= (async () => {
    await lookAt(owned, entry);
    if (state.failure) throw new JobFailure(state.failure.why, state.failure.reason);
    const names = /** @type {Record<Format, string>} */ (state.names);
    const progress = rows.progressBar(entry.row);
    const answer = await workers.run({ kind: 'convert', file: entry.file, format, simplify: owned.simplify,
                                       path: entry.name, output: names[format] },
                                     owned.owner, (fraction) => { progress.value = fraction; });
    live(owned.owner);
    owned.held += answer.text.size;
    const made = { url: URL.createObjectURL(answer.text), blob: answer.text };
    state.offers[format] = made;
    offer(element(`.download[data-format="${format}"]`, entry.row), made.url, names[format]);
    return made;
  })().catch((error) => {
    if (!(error instanceof Cancelled)) delete state.downloads[format];
    throw error;
  });
  return state.downloads[format];
}

// The downloads made before they are asked for, in the order of the list,
// of the files no larger than kPreparedBytes, while the run holds less than
// its budget; then the files as one, where the budget holds them too.
/** @param {Run} owned */
async function prepare(owned) {
  for (const entry of [...batch.entries]) {
    const state = owned.state(entry);
    if (state.failure || entry.file.size > kPreparedBytes) continue;
    for (const format of kFormats) {
      if (owned.held >= kRunBudget) return;
      try {
        await downloadOf(owned, entry, format);
      } catch (error) {
        if (error instanceof Cancelled) throw error;
      }
    }
  }
  const whole = owned.whole;
  for (const format of kFormats) {
    const made = batch.entries.map((entry) => owned.state(entry).offers[format]);
    if (!made.every(Boolean)) return;
    const size = made.reduce((sum, each) => sum + (each ? each.blob.size : 0), 0);
    if (owned.held + size > kRunBudget) return;
    try {
      await mergedOf(owned, format);
    } catch (error) {
      if (error instanceof Cancelled) throw error;
    }
  }
  live(whole.owner);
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
  else batch.run = new Run(simplifyMetres());
  const owned = batch.run;
  showBatchProblem('');
  for (const entry of again) {
    owned.states.delete(entry);
    rows.progress(entry.row, 0);
  }
  for (const { file, path } of fresh) {
    // A file of a name already listed (picked from another folder, which the
    // browser does not tell) is told apart by its number.
    const copy = 1 + batch.entries.filter((entry) => entry.path.toLowerCase() === path.toLowerCase()).length;
    const name = copy > 1 ? `${path} (${copy})` : path;
    const colour = kColours[batch.lastColour++ % kColours.length];
    const drawn = () => entry.shown && entry.shown.state.drawn;
    /** @type {Entry} */
    const entry = {
      file, path, copy, name, colour, shown: null, fading: null,
      row: rows.make({ name, colour }, {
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
          mapView.zoomTo(track.group);
        },
        download: (event, link) => {
          const run = batch.run;
          if (!run) {
            event.preventDefault();
            return;
          }
          const format = /** @type {Format} */ (link.dataset.format);
          rows.clickRowDownload(event, link, entry, {
            state: run.state(entry), simplify: run.simplify, make: () => downloadOf(run, entry, format),
            atWork: () => rowAtWork(entry),
          });
        },
      }),
    };
    batch.entries.push(entry);
    element('#list').append(entry.row);
  }
  element('#batch').hidden = false;
  showProgress(owned);
  work(owned);
}

// The downloads of owned are no longer offered: their Blobs released.
/** @param {Run} owned */
function releaseRun(owned) {
  for (const [entry, state] of owned.states) {
    for (const made of Object.values(state.offers)) URL.revokeObjectURL(made.url);
    for (const link of entry.row.querySelectorAll('.download')) unoffer(/** @type {HTMLAnchorElement} */ (link));
  }
}

// A new Simplify value: a new run, every file looked at again and its
// downloads made anew; the old run's jobs cancelled and its downloads
// released. Each row shows its old figures and track until its new ones are ready.
/** @param {number} metres */
export function resimplify(metres) {
  const old = batch.run;
  if (!old || old.simplify === metres) return;
  workers.cancel(old.owner);
  renewWhole(old);
  releaseRun(old);
  const owned = batch.run = new Run(metres);
  showBatchProblem('');
  for (const entry of batch.entries) rows.progress(entry.row, 0);
  showProgress(owned);
  work(owned);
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
    if (entry.fading) entry.fading.remove();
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

