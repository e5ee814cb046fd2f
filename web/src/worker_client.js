// The page's side of the worker (src/worker.js), which runs the core: jobs
// sent with an owner, answered by promises, cancelled with their owner. The
// worker reads no file itself; it asks for the pieces of its jobs' files,
// which FileFeeds (src/file_feeds.js) reads here.

// A job ended because its owner was cancelled; nothing to show.
class Cancelled extends Error {}

// A job that failed: why is "read", "core", "worker" or "download"; or
// "nothing", a batch whose files all failed, as one file.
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

// The worker, from a Blob URL: a page opened from disk can start no worker
// from a file. One that fails is replaced; the jobs it had fail. One that
// has not started within kStartMs (Firefox now and then leaves a new worker
// silent) is replaced too, and its jobs sent to the new one, kStarts times
// at the most.
const kStartMs = 5000;
const kStarts = 3;
const workers = (() => {
  const url = URL.createObjectURL(new Blob([document.querySelector('#worker-source').textContent],
                                            { type: 'text/javascript' }));
  const feeds = new FileFeeds();
  const pending = new Map();  // id: { resolve, reject, onProgress, owner, files }
  const posted = new Set();   // the ids the worker has not answered yet
  const sent = { look: 0, convert: 0, merge: 0, zip: 0, order: 0 };  // the jobs of each kind sent so far
  let lastJob = 0;
  let worker = null;
  let starts = 0;  // the workers started in a row without one that started

  function start() {
    const started = new Worker(url);
    worker = started;
    ++starts;
    const silent = setTimeout(() => {
      if (worker !== started) return;
      started.terminate();
      if (starts < kStarts) {
        for (const id of pending.keys()) feeds.stop(id);
        start();
        for (const job of pending.values()) worker.postMessage({ ...job.message, id: job.id });
      } else {
        started.onerror({ message: 'the page\'s converting thread did not start', preventDefault: () => {} });
      }
    }, kStartMs);
    worker.onmessage = ({ data: answer }) => {
      const job = pending.get(answer.id);
      if (answer.kind === 'started') {
        clearTimeout(silent);
        starts = 0;
      } else if (answer.kind === 'read') {
        // A job cancelled here reads no more; the worker hears that it ended.
        if (job) feeds.next(started, answer.id, answer.file, job.files[answer.file]);
        else started.postMessage({ kind: 'piece', id: answer.id, file: answer.file, failed: 'cancelled' });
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
    worker.onerror = (event) => {
      event.preventDefault();
      clearTimeout(silent);
      const reason = event.message || 'stopped';
      problems.push(`worker: ${reason}`);
      worker.terminate();
      posted.clear();
      const failed = [...pending.values()];
      for (const id of pending.keys()) feeds.stop(id);
      pending.clear();
      start();
      for (const job of failed) {
        job.owner.ids.delete(job.id);
        job.reject(new JobFailure('worker', reason));
      }
    };
  }
  start();

  return {
    // Sends job for owner; resolves to the worker's answer, or rejects with
    // Cancelled or a JobFailure. onProgress(fraction) hears how far it came.
    run(job, owner, onProgress = () => {}) {
      if (!owner.live) return Promise.reject(new Cancelled());
      return new Promise((resolve, reject) => {
        const id = ++lastJob;
        // What the worker asks the pieces of: the job's files, or a zip's Blobs.
        const files = job.file ? [job.file] : (job.files || job.entries || []).map((each) => each.file || each.blob);
        pending.set(id, { id, resolve, reject, onProgress, owner, files, message: job });
        owner.ids.add(id);
        posted.add(id);
        ++sent[job.kind];
        worker.postMessage({ ...job, id });
      });
    },

    // Ends every job of owner: each one waiting rejects with Cancelled, at once.
    cancel(owner) {
      owner.live = false;
      const ids = [...owner.ids];
      owner.ids.clear();
      if (ids.length > 0) worker.postMessage({ kind: 'cancel', ids });
      for (const id of ids) {
        const job = pending.get(id);
        pending.delete(id);
        feeds.stop(id);
        if (job) job.reject(new Cancelled());
      }
    },

    // The jobs the worker has not answered yet, even those cancelled.
    unanswered: () => posted.size,
    sent: () => ({ ...sent }),
  };
})();
