// The rows of the list, one a file: its name, date and size, its progress,
// its figures or its problem, its downloads and its track's controls. A row
// shows one state of its file (see src/batch.js), that of the run it was
// last looked at in; it formats what the core reported and counts nothing.
import { announce } from './announcer.js';
import { element, elements } from './dom.js';
import { namesOf } from './batch.js';
import { clickDownload } from './downloads.js';
import { dateOf, decimal, metresText, number, sizeOf, text, translate } from './language.js';
import { clickShare, shareButtonAfter, shares } from './share.js';

/**
 * @typedef {import('./batch.js').Entry} Entry
 * @typedef {import('./batch.js').FileState} FileState
 * @typedef {import('./pool.js').FailureText} Failure
 * @typedef {import('./texts.js').TextKey} TextKey
 * @typedef {import('../shared/messages.js').Glitch} Glitch
 * @typedef {import('../shared/messages.js').Making} Making
 */

export const rows = (() => {
  /** @type {(selector: string, root: ParentNode) => HTMLElement} */
  const $ = (selector, root) => element(selector, root);
  // The lines of a PLT's header give its point count as 999, whatever it
  // holds; the note beside a PLT download matters past that many points.
  const kPltCountShown = 999;
  let lastRow = 0;  // the rows made so far, whose numbers make their ids

  /**
   * A new row for entry (its file, name and colour), its controls handed to
   * on; where the engine shares a download's kind, a Share button after it.
   * @param {Pick<Entry, 'name' | 'colour'>} entry
   * @param {{ shown(checked: boolean): void, zoom(): void, download(event: MouseEvent, link: HTMLAnchorElement): void,
   *           share(button: HTMLButtonElement, link: HTMLAnchorElement): void }} on
   * @returns {HTMLLIElement}
   */
  function make(entry, on) {
    const template = /** @type {HTMLTemplateElement} */ (element('#file-row'));
    const row = /** @type {HTMLLIElement} */ (template.content.children[0].cloneNode(true));
    const id = `file-${++lastRow}`;
    // The name breaks after its folder separators: each folder's name with
    // its "/" is a box of its own, broken only when wider than a line.
    const name = $('.name', row);
    name.id = `${id}-name`;
    entry.name.split('/').forEach((part, i, parts) => {
      const box = document.createElement('span');
      box.textContent = i < parts.length - 1 ? `${part}/` : part;
      name.append(box);
    });
    // The row's controls are named by what they do and the file's name.
    $('.shown-text', row).id = `${id}-show`;
    $('.shown', row).setAttribute('aria-labelledby', `${id}-show ${id}-name`);
    $('.zoom', row).id = `${id}-zoom`;
    $('.zoom', row).setAttribute('aria-labelledby', `${id}-zoom ${id}-name`);
    $('.progress', row).setAttribute('aria-labelledby', name.id);
    $('.swatch', row).style.background = entry.colour;
    const shown = /** @type {HTMLInputElement} */ ($('.shown', row));
    shown.addEventListener('change', () => on.shown(shown.checked));
    $('.zoom', row).addEventListener('click', () => on.zoom());
    for (const link of elements('.download', row)) {
      const download = /** @type {HTMLAnchorElement} */ (link);
      link.addEventListener('click', (event) => on.download(event, download));
      if (!shares(download.dataset.format)) continue;
      const button = shareButtonAfter(download);
      button.addEventListener('click', () => on.share(button, download));
    }
    translate(row);
    return row;
  }

  // The row's progress bar: shown at fraction, or hidden (null).
  /**
   * @param {HTMLElement} row
   * @param {number | null} fraction
   */
  function progress(row, fraction) {
    const bar = progressBar(row);
    bar.hidden = fraction === null;
    if (fraction !== null) bar.value = fraction;
  }

  /** @param {HTMLElement} row */
  const progressBar = (row) => /** @type {HTMLProgressElement} */ ($('.progress', row));

  /** @type {Record<import('../shared/failures.js').FailureWhy, TextKey>} */
  const kFailureTexts = { read: 'problemRead', core: 'problemCore', worker: 'problemWorker',
                          download: 'problemDownload', nothing: 'problemNothingRead',
                          unavailable: 'problemUnavailable', page: 'problemPage', format: 'problemOtherFormat',
                          share: 'problemShare', shareAgain: 'problemShareAgain' };
  /** @param {Failure} failure */
  const failureText = (failure) => text(kFailureTexts[failure.why], { reason: failure.reason });

  // The core's warnings of a file, in its order, in the page's words.
  /** @type {Record<import('../shared/messages.js').Warning, TextKey>} */
  const kWarningTexts = { noTracks: 'problemNoTracks', emptyFile: 'problemEmpty', shorterThanARecord: 'problemShort',
                          bytesLeftOver: 'problemTail' };
  /** @param {import('../shared/messages.js').Report} report */
  const warnings = (report) => report.warnings.map((warning) => text(kWarningTexts[warning], {
    bytes: report.inputBytes, record: report.recordBytes, count: report.bytesLeftOver }));

  // A glitch named by key: where it is and how far it goes (a spike) or
  // jumps, to the km, or the tenth of one below 10 km.
  /**
   * @param {Glitch} glitch
   * @param {TextKey} key
   */
  const glitchText = (glitch, key) => text(key, { point: number(glitch.point), last: number(glitch.last),
                                                  km: number(glitch.km, glitch.km < 10 ? 1 : 0) });
  // The track's spikes and jumps, the first few of each named, in the page's words; '' when it has none.
  /** @param {import('../shared/messages.js').Glitches} glitches */
  function glitchesText(glitches) {
    /** @type {[number, Glitch[], TextKey, (glitch: Glitch) => string][]} */
    const kinds = [
      [glitches.spikes, glitches.firstSpikes, 'glitchesSpikes',
       (spike) => glitchText(spike, spike.last > spike.point ? 'glitchSpikePoints' : 'glitchSpike')],
      [glitches.jumps, glitches.firstJumps, 'glitchesJumps', (jump) => glitchText(jump, 'glitchJump')],
    ];
    return kinds.filter(([count]) => count > 0).map(([count, first, key, named]) => {
      const listed = first.map(named);
      if (count > first.length) listed.push(text('glitchesMore', { count: count - first.length }));
      return text(key, { count, named: listed.join('; ') });
    }).join('; ');
  }

  // The row of entry as state shows it (a file's state in a run that makes
  // the downloads as making says): its look or failure, its download's
  // failure, its downloads' names and its track.
  /**
   * @param {Entry} entry
   * @param {FileState} state
   * @param {Making} making
   */
  function describe(entry, state, making) {
    const { simplify } = making;
    const row = entry.row;
    $('.about', row).textContent = text('about', { date: dateOf(entry.file.lastModified), size: sizeOf(entry.file.size) });
    // A file whose showing failed offers nothing, as one whose look failed.
    const report = !state.failure && state.look ? state.look.report : null;
    const lines = [];
    if (state.failure) lines.push(failureText(state.failure));
    else if (report) lines.push(...warnings(report));
    if (state.downloadFailure) lines.push(failureText(state.downloadFailure));
    const problem = $('.problem', row);
    problem.textContent = lines.join(' ');
    problem.hidden = lines.length === 0;
    row.classList.toggle('failed', Boolean(state.failure) || Boolean(report && report.status !== 'converted'));
    $('.downloads', row).hidden = !report;
    $('.facts', row).hidden = !report || report.status !== 'converted';
    if (!report) {
      row.classList.remove('many-points');
      placePltNote(row);
    }
    showDrawn(row, Boolean(state.drawn));
    if (!report || !state.look) return;
    const names = namesOf(entry, state.look);

    const split = report.pointsAbove90 > 0;
    const points = (/** @type {number} */ plt, /** @type {number} */ geo) => (split ? text('pointsSplit', { plt: number(plt), geo: number(geo) })
      : text('pointsAll', { plt: number(plt) }));
    $('.points', row).textContent = points(report.pltPoints, report.positions);
    const metres = metresText(simplify);
    const { glitches } = report;
    // Spikes are left out before simplifying.
    const inSpikes = making.dropSpikes ? glitches.spikePositions : 0;
    const leftOut = [];
    if (inSpikes > 0) leftOut.push(text('leftOutSpikes', { count: number(inSpikes) }));
    if (simplify > 0) {
      leftOut.push(text('leftOutSimplified', { count: number(report.positions - report.pointsWritten - inSpikes), metres }));
    }
    if (split) leftOut.push(text('leftOutAbove90', { count: number(report.pointsAbove90) }));
    $('.left-out', row).textContent = leftOut.length > 0 ? leftOut.join('; ') : text('leftOutNone');
    $('.kept-label', row).hidden = !(simplify > 0);
    $('.kept', row).hidden = !(simplify > 0);
    $('.kept-label', row).textContent = text('pointsKept', { metres });
    $('.kept', row).textContent = points(report.pltPointsWritten, report.pointsWritten);
    const outline = state.look.outline;
    const length = simplify > 0
      ? text('lengthSimplified', { km: number(outline.lengthKm, 3), simplified: number(outline.keptLengthKm, 3), metres })
      : text('lengthValue', { km: number(outline.lengthKm, 3) });
    const told = glitchesText(glitches);
    $('.length', row).textContent = told ? text('lengthWithoutGlitches', { length, km: number(outline.lengthKm - glitches.addedKm, 1) })
      : length;
    $('.glitches-label', row).hidden = !told;
    $('.glitches', row).hidden = !told;
    $('.glitches', row).textContent = told;
    const [south, west, north, east] = outline.boundsText.map(decimal);
    $('.bounds', row).textContent = outline.positions > 0 ? text('boundsValue', { south, west, north, east })
      : text('noBounds');
    for (const link of elements('.download', row)) {
      link.title = names[/** @type {import('../shared/messages.js').Format} */ (link.dataset.format)];
      link.setAttribute('aria-label', text('downloadOf', { format: link.textContent, path: entry.name }));
      const share = link.nextElementSibling;
      if (share && share.matches('.share')) share.setAttribute('aria-label', text('shareOf', { format: link.textContent, path: entry.name }));
    }
    row.classList.toggle('many-points', report.pltPointsWritten > kPltCountShown);
    placePltNote(row);
  }

  // Whether row's track is drawn: its swatch and map controls shown.
  /**
   * @param {HTMLElement} row
   * @param {boolean} drawn
   */
  function showDrawn(row, drawn) {
    $('.on-map', row).hidden = !drawn;
    $('.swatch', row).hidden = !drawn;
  }

  // The note on PLTs of many points is said once, on the first row of the
  // list it concerns, above the others: placed anew as a row changes, the
  // list looked through only when the row that has it no longer needs it.
  /** @type {HTMLElement | null} */
  let noted = null;
  /** @param {HTMLElement} row */
  function placePltNote(row) {
    // A row not yet on the list has it placed as it is put there.
    if (!row.isConnected) return;
    if (noted && !noted.isConnected) noted = null;
    const concerns = row.classList.contains('many-points');
    const before = (/** @type {HTMLElement} */ a, /** @type {HTMLElement} */ b) =>
      Boolean(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
    let first = noted;
    if (concerns && (!noted || before(row, noted))) first = row;
    else if (!concerns && noted === row) first = document.querySelector('#list > li.many-points');
    if (first === noted) return;
    if (noted) $('.plt-note', noted).hidden = true;
    if (first) $('.plt-note', first).hidden = false;
    noted = first;
  }

  // A download's outcome told on entry's row while it shows state (the
  // file's state in a run that makes the downloads as making says): its
  // failure shown on the row and said, until the next click.
  /**
   * @param {Entry} entry
   * @param {FileState} state
   * @param {Making} making
   */
  const toldOnRow = (entry, state, making) => ({
    starting: () => {
      if (!state.downloadFailure) return;
      state.downloadFailure = null;
      describe(entry, state, making);
    },
    failed: (/** @type {Failure} */ failure) => {
      state.downloadFailure = failure;
      if (entry.shown && entry.shown.state === state) describe(entry, state, making);
      announce(`${entry.name}: ${failureText(failure)}`);
    },
  });

  /**
   * A click on a download of entry's row (link, of the format it names):
   * saved when download, of state (the file's state in a run that makes
   * the downloads as making says), is made; made, then saved, when not. Its
   * failure shows on the row while it shows state, and is said; the row's
   * progress bar stays while atWork() says something else works for the row.
   * @param {MouseEvent} event
   * @param {HTMLAnchorElement} link
   * @param {Entry} entry
   * @param {{ state: FileState, making: Making, download: import('./downloads.js').MadeOnce, atWork: () => boolean }} how
   */
  function clickRowDownload(event, link, entry, { state, making, download, atWork }) {
    return clickDownload(event, link, {
      download, progress: progressBar(entry.row), ...toldOnRow(entry, state, making), keepProgress: atWork });
  }

  // A press on button, the Share button of download on entry's row: shared,
  // made first when it is not, its outcome told as a click on its link's.
  /**
   * @param {HTMLButtonElement} button
   * @param {Entry} entry
   * @param {{ state: FileState, making: Making, download: import('./downloads.js').MadeOnce, atWork: () => boolean }} how
   */
  function clickRowShare(button, entry, { state, making, download, atWork }) {
    return clickShare(button, {
      download, progress: progressBar(entry.row), ...toldOnRow(entry, state, making), keepProgress: atWork });
  }

  return { make, progress, progressBar, describe, showDrawn, placePltNote, failureText, clickRowDownload, clickRowShare };
})();
