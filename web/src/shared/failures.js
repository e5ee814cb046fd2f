// How a job ends but by its answer, the same on both sides of the worker:
// cancelled by its owner (nothing to show), or failed, and why.

export class Cancelled extends Error {}

/**
 * Why a job failed. From the worker: "read" (its file), "core" (the core
 * stopped), "download" (no Blob could be made), "format" (a track file of a
 * text format, the reason naming it). On the page besides: "worker" (the
 * worker that ran it stopped), "unavailable" (this browser cannot run the
 * core), "nothing" (a batch whose files all failed, as one file), "page"
 * (the page failed to show it), "share" (the browser refused to share a
 * download), "shareAgain" (it refused once the download had taken long to
 * make: made now, it shares when asked again).
 * @typedef {'read' | 'core' | 'download' | 'format'} FailedWhy
 * @typedef {FailedWhy | 'worker' | 'unavailable' | 'nothing' | 'page' | 'share' | 'shareAgain'} FailureWhy
 */

export class Failure extends Error {
  /**
   * @param {FailureWhy} why
   * @param {string} reason
   */
  constructor(why, reason) {
    super(reason);
    this.why = why;
  }
}
