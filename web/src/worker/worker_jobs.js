// What the worker's jobs share (src/worker.js runs them, src/worker_bytes.js
// moves their bytes): how one ends but by its answer, failed or cancelled by
// the page, and how the worker tells the page.
/** @typedef {import('../shared/messages.js').FromWorker} FromWorker */

// A job that failed, and why.
export class Failure extends Error {
  /**
   * @param {import('../shared/messages.js').FailedWhy} why
   * @param {string} reason
   */
  constructor(why, reason) {
    super(reason);
    this.why = why;
  }
}
export class Cancelled extends Error {}

// The ids of the jobs the page cancelled, running or waiting.
/** @type {Set<number>} */
export const cancelled = new Set();

// Ends the job of id, when the page has cancelled it.
/** @param {number} id */
export function checkCancelled(id) {
  if (cancelled.has(id)) throw new Cancelled();
}

// Says message to the page, the buffers of transfer given away with it.
/**
 * @param {FromWorker} message
 * @param {Transferable[]} [transfer]
 */
export const tellPage = (message, transfer = []) => postMessage(message, transfer);
