// The page's downloads: each made once, when first asked for (a file's, on
// its row, src/page/rows.js; the batch's as one file, src/page/whole.js),
// the links that offer them, and what a click on one does. A download's
// state is kept by its MadeOnce; a link's class only shows it.
import { Cancelled } from '../shared/failures.js';
import { refusedSimplify } from './simplify.js';
import { failureOf } from './pool.js';

/**
 * A download made: its Blob, the URL that offers it and its name.
 * @typedef {{ url: string, blob: Blob, name: string }} Offer
 */

// A download made once, when first asked for: asked for again while it is
// made, it waits for the same making; a failure is forgotten, so that a
// later click tries again. Released, its URL is revoked.
export class MadeOnce {
  /** @param {() => Promise<{ blob: Blob, name: string }>} make */
  constructor(make) {
    this.make = make;
    /** @type {Offer | null} */
    this.made = null;
    /** @type {Promise<Offer> | null} */
    this.making = null;
    this.released = false;
  }

  /** @returns {Promise<Offer>} */
  get() {
    this.making ||= this.make().then(({ blob, name }) => {
      if (this.released) throw new Cancelled();
      this.made = { url: URL.createObjectURL(blob), blob, name };
      return this.made;
    }).catch((error) => {
      if (!(error instanceof Cancelled)) this.making = null;
      throw error;
    });
    return this.making;
  }

  release() {
    this.released = true;
    if (this.made) URL.revokeObjectURL(this.made.url);
  }
}

// Makes link save a made download when clicked.
/**
 * @param {HTMLAnchorElement} link
 * @param {Offer} made
 */
export function offer(link, made) {
  link.href = made.url;
  link.download = made.name;
}
/** @param {HTMLAnchorElement} link */
export function unoffer(link) {
  link.href = '#';
  link.removeAttribute('download');
}

// A download's name stands for the output path beside the file: the
// core's name for it, with a folder path's "/" made "_" (a download has no
// folders).
/** @param {string} outputPath */
export const downloadName = (outputPath) => outputPath.replace(/\//g, '_');

/**
 * A click on a download link: saved at once when download is made; made,
 * then saved, when not, with progress shown meanwhile. The Simplify value
 * must be one the run was made of. starting() is called as the making
 * starts, failed(failure) when it fails; the progress bar stays after it
 * while keepProgress() says so.
 * @param {MouseEvent} event
 * @param {HTMLAnchorElement} link
 * @param {{ download: MadeOnce, progress: HTMLProgressElement,
 *           failed: (failure: import('./pool.js').FailureText) => void,
 *           starting?: () => void, keepProgress?: () => boolean }} how
 */
export async function clickDownload(event, link, { download, progress, failed, starting = () => {},
                                                   keepProgress = () => false }) {
  if (refusedSimplify()) {
    event.preventDefault();
    return;
  }
  if (download.made) {
    offer(link, download.made);
    return;
  }
  event.preventDefault();
  if (download.making) return;
  starting();
  try {
    offer(link, await madeShowingProgress(link, download, progress, keepProgress));
    link.click();
  } catch (error) {
    if (error instanceof Cancelled) return;
    failed(failureOf(error));
  }
}

/**
 * download made (get()), its control (the link or button asked) shown busy
 * and progress from 0 meanwhile; the progress bar stays after it while
 * keepProgress() says so.
 * @template T
 * @param {HTMLElement} control
 * @param {{ get(): Promise<T> }} download
 * @param {HTMLProgressElement} progress
 * @param {() => boolean} keepProgress
 * @returns {Promise<T>}
 */
export async function madeShowingProgress(control, download, progress, keepProgress) {
  control.classList.add('busy');
  progress.hidden = false;
  progress.value = 0;
  try {
    return await download.get();
  } finally {
    control.classList.remove('busy');
    if (!keepProgress()) progress.hidden = true;
  }
}

// Follows href as a link the page clicks, saving what it answers as
// download where that is given.
/**
 * @param {string} href
 * @param {string | null} [download]
 */
export function followLink(href, download = null) {
  const link = document.createElement('a');
  link.href = href;
  if (download !== null) link.download = download;
  document.body.append(link);
  link.click();
  link.remove();
}
