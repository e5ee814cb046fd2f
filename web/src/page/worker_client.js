// The page's side of the worker (src/worker.js), which runs the core: jobs
// sent with an owner, answered by promises, cancelled with their owner. The
// worker reads no file itself; it asks for the pieces of its jobs' files,
// which FileFeeds (src/file_feeds.js) reads here. What the two say is
// declared in src/messages.js.
import { deflaterOf } from '../shared/blob_io.js';
import { element } from './dom.js';
import { FileFeeds } from './file_feeds.js';
import { problems } from './problems.js';
import { reasonOf } from '../shared/reason.js';

/**
 * @typedef {import('../shared/messages.js').JobKind} JobKind
 * @typedef {import('../shared/messages.js').FromWorker} FromWorker
 * @typedef {import('../shared/messages.js').ToWorker} ToWorker
 * @typedef {'read' | 'core' | 'worker' | 'download' | 'unavailable' | 'nothing' | 'page' | 'format'} FailureWhy
 */

// A job ended because its owner was cancelled; nothing to show.
export class Cancelled extends Error {}

// A job that failed: why is "read", "core", "worker", "download" or
// "unavailable" (this browser cannot run the core); or "nothing", a batch
// whose files all failed, as one file.
export class JobFailure extends Error {
  /**
   * @param {FailureWhy} why
   * @param {string} reason
   */
  constructor(why, reason) {
    super(reason);
    this.why = why;
  }
}

// The owner of jobs (a run of a batch, its downloads as one file), until it
// is cancelled.
export class Owner {
  constructor() {
    this.live = true;
    /** @type {Set<number>} */
    this.ids = new Set();
  }
}

// Throws Cancelled once owner is cancelled: after every await of a job's
// work, before its result is shown.
/** @param {Owner} owner */
export function live(owner) {
  if (!owner.live) throw new Cancelled();
}

/**
 * What a failed job says on a row: why and the reason; a Cancelled one is
 * thrown on, nothing to say.
 * @typedef {{ why: FailureWhy, reason: string }} Failure
 * @param {unknown} error
 * @returns {Failure}
 */
export function failureOf(error) {
  if (error instanceof Cancelled) throw error;
  return { why: error instanceof JobFailure ? error.why : 'download', reason: reasonOf(error) };
}

// Whether the page can convert: 'loading' until its worker has made the
// core, 'ready' then, or 'unavailable' (reason saying why) when this browser
// cannot run the core. Each function of changed is called on a change.
export const converter = {
  /** @type {'loading' | 'ready' | 'unavailable'} */
  state: 'loading',
  reason: '',
  /** @type {(() => void)[]} */
  changed: [],
};
/**
 * @param {'ready' | 'unavailable'} state
 * @param {string} [reason]
 */
function converterIs(state, reason = '') {
  if (converter.state === 'unavailable') return;
  Object.assign(converter, { state, reason });
  for (const tell of converter.changed) tell();
}

// The worker, from a Blob URL: a page opened from disk can start no worker
// from a file. Its start is awaited, never timed: a slow device is only
// slow. The core's WebAssembly is compiled here once and handed to every
// worker started. One that fails (an error event) is replaced, and the jobs
// it had fail (none is sent again); after kRestarts in a row that failed
// before their core was made, or when the core cannot be compiled or made,
// the page says that this browser cannot convert, and starts no more.
const kRestarts = 3;

/**
 * A job sent and not yet answered: its promise's ends, who hears its
 * progress, its owner, and the files it reads.
 * @typedef {{ id: number, resolve: (answer: any) => void, reject: (error: Error) => void,
 *             onProgress: (fraction: number) => void, owner: Owner, files: Blob[] }} Pending
 */

// Says message to worker, the buffers of transfer given away with it.
/**
 * @param {Worker} worker
 * @param {ToWorker} message
 * @param {Transferable[]} [transfer]
 */
const tellWorker = (worker, message, transfer = []) => worker.postMessage(message, transfer);

/** @param {string} selector */
const scriptUrl = (selector) => URL.createObjectURL(new Blob([element(selector).textContent || ''],
                                                             { type: 'text/javascript' }));

export const workers = (() => {
  const url = scriptUrl('#worker-source');
  const feeds = new FileFeeds();
  /** @type {Map<number, Pending>} */
  const pending = new Map();
  /** @type {Map<number, JobKind>} */
  const posted = new Map();   // the ids the worker has not answered yet: their kinds
  /** @type {Record<JobKind, number>} */
  const sent = { look: 0, convert: 0, merge: 0, zip: 0, order: 0 };  // the jobs of each kind sent so far
  let lastJob = 0;
  /** @type {Worker | null} */
  let worker = null;
  let started = 0;   // the workers started
  let failures = 0;  // the workers failed in a row before their core was made
  /** @type {string[]} */
  let steps = [];    // how far the current worker came: said it runs, got its core, made it

  // The pending jobs of the worker that ended fail, for why.
  /**
   * @param {FailureWhy} why
   * @param {string} reason
   */
  function failPending(why, reason) {
    const failed = [...pending.values()];
    for (const id of pending.keys()) feeds.stop(id);
    pending.clear();
    posted.clear();
    for (const job of failed) {
      job.owner.ids.delete(job.id);
      job.reject(new JobFailure(why, reason));
    }
  }

  // This browser cannot convert: the worker ended, its jobs and every later one failed.
  /** @param {string} reason */
  function unavailable(reason) {
    if (worker) worker.terminate();
    worker = null;
    converterIs('unavailable', reason);
    failPending('unavailable', reason);
  }

  const compiled = (async () => {
    const text = (element('#core-wasm').textContent || '').trim();
    return WebAssembly.compile(Uint8Array.from(atob(text), (character) => character.charCodeAt(0)));
  })();
  let isCompiled = false;
  compiled.then(() => { isCompiled = true; }, (error) => unavailable(reasonOf(error)));

  // The Blob maker (src/blob_maker.js), started here on the first part of a
  // conversion's text the converting worker sends, which passes here both
  // ways (src/worker_bytes.js says why). One that fails fails the parts it
  // was making, and the next part starts another. It is not ended: the Blobs
  // it made may still be read. Where none can start, the page makes the Blob.
  const blobMaker = (() => {
    const url = scriptUrl('#blob-maker-source');
    /** @type {Worker | null} */
    let maker = null;
    let lastNumber = 0;
    /** @type {Map<number, { current: Worker, part: number }>} */
    const making = new Map();  // number: the worker that sent it, and its number there
    function startMaker() {
      try {
        maker = new Worker(url);
      } catch {
        return;
      }
      const started = maker;
      /** @param {MessageEvent<import('../shared/messages.js').MakerMade>} event */
      started.onmessage = ({ data: { number, buffer, blob } }) => {
        const sender = making.get(number);
        making.delete(number);
        if (sender && sender.current === worker) tellWorker(sender.current, { kind: 'blob', part: sender.part, buffer, blob }, [buffer]);
      };
      started.onerror = (event) => {
        event.preventDefault();
        if (maker !== started) return;
        maker = null;
        const reason = event.message || 'no Blob could be made';
        problems.push(`Blob maker: ${reason}`);
        for (const [number, { current, part }] of making) {
          making.delete(number);
          if (current === worker) tellWorker(current, { kind: 'blob', part, failed: reason });
        }
      };
    }
    return {
      /**
       * @param {Worker} current
       * @param {import('../shared/messages.js').BlobPartMessage} message
       */
      make(current, { part, buffer, size }) {
        if (!maker) startMaker();
        if (!maker) {
          tellWorker(current, { kind: 'blob', part, buffer, blob: new Blob([new Uint8Array(buffer, 0, size)]) }, [buffer]);
          return;
        }
        const number = ++lastNumber;
        making.set(number, { current, part });
        /** @type {import('../shared/messages.js').MakerPart} */
        const made = { number, buffer, size };
        maker.postMessage(made, [buffer]);
      },
    };
  })();

  // The deflaters (src/deflater.js), each started here on the first piece
  // the converting worker sends it, which passes here both ways (as the
  // Blob maker's parts do). The worker numbers its entries and its
  // deflaters; the entries are numbered anew here, for every worker started.
  // One that fails fails the entries it had, and the next piece sent to it
  // starts another. Where none can start, the page deflates.
  const deflaters = (() => {
    const url = scriptUrl('#deflater-source');
    /** @typedef {{ post(piece: import('../shared/blob_io.js').DeflaterPiece, transfer?: Transferable[]): void }} Deflater */
    /** @type {(Deflater | null)[]} */
    const running = [];
    let lastNumber = 0;
    /** @type {Map<number, { current: Worker, entry: number, deflater: number }>} */
    const open = new Map();  // number: the worker that sent it, its number there, its deflater
    /** @type {WeakMap<Worker, Map<number, number>>} */
    const numbers = new WeakMap();  // each worker's entries: their numbers here
    /**
     * A deflater's answer, handed back to the worker that sent its entry.
     * @param {import('../shared/blob_io.js').DeflaterAnswer} answer
     */
    function answered(answer) {
      const sender = open.get(answer.entry);
      if (!sender) return;
      if (!('buffer' in answer)) {
        open.delete(answer.entry);
        numbers.get(sender.current)?.delete(sender.entry);
      }
      if (sender.current === worker) {
        tellWorker(sender.current, { kind: 'deflated', ...answer, entry: sender.entry }, 'buffer' in answer ? [answer.buffer] : []);
      }
    }
    /**
     * @param {number} index
     * @returns {Deflater}
     */
    function startDeflater(index) {
      /** @type {Worker} */
      let thread;
      try {
        thread = new Worker(url);
      } catch {
        const deflate = deflaterOf(answered);
        return { post: (piece) => deflate(piece) };
      }
      /** @type {Deflater} */
      const started = { post: (piece, transfer = []) => thread.postMessage(piece, transfer) };
      /** @param {MessageEvent<import('../shared/blob_io.js').DeflaterAnswer>} event */
      thread.onmessage = ({ data }) => answered(data);
      thread.onerror = (event) => {
        event.preventDefault();
        if (running[index] !== started) return;
        running[index] = null;
        const reason = event.message || 'no entry could be deflated';
        problems.push(`deflater: ${reason}`);
        for (const [number, { deflater }] of open) {
          if (deflater === index) answered({ entry: number, failed: reason });
        }
      };
      return started;
    }
    return {
      /**
       * @param {Worker} current
       * @param {import('../shared/messages.js').DeflateMessage} message
       */
      deflate(current, message) {
        const { deflater: index, entry } = message;
        const mine = numbers.get(current) || new Map();
        numbers.set(current, mine);
        let number = mine.get(entry);
        if (number === undefined) {
          number = ++lastNumber;
          mine.set(entry, number);
          open.set(number, { current, entry, deflater: index });
        }
        const deflater = running[index] ||= startDeflater(index);
        if ('end' in message) deflater.post({ entry: number, end: true });
        else deflater.post({ entry: number, buffer: message.buffer, size: message.size }, [message.buffer]);
      },
    };
  })();

  function start() {
    const current = new Worker(url);
    worker = current;
    steps = [];
    ++started;
    // The core is handed over once the worker runs (it says so first).
    const handCore = () => compiled.then((module) => {
      if (worker !== current) return;
      try {
        steps.push('module posted');
        tellWorker(current, { kind: 'core', module });
      } catch (error) {
        unavailable(reasonOf(error));
      }
    }, () => {});
    /** @param {MessageEvent<FromWorker>} event */
    current.onmessage = ({ data: answer }) => {
      if (worker !== current) return;
      const job = 'id' in answer ? pending.get(answer.id) : undefined;
      if (answer.kind === 'alive') {
        steps.push('alive');
        handCore();
      } else if (answer.kind === 'blob part') {
        blobMaker.make(current, answer);
      } else if (answer.kind === 'deflate') {
        deflaters.deflate(current, answer);
      } else if (answer.kind === 'step') {
        steps.push(answer.step);
      } else if (answer.kind === 'ready') {
        steps.push('ready');
        failures = 0;
        converterIs('ready');
      } else if (answer.kind === 'unloadable') {
        unavailable(answer.reason);
      } else if (answer.kind === 'read') {
        // A job cancelled here reads no more; the worker hears that it ended.
        if (job) feeds.next(current, answer.id, answer.file, job.files[answer.file]);
        else tellWorker(current, { kind: 'piece', id: answer.id, file: answer.file, failed: 'cancelled' });
      } else if (answer.kind === 'stop') {
        feeds.stop(answer.id, answer.file);
      } else if (answer.kind === 'problem') {
        problems.push(answer.text);
      } else if (answer.kind === 'progress') {
        if (job) job.onProgress(answer.progress);
      } else {
        // The job ended: answered, cancelled or failed.
        posted.delete(answer.id);
        feeds.stop(answer.id);
        if (!job) return;
        pending.delete(answer.id);
        job.owner.ids.delete(answer.id);
        if (answer.kind === 'cancelled') job.reject(new Cancelled());
        else if (answer.kind === 'failed') job.reject(new JobFailure(answer.why, answer.failed));
        else job.resolve(answer.answer);
      }
    };
    current.onerror = (event) => {
      event.preventDefault();
      if (worker !== current) return;
      const reason = event.message || 'stopped';
      problems.push(`worker: ${reason}`);
      current.terminate();
      if (++failures > kRestarts) {
        unavailable(reason);
        return;
      }
      failPending('worker', reason);
      start();
    };
  }
  start();

  return {
    /**
     * Sends job for owner; resolves to the worker's answer, or rejects with
     * Cancelled or a JobFailure. onProgress(fraction) hears how far it came.
     * @template {JobKind} K
     * @param {import('../shared/messages.js').JobOf<K> & { kind: K }} job
     * @param {Owner} owner
     * @param {(fraction: number) => void} [onProgress]
     * @returns {Promise<import('../shared/messages.js').AnswerOf<K>>}
     */
    run(job, owner, onProgress = () => {}) {
      if (!owner.live) return Promise.reject(new Cancelled());
      const current = worker;
      if (!current) return Promise.reject(new JobFailure('unavailable', converter.reason));
      return new Promise((resolve, reject) => {
        const id = ++lastJob;
        // What the worker asks the pieces of: the job's files.
        const files = 'file' in job ? [job.file] : 'files' in job ? job.files.map((each) => each.file) : [];
        pending.set(id, { id, resolve, reject, onProgress, owner, files });
        owner.ids.add(id);
        posted.set(id, job.kind);
        ++sent[job.kind];
        tellWorker(current, /** @type {import('../shared/messages.js').SentJob} */ ({ ...job, id }));
      });
    },

    // Ends every job of owner: each one waiting rejects with Cancelled, at once.
    /** @param {Owner} owner */
    cancel(owner) {
      owner.live = false;
      const ids = [...owner.ids];
      owner.ids.clear();
      if (ids.length > 0 && worker) tellWorker(worker, { kind: 'cancel', ids });
      for (const id of ids) {
        const job = pending.get(id);
        pending.delete(id);
        feeds.stop(id);
        if (job) job.reject(new Cancelled());
      }
    },

    // The jobs the worker has not answered yet, even those cancelled.
    unanswered: () => posted.size,
    // The kinds of the jobs not answered yet, and how far the worker came.
    waiting: () => ({ jobs: [...posted.values()], compiled: isCompiled, steps: [...steps] }),
    sent: () => ({ ...sent }),
    started: () => started,
  };
})();
