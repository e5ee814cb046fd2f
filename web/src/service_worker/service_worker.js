// The site's service worker (sw.js beside the page): keeps the site's files
// in a cache of this build's own and answers the page's requests from it,
// so that the page opens offline; takes the files shared into the page
// (src/service_worker/share_target.js) and answers the downloads the page
// saves as it makes them (src/service_worker/saves.js). Each route answers the requests it
// takes; a request none takes goes to the network as if there were no
// worker. Map tiles (another origin's) are never taken: the browser's HTTP
// cache keeps what their servers let it.
import { kSharedCache, kSiteCachePrefix } from '../shared/site.js';
import { kCacheName, kSiteFiles } from './build.js';
import { answerSave, takeSave } from './saves.js';
import { shareTarget } from './share_target.js';

const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));
const scope = worker.registration.scope;
const siteUrls = new Set(kSiteFiles.map((name) => new URL(name, scope).href));
const pageUrl = new URL(kSiteFiles[0], scope).href;

/**
 * A route: the answer to request (at url, its URL without the fragment), or
 * null where the route does not take it.
 * @typedef {(request: Request, url: URL) => Promise<Response> | null} Route
 */

// The site's own files, from this build's cache (from the network where it
// lost one); a navigation to the scope itself, whatever its query, is
// answered with the page.
/** @type {Route} */
function siteFile(request, url) {
  if (request.method !== 'GET') return null;
  const path = url.origin + url.pathname;
  const wanted = request.mode === 'navigate' && (path === scope || path === pageUrl) ? pageUrl
    : url.search === '' && siteUrls.has(path) ? path : null;
  if (wanted === null) return null;
  return caches.open(kCacheName).then((cache) => cache.match(wanted)).then((kept) => kept || fetch(request));
}

// A download the page handed over (takeSave), at download/ID/NAME.
/** @type {Route} */
function save(request, url) {
  if (request.method !== 'GET') return null;
  const answer = answerSave(url, scope);
  return answer && Promise.resolve(answer);
}

/** @type {Route[]} */
const routes = [shareTarget(scope), save, siteFile];

worker.addEventListener('message', (event) => { takeSave(event.data); });

// Installing: every file of the site fetched anew (not from the HTTP cache)
// into this build's cache; the worker takes over at once, since the page
// holds all it runs and needs nothing of the old cache once loaded.
worker.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCacheName)
    .then((cache) => cache.addAll([...siteUrls].map((url) => new Request(url, { cache: 'reload' }))))
    .then(() => worker.skipWaiting()));
});

// Taking over: the caches of other builds deleted, the pages open claimed
// (a page that had an older worker then tells its user that a reload brings
// the new version).
worker.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(kSiteCachePrefix) && name !== kCacheName && name !== kSharedCache)
      .map((name) => caches.delete(name))))
    .then(() => worker.clients.claim()));
});

worker.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (url.origin !== worker.location.origin) return;
  url.hash = '';
  for (const route of routes) {
    const answer = route(event.request, url);
    if (answer) {
      event.respondWith(answer);
      return;
    }
  }
});
