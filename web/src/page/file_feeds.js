// The files of a worker's jobs where this engine lets no worker read them,
// read on the page's thread and handed to the worker a piece at a time, as
// it asks for them (see src/shared/messages.js). Only the piece being read
// and those the worker holds are in memory.
import { reasonOf } from '../shared/reason.js';

export class FileFeeds {
  constructor() {
    /** @type {Map<string, ReadableStreamDefaultReader<Uint8Array>>} */
    this.feeds = new Map();  // `${id}/${index}`: its file's reader
  }

  // Answers the worker's ask for the next piece of file, the index-th file of
  // job id: with the next piece its stream gives, given away (the worker
  // hands the core at most kPieceBytes of it at once), its end, or why it
  // cannot be read.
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
      feed = file.stream().getReader();
      this.feeds.set(key, feed);
    }
    /** @type {import('../shared/messages.js').PieceMessage} */
    let answer;
    try {
      const { done, value } = await feed.read();
      if (this.feeds.get(key) !== feed) return;  // stopped meanwhile
      if (done) this.feeds.delete(key);
      // A piece that is part of a larger buffer is copied out of it.
      const bytes = done ? null : value.byteLength === value.buffer.byteLength ? value : value.slice();
      answer = bytes ? { kind: 'piece', id, file: index, bytes: /** @type {ArrayBuffer} */ (bytes.buffer), size: bytes.length }
        : { kind: 'piece', id, file: index, done: true };
    } catch (error) {
      if (this.feeds.get(key) !== feed) return;
      this.feeds.delete(key);
      answer = { kind: 'piece', id, file: index, failed: reasonOf(error) };
    }
    worker.postMessage(answer, 'bytes' in answer ? [answer.bytes] : []);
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
        feed.cancel().catch(() => {});
      }
    }
  }
}
