// A converting worker of the page: runs the core on one job at a time,
// whole (src/worker/jobs.js), in the order they came, each file read a
// piece at a time, a job's first piece as the job comes. What it hears and
// says is declared in src/shared/messages.js.
import { Cancelled, Failure } from '../shared/failures.js';
import { reasonOf } from '../shared/reason.js';
import { startCore } from './core.js';
import { expectPieces, pieceArrived, readAheadOf, stopWaiting } from './files.js';
import { jobs, order } from './jobs.js';
import { cancelled, tellPage } from './page_link.js';

/** @typedef {import('../shared/messages.js').ToWorker} ToWorker */

// The core, made once the page hands over its WebAssembly; each job waits
// for it, however long a slow device takes.
/** @type {(module: WebAssembly.Module) => void} */
let coreArrived = () => {};
/** @type {Promise<WebAssembly.Module>} */
const coreModule = new Promise((resolve) => { coreArrived = resolve; });
let ready = coreModule.then(startCore);
// The page hears once whether the core loaded: ready, or unloadable (why),
// after which it sends no more jobs.
let coreLoaded = false;
ready.then(() => {
  coreLoaded = true;
  tellPage({ kind: 'ready' });
}, (error) => tellPage({ kind: 'unloadable', reason: reasonOf(error) }));
/** @type {Promise<unknown>} */
let queue = Promise.resolve();

self.addEventListener('securitypolicyviolation', (event) => {
  const { violatedDirective, blockedURI } = /** @type {SecurityPolicyViolationEvent} */ (event);
  tellPage({ kind: 'problem', text: `${violatedDirective} refused ${blockedURI}` });
});

/** @param {MessageEvent<ToWorker>} event */
self.onmessage = ({ data: message }) => {
  if (message.kind === 'piece') {
    pieceArrived(message);
    return;
  }
  if (message.kind === 'core') {
    coreArrived(message.module);
    return;
  }
  if (message.kind === 'cancel') {
    cancelled.add(message.id);
    stopWaiting(message.id);
    return;
  }
  const job = message;
  // A folder's order is wanted before its files can be listed: answered
  // once the core is there, not behind the jobs queued.
  if (job.kind === 'order') {
    ready.then((core) => tellPage({ kind: 'answered', id: job.id, answer: order(core, job) }),
               (error) => tellPage({ kind: 'failed', id: job.id, failed: reasonOf(error), why: 'core' }));
    return;
  }
  expectPieces(job);
  if ('file' in job) readAheadOf(job, 0, job.file);
  queue = queue.then(async () => {
    if (cancelled.has(job.id)) throw new Cancelled();
    const core = await ready;
    // Each kind's own job: TypeScript cannot follow the kind through an index.
    return jobs[job.kind](core, /** @type {any} */ (job));
  }).then(
    // A look's points drawn are given away, not copied.
    (answer) => tellPage({ kind: 'answered', id: job.id, answer },
                         'outline' in answer ? [answer.outline.drawn.buffer, answer.outline.mercator.buffer] : []),
    (error) => {
      if (error instanceof Cancelled) {
        tellPage({ kind: 'cancelled', id: job.id });
        return;
      }
      const failure = error instanceof Failure ? error : new Failure('core', reasonOf(error));
      // A core that stopped (a WebAssembly trap, an abort) cannot go on: the
      // next job gets a fresh one. One that never loaded is the page's to tell.
      if (failure.why === 'core' && coreLoaded) ready = coreModule.then(startCore);
      const why = /** @type {import('../shared/failures.js').FailedWhy} */ (failure.why);
      tellPage({ kind: 'failed', id: job.id, failed: failure.message, why });
    }).finally(() => {
      cancelled.delete(job.id);
      stopWaiting(job.id);
    });
};
