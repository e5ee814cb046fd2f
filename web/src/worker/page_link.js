// What every part of the worker shares of its page: how it tells the page,
// and which of its jobs the page has cancelled.
import { Cancelled } from '../shared/failures.js';

/** @typedef {import('../shared/messages.js').FromWorker} FromWorker */

// Says message to the page, the buffers of transfer given away with it.
/**
 * @param {FromWorker} message
 * @param {Transferable[]} [transfer]
 */
export const tellPage = (message, transfer = []) => postMessage(message, transfer);

// The ids of the jobs the page cancelled, running or waiting.
/** @type {Set<number>} */
export const cancelled = new Set();

// Ends the job of id, when the page has cancelled it.
/** @param {number} id */
export function checkCancelled(id) {
  if (cancelled.has(id)) throw new Cancelled();
}
