// The page: takes files and folders (src/page/pickers.js, and those the
// system gives an installed site, src/page/given.js), has its workers
// look at them and convert them with the core (src/page/pool.js,
// src/page/list.js, src/page/files.js, src/page/whole.js), shows what came
// of each file (src/page/rows.js) and draws the tracks
// (src/page/map_view.js, src/page/drawing.js); as a site, it has its
// service worker keep it offline (src/page/site.js). Nothing here reads a
// record, counts or formats a track: every figure comes from the core's
// report.
// This file joins them: the batch's own controls, Simplify and the mending
// options, the languages, and what the page holds as its tests read it.
import { showNotice } from './announcer.js';
import { batch } from './batch.js';
import { drawingsWaiting } from './drawing.js';
import { showProgress } from './files.js';
import { addFiles, clear, remake, rowsNotListed } from './list.js';
import { element, elements } from './dom.js';
import { currentLanguage, languageChanged, setLanguage, text } from './language.js';
import { mapView } from './map_view.js';
import { TrackLine } from './track_canvas.js';
import { watchMending } from './mending.js';
import { takeGivenFiles } from './given.js';
import { startPickers } from './pickers.js';
import { problems } from './problems.js';
import { rows } from './rows.js';
import { findStreamedSaving, findingStreamedSaving, streamedSaver } from './saved_stream.js';
import { shareButtonAfter, shares } from './share.js';
import { watchSimplify } from './simplify.js';
import { clickPicture, clickPictureShare } from './picture.js';
import { startSite } from './site.js';
import { clickMergedDownload, clickMergedShare, downloadAll } from './whole.js';
import { converter, workers } from './pool.js';

watchSimplify(remake);
watchMending(remake);
const pickers = startPickers(addFiles);
startSite();
takeGivenFiles(pickers.given);
findStreamedSaving();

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
  if (!shares(link.dataset.merged)) continue;
  const button = shareButtonAfter(link);
  button.addEventListener('click', () => {
    if (batch.run) clickMergedShare(button, link, batch.run);
  });
}

const pictureLink = /** @type {HTMLAnchorElement} */ (element('#picture'));
pictureLink.addEventListener('click', (event) => clickPicture(event, pictureLink));
const pictureShare = shares('png') ? shareButtonAfter(pictureLink) : null;
pictureShare?.addEventListener('click', () => clickPictureShare(pictureShare));

languageChanged.push(() => {
  for (const link of mergedLinks) {
    link.setAttribute('aria-label', text('downloadMerged', { format: link.textContent || '' }));
    const share = link.nextElementSibling;
    if (share && share.matches('.share')) share.setAttribute('aria-label', text('shareMerged', { format: link.textContent || '' }));
  }
  pictureShare?.setAttribute('aria-label', text('sharePicture'));
  for (const entry of batch.entries) {
    if (entry.shown) rows.describe(entry, entry.shown.state, entry.shown.run.making);
  }
  if (batch.run) showProgress(batch.run);
});
for (const button of elements('[data-language]')) {
  button.addEventListener('click', () => setLanguage(button.dataset.language === 'ru' ? 'ru' : 'en', true));
}
setLanguage(currentLanguage(), false);

// What the page holds, as its tests read it: each file's drawn track, its colour, its
// marks and place, the view, the background map chosen, the lines the map holds; the work not yet
// done (jobs not answered, files not yet looked at, tracks not yet drawn or
// painted, rows not yet listed, additions still being found) and what it is, the converter's state, and
// the problems met.
const filesNotLookedAt = () => (batch.run ? batch.entries.length - batch.run.lookedAt() : 0);
Object.assign(window, { quorvanePage: {
  tracks: () => batch.entries.map((entry) => {
    const drawn = entry.shown && entry.shown.state.drawn;
    return {
      path: entry.path,
      name: entry.name,
      colour: entry.colour,
      drawn: drawn ? drawn.line.points() : [],
      bounds: drawn ? drawn.line.getBounds().toBBoxString() : null,
      // The bounds of every point it has, as the core's report gives them.
      allBounds: drawn ? drawn.bounds.toBBoxString() : null,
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
  baseMap: () => mapView.baseMap(),
  linesOnMap: () => {
    let lines = 0;
    mapView.map.eachLayer((layer) => { if (layer instanceof TrackLine) ++lines; });
    return lines;
  },
  busy: () => workers.jobs().length + filesNotLookedAt() + drawingsWaiting() + mapView.tracksWaiting() + rowsNotListed() +
    pickers.working(),
  waiting: () => ({ jobs: workers.jobs(), workers: workers.workers(), converter: converter.state,
                    files: filesNotLookedAt(), drawings: drawingsWaiting(), painting: mapView.tracksWaiting(), rows: rowsNotListed(),
                    additions: pickers.working() }),
  jobs: () => workers.jobs(),
  converter: () => converter.state,
  // Whether "Download all" is saved as it is made (through the site's
  // service worker); null while that is being found.
  savesAsMade: () => (findingStreamedSaving() ? null : Boolean(streamedSaver())),
  errors: () => [...problems],
} });
