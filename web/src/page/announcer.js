// What the page tells beside a row: a screen reader's user hears, politely,
// what the page just did (the live region #announcer), and the notices
// above the list and on the batch's line say what went wrong, in the page's
// language.
import { element } from './dom.js';
import { text } from './language.js';

/** @param {string} message */
export function announce(message) {
  element('#announcer').textContent = message;
}

/**
 * A notice above the list (selector), the text of key with values, written
 * anew in the page's language whenever it changes; key null hides it.
 * @param {string} selector
 * @param {import('./texts.js').TextKey | null} key
 * @param {import('./language.js').TextValues} [values]
 */
export function showNotice(selector, key, values = {}) {
  const notice = element(selector);
  notice.hidden = key === null;
  if (key === null) {
    delete notice.dataset.text;
    notice.textContent = '';
    return;
  }
  notice.dataset.text = key;
  notice.dataset.values = JSON.stringify(values);
  notice.textContent = text(key, values);
  announce(notice.textContent);
}

// The batch's line's problem (a download of the batch that failed), or none ('').
/** @param {string} message */
export function showBatchProblem(message) {
  const problem = element('#batch-problem');
  problem.textContent = message;
  problem.hidden = !message;
  if (message) announce(message);
}
