// The batch as a whole: its files as one document of each format, every
// download in one zip, and what a click on a download does. One rule names
// what a download holds: a file's, after the file (tracks_bin.plt); several
// files', after the folder they share (logs.plt), or "tracks" when they
// share none; the zip likewise (logs.zip, tracks_bin.zip).
const kZipOfferedMs = 60 * 1000;  // how long a zip stays offered after its download started

// The stem of the batch's downloads: its one file's download name without
// its extension, or the first folder its files share.
function batchStem(owned) {
  const entries = batch.entries;
  if (entries.length === 1) {
    const names = owned.state(entries[0]).names;
    if (names) return names.plt.replace(/\.plt$/, '');
  }
  const tops = new Set(entries.map((entry) => (entry.path.includes('/') ? entry.path.split('/')[0] : '')));
  const [top] = tops;
  return tops.size === 1 && top ? top : 'tracks';
}

// The batch's files in format as one document, converted once in owned: every
// file read, in the order of the list (those that failed left out), named
// after the batch.
function mergedOf(owned, format) {
  const { whole } = owned;
  whole.merged[format] ||= (async () => {
    const entries = [...batch.entries];
    const files = [];
    for (const entry of entries) {
      await lookAt(owned, entry);
      if (!owned.state(entry).failure) files.push(entry);
    }
    if (files.length === 0) throw new JobFailure('nothing', '');
    const name = `${batchStem(owned)}.${format}`;
    const working = document.querySelector('#batch-working');
    const answer = await workers.run({ kind: 'merge', format, name, simplify: owned.simplify,
                                       files: files.map((entry) => ({ file: entry.file, path: entry.name })),
                                       positions: files.map((entry) => owned.state(entry).look.report.pointsWritten) },
                                     whole.owner, (fraction) => { working.value = fraction; });
    live(whole.owner);
    owned.held += answer.text.size;
    whole.offers[format] = { url: URL.createObjectURL(answer.text), blob: answer.text, name };
    offer(document.querySelector(`[data-merged="${format}"]`), whole.offers[format].url, name);
    return whole.offers[format];
  })().catch((error) => {
    if (!(error instanceof Cancelled)) delete whole.merged[format];
    throw error;
  });
  return whole.merged[format];
}

// The files as one are no longer offered (files added, a new run, Clear):
// their jobs cancelled, their Blobs released, a fresh Whole in their place.
function renewWhole(owned) {
  const { whole } = owned;
  workers.cancel(whole.owner);
  for (const format of kFormats) {
    if (whole.offers[format]) {
      URL.revokeObjectURL(whole.offers[format].url);
      owned.held -= whole.offers[format].blob.size;
    }
    unoffer(document.querySelector(`[data-merged="${format}"]`));
  }
  if (whole.zipUrl) URL.revokeObjectURL(whole.zipUrl);
  owned.whole = new Whole();
}

// A click on a download (its link, made() its offer once made, make()
// making it): saved at once when made; made, then saved, when not. The
// Simplify value must be one the run was made of. A failure shows on the
// file's row (entry), or the batch's line.
async function clickDownload(event, link, made, make, entry = null) {
  if (refusedSimplify()) {
    event.preventDefault();
    return;
  }
  if (made()) return;
  event.preventDefault();
  if (link.classList.contains('busy')) return;
  const owned = batch.run;
  const state = entry && owned.state(entry);
  if (state && state.downloadFailure) {
    state.downloadFailure = null;
    rows.describe(entry, state, owned.simplify);
  }
  const progress = entry ? entry.row.querySelector('.progress') : document.querySelector('#batch-working');
  link.classList.add('busy');
  progress.hidden = false;
  progress.value = 0;
  try {
    await make();
    link.click();
  } catch (error) {
    if (error instanceof Cancelled) return;
    const failure = failureOf(error);
    if (entry) {
      state.downloadFailure = failure;
      if (entry.shown && entry.shown.state === state) rows.describe(entry, state, owned.simplify);
      announce(`${entry.name}: ${rows.failureText(failure)}`);
    } else {
      showBatchProblem(rows.failureText(failure));
    }
  } finally {
    link.classList.remove('busy');
    if (!entry || !rowAtWork(entry)) progress.hidden = true;
  }
}

function showBatchProblem(message) {
  const problem = document.querySelector('#batch-problem');
  problem.textContent = message;
  problem.hidden = !message;
  if (message) announce(message);
}

// Every format of every file in one zip, each under its download's name
// (made valid on Windows by the worker) and dated as its file. It waits for
// files still being read and makes what is missing; what fails is left
// out, and said. Files added or Simplify changed meanwhile make it anew, of
// the list as it then is; Clear ends it.
async function downloadAll() {
  const button = document.querySelector('#download-all');
  if (button.disabled || !batch.run || refusedSimplify()) return;
  const working = document.querySelector('#batch-working');
  button.disabled = true;
  showBatchProblem('');
  working.hidden = false;
  try {
    for (let owned = batch.run; owned; owned = batch.run) {
      const { whole } = owned;
      try {
        await saveZip(owned, whole, working);
        return;
      } catch (error) {
        if (!(error instanceof Cancelled)) throw error;
        if (batch.run === owned && owned.whole === whole) return;
      }
    }
  } catch (error) {
    showBatchProblem(rows.failureText(failureOf(error)));
  } finally {
    button.disabled = false;
    working.hidden = true;
  }
}

// The zip of every file of owned that converts, made for whole and saved;
// never an empty one.
async function saveZip(owned, whole, working) {
  const made = [];
  const failed = [];
  const entries = [...batch.entries];
  for (const entry of entries) {
    const state = owned.state(entry);
    for (const format of kFormats) {
      try {
        const { blob } = await downloadOf(owned, entry, format);
        made.push({ name: state.names[format], blob, modified: entry.file.lastModified });
      } catch (error) {
        if (error instanceof Cancelled) throw error;
        if (!state.failure) {
          state.downloadFailure = failureOf(error);
          if (entry.shown && entry.shown.state === state) rows.describe(entry, state, owned.simplify);
        }
        failed.push(entry.name);
        break;
      }
      working.value = made.length / (entries.length * kFormats.length);
    }
  }
  live(whole.owner);
  if (made.length === 0) {
    showBatchProblem(text('zipNothing'));
    return;
  }
  const answer = await workers.run({ kind: 'zip', entries: made }, whole.owner);
  live(whole.owner);
  if (whole.zipUrl) URL.revokeObjectURL(whole.zipUrl);
  const url = URL.createObjectURL(answer.zip);
  whole.zipUrl = url;
  const link = document.createElement('a');
  link.href = url;
  link.download = `${batchStem(owned)}.zip`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => {
    if (whole.zipUrl === url) {
      URL.revokeObjectURL(url);
      whole.zipUrl = null;
    }
  }, kZipOfferedMs);
  if (failed.length > 0) showBatchProblem(text('zipWithout', { files: failed.join(', ') }));
  else announce(text('zipSaved', { name: link.download }));
}
