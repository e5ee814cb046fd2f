// The files of a worker's jobs where this engine lets no worker read them,
// read on the page's thread and handed to the worker a piece at a time: the
// first piece of a job's first file as the job is sent, each next one as the
// worker asks for it (see src/shared/messages.js). Only the pieces being
// read and those the worker holds are in memory.
import { reasonOf } from '../shared/reason.js';

/** @typedef {{ reader: ReadableStreamDefaultReader<Uint8Array>, handed: number }} Feed */

export class FileFeeds {
  constructor() {
    /** @type {Map<string, Feed>} */
    this.feeds = new Map();  // `${id}/${index}`: its file's reader, and the bytes handed so far
  }

  // Hands the worker the next piece of file, the index-th file of job id, of
  // size bytes: the next piece its stream gives, given away (the worker
  // hands the core at most kPieceBytes of it at once), said to be the last
  // once the pieces come to its size; its end; or why it cannot be read.
  // The worker need not ask again for a file it has whole: a short file
  // takes one message, not a message and an ask for its end.
  /**
   * @param {Worker} worker
   * @param {number} id
   * @param {number} index
   * @param {Blob} file
   * @param {number} size
   */
  async next(worker, id, index, file, size) {
    const key = `${id}/${index}`;
    let feed = this.feeds.get(key);
    if (!feed) {
      feed = { reader: file.stream().getReader(), handed: 0 };
      this.feeds.set(key, feed);
    }
    /** @type {import('../shared/messages.js').PieceMessage} */
    let answer;
    try {
      const { done, value } = await feed.reader.read();
      if (this.feeds.get(key) !== feed) return;  // stopped meanwhile
      // A piece that is part of a larger buffer is copied out of it.
      const bytes = done ? null : value.byteLength === value.buffer.byteLength ? value : value.slice();
      if (bytes) feed.handed += bytes.length;
      const last = done || feed.handed >= size;
      if (last) this.stop(id, index);
      answer = bytes ? { kind: 'piece', id, file: index, bytes: /** @type {ArrayBuffer} */ (bytes.buffer), size: bytes.length, last }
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
        feed.reader.cancel().catch(() => {});
      }
    }
  }
}
