// Sharing a download (to a messenger, say) where the engine shares files:
// a Share button beside its link, and what a press on it does. Which of the
// page's kinds of download the engine shares is asked once, at start, of a
// File of each (an engine may share a picture and not a GPX file); where it
// shares none of a kind, no button is made beside its downloads.
import { Cancelled } from '../shared/failures.js';
import { reasonOf } from '../shared/reason.js';
import { kSavedType } from '../shared/zip.js';
import { element } from './dom.js';
import { madeShowingProgress } from './downloads.js';
import { failureOf } from './pool.js';
import { refusedSimplify } from './simplify.js';

/**
 * A download to share, as a MadeOnce (src/page/downloads.js) gives it: made,
 * or null while it is not, and get(), which makes it once.
 * @typedef {{ blob: Blob, name: string }} Made
 * @typedef {{ made: Made | null, get(): Promise<Made> }} Shareable
 */

// The type of each kind of download, by its name's extension: the
// picture's, and the tracks' (saved, never shown).
const kTypes = { plt: kSavedType, gpx: kSavedType, kml: kSavedType, geojson: kSavedType, png: 'image/png' };

// The kinds this engine shares.
const shared = new Set(Object.entries(kTypes).filter(([extension, type]) => {
  try {
    return typeof navigator.canShare === 'function' &&
      navigator.canShare({ files: [new File([''], `tracks_bin.${extension}`, { type })] });
  } catch {
    return false;
  }
}).map(([extension]) => extension));

// Whether this engine shares downloads of a kind, named by extension.
/** @param {string | undefined} extension */
export const shares = (extension) => shared.has(extension || '');

// A new Share button (translated as its root is), put after link, the two
// kept on one line.
/**
 * @param {HTMLAnchorElement} link
 * @returns {HTMLButtonElement}
 */
export function shareButtonAfter(link) {
  const template = /** @type {HTMLTemplateElement} */ (element('#share-button'));
  const offer = /** @type {HTMLElement} */ (template.content.children[0].cloneNode(true));
  link.replaceWith(offer);
  offer.prepend(link);
  return element('.share', offer);
}

/** @type {WeakSet<HTMLButtonElement>} */
const sharing = new WeakSet();  // the buttons whose press is not yet answered

/**
 * A press on button, the Share button of download: shared at once when it
 * is made; made, then shared, when not, with progress shown meanwhile, as a
 * click on its link makes it. starting() is called as the press is taken;
 * the progress bar stays after the making while keepProgress() says so.
 * A failure is told by failed(failure), as a download's; the person's
 * cancel of the share is none. A share the browser refused after the
 * making (the press's activation spent meanwhile) fails as "shareAgain":
 * made now, the download shares at once when pressed again.
 * @param {HTMLButtonElement} button
 * @param {{ download: Shareable, progress: HTMLProgressElement,
 *           failed: (failure: import('./pool.js').FailureText) => void,
 *           starting?: () => void, keepProgress?: () => boolean }} how
 */
export async function clickShare(button, { download, progress, failed, starting = () => {},
                                           keepProgress = () => false }) {
  if (refusedSimplify() || sharing.has(button)) return;
  sharing.add(button);
  starting();
  const ready = download.made;
  let shared = false;  // whether the failure is the share's, not the making's
  try {
    const { blob, name } = ready || await madeShowingProgress(button, download, progress, keepProgress);
    shared = true;
    await navigator.share({ files: [new File([blob], name, { type: blob.type })] });
  } catch (error) {
    if (error instanceof Cancelled) return;
    const refusal = shared && error instanceof DOMException ? error.name : '';
    if (refusal === 'AbortError') return;
    if (!shared) failed(failureOf(error));
    else failed({ why: refusal === 'NotAllowedError' && !ready ? 'shareAgain' : 'share', reason: reasonOf(error) });
  } finally {
    sharing.delete(button);
  }
}
