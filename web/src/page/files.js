// A file's work in a run: its first look (the core's figures, its outline
// and its downloads' names, no text), shown on its row and drawn on the
// map, and its downloads, each converted once when first asked for. A
// row keeps showing its file as the last run that looked at it saw it,
// until the new run's look is ready. A failure is the row's alone.
import { announce } from './announcer.js';
import { batch, namesOf } from './batch.js';
import { element } from './dom.js';
import { MadeOnce } from './downloads.js';
import { Addition, afterShows, drawSoon, showSoon } from './drawing.js';
import { text } from './language.js';
import { mapView } from './map_view.js';
import { problems } from './problems.js';
import { reasonOf } from '../shared/reason.js';
import { rows } from './rows.js';
import { Failure, converter, failureOf, live, workers } from './pool.js';

/**
 * @typedef {import('../shared/messages.js').Format} Format
 * @typedef {import('./batch.js').Entry} Entry
 * @typedef {import('./batch.js').Run} Run
 * @typedef {import('./batch.js').FileState} FileState
 */

/** @param {Entry} entry */
export const shownBox = (entry) => /** @type {HTMLInputElement} */ (element('.shown', entry.row));

// The tracks on the map that their rows show, in the order of the list: a
// row's track, or the one it showed before while its new one waits to be drawn.
export const shownTracks = () => batch.entries.flatMap((entry) => {
  const track = (entry.shown && entry.shown.state.drawn) || entry.fading;
  return track && shownBox(entry).checked ? [track] : [];
});

// Files added together, whose tracks are drawn once each is looked at.
/** @param {Entry[]} entries */
export const additionOf = (entries) => new Addition(entries, shownTracks);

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
    if (keepLine) entry.fading = before.state.drawn;
    else before.state.drawn.group.remove();
  }
  if (!keepLine) endFading(entry);
  rows.describe(entry, state, owned.making);
  if (state.drawn) mapView.show(state.drawn.group, shownBox(entry).checked);
}

// The track entry showed before its new one, kept on the map till now, goes.
/** @param {Entry} entry */
function endFading(entry) {
  if (entry.fading) entry.fading.group.remove();
  entry.fading = null;
}

// The first look at entry's file in owned, made once, shown in a coming
// frame; its track is drawn with those of addition, where it was added
// with them, else in the next frames. Resolves once its figures are shown.
/**
 * @param {Run} owned
 * @param {Entry} entry
 * @param {Addition | null} [addition]
 * @returns {Promise<void>}
 */
export function lookAt(owned, entry, addition = null) {
  const state = owned.state(entry);
  state.looking ||= (async () => {
    // A row made before starts its progress again; one made later starts there.
    if (entry.rowMade) rows.progress(entry.row, 0);
    try {
      state.look = await workers.run({ kind: 'look', file: entry.file, path: entry.path, ...owned.making },
                                     owned.owner, (fraction) => rows.progress(entry.row, fraction));
    } catch (error) {
      state.failure = failureOf(error);
    }
    live(owned.owner);
    await new Promise((shown, cancelled) => showSoon(() => {
      try {
        live(owned.owner);
        showLook(owned, entry, state, addition);
        shown(undefined);
      } catch (error) {
        cancelled(error);
      }
    }));
  })();
  return state.looking;
}

// Shows entry's look (or its failure) in owned on its row: its figures at
// once, its track drawn in a coming frame, till when the one shown before
// stays on the map.
/**
 * @param {Run} owned
 * @param {Entry} entry
 * @param {FileState} state
 * @param {Addition | null} addition
 */
function showLook(owned, entry, state, addition) {
  if (!rowAtWork(entry)) rows.progress(entry.row, null);
  const { look } = state;
  const outline = look && look.report.status === 'converted' && look.outline.drawn.length > 0 ? look.outline : null;
  /** @type {import('./map_view.js').Drawn | null} */
  let track = null;
  showOrFail(entry, owned, state, () => {
    if (outline) track = mapView.track(outline.drawn, outline.mercator, outline.bounds, entry.colour, entry.name);
    display(entry, owned, state, Boolean(track));
  });
  // A list's files shown in a frame are said as the last of them: the
  // batch's progress counts every file, each time.
  afterShows('outcome', () => showOrFail(entry, owned, state, () => {
    if (!owned.owner.live) return;
    showProgress(owned);
    announceOutcome(owned, entry, state);
  }));
  if (state.failure) track = null;
  const draw = () => {
    if (!owned.owner.live || !entry.shown || entry.shown.state !== state || state.failure) return;
    showOrFail(entry, owned, state, () => {
      state.drawn = track;
      endFading(entry);
      rows.showDrawn(entry.row, true);
      if (track) mapView.show(track.group, shownBox(entry).checked);
    });
  };
  const drawn = /** @type {import('./map_view.js').Drawn | null} */ (track);
  if (addition) addition.arrived(entry, drawn && { track: drawn, draw });
  else if (drawn) drawSoon(draw);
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
// current run, or a download being made. Its progress bar stays till then.
/** @param {Entry} entry */
export function rowAtWork(entry) {
  const state = batch.run && batch.run.states.get(entry);
  return Boolean(batch.run && !(state && state.lookedAt)) ||
    Boolean(state && Object.values(state.downloads).some((download) => download.making && !download.made));
}

// The batch's line: how far its files are looked at, or that the converter
// is still starting (a slow device takes a while).
/** @param {Run} owned */
export function showProgress(owned) {
  const done = owned.lookedAt();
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
  const done = owned.lookedAt();
  const total = batch.entries.length;
  announce(text('announceFile', { path: entry.name, outcome,
                                  progress: done < total ? text('announceDone', { done, total })
                                    : text('announceAllDone', { total }) }));
}

// A file's download in format in owned, converted once when first asked for.
/**
 * @param {Run} owned
 * @param {Entry} entry
 * @param {Format} format
 * @returns {MadeOnce}
 */
export function downloadOf(owned, entry, format) {
  const state = owned.state(entry);
  state.downloads[format] ||= new MadeOnce(async () => {
    await lookAt(owned, entry);
    if (state.failure) throw new Failure(state.failure.why, state.failure.reason);
    const name = namesOf(entry, /** @type {import('./batch.js').Look} */ (state.look))[format];
    const progress = rows.progressBar(entry.row);
    const { text: blob } = await workers.run({ kind: 'convert', file: entry.file, format, path: entry.name, output: name,
                                               ...owned.making },
                                             owned.owner, (fraction) => { progress.value = fraction; });
    live(owned.owner);
    return { blob, name };
  });
  return state.downloads[format];
}
