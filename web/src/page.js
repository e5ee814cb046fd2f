// The page: takes files and folders, has the worker convert them with the
// core, shows what came of each file, offers the downloads and draws the
// tracks on the map. Nothing here decodes, filters or formats a track.
'use strict';
(() => {
  const kFormats = ['plt', 'gpx', 'kml', 'geojson'];
  // Files up to this size have their downloads made as soon as they are read.
  const kPreparedBytes = 4 * 1024 * 1024;
  const kColours = ['#d7301f', '#2b8cbe', '#31a354', '#88419d', '#fe9929', '#1c9099', '#e7298a', '#525252'];
  const kTileUrl = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
  const kTileAttribution = '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors';

  const $ = (selector, root = document) => root.querySelector(selector);

  // The language: Russian when the browser puts it before English.
  let language = (() => {
    for (const tag of navigator.languages || [navigator.language || 'en']) {
      const primary = tag.toLowerCase().split('-')[0];
      if (primary === 'ru' || primary === 'en') return primary;
    }
    return 'en';
  })();

  function text(key, values = {}) {
    return kTexts[language][key].replace(/\{(\w+)\}/g, (_, name) => values[name]);
  }
  const number = (value, digits = 0) => value.toLocaleString(language, {
    minimumFractionDigits: digits, maximumFractionDigits: digits });

  // The worker, from a Blob URL: a page opened from disk can start no worker
  // from a file.
  const worker = new Worker(URL.createObjectURL(
    new Blob([$('#worker-source').textContent], { type: 'text/javascript' })));
  const jobs = new Map();
  let lastJob = 0;
  worker.onmessage = (event) => {
    const answer = event.data;
    const job = jobs.get(answer.id);
    if (!job) return;
    if (answer.progress !== undefined) {
      job.onProgress(answer.progress);
      return;
    }
    jobs.delete(answer.id);
    if (answer.failed !== undefined) job.reject(new Error(answer.failed));
    else job.resolve(answer);
  };
  function run(job, onProgress = () => {}) {
    return new Promise((resolve, reject) => {
      const id = ++lastJob;
      jobs.set(id, { resolve, reject, onProgress });
      worker.postMessage({ ...job, id });
    });
  }

  // The map: OpenStreetMap's tiles while online, the tracks on the plain
  // background otherwise; a scale bar either way.
  const map = L.map('map', { preferCanvas: true, worldCopyJump: true }).setView([45, 60], 2);
  L.control.scale({ imperial: false }).addTo(map);
  const tiles = L.tileLayer(kTileUrl, { maxZoom: 19, attribution: kTileAttribution });
  const showTiles = () => (navigator.onLine ? tiles.addTo(map) : tiles.remove());
  window.addEventListener('online', showTiles);
  window.addEventListener('offline', showTiles);
  showTiles();

  // The files of the batch, in the order they came.
  const files = [];
  let converting = 0;

  // A download's name stands for the output path beside the file: the
  // core's name for it, with a folder path's "/" made "_" (a download has no
  // folders).
  const downloadName = (outputPath) => outputPath.replace(/\//g, '_');

  function addFiles(found) {
    if (found.length === 0) {
      $('#batch-progress').textContent = text('noTracksBin');
      $('#batch').hidden = false;
      return;
    }
    for (const { file, path } of found) {
      const entry = {
        file, path, colour: kColours[files.length % kColours.length],
        row: $('#file-row').content.firstElementChild.cloneNode(true),
        answer: null, failure: null, names: null, urls: {}, group: null, line: null,
      };
      files.push(entry);
      $('#list').append(entry.row);
      $('.name', entry.row).textContent = path;
      $('.swatch', entry.row).style.background = entry.colour;
      $('.shown', entry.row).addEventListener('change', () => showTrack(entry));
      $('.zoom', entry.row).addEventListener('click', () => entry.group && map.fitBounds(entry.group.getBounds(), { padding: [20, 20] }));
      for (const link of entry.row.querySelectorAll('.download')) {
        link.addEventListener('click', (event) => download(event, entry, link));
      }
      translate(entry.row);
      analyse(entry);
    }
    $('#batch').hidden = false;
    showBatch();
  }

  function showBatch() {
    const done = files.filter((entry) => entry.answer || entry.failure).length;
    $('#batch-progress').textContent = done < files.length
      ? text('working', { done: done + 1, total: files.length })
      : files.length === 1 ? text('finishedOne') : text('finished', { total: files.length });
  }

  // The first conversion of a file gives its counts, its outline and the
  // names of its downloads; its text is not kept.
  async function analyse(entry) {
    const progress = $('.progress', entry.row);
    try {
      entry.answer = await run({ kind: 'convert', file: entry.file, format: 'kml', name: entry.path,
                                 keepText: false, outline: true, outputPathsOf: entry.path },
                               (fraction) => { progress.value = fraction; });
      entry.names = {};
      for (const format of kFormats) entry.names[format] = downloadName(entry.answer.outputPaths[format]);
      draw(entry);
      // A small file's downloads are made at once, so that a click saves one
      // straight away: a download started when a conversion ends, after the
      // click, is one the browser may hold back as not asked for.
      if (entry.file.size <= kPreparedBytes) {
        for (const link of entry.row.querySelectorAll('.download')) {
          offer(entry, link, await convertFor(entry, link.dataset.format, () => {}));
        }
      }
    } catch (error) {
      entry.failure = error.message;
    }
    progress.hidden = true;
    describe(entry);
    showBatch();
  }

  // The file's facts or its problem, in the page's language.
  function describe(entry) {
    const row = entry.row;
    const problem = $('.problem', row);
    const lines = [];
    const answer = entry.answer;
    if (entry.failure) {
      lines.push(text('problemRead', { reason: entry.failure }));
    } else if (answer) {
      const size = entry.file.size;
      const tail = size > 8 ? (size - 8) % 8 : 0;
      if (!answer.converted) {
        lines.push(text(size === 0 ? 'problemEmpty' : size % 8 !== 0 ? 'problemNotTrackFile' : 'problemNoTracks'));
      } else if (tail !== 0) {
        lines.push(text('problemTail', { count: tail }));
      }
    }
    problem.textContent = lines.join(' ');
    problem.hidden = lines.length === 0;
    row.classList.toggle('failed', Boolean(entry.failure) || Boolean(answer && !answer.converted));
    if (!answer) return;

    const geo = answer.pointsWritten;
    const leftOut = answer.pointsLeftOut;
    $('.points', row).textContent = leftOut === 0
      ? text('pointsAll', { plt: number(geo) })
      : text('pointsSplit', { plt: number(geo + leftOut), geo: number(geo) });
    $('.left-out', row).textContent = leftOut === 0 ? text('leftOutNone') : text('leftOutAbove90', { count: number(leftOut) });
    const outline = answer.outline;
    $('.length', row).textContent = text('lengthValue', { km: number(outline.lengthKm, 3) });
    $('.bounds', row).textContent = outline.positions > 0
      ? text('boundsValue', { south: outline.boundsText[0], west: outline.boundsText[1],
                             north: outline.boundsText[2], east: outline.boundsText[3] })
      : text('noBounds');
    $('.facts', row).hidden = !answer.converted;
    $('.downloads', row).hidden = false;
    for (const link of row.querySelectorAll('.download')) link.title = entry.names[link.dataset.format];
    for (const control of ['.zoom', '.shown', '.swatch']) $(control, row).hidden = !entry.group;
  }

  function draw(entry) {
    const outline = entry.answer.outline;
    if (!entry.answer.converted || outline.positions === 0) return;
    const points = [];
    for (let i = 0; i < outline.drawn.length; i += 2) points.push([outline.drawn[i], outline.drawn[i + 1]]);
    entry.line = L.polyline(points, { color: entry.colour, weight: 3, opacity: 0.9 });
    const mark = (point, fill, title) => L.circleMarker(point, {
      radius: 6, color: '#fff', weight: 2, fillColor: fill, fillOpacity: 1 }).bindTooltip(title);
    entry.group = L.featureGroup([
      entry.line,
      mark(points[0], '#1a9641', `${entry.path}: start`),
      mark(points[points.length - 1], '#d7191c', `${entry.path}: end`),
    ]);
    showTrack(entry);
    fitAll();
  }

  function showTrack(entry) {
    if (!entry.group) return;
    if ($('.shown', entry.row).checked) entry.group.addTo(map);
    else entry.group.remove();
  }

  function fitAll() {
    const bounds = L.latLngBounds([]);
    for (const entry of files) if (entry.group && map.hasLayer(entry.group)) bounds.extend(entry.group.getBounds());
    if (bounds.isValid()) map.fitBounds(bounds, { padding: [20, 20] });
  }

  // A download is converted when first asked for, then kept for the page's life.
  async function convertFor(entry, format, onProgress) {
    if (!entry.urls[format]) {
      const answer = await run({ kind: 'convert', file: entry.file, format,
                                 name: format === 'plt' ? entry.names.plt : entry.path,
                                 keepText: true, outline: false }, onProgress);
      entry.urls[format] = { url: URL.createObjectURL(answer.text), blob: answer.text };
    }
    return entry.urls[format];
  }

  // Makes link save the converted text (from convertFor) when clicked.
  function offer(entry, link, { url }) {
    link.href = url;
    link.download = entry.names[link.dataset.format];
    link.dataset.ready = 'yes';
  }

  async function download(event, entry, link) {
    if (link.dataset.ready) return;
    event.preventDefault();
    if (link.classList.contains('busy')) return;
    const format = link.dataset.format;
    const progress = $('.progress', entry.row);
    link.classList.add('busy');
    progress.hidden = false;
    progress.value = 0;
    try {
      offer(entry, link, await convertFor(entry, format, (fraction) => { progress.value = fraction; }));
      link.click();
    } catch (error) {
      entry.failure = error.message;
      describe(entry);
    } finally {
      link.classList.remove('busy');
      progress.hidden = true;
    }
  }

  // Every format of every file in one zip, each under its download's name
  // (a name met again gets " (2)" before its extension, as a browser names a
  // repeated download).
  async function downloadAll() {
    const button = $('#download-all');
    if (button.disabled) return;
    button.disabled = true;
    try {
      const entries = [];
      const taken = new Set();
      for (const entry of files) {
        if (!entry.names) continue;
        for (const format of kFormats) {
          const { blob } = await convertFor(entry, format, () => {});
          let name = entry.names[format];
          for (let copy = 2; taken.has(name); ++copy) name = entry.names[format].replace(/(\.[^.]*)?$/, ` (${copy})$1`);
          taken.add(name);
          entries.push({ name, blob });
        }
      }
      const answer = await run({ kind: 'zip', entries });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(answer.zip);
      link.download = 'tracks.zip';
      document.body.append(link);
      link.click();
      link.remove();
    } finally {
      button.disabled = false;
    }
  }

  function clear() {
    for (const entry of files) {
      if (entry.group) entry.group.remove();
      for (const { url } of Object.values(entry.urls)) URL.revokeObjectURL(url);
      entry.row.remove();
    }
    files.length = 0;
    $('#batch').hidden = true;
  }

  // What the user gives: files as they are, folders as every tracks.bin in
  // them and below (any letter case), each with its path from what was given.
  const isTracksBin = (name) => name.toLowerCase() === 'tracks.bin';
  const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

  $('#pick-files').addEventListener('change', (event) => {
    addFiles([...event.target.files].map((file) => ({ file, path: file.name })));
    event.target.value = '';
  });
  $('#pick-folder').addEventListener('change', (event) => {
    addFiles([...event.target.files]
      .filter((file) => isTracksBin(file.name))
      .map((file) => ({ file, path: file.webkitRelativePath || file.name }))
      .sort(byPath));
    event.target.value = '';
  });

  function readAllEntries(directory) {
    const reader = directory.createReader();
    const all = [];
    return new Promise((resolve, reject) => {
      const more = () => reader.readEntries((entries) => {
        if (entries.length === 0) resolve(all);
        else { all.push(...entries); more(); }
      }, reject);
      more();
    });
  }
  async function tracksBelow(directory, found) {
    for (const entry of await readAllEntries(directory)) {
      if (entry.isDirectory) await tracksBelow(entry, found);
      else if (isTracksBin(entry.name)) {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
        found.push({ file, path: entry.fullPath.replace(/^\//, '') });
      }
    }
  }

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('#drop').classList.add('over');
  });
  document.addEventListener('dragleave', () => $('#drop').classList.remove('over'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    $('#drop').classList.remove('over');
    const transfer = event.dataTransfer;
    // The entries must be taken before the first await, while the drop's data lasts.
    const entries = [...transfer.items].filter((item) => item.kind === 'file')
      .map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    const plainFiles = [...transfer.files];
    const found = [];
    for (let i = 0; i < plainFiles.length; ++i) {
      const entry = entries[i];
      if (entry && entry.isDirectory) {
        const below = [];
        await tracksBelow(entry, below);
        found.push(...below.sort(byPath));
      } else {
        found.push({ file: plainFiles[i], path: plainFiles[i].name });
      }
    }
    addFiles(found);
  });

  $('#download-all').addEventListener('click', downloadAll);
  $('#clear').addEventListener('click', clear);

  function translate(root = document) {
    for (const element of root.querySelectorAll('[data-text]')) element.textContent = text(element.dataset.text);
    for (const element of root.querySelectorAll('.shown')) element.title = text('show');
  }
  function setLanguage(chosen) {
    language = chosen;
    document.documentElement.lang = language;
    document.title = text('title');
    for (const button of document.querySelectorAll('[data-language]')) {
      button.setAttribute('aria-pressed', String(button.dataset.language === language));
    }
    translate();
    for (const entry of files) describe(entry);
    if (files.length > 0) showBatch();
  }
  for (const button of document.querySelectorAll('[data-language]')) {
    button.addEventListener('click', () => setLanguage(button.dataset.language));
  }
  setLanguage(language);

  // What the page's tests read of the map: each file's drawn track and the view.
  window.quorvanePage = {
    tracks: () => files.map((entry) => ({
      path: entry.path,
      drawn: entry.line ? entry.line.getLatLngs().map((point) => [point.lat, point.lng]) : [],
      bounds: entry.line ? entry.line.getBounds().toBBoxString() : null,
      shown: Boolean(entry.group && map.hasLayer(entry.group)),
    })),
    view: () => map.getBounds().toBBoxString(),
    busy: () => jobs.size,
  };
})();
