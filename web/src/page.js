// The page: takes files and folders (src/pickers.js), has the worker look at
// them and convert them with the core (src/worker_client.js, src/batch.js,
// src/whole.js), shows what came of each file (src/rows.js) and draws the
// tracks (src/map_view.js). Nothing here reads a record, counts or formats
// a track: every figure comes from the core's report. This file joins them:
// the batch's own controls, Simplify, the languages and the tests' view.
const $ = (selector) => document.querySelector(selector);

// Simplify's value: the metres of the current run, taken as it is typed. A
// value that is no distance of 0 or more is refused on the field, and
// nothing is made while it stands.
const simplifyField = $('#simplify');
let simplifyMetres = 0;
let simplifyRefused = false;
simplifyField.addEventListener('input', () => {
  const value = parseMetres(simplifyField.value);
  simplifyRefused = Number.isNaN(value);
  simplifyField.setAttribute('aria-invalid', String(simplifyRefused));
  $('#simplify-problem').hidden = !simplifyRefused;
  if (simplifyRefused) return;
  simplifyMetres = value;
  resimplify(value);
});

// Whether the Simplify value stands refused; then the field says why and
// takes the focus.
function refusedSimplify() {
  if (simplifyRefused) {
    simplifyField.focus();
    announce(text('simplifyRefused'));
  }
  return simplifyRefused;
}

// Adds found ([{ file, path }], in order) to the list, but those already in
// it (the same path, size and date); one of those that failed is looked at
// again.
function addFiles(found) {
  if (found.length === 0) {
    if (batch.entries.length > 0) {
      showBatchProblem(text('noTracksBin'));
    } else {
      $('#batch-progress').textContent = text('noTracksBin');
      $('#batch').hidden = false;
    }
    return;
  }
  const listed = ({ file, path }) => batch.entries.find((entry) =>
    entry.path === path && entry.file.size === file.size && entry.file.lastModified === file.lastModified);
  const fresh = found.filter((each) => !listed(each));
  const again = found.map(listed).filter((entry) => entry && batch.run && batch.run.states.get(entry) &&
                                                      batch.run.states.get(entry).failure);
  const known = found.map(listed).filter((entry) => entry && !again.includes(entry));
  if (known.length > 0) showNotice('#pick-problem', 'alreadyListed', { names: known.map((entry) => entry.name).join(', ') });
  if (fresh.length === 0 && again.length === 0) return;
  if (batch.run) renewWhole(batch.run);
  else batch.run = new Run(simplifyMetres);
  showBatchProblem('');
  for (const entry of again) {
    batch.run.states.delete(entry);
    rows.progress(entry.row, 0);
  }
  for (const { file, path } of fresh) {
    // A file of a name already listed (picked from another folder, which the
    // browser does not tell) is told apart by its number.
    const copy = 1 + batch.entries.filter((entry) => entry.path.toLowerCase() === path.toLowerCase()).length;
    const entry = { file, path, copy, name: copy > 1 ? `${path} (${copy})` : path,
                    colour: kColours[batch.lastColour++ % kColours.length], shown: null, fading: null };
    const drawn = () => entry.shown && entry.shown.state.drawn;
    entry.row = rows.make(entry, {
      shown: (checked) => drawn() && mapView.show(drawn().group, checked),
      // A hidden track is shown as it is zoomed to.
      zoom: () => {
        if (!drawn()) return;
        const shown = entry.row.querySelector('.shown');
        if (!shown.checked) {
          shown.checked = true;
          mapView.show(drawn().group, true);
        }
        mapView.zoomTo(drawn().group);
      },
      download: (event, link) => {
        const { format } = link.dataset;
        clickDownload(event, link, () => batch.run && batch.run.state(entry).offers[format],
                      () => downloadOf(batch.run, entry, format), entry);
      },
    });
    batch.entries.push(entry);
    $('#list').append(entry.row);
  }
  $('#batch').hidden = false;
  showProgress(batch.run);
  work(batch.run);
}

// The downloads of owned are no longer offered: their Blobs released.
function releaseRun(owned) {
  for (const [entry, state] of owned.states) {
    for (const made of Object.values(state.offers)) URL.revokeObjectURL(made.url);
    for (const link of entry.row.querySelectorAll('.download')) unoffer(link);
  }
}

// A new Simplify value: a new run, every file looked at again and its
// downloads made anew; the old run's jobs cancelled and its downloads
// released. Each row shows its old figures and track until its new ones are ready.
function resimplify(metres) {
  const old = batch.run;
  if (!old || old.simplify === metres) return;
  workers.cancel(old.owner);
  renewWhole(old);
  releaseRun(old);
  batch.run = new Run(metres);
  showBatchProblem('');
  for (const entry of batch.entries) rows.progress(entry.row, 0);
  showProgress(batch.run);
  work(batch.run);
}

// Ends the batch: its jobs cancelled, its rows, tracks and downloads gone,
// and what is still being found not added.
function clear() {
  pickers.cleared();
  showNotice('#pick-problem', null);
  const owned = batch.run;
  if (owned) {
    workers.cancel(owned.owner);
    renewWhole(owned);
    releaseRun(owned);
  }
  for (const entry of batch.entries) {
    if (entry.shown && entry.shown.state.drawn) entry.shown.state.drawn.group.remove();
    if (entry.fading) entry.fading.remove();
    entry.row.remove();
  }
  Object.assign(batch, { entries: [], run: null, lastColour: 0 });
  showBatchProblem('');
  $('#batch-progress').textContent = '';
  $('#download-all').disabled = false;
  $('#batch-working').hidden = true;
  $('#batch').hidden = true;
  announce(text('cleared'));
  // The button that hid is gone from under the keyboard: the next step is choosing files.
  $('#choose-files').focus();
}

// A notice above the list, the text of key with values, in the page's
// language whenever it changes; key null hides it.
function showNotice(selector, key, values = {}) {
  const notice = $(selector);
  notice.hidden = key === null;
  if (key === null) {
    delete notice.dataset.text;
    notice.textContent = '';
    return;
  }
  notice.dataset.text = key;
  notice.dataset.values = JSON.stringify(values);
  notice.textContent = text(key, values);
  announce(notice.textContent);
}

// The converter started, or this browser cannot run it: said above the list.
converter.changed.push(() => {
  if (converter.state === 'unavailable') showNotice('#converter-problem', 'coreUnavailable', { reason: converter.reason });
  if (batch.run) showProgress(batch.run);
});

$('#download-all').addEventListener('click', downloadAll);
$('#clear').addEventListener('click', clear);
for (const link of document.querySelectorAll('[data-merged]')) {
  const format = link.dataset.merged;
  link.addEventListener('click', (event) => batch.run && clickDownload(
    event, link, () => batch.run.whole.offers[format], () => mergedOf(batch.run, format)));
}

languageChanged.push(() => {
  for (const link of document.querySelectorAll('[data-merged]')) {
    link.setAttribute('aria-label', text('downloadMerged', { format: link.textContent }));
  }
  for (const entry of batch.entries) {
    if (entry.shown) rows.describe(entry, entry.shown.state, entry.shown.run.simplify);
  }
  if (batch.run) showProgress(batch.run);
});
for (const button of document.querySelectorAll('[data-language]')) {
  button.addEventListener('click', () => setLanguage(button.dataset.language, true));
}
setLanguage(language, false);

// What the page's tests read of the map: each file's drawn track, its marks
// and place, the view,
// the lines the map holds; whether anything is still at work and what it
// waits for, the jobs of each kind sent to the worker so far, the workers
// started, the converter's state, the bytes of text the run's downloads
// hold, and the problems met.
window.quorvanePage = {
  tracks: () => batch.entries.map((entry) => {
    const drawn = entry.shown && entry.shown.state.drawn;
    return {
      path: entry.path,
      name: entry.name,
      drawn: drawn ? drawn.line.getLatLngs().map((point) => [point.lat, point.lng]) : [],
      bounds: drawn ? drawn.line.getBounds().toBBoxString() : null,
      shown: Boolean(drawn && mapView.map.hasLayer(drawn.group)),
      // The words of its start and end marks, and where its line lies on
      // the map ([top, left, bottom, right] in the map's pixels).
      marks: drawn ? drawn.group.getLayers().filter((layer) => layer.getTooltip())
        .map((layer) => layer.getTooltip().getContent()) : [],
      box: drawn ? (() => {
        const bounds = drawn.line.getBounds();
        const [northWest, southEast] = [bounds.getNorthWest(), bounds.getSouthEast()]
          .map((corner) => mapView.map.latLngToContainerPoint(corner));
        return [northWest.y, northWest.x, southEast.y, southEast.x];
      })() : null,
    };
  }),
  view: () => mapView.map.getBounds().toBBoxString(),
  linesOnMap: () => {
    let lines = 0;
    mapView.map.eachLayer((layer) => { if (layer instanceof L.Polyline) ++lines; });
    return lines;
  },
  busy: () => workers.unanswered() + batch.working,
  waiting: () => ({ ...workers.waiting(), converter: converter.state, batch: batch.working }),
  sent: () => workers.sent(),
  workersStarted: () => workers.started(),
  converter: () => converter.state,
  held: () => (batch.run ? batch.run.held : 0),
  errors: () => [...problems],
};
