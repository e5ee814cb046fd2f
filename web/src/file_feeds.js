// The files of the worker's jobs, read on the page's thread and handed to
// the worker a piece at a time, as it asks for them (see src/worker.js): a
// File given to a worker cannot be read there in every engine, while the
// page reads it in all of them. Only the piece being read and those the
// worker holds are in memory.

class FileFeeds {
  // pieceBytes: the most bytes handed over at once.
  constructor(pieceBytes = 1024 * 1024) {
    this.pieceBytes = pieceBytes;
    this.feeds = new Map();  // `${id}/${index}`: { reader, rest, reading }
  }

  // Answers the worker's ask for the next piece of file, the index-th file of
  // job id: with the piece, its end, or why it cannot be read.
  async next(worker, id, index, file) {
    const key = `${id}/${index}`;
    let feed = this.feeds.get(key);
    if (!feed) {
      feed = { reader: file.stream().getReader(), rest: null };
      this.feeds.set(key, feed);
    }
    let answer;
    try {
      const piece = await this.read(feed);
      if (this.feeds.get(key) !== feed) return;  // stopped meanwhile
      answer = piece ? { bytes: piece.buffer, size: piece.length } : { done: true };
      if (!piece) this.feeds.delete(key);
    } catch (error) {
      if (this.feeds.get(key) !== feed) return;
      this.feeds.delete(key);
      answer = { failed: String(error && error.message || error) };
    }
    worker.postMessage({ kind: 'piece', id, file: index, ...answer }, answer.bytes ? [answer.bytes] : []);
  }

  // The next piece of a feed, up to pieceBytes, in a buffer of its own; null at the end.
  async read(feed) {
    const piece = new Uint8Array(this.pieceBytes);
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
  stop(id, index = null) {
    for (const [key, feed] of this.feeds) {
      if (key === `${id}/${index}` || (index === null && key.startsWith(`${id}/`))) {
        this.feeds.delete(key);
        feed.reader.cancel().catch(() => {});
      }
    }
  }
}
