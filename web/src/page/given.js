// Files the system gives the installed page: those shared into it (kept by
// its service worker, src/service_worker/share_target.js, until the page
// takes them on start) and those opened with it (its file handlers, by the
// launch queue), each batch added as if picked (give, the pickers', which
// says so if one cannot be read). Where the browser has neither, or no
// cache can be opened (a page opened from disk), nothing comes.
import { kSharedCache, sharedName } from '../shared/site.js';

/**
 * @typedef {{ setConsumer: (consumer: (launch: { files: readonly { getFile: () => Promise<File> }[] }) => void) => void }} LaunchQueue
 */

/** @param {(files: Promise<File[]>) => void} give */
export function takeGivenFiles(give) {
  takeShared(give).catch(() => {});
  const queue = /** @type {{ launchQueue?: LaunchQueue }} */ (/** @type {unknown} */ (window)).launchQueue;
  if (queue && typeof queue.setConsumer === 'function') {
    queue.setConsumer(({ files }) => {
      if (files.length > 0) give(Promise.all(files.map((handle) => handle.getFile())));
    });
  }
}

// The files shared and not yet taken, each taken out of the cache once read.
/** @param {(files: Promise<File[]>) => void} give */
async function takeShared(give) {
  if (!('caches' in window) || !await caches.has(kSharedCache)) return;
  const cache = await caches.open(kSharedCache);
  const keys = await cache.keys();
  if (keys.length === 0) return;
  give((async () => {
    /** @type {File[]} */
    const files = [];
    for (const request of keys) {
      const kept = await cache.match(request);
      if (!kept) continue;
      const modified = Date.parse(kept.headers.get('Last-Modified') || '');
      files.push(new File([await kept.blob()], sharedName(request.url), {
        type: kept.headers.get('Content-Type') || '', lastModified: Number.isNaN(modified) ? Date.now() : modified }));
      await cache.delete(request);
    }
    return files;
  })());
}
