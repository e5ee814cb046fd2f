// The share target the manifest names: the files shared into the installed
// page (a phone's Share, posted as multipart/form-data) are kept in the
// shared files' cache, where the page, on start, takes them as if picked;
// the post is answered by a redirect (303) to the page.
import { kShareAction, kShareField, kSharedCache, shareKey } from '../shared/site.js';

/**
 * The route of the share target of scope.
 * @param {string} scope
 * @returns {import('./service_worker.js').Route}
 */
export function shareTarget(scope) {
  const action = new URL(kShareAction, scope).href;
  return (request, url) => {
    if (request.method !== 'POST' || url.origin + url.pathname !== action) return null;
    return (async () => {
      const form = await request.formData();
      const cache = await caches.open(kSharedCache);
      const files = form.getAll(kShareField).filter((value) => value instanceof File);
      // One after another: the cache lists its entries in the order they were
      // put, which the page lists them in.
      for (const [index, file] of files.entries()) {
        await cache.put(shareKey(scope, index, file.name), new Response(file, {
          headers: { 'Content-Type': file.type || 'application/octet-stream',
                     'Last-Modified': new Date(file.lastModified).toUTCString() } }));
      }
      return Response.redirect(scope, 303);
    })();
  };
}
