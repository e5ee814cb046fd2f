// The page's side of the worker (src/worker.js), which runs the core: jobs
// sent with an owner, answered by promises, cancelled with their owner. The
// worker reads no file itself; it asks for the pieces of its jobs' files,
// which FileFeeds (src/file_feeds.js) reads here.

// A job ended because its owner was cancelled; nothing to show.
class Cancelled extends Error {}

// A job that failed: why is "read", "core", "worker", "download" or
// "unavailable" (this browser cannot run the core); or "nothing", a batch
// whose files all failed, as one file.
class JobFailure extends Error {
  constructor(why, reason) {
    super(reason);
    this.why = why;
  }
}

// The owner of jobs (a run of a batch, its downloads as one file), until it
// is cancelled.
class Owner {
  constructor() {
    this.live = true;
    this.ids = new Set();
  }
}

// Throws Cancelled once owner is cancelled: after every await of a job's
// work, before its result is shown.
function live(owner) {
  if (!owner.live) throw new Cancelled();
}

// What went wrong on the page or in its worker beside what a row tells:
// errors no code caught, and requests the page's policy refused.
const problems = [];
window.addEventListener('error', (event) => problems.push(`error: ${event.message}`));
window.addEventListener('unhandledrejection', (event) => problems.push(`unhandled: ${event.reason}`));
document.addEventListener('securitypolicyviolation', (event) => {
  problems.push(`${event.violatedDirective} refused ${event.blockedURI}`);
});

// Whether the page can convert: 'loading' until its worker has made the
// core, 'ready' then, or 'unavailable' (reason saying why) when this browser
// cannot run the core. Each function of changed is called on a change.
const converter = { state: 'loading', reason: '', changed: [] };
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
const workers = (() => {
  const url = URL.createObjectURL(new Blob([document.querySelector('#worker-source').textContent],
                                            { type: 'text/javascript' }));
  const feeds = new FileFeeds();
  const pending = new Map();  // id: { resolve, reject, onProgress, owner, files }
  const posted = new Map();   // the ids the worker has not answered yet: their kinds
  const sent = { look: 0, convert: 0, merge: 0, zip: 0, order: 0 };  // the jobs of each kind sent so far
  let lastJob = 0;
  let worker = null;
  let started = 0;   // the workers started
  let failures = 0;  // the workers failed in a row before their core was made
  let steps = [];    // how far the current worker came: said it runs, got its core, made it

  // The pending jobs of the worker that ended fail, for why.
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
  function unavailable(reason) {
    if (worker) worker.terminate();
    worker = null;
    converterIs('unavailable', reason);
    failPending('unavailable', reason);
  }

  const compiled = (async () => {
    const text = document.querySelector('#core-wasm').textContent.trim();
    return WebAssembly.compile(Uint8Array.from(atob(text), (character) => character.charCodeAt(0)));
  })();
  let isCompiled = false;
  compiled.then(() => { isCompiled = true; }, (error) => unavailable(String(error && error.message || error)));

  // The Blob maker (src/blob_maker.js), started here on the first part of a
  // conversion's text the converting worker sends, which passes here both
  // ways (src/worker_bytes.js says why). One that fails fails the parts it
  // was making, and the next part starts another. It is not ended: the Blobs
  // it made may still be read. Where none can start, the page makes the Blob.
  const blobMaker = (() => {
    const url = URL.createObjectURL(new Blob([document.querySelector('#blob-maker-source').textContent],
                                             { type: 'text/javascript' }));
    let maker = null;
    let lastNumber = 0;
    const making = new Map();  // number: { current, part }, current the worker that sent it
    function startMaker() {
      try {
        maker = new Worker(url);
      } catch {
        return;
      }
      const started = maker;
      started.onmessage = ({ data: { number, buffer, blob } }) => {
        const { current, part } = making.get(number) || {};
        making.delete(number);
        if (current === worker) current.postMessage({ kind: 'blob', part, buffer, blob }, [buffer]);
      };
      started.onerror = (event) => {
        event.preventDefault();
        if (maker !== started) return;
        maker = null;
        const reason = event.message || 'no Blob could be made';
        problems.push(`Blob maker: ${reason}`);
        for (const [number, { current, part }] of making) {
          making.delete(number);
          if (current === worker) current.postMessage({ kind: 'blob', part, failed: reason });
        }
      };
    }
    return {
      make(current, { part, buffer, size }) {
        if (!maker) startMaker();
        if (!maker) {
          current.postMessage({ kind: 'blob', part, buffer, blob: new Blob([new Uint8Array(buffer, 0, size)]) }, [buffer]);
          return;
        }
        const number = ++lastNumber;
        making.set(number, { current, part });
        maker.postMessage({ number, buffer, size }, [buffer]);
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
        current.postMessage({ kind: 'core', module });
      } catch (error) {
        unavailable(String(error && error.message || error));
      }
    }, () => {});
    current.onmessage = ({ data: answer }) => {
      if (worker !== current) return;
      const job = pending.get(answer.id);
      if (answer.kind === 'alive') {
        steps.push('alive');
        handCore();
      } else if (answer.kind === 'blob part') {
        blobMaker.make(current, answer);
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
        else current.postMessage({ kind: 'piece', id: answer.id, file: answer.file, failed: 'cancelled' });
      } else if (answer.kind === 'stop') {
        feeds.stop(answer.id, answer.file);
      } else if (answer.kind === 'problem') {
        problems.push(answer.text);
      } else if (answer.progress !== undefined) {
        if (job) job.onProgress(answer.progress);
      } else {
        posted.delete(answer.id);
        feeds.stop(answer.id);
        if (!job) return;
        pending.delete(answer.id);
        job.owner.ids.delete(answer.id);
        if (answer.cancelled) job.reject(new Cancelled());
        else if (answer.failed !== undefined) job.reject(new JobFailure(answer.why, answer.failed));
        else job.resolve(answer);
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
    // Sends job for owner; resolves to the worker's answer, or rejects with
    // Cancelled or a JobFailure. onProgress(fraction) hears how far it came.
    run(job, owner, onProgress = () => {}) {
      if (!owner.live) return Promise.reject(new Cancelled());
      if (!worker) return Promise.reject(new JobFailure('unavailable', converter.reason));
      return new Promise((resolve, reject) => {
        const id = ++lastJob;
        // What the worker asks the pieces of: the job's files, or a zip's Blobs.
        const files = job.file ? [job.file] : (job.files || job.entries || []).map((each) => each.file || each.blob);
        pending.set(id, { id, resolve, reject, onProgress, owner, files });
        owner.ids.add(id);
        posted.set(id, job.kind);
        ++sent[job.kind];
        worker.postMessage({ ...job, id });
      });
    },

    // Ends every job of owner: each one waiting rejects with Cancelled, at once.
    cancel(owner) {
      owner.live = false;
      const ids = [...owner.ids];
      owner.ids.clear();
      if (ids.length > 0 && worker) worker.postMessage({ kind: 'cancel', ids });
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
