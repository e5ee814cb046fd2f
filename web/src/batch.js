// The batch: the files given, in the order of the list, and its run, the
// work of one Simplify value over them. Each run owns its jobs: a new
// Simplify value starts a new run and cancels the old one's, Clear cancels
// the run, and every result is shown only while its run is live, so no late
// answer lands on a later run. A row keeps showing its file as the last run
// that looked at it saw it, until the new run's look is ready.
const kFormats = ['plt', 'gpx', 'kml', 'geojson'];
// Files up to this size have their downloads made before they are asked
// for, while the run's made downloads hold less than kRunBudget bytes of
// text; the others are made on their click.
const kPreparedBytes = 4 * 1024 * 1024;
const kRunBudget = 256 * 1024 * 1024;
const kColours = ['#d7301f', '#2b8cbe', '#31a354', '#88419d', '#fe9929', '#1c9099', '#e7298a', '#525252'];

// A file's state in a run: its look (the core's figures and outline, and
// the names of its downloads), or why it failed; its downloads, made or
// being made; why its last download failed; its track on the map.
class FileState {
  constructor() {
    Object.assign(this, { look: null, looking: null, failure: null, names: null, downloads: {}, offers: {},
                          downloadFailure: null, drawn: null });
  }
}

// The batch's files as one document of each format, and all of them in a
// zip: made for one set of files, and made anew when files are added.
class Whole {
  constructor() {
    this.owner = new Owner();
    this.merged = {};  // format: the promise of { url, blob, name }
    this.offers = {};  // format: { url, blob, name }, once made
  }
}

// The work of one Simplify value over the batch's files.
class Run {
  constructor(simplify) {
    this.owner = new Owner();
    this.simplify = simplify;
    this.held = 0;            // the bytes of text its downloads hold
    this.states = new Map();  // entry: FileState
    this.whole = new Whole();
  }

  state(entry) {
    if (!this.states.has(entry)) this.states.set(entry, new FileState());
    return this.states.get(entry);
  }
}

// A download's name stands for the output path beside the file: the
// core's name for it, with a folder path's "/" made "_" (a download has no
// folders).
const downloadName = (outputPath) => outputPath.replace(/\//g, '_');

// What a failed job says on a row: { why, reason }.
function failureOf(error) {
  if (error instanceof Cancelled) throw error;
  return { why: error instanceof JobFailure ? error.why : 'download', reason: error.message };
}

// Resolves once the next frame is painted, or soon when no frame comes (a
// hidden page paints none).
const afterPaint = () => new Promise((done) => {
  requestAnimationFrame(() => setTimeout(done, 0));
  setTimeout(done, 100);
});

// Tells a screen reader's user, politely, what the page just did.
function announce(message) {
  document.querySelector('#announcer').textContent = message;
}

const batch = {
  entries: [],  // { file, path, colour, row, shown: { run, state } }: the list
  run: null,    // the current run; null with no file given
  working: 0,   // the batch's work beside the worker's jobs, for the tests' busy()
  lastColour: 0,
};

// Shows state, the file's state in owned, on entry's row and map, in place
// of what it showed. With keepLine, the track shown before stays on the map
// until this one is drawn.
function display(entry, owned, state, keepLine = false) {
  const before = entry.shown;
  entry.shown = { run: owned, state };
  if (before && before.state !== state && before.state.drawn) {
    if (keepLine) entry.fading = before.state.drawn.group;
    else before.state.drawn.group.remove();
  }
  if (!keepLine && entry.fading) {
    entry.fading.remove();
    entry.fading = null;
  }
  rows.describe(entry, state, owned.simplify);
  if (state.drawn) mapView.show(state.drawn.group, entry.row.querySelector('.shown').checked);
}

// The first look at entry's file in owned: its figures, its outline and the
// names of its downloads, no text. Its failure is the row's.
function lookAt(owned, entry) {
  const state = owned.state(entry);
  state.looking ||= (async () => {
    rows.progress(entry.row, 0);
    try {
      state.look = await workers.run({ kind: 'look', file: entry.file, path: entry.path, simplify: owned.simplify },
                                     owned.owner, (fraction) => rows.progress(entry.row, fraction));
      state.names = {};
      for (const format of kFormats) state.names[format] = numberedName(downloadName(state.look.outputPaths[format]), entry.copy);
    } catch (error) {
      state.failure = failureOf(error);
    }
    live(owned.owner);
    if (!rowAtWork(entry)) rows.progress(entry.row, null);
    // The figures are shown first; the track is drawn after they are
    // painted, as drawing a long or scattered track can take a while. The
    // view is fitted to a file new to the map, and left as the person moved
    // it when a file is only simplified anew.
    const outline = state.look && state.look.outline;
    const drawable = Boolean(outline && state.look.report.status === 'converted' && outline.drawn.length > 0);
    const newToMap = !(entry.shown && entry.shown.state.drawn);
    showOrFail(entry, owned, state, () => {
      display(entry, owned, state, drawable);
      showProgress(owned);
      announceOutcome(owned, entry, state);
    });
    if (drawable && !state.failure) {
      await afterPaint();
      live(owned.owner);
      showOrFail(entry, owned, state, () => {
        state.drawn = mapView.track(outline.drawn, entry.colour, entry.name);
        display(entry, owned, state);
        if (newToMap) mapView.fit(drawnGroups());
      });
    }
  })();
  return state.looking;
}

// Runs show(), which shows entry's file in owned; should it throw, that file
// alone fails, on its row, and the batch goes on.
function showOrFail(entry, owned, state, show) {
  try {
    show();
  } catch (error) {
    const reason = String(error && error.message || error);
    problems.push(`showing ${entry.name}: ${reason}`);
    if (state.drawn) state.drawn.group.remove();
    state.drawn = null;
    state.failure = { why: 'page', reason };
    try {
      display(entry, owned, state);
      showProgress(owned);
    } catch {
      // The row keeps what it showed; the failure is among the page's problems.
    }
  }
}

// Whether something is still at work for entry's row: its look in the
// current run, or a download clicked. Its progress bar stays till then.
function rowAtWork(entry) {
  const state = batch.run && batch.run.states.get(entry);
  return Boolean(batch.run && !(state && (state.look || state.failure))) ||
    Boolean(entry.row.querySelector('.download.busy'));
}

const drawnGroups = () => batch.entries.filter((entry) => entry.shown && entry.shown.state.drawn)
  .map((entry) => entry.shown.state.drawn.group);

// The files of the list owned has looked at, or failed to.
const lookedAt = (owned) => batch.entries.filter((entry) => {
  const state = owned.states.get(entry);
  return state && (state.look || state.failure);
}).length;

// The batch's line: how far its files are looked at, or that the converter
// is still starting (a slow device takes a while).
function showProgress(owned) {
  const done = lookedAt(owned);
  const total = batch.entries.length;
  document.querySelector('#batch-progress').textContent = done === total ? text('finished', { count: total })
    : converter.state === 'loading' ? text('coreLoading') : text('working', { done: done + 1, total });
}

// A file's outcome in owned, and the batch's progress with it.
function announceOutcome(owned, entry, state) {
  const problem = entry.row.querySelector('.problem');
  const outcome = !problem.hidden ? problem.textContent
    : text('announcePoints', { count: state.look.report.pltPoints });
  const done = lookedAt(owned);
  const total = batch.entries.length;
  announce(text('announceFile', { path: entry.name, outcome,
                                  progress: done < total ? text('announceDone', { done, total })
                                    : text('announceAllDone', { total }) }));
}

// Every file looked at, in the order of the list, then the downloads made
// that the run's budget allows.
async function work(owned) {
  ++batch.working;
  try {
    for (const entry of [...batch.entries]) await lookAt(owned, entry);
    await prepare(owned);
  } catch (error) {
    if (!(error instanceof Cancelled)) throw error;
  } finally {
    --batch.working;
  }
}

// A file's download in format, converted once in owned: a download asked
// for again while it is made waits for the same conversion. Resolves to
// { url, blob }; a failure is forgotten, so that a later click tries again.
function downloadOf(owned, entry, format) {
  const state = owned.state(entry);
  state.downloads[format] ||= (async () => {
    await lookAt(owned, entry);
    if (state.failure) throw new JobFailure(state.failure.why, state.failure.reason);
    const answer = await workers.run({ kind: 'convert', file: entry.file, format, simplify: owned.simplify,
                                       path: entry.name, output: state.names[format] },
                                     owned.owner, (fraction) => { entry.row.querySelector('.progress').value = fraction; });
    live(owned.owner);
    owned.held += answer.text.size;
    state.offers[format] = { url: URL.createObjectURL(answer.text), blob: answer.text };
    offer(entry.row.querySelector(`.download[data-format="${format}"]`), state.offers[format].url, state.names[format]);
    return state.offers[format];
  })().catch((error) => {
    if (!(error instanceof Cancelled)) delete state.downloads[format];
    throw error;
  });
  return state.downloads[format];
}

// The downloads made before they are asked for, in the order of the list,
// of the files no larger than kPreparedBytes, while the run holds less than
// its budget; then the files as one, where the budget holds them too.
async function prepare(owned) {
  for (const entry of [...batch.entries]) {
    const state = owned.state(entry);
    if (state.failure || entry.file.size > kPreparedBytes) continue;
    for (const format of kFormats) {
      if (owned.held >= kRunBudget) return;
      try {
        await downloadOf(owned, entry, format);
      } catch (error) {
        if (error instanceof Cancelled) throw error;
      }
    }
  }
  const whole = owned.whole;
  for (const format of kFormats) {
    const made = batch.entries.map((entry) => owned.state(entry).offers[format]);
    if (!made.every(Boolean)) return;
    const size = made.reduce((sum, each) => sum + each.blob.size, 0);
    if (owned.held + size > kRunBudget) return;
    try {
      await mergedOf(owned, format);
    } catch (error) {
      if (error instanceof Cancelled) throw error;
    }
  }
  live(whole.owner);
}
