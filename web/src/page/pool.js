// The page's converting workers (src/worker/worker.js), a pool of them: up
// to one a processor core, four at most, each doing a job whole. Jobs are
// sent with an owner, answered by promises and cancelled with their owner;
// each waits here until a worker is free (or has little left to read), so
// that a batch's files are converted side by side. What the two say is declared in
// src/shared/messages.js.
import { Cancelled, Failure } from '../shared/failures.js';
import { kPieceBytes } from '../shared/messages.js';
import { reasonOf } from '../shared/reason.js';
import { element } from './dom.js';
import { FileFeeds } from './file_feeds.js';
import { problems } from './problems.js';

export { Cancelled, Failure };

/**
 * @typedef {import('../shared/messages.js').JobKind} JobKind
 * @typedef {import('../shared/messages.js').FromWorker} FromWorker
 * @typedef {import('../shared/messages.js').ToWorker} ToWorker
 * @typedef {import('../shared/failures.js').FailureWhy} FailureWhy
 */

// The owner of jobs (a run of a batch, its downloads as one file), until it
// is cancelled.
export class Owner {
  constructor() {
    this.live = true;
    /** @type {Set<Job>} */
    this.jobs = new Set();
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
 * @typedef {{ why: FailureWhy, reason: string }} FailureText
 * @param {unknown} error
 * @returns {FailureText}
 */
export function failureOf(error) {
  if (error instanceof Cancelled) throw error;
  return { why: error instanceof Failure ? error.why : 'download', reason: reasonOf(error) };
}

// Whether the page can convert: 'loading' until a worker has made the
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
  if (converter.state === 'unavailable' || converter.state === state) return;
  Object.assign(converter, { state, reason });
  for (const tell of converter.changed) tell();
}

/**
 * A job given to the pool: what it asks, its promise's ends, who hears its
 * progress, its owner, the files it reads, their sizes and bytes in all, and
 * the worker it runs on (null while it waits for one).
 * @typedef {{ id: number, message: import('../shared/messages.js').JobOf, owner: Owner, files: Blob[], sizes: number[],
 *             bytes: number,
 *             resolve: (answer: any) => void, reject: (error: Error) => void,
 *             onProgress: (fraction: number) => void, slot: Slot | null, settled: boolean }} Job
 */
/**
 * A worker of the pool: whether its core is made, the jobs it was given (it
 * runs them in turn, the first now) and the folders' orders it was asked for.
 * @typedef {{ worker: Worker, ready: boolean, jobs: Job[], orders: Set<Job> }} Slot
 */

// Workers are started from a Blob URL (a page opened from disk can start
// none from a file), each awaited, never timed: a slow device is only slow.
// The core's WebAssembly is compiled here once and handed to each. One that
// fails (an error event) is replaced, and the jobs it had fail (none is
// sent again); after kRestarts failures in a row with no core made between,
// or when the core cannot be compiled or made, the page says that this
// browser cannot convert, and starts no more.
const kRestarts = 3;
// A worker at work is given the next job too while it was given fewer than
// kJobsAhead and their files come to kBytesAhead at the most: it runs them
// in turn, and need not wait for the page, busy showing what came, to hear
// one before it starts the next. Where the page reads the workers' files
// (fed), it reads each job's first piece as the job is given, so they are
// given kJobsFed ahead at the most, and so are they till a worker is found
// to read its own: the page reads for those alone.
const kBytesAhead = 4 * kPieceBytes;
const kJobsAhead = 64;
const kJobsFed = 16;
const kWorkers = Math.max(1, Math.min(4, navigator.hardwareConcurrency || 1));

export const workers = (() => {
  const url = URL.createObjectURL(new Blob([element('#worker-source').textContent || ''], { type: 'text/javascript' }));
  const feeds = new FileFeeds();
  /** @type {Slot[]} */
  const slots = [];
  /** @type {Job[]} */
  const queue = [];   // the jobs waiting for a worker, in the order given
  /** @type {Map<number, Job>} */
  const jobs = new Map();  // every job not yet answered by its worker (or waiting), cancelled ones too
  let lastJob = 0;
  let failures = 0;   // the workers failed in a row, no core made since
  let fed = false;    // whether this engine's workers read no chosen file, so the page reads them
  let readsOwn = false;  // whether a worker has answered a job whose file it read itself
  /** @type {Set<Worker>} */
  const ending = new Set();  // the workers to end once they have made their core, or failed to

  const compiled = (async () => {
    const text = (element('#core-wasm').textContent || '').trim();
    return WebAssembly.compile(Uint8Array.from(atob(text), (character) => character.charCodeAt(0)));
  })();
  compiled.catch((error) => unavailable(reasonOf(error)));

  // The job ends: its promise settled (unless it was already), its worker free.
  /**
   * @param {Job} job
   * @param {Error | null} error
   * @param {unknown} [answer]
   */
  function settle(job, error, answer) {
    jobs.delete(job.id);
    feeds.stop(job.id);
    job.owner.jobs.delete(job);
    if (job.slot) {
      const given = job.slot.jobs.indexOf(job);
      if (given >= 0) job.slot.jobs.splice(given, 1);
      job.slot.orders.delete(job);
    }
    if (job.settled) return;
    job.settled = true;
    if (error) job.reject(error);
    else job.resolve(answer);
  }

  // This browser cannot convert: the workers ended, their jobs and every
  // later one failed. One still making its core is ended once it has said
  // how that went: Firefox, ending a worker whose core is failing, tells of
  // the failure as an uncaught error.
  /** @param {string} reason */
  function unavailable(reason) {
    for (const slot of slots.splice(0)) {
      if (slot.ready) slot.worker.terminate();
      else ending.add(slot.worker);
    }
    converterIs('unavailable', reason);
    for (const job of [...jobs.values()]) settle(job, new Failure('unavailable', reason));
    queue.length = 0;
  }

  // Each job waiting goes to the worker whose core is made that was given
  // the fewest bytes (the fewest jobs among those alike), a free one first,
  // while that worker may take it. Jobs given one at a time, as a batch's
  // are, so spread across the workers.
  /** @param {Slot} slot */
  const bytesGiven = (slot) => slot.jobs.reduce((bytes, job) => bytes + job.bytes, 0);
  /**
   * @param {Slot} slot
   * @param {Job} job
   */
  const mayTake = (slot, job) => slot.ready && (slot.jobs.length === 0 ||
    (slot.jobs.length < (readsOwn && !fed ? kJobsAhead : kJobsFed) && bytesGiven(slot) + job.bytes <= kBytesAhead));
  /**
   * @param {Slot} a
   * @param {Slot} b
   */
  const lessGiven = (a, b) => bytesGiven(a) - bytesGiven(b) || a.jobs.length - b.jobs.length;
  function dispatch() {
    for (let job = queue[0]; job; job = queue[0]) {
      const slot = slots.filter((each) => mayTake(each, job)).sort(lessGiven)[0];
      if (!slot) return;
      queue.shift();
      slot.jobs.push(job);
      job.slot = slot;
      tell(slot, { ...job.message, id: job.id, fed, sizes: job.sizes });
      // A fed worker is handed its job's first piece unasked: it need not
      // wait for this busy thread to hear it ask.
      if (fed && job.files.length > 0) feeds.next(slot.worker, job.id, 0, job.files[0], job.sizes[0]);
    }
  }

  /**
   * @param {Slot} slot
   * @param {ToWorker} message
   */
  const tell = (slot, message) => slot.worker.postMessage(message);

  /** @param {number} index */
  function start(index) {
    /** @type {Slot} */
    const slot = { worker: new Worker(url), ready: false, jobs: [], orders: new Set() };
    slots[index] = slot;
    const { worker } = slot;
    /** @param {MessageEvent<FromWorker>} event */
    worker.onmessage = ({ data: answer }) => {
      if (ending.has(worker) && (answer.kind === 'ready' || answer.kind === 'unloadable')) {
        ending.delete(worker);
        worker.terminate();
      }
      if (slots[index] !== slot) return;
      const job = 'id' in answer ? jobs.get(answer.id) : undefined;
      if (answer.kind === 'alive') {
        // The core is handed over once the worker runs (it says so first).
        compiled.then((module) => {
          if (slots[index] === slot) tell(slot, { kind: 'core', module });
        }, () => {});
      } else if (answer.kind === 'ready') {
        slot.ready = true;
        failures = 0;
        converterIs('ready');
        dispatch();
      } else if (answer.kind === 'unloadable') {
        unavailable(answer.reason);
      } else if (answer.kind === 'fed') {
        fed = true;
      } else if (answer.kind === 'read') {
        // A job cancelled here reads no more; the worker hears that it ended.
        if (job && !job.settled) feeds.next(worker, answer.id, answer.file, job.files[answer.file], job.sizes[answer.file]);
        else tell(slot, { kind: 'piece', id: answer.id, file: answer.file, failed: 'cancelled' });
      } else if (answer.kind === 'stop') {
        feeds.stop(answer.id, answer.file);
      } else if (answer.kind === 'problem') {
        problems.push(answer.text);
      } else if (answer.kind === 'progress') {
        if (job && !job.settled) job.onProgress(answer.progress);
      } else if (job) {
        if (answer.kind === 'cancelled') settle(job, new Cancelled());
        else if (answer.kind === 'failed') settle(job, new Failure(answer.why, answer.failed));
        else {
          // A worker tells that it cannot read a file before it answers.
          if (job.files.length > 0 && !fed) readsOwn = true;
          settle(job, null, answer.answer);
        }
        dispatch();
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (ending.delete(worker)) worker.terminate();
      if (slots[index] !== slot) return;
      const reason = event.message || 'stopped';
      problems.push(`worker: ${reason}`);
      worker.terminate();
      if (++failures > kRestarts) {
        unavailable(reason);
        return;
      }
      for (const job of [...slot.jobs, ...slot.orders]) settle(job, new Failure('worker', reason));
      start(index);
    };
  }
  for (let i = 0; i < kWorkers; ++i) start(i);

  return {
    /**
     * Gives job to the pool for owner; resolves to its worker's answer, or
     * rejects with Cancelled or a Failure. onProgress(fraction) hears how
     * far it came. A folder's order goes to a worker at once, ahead of the
     * jobs waiting.
     * @template {JobKind} K
     * @param {import('../shared/messages.js').JobOf<K> & { kind: K }} message
     * @param {Owner} owner
     * @param {(fraction: number) => void} [onProgress]
     * @returns {Promise<import('../shared/messages.js').AnswerOf<K>>}
     */
    run(message, owner, onProgress = () => {}) {
      if (!owner.live) return Promise.reject(new Cancelled());
      if (converter.state === 'unavailable') return Promise.reject(new Failure('unavailable', converter.reason));
      return new Promise((resolve, reject) => {
        // What the worker may ask the page to read: the job's files.
        const files = 'file' in message ? [message.file] : 'files' in message ? message.files.map((each) => each.file) : [];
        // Their sizes, read once: the first read of a File's size asks the
        // system in Chromium (0.16 ms), and takes 3 ms in a WebKit worker.
        const sizes = files.map((file) => file.size);
        /** @type {Job} */
        const job = { id: ++lastJob, message, owner, files, sizes, bytes: sizes.reduce((sum, size) => sum + size, 0),
                      resolve, reject, onProgress, slot: null, settled: false };
        jobs.set(job.id, job);
        owner.jobs.add(job);
        if (message.kind === 'order') {
          const slot = slots[0];
          job.slot = slot;
          slot.orders.add(job);
          tell(slot, { ...message, id: job.id, fed, sizes: job.sizes });
        } else {
          queue.push(job);
          dispatch();
        }
      });
    },

    // Ends every job of owner: each one rejects with Cancelled at once, a
    // waiting one is dropped, and a running one's worker ends it at its next
    // piece, and is free once it has.
    /** @param {Owner} owner */
    cancel(owner) {
      owner.live = false;
      for (const job of [...owner.jobs]) {
        owner.jobs.delete(job);
        const waiting = queue.indexOf(job);
        if (waiting >= 0) {
          queue.splice(waiting, 1);
          settle(job, new Cancelled());
          continue;
        }
        feeds.stop(job.id);
        if (job.slot) tell(job.slot, { kind: 'cancel', id: job.id });
        job.settled = true;
        job.reject(new Cancelled());
      }
    },

    // The kinds of the jobs not yet answered by their workers, cancelled
    // ones too, and what each worker is doing.
    jobs: () => [...jobs.values()].map((job) => job.message.kind),
    workers: () => slots.map((slot) => (!slot.ready ? 'starting' : slot.jobs.length > 0 ? slot.jobs[0].message.kind : 'free')),
  };
})();
