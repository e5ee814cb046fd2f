// The page's download links: what one offers, and what a click on one does
// (a file's, on its row, src/rows.js; the batch's as one file, src/whole.js).
// A link's state is kept by its owner, not in the element.
import { refusedSimplify } from './simplify.js';
import { Cancelled, failureOf } from './worker_client.js';

// Makes link save a made download (url) as name when clicked.
/**
 * @param {HTMLAnchorElement} link
 * @param {string} url
 * @param {string} name
 */
export function offer(link, url, name) {
  link.href = url;
  link.download = name;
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
 * A click on a download link: saved at once when made() gives its offer;
 * made (make()), then saved, when not, with progress shown meanwhile. The
 * Simplify value must be one the run was made of. starting() is called as
 * the making starts, failed(failure) when it fails; the progress bar stays
 * after it while keepProgress() says so.
 * @param {MouseEvent} event
 * @param {HTMLAnchorElement} link
 * @param {{ made: () => unknown, make: () => Promise<unknown>, progress: HTMLProgressElement,
 *           failed: (failure: import('./worker_client.js').Failure) => void,
 *           starting?: () => void, keepProgress?: () => boolean }} how
 */
export async function clickDownload(event, link, { made, make, progress, failed, starting = () => {},
                                                   keepProgress = () => false }) {
  if (refusedSimplify()) {
    event.preventDefault();
    return;
  }
  if (made()) return;
  event.preventDefault();
  if (link.classList.contains('busy')) return;
  starting();
  link.classList.add('busy');
  progress.hidden = false;
  progress.value = 0;
  try {
    await make();
    link.click();
  } catch (error) {
    if (error instanceof Cancelled) return;
    failed(failureOf(error));
  } finally {
    link.classList.remove('busy');
    if (!keepProgress()) progress.hidden = true;
  }
}
