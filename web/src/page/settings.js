// What the page remembers for the next visit (the language, the map chosen),
// where the browser keeps a site's settings. A browser may refuse them (some
// refuse storage to a page opened from disk): then nothing is remembered, and
// a choice lasts while the page is open.

/** @param {string} key */
export function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/**
 * @param {string} key
 * @param {string} value
 */
export function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Not kept.
  }
}
