// What an error says, in a message or on a row: its message, or the error
// itself as text where it has none (a string thrown, a DOMException's name).
/**
 * @param {unknown} error
 * @returns {string}
 */
export function reasonOf(error) {
  const message = error && typeof error === 'object' && 'message' in error ? error.message : '';
  return String(message || error);
}
