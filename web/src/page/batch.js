// The batch: the files given, in the order of the list, and its run, the
// work of one way of making the downloads (a Simplify value and the mending
// options) over them. Each run owns its jobs: a new Simplify value or
// option starts a new run and cancels the old one's, Clear cancels
// the run, and every result is shown only while its run is live, so no late
// answer lands on a later run. What the batch holds is here, and what is
// derived from it; its files' looks are src/page/looks.js's, the list's
// changes src/page/list.js's, the batch as one file and as a zip
// src/page/whole.js's.
import { kFormats } from '../shared/messages.js';
import { numberedName } from '../shared/names.js';
import { downloadName } from './downloads.js';
import { Owner } from './pool.js';

/**
 * @typedef {import('../shared/messages.js').Format} Format
 * @typedef {import('../shared/messages.js').AnswerOf<'look'>} Look
 * @typedef {import('./map_view.js').Drawn} Drawn
 * @typedef {import('./pool.js').FailureText} FailureText
 * @typedef {import('./downloads.js').MadeOnce} MadeOnce
 */
/**
 * A file of the list: the File, its path from what was given, its number
 * among the files listed of that path (letter case aside) and the name that
 * tells it apart, its track's colour, its row, what the row shows (a state
 * of a run) and the track that stays on the map till the next is drawn.
 * The row is made when first wanted (rowMade says whether it is).
 * @typedef {{ file: File, path: string, copy: number, name: string, colour: string, row: HTMLLIElement,
 *             rowMade: boolean, shown: { run: Run, state: FileState } | null, fading: Drawn | null }} Entry
 */

// A file's state in a run: its look (the core's figures and outline, and
// the names of its downloads) while it is being made, then made, or why it
// failed; its downloads, each made once; why its last download failed; its
// track for the map, made once the look is, and whether it is drawn.
export class FileState {
  constructor() {
    /** @type {Promise<void> | null} */
    this.looking = null;
    /** @type {Look | null} */
    this.look = null;
    /** @type {FailureText | null} */
    this.failure = null;
    /** @type {Partial<Record<Format, MadeOnce>>} */
    this.downloads = {};
    /** @type {FailureText | null} */
    this.downloadFailure = null;
    /** @type {Drawn | null} */
    this.drawn = null;
  }

  // Whether its look has ended, made or failed.
  get lookedAt() {
    return Boolean(this.look || this.failure);
  }
}

// The names of entry's downloads, by format, from its look: its output
// paths as the core makes them, numbered when files of its path are listed.
/**
 * @param {Entry} entry
 * @param {Look} look
 * @returns {Record<Format, string>}
 */
export const namesOf = (entry, look) => /** @type {Record<Format, string>} */ (Object.fromEntries(kFormats.map((format) =>
  [format, numberedName(downloadName(look.outputPaths[format]), entry.copy)])));

// The work of one way of making the downloads over the batch's files.
export class Run {
  /** @param {import('../shared/messages.js').Making} making */
  constructor(making) {
    this.owner = new Owner();
    this.making = making;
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

  // The batch's files this run has looked at, or failed to.
  lookedAt() {
    return batch.entries.filter((entry) => this.states.get(entry)?.lookedAt).length;
  }
}

// The batch's files as one document of each format, all of them in a zip,
// and the picture of their tracks (src/page/picture.js; made for what it
// shows, key and tracks): made for one set of files, and made anew when
// files are added.
export class Whole {
  constructor() {
    this.owner = new Owner();
    /** @type {Partial<Record<Format, MadeOnce>>} */
    this.merged = {};
    /** @type {{ key: string, tracks: Drawn[], download: MadeOnce } | null} */
    this.picture = null;
    /** @type {string | null} */
    this.zipUrl = null;
  }
}

export const batch = {
  /** @type {Entry[]} */
  entries: [],  // the list
  /** @type {Run | null} */
  run: null,    // the current run; null with no file given
  lastColour: 0,
};
