// The files of a worker's jobs where this engine lets no worker read them,
// read on the page's thread and handed to the worker a piece at a time, as
// it asks for them (see src/shared/messages.js). Only the piece being read
// and those the worker holds are in memory.
import { kPieceBytes } from '../shared/messages.js';
import { reasonOf } from '../shared/reason.js';

/** @typedef {{ reader: ReadableStreamDefaultReader<Uint8Array>, rest: Uint8Array | null }} Feed */

export class FileFeeds {
  constructor() {
    /** @type {Map<string, Feed>} */
    this.feeds = new Map();  // `${id}/${index}`: its file's reader, and what it read past the last piece
  }

  // Answers the worker's ask for the next piece of file, the index-th file of
  // job id: with the piece, its end, or why it cannot be read.
  /**
   * @param {Worker} worker
   * @param {number} id
   * @param {number} index
   * @param {Blob} file
   */
  async next(worker, id, index, file) {
    const key = `${id}/${index}`;
    let feed = this.feeds.get(key);
    if (!feed) {
      feed = { reader: file.stream().getReader(), rest: null };
      this.feeds.set(key, feed);
    }
    /** @type {import('../shared/messages.js').ToWorker} */
    let answer;
    try {
      const piece = await this.read(feed);
      if (this.feeds.get(key) !== feed) return;  // stopped meanwhile
      answer = piece ? { kind: 'piece', id, file: index, bytes: piece.buffer, size: piece.length }
        : { kind: 'piece', id, file: index, done: true };
      if (!piece) this.feeds.delete(key);
    } catch (error) {
      if (this.feeds.get(key) !== feed) return;
      this.feeds.delete(key);
      answer = { kind: 'piece', id, file: index, failed: reasonOf(error) };
    }
    worker.postMessage(answer, 'bytes' in answer ? [answer.bytes] : []);
  }

  // The next piece of a feed, up to kPieceBytes, in a buffer of its own; null at the end.
  /**
   * @param {Feed} feed
   * @returns {Promise<Uint8Array<ArrayBuffer> | null>}
   */
  async read(feed) {
    const piece = new Uint8Array(kPieceBytes);
    let filled = 0;
    while (filled < piece.length) {
      let chunk = feed.rest;
      feed.rest = null;
      if (!chunk) {
        const { done, value } = await feed.reader.read();
        if (done) break;
        chunk = value;
      }
      const taken = Math.min(chunk.length, piece.length - filled);
      piece.set(chunk.subarray(0, taken), filled);
      filled += taken;
      if (taken < chunk.length) feed.rest = chunk.subarray(taken);
    }
    return filled > 0 ? piece.subarray(0, filled) : null;
  }

  // Reads no more of the index-th file of job id, or of any of its files.
  /**
   * @param {number} id
   * @param {number | null} [index]
   */
  stop(id, index = null) {
    for (const [key, feed] of this.feeds) {
      if (key === `${id}/${index}` || (index === null && key.startsWith(`${id}/`))) {
        this.feeds.delete(key);
        feed.reader.cancel().catch(() => {});
      }
    }
  }
}
