// The page where it is a site (it links its manifest: index.html of the
// site, not Quorvane.html): its service worker (sw.js beside it) keeps it
// offline, and a page that a new build's worker takes over says that a
// reload brings the new version. Where no worker can be registered (a page
// opened from disk), the page is what it is without one.
import { showNotice } from './announcer.js';

export function startSite() {
  if (!document.querySelector('link[rel="manifest"]') || !('serviceWorker' in navigator)) return;
  const workers = navigator.serviceWorker;
  // Whether a worker answered this page when it loaded: the first worker's
  // taking over is no new version.
  let answered = Boolean(workers.controller);
  workers.addEventListener('controllerchange', () => {
    if (answered) showNotice('#version-notice', 'newVersion');
    answered = true;
  });
  workers.register('sw.js').catch(() => {});
}
