// What the page, its service worker and its manifest (made by bundle.mjs)
// agree on where the page is a site: how files shared into it come and
// where they wait until the page lists them.

// The share target's URL, relative to the scope, and the field of the
// files it is posted (multipart/form-data).
export const kShareAction = 'share';
export const kShareField = 'tracks';

// The Cache Storage cache the service worker keeps the files shared into
// the page in, until the page lists them: the worker may be stopped
// between taking the post and the page's asking. Each is kept under
// shareKey(scope, i, name), its Response's Last-Modified the file's.
export const kSharedCache = 'quorvane-shared';
// The caches of the site's files are named kSiteCachePrefix, the version
// and the build's hash.
export const kSiteCachePrefix = 'quorvane-';

/**
 * @param {string} scope  the service worker's scope (a URL ending in /)
 * @param {number} index  the file's place among those shared at once
 * @param {string} name
 */
export const shareKey = (scope, index, name) => new URL(`${kShareAction}/${Date.now()}-${index}/${encodeURIComponent(name)}`, scope).href;

// The name of a file kept under key (shareKey's).
/** @param {string} key */
export const sharedName = (key) => decodeURIComponent(key.slice(key.lastIndexOf('/') + 1));
