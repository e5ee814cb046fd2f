// The page: takes files and folders (src/pickers.js), has the worker look at
// them and convert them with the core (src/worker_client.js, src/batch.js,
// src/whole.js), shows what came of each file (src/rows.js) and draws the
// tracks (src/map_view.js). Nothing here reads a record, counts or formats
// a track: every figure comes from the core's report. This file joins them:
// the batch's own controls, Simplify, the languages and the tests' view.
import * as L from 'leaflet';
import { showNotice } from './announcer.js';
import { batch, addFiles, clear, resimplify, showProgress } from './batch.js';
import { element, elements } from './dom.js';
import { currentLanguage, languageChanged, setLanguage, text } from './language.js';
import { mapView } from './map_view.js';
import { startPickers } from './pickers.js';
import { problems } from './problems.js';
import { rows } from './rows.js';
import { watchSimplify } from './simplify.js';
import { clickMergedDownload, downloadAll } from './whole.js';
import { converter, workers } from './worker_client.js';

watchSimplify(resimplify);
const pickers = startPickers(addFiles);

// The converter started, or this browser cannot run it: said above the list.
converter.changed.push(() => {
  if (converter.state === 'unavailable') showNotice('#converter-problem', 'coreUnavailable', { reason: converter.reason });
  if (batch.run) showProgress(batch.run);
});

element('#download-all').addEventListener('click', () => downloadAll(() => batch.run));
// What is still being found is not added after Clear.
element('#clear').addEventListener('click', () => {
  pickers.cleared();
  clear();
});
const mergedLinks = /** @type {HTMLAnchorElement[]} */ (elements('[data-merged]'));
for (const link of mergedLinks) {
  link.addEventListener('click', (event) => {
    if (batch.run) clickMergedDownload(event, link, batch.run);
  });
}

languageChanged.push(() => {
  for (const link of mergedLinks) {
    link.setAttribute('aria-label', text('downloadMerged', { format: link.textContent || '' }));
  }
  for (const entry of batch.entries) {
    if (entry.shown) rows.describe(entry, entry.shown.state, entry.shown.run.simplify);
  }
  if (batch.run) showProgress(batch.run);
});
for (const button of elements('[data-language]')) {
  button.addEventListener('click', () => setLanguage(button.dataset.language === 'ru' ? 'ru' : 'en', true));
}
setLanguage(currentLanguage(), false);

// What the page's tests read of the map: each file's drawn track, its marks
// and place, the view, the lines the map holds; whether anything is still
// at work and what it waits for, the jobs of each kind sent to the worker
// so far, the workers started, the converter's state, the bytes of text the
// run's downloads hold, and the problems met.
Object.assign(window, { quorvanePage: {
  tracks: () => batch.entries.map((entry) => {
    const drawn = entry.shown && entry.shown.state.drawn;
    return {
      path: entry.path,
      name: entry.name,
      drawn: drawn ? /** @type {L.LatLng[]} */ (drawn.line.getLatLngs()).map((point) => [point.lat, point.lng]) : [],
      bounds: drawn ? drawn.line.getBounds().toBBoxString() : null,
      shown: Boolean(drawn && mapView.map.hasLayer(drawn.group)),
      // The words of its start and end marks, and where its line lies on
      // the map ([top, left, bottom, right] in the map's pixels).
      marks: drawn ? drawn.group.getLayers().flatMap((layer) => {
        const tooltip = layer.getTooltip();
        return tooltip ? [tooltip.getContent()] : [];
      }) : [],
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
  busy: () => workers.unanswered() + batch.working + pickers.working(),
  waiting: () => ({ ...workers.waiting(), converter: converter.state, batch: batch.working + pickers.working() }),
  sent: () => workers.sent(),
  workersStarted: () => workers.started(),
  converter: () => converter.state,
  held: () => (batch.run ? batch.run.held : 0),
  errors: () => [...problems],
} });
