// What each build of the site puts here (bundle.mjs writes this module
// anew): the name of the cache of its files, kSiteCachePrefix with its
// version and its files' hash, so that a changed build is a new cache; and
// the files, relative to the scope, the page first.
export const kCacheName = 'quorvane-0.0.0.0-unbuilt';
export const kSiteFiles = ['index.html'];
