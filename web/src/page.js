// The page: takes files and folders, has the worker look at them and convert
// them with the core, shows what came of each file, offers the downloads and
// draws the tracks on the map. Nothing here reads a record, counts or
// formats a track: every figure comes from the core's report.
//
// Each batch of files is one job state with an owner: choosing files again,
// Clear and a new Simplify value cancel what the owner started (the worker's
// answers are matched to their jobs, and the jobs of a cancelled owner are
// dropped), so that no late answer lands on a later batch.
'use strict';
(() => {
  const kFormats = ['plt', 'gpx', 'kml', 'geojson'];
  // Files up to this size have their downloads made before they are asked
  // for, while the batch's made downloads hold less than kBatchBudget bytes
  // of text; the others are made on their click.
  const kPreparedBytes = 4 * 1024 * 1024;
  const kBatchBudget = 256 * 1024 * 1024;
  // How long a zip stays offered after its download started.
  const kZipOfferedMs = 60 * 1000;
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

  // The owner of jobs: a batch, until it is cleared, replaced or simplified anew.
  class Owner {
    constructor() {
      this.live = true;
      this.ids = new Set();
    }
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
  // from a file. One that fails is replaced; the jobs it had fail. It reads
  // no file itself: it asks for their pieces, which the feeds read here.
  const workerUrl = URL.createObjectURL(new Blob([$('#worker-source').textContent], { type: 'text/javascript' }));
  const feeds = new FileFeeds();
  const pending = new Map();  // id: { resolve, reject, onProgress, owner, files }
  const posted = new Set();   // the ids the worker has not answered yet
  const sent = { look: 0, convert: 0, merge: 0, zip: 0 };  // the jobs of each kind sent so far
  let lastJob = 0;
  let worker = null;
  function startWorker() {
    const started = new Worker(workerUrl);
    worker = started;
    worker.onmessage = (event) => {
      const answer = event.data;
      const job = pending.get(answer.id);
      if (answer.kind === 'read') {
        if (job) feeds.next(started, answer.id, answer.file, job.files[answer.file]);
        return;
      }
      if (answer.kind === 'stop') {
        feeds.stop(answer.id, answer.file);
        return;
      }
      if (answer.kind === 'problem') {
        problems.push(answer.text);
        return;
      }
      if (answer.progress !== undefined) {
        if (job) job.onProgress(answer.progress);
        return;
      }
      posted.delete(answer.id);
      feeds.stop(answer.id);
      if (!job) return;
      pending.delete(answer.id);
      job.owner.ids.delete(answer.id);
      if (answer.cancelled) job.reject(new Cancelled());
      else if (answer.failed !== undefined) job.reject(new JobFailure(answer.why, answer.failed));
      else job.resolve(answer);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const reason = event.message || 'stopped';
      worker.terminate();
      posted.clear();
      const failed = [...pending.values()];
      for (const id of pending.keys()) feeds.stop(id);
      pending.clear();
      startWorker();
      for (const job of failed) {
        job.owner.ids.clear();
        job.reject(new JobFailure('worker', reason));
      }
    };
  }
  startWorker();

  function run(job, owner, onProgress = () => {}) {
    if (!owner.live) return Promise.reject(new Cancelled());
    return new Promise((resolve, reject) => {
      const id = ++lastJob;
      const files = job.file ? [job.file] : (job.files || []).map((each) => each.file);
      pending.set(id, { resolve, reject, onProgress, owner, files });
      owner.ids.add(id);
      posted.add(id);
      ++sent[job.kind];
      worker.postMessage({ ...job, id });
    });
  }

  // Ends every job of owner: each one waiting rejects with Cancelled, at once.
  function cancel(owner) {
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
  }
  const live = (owner) => {
    if (!owner.live) throw new Cancelled();
  };

  // The map: OpenStreetMap's tiles while online, the tracks on the plain
  // background otherwise; a scale bar either way.
  // Whether the person asked for less motion: the map then jumps where it
  // would glide.
  const reducedMotion = () => matchMedia('(prefers-reduced-motion: reduce)').matches;
  const map = L.map('map', { preferCanvas: true, worldCopyJump: true, zoomAnimation: !reducedMotion(),
                             fadeAnimation: !reducedMotion(), markerZoomAnimation: !reducedMotion() })
    .setView([45, 60], 2);
  L.control.scale({ imperial: false }).addTo(map);
  const tiles = L.tileLayer(kTileUrl, { maxZoom: 19, attribution: kTileAttribution });
  const showTiles = () => (navigator.onLine ? tiles.addTo(map) : tiles.remove());
  window.addEventListener('online', showTiles);
  window.addEventListener('offline', showTiles);
  showTiles();
  // The map's size changes with the layout (a phone turned, the list shown).
  new ResizeObserver(() => map.invalidateSize()).observe($('#map'));

  // The batch: its files in the order of the list, its owner, the Blobs of
  // text it holds and its downloads of all files as one.
  let batch = null;
  let lastRow = 0;  // the rows made so far, whose numbers make their ids
  // The batch's work going on beside the worker's jobs (its looks, the
  // downloads made before a click), for the tests' busy().
  let working = 0;

  // A download's name stands for the output path beside the file: the
  // core's name for it, with a folder path's "/" made "_" (a download has no
  // folders).
  const downloadName = (outputPath) => outputPath.replace(/\//g, '_');

  const simplifyMetres = () => {
    const value = Number($('input[name="simplify"]').value);
    return Number.isFinite(value) && value > 0 ? value : 0;
  };

  function newBatch(found) {
    clear();
    if (found.length === 0) {
      $('#batch-progress').textContent = text('noTracksBin');
      $('#batch').hidden = false;
      return;
    }
    batch = { files: [], owner: new Owner(), simplify: simplifyMetres(), held: 0, merged: {}, zipUrl: null };
    for (const { file, path } of found) {
      const entry = {
        file, path, colour: kColours[batch.files.length % kColours.length],
        row: $('#file-row').content.firstElementChild.cloneNode(true),
      };
      resetEntry(entry);
      batch.files.push(entry);
      $('#list').append(entry.row);
      // The name breaks after its folder separators: each folder's name with
      // its "/" is a box of its own, broken only when wider than a line.
      // The row's controls are named by what they do and the name.
      const name = $('.name', entry.row);
      const rowId = `file-${++lastRow}`;
      name.id = `${rowId}-name`;
      $('.shown-text', entry.row).id = `${rowId}-show`;
      $('.shown', entry.row).setAttribute('aria-labelledby', `${rowId}-show ${rowId}-name`);
      $('.zoom', entry.row).id = `${rowId}-zoom`;
      $('.zoom', entry.row).setAttribute('aria-labelledby', `${rowId}-zoom ${rowId}-name`);
      $('.progress', entry.row).setAttribute('aria-labelledby', name.id);
      path.split('/').forEach((part, i, parts) => {
        const box = document.createElement('span');
        box.textContent = i < parts.length - 1 ? `${part}/` : part;
        name.append(box);
      });
      $('.swatch', entry.row).style.background = entry.colour;
      $('.shown', entry.row).addEventListener('change', () => showTrack(entry));
      $('.zoom', entry.row).addEventListener('click', () => {
        if (!entry.group) return;
        map.fitBounds(entry.group.getBounds(), { padding: [20, 20], animate: !reducedMotion() });
      });
      for (const link of entry.row.querySelectorAll('.download')) {
        link.addEventListener('click', (event) => clickDownload(event, link, () => downloadOf(entry, link.dataset.format), entry));
      }
      translate(entry.row);
    }
    $('#batch').hidden = false;
    showBatch();
    work(batch);
  }

  // What a file's row shows and holds before its first look.
  function resetEntry(entry) {
    if (entry.group) entry.group.remove();
    for (const offer of Object.values(entry.offers || {})) URL.revokeObjectURL(offer.url);
    Object.assign(entry, { look: null, looking: null, failure: null, downloadFailure: null, names: null,
                           downloads: {}, offers: {}, group: null, line: null });
    for (const link of entry.row.querySelectorAll('.download')) unoffer(link);
    $('.progress', entry.row).hidden = false;
    $('.progress', entry.row).value = 0;
    $('.facts', entry.row).hidden = true;
    $('.downloads', entry.row).hidden = true;
    $('.problem', entry.row).hidden = true;
    entry.row.classList.remove('failed');
  }

  // Every file looked at, in the order of the list, then the downloads made
  // that the batch's budget allows.
  async function work(owned) {
    const { owner } = owned;
    ++working;
    try {
      for (const entry of owned.files) await lookAt(entry, owner);
      await prepare(owned, owner);
    } catch (error) {
      if (!(error instanceof Cancelled)) throw error;
    } finally {
      --working;
    }
  }

  function showBatch() {
    if (!batch) return;
    const files = batch.files;
    const done = files.filter((entry) => entry.look || entry.failure).length;
    $('#batch-progress').textContent = done < files.length
      ? text('working', { done: done + 1, total: files.length })
      : files.length === 1 ? text('finishedOne') : text('finished', { total: files.length });
  }

  // Tells a screen reader's user, politely, what the page just did.
  function announce(message) {
    $('#announcer').textContent = message;
  }

  // A file's outcome, and the batch's progress with it.
  function announceOutcome(entry) {
    const problem = $('.problem', entry.row);
    const outcome = !problem.hidden ? problem.textContent
      : text('announcePoints', { count: number(entry.look.report.pltPoints) });
    const files = batch.files;
    const done = files.filter((each) => each.look || each.failure).length;
    announce(text('announceFile', { path: entry.path, outcome,
                                    progress: done < files.length ? text('announceDone', { done, total: files.length })
                                      : text('announceAllDone', { total: files.length }) }));
  }

  // The first look at a file, once for its owner: its figures, its outline
  // and the names of its downloads, no text. Its failure is the row's.
  function lookAt(entry, owner) {
    entry.looking ||= (async () => {
      const progress = $('.progress', entry.row);
      try {
        entry.look = await run({ kind: 'look', file: entry.file, path: entry.path, simplify: batch.simplify }, owner,
                               (fraction) => { progress.value = fraction; });
        entry.names = {};
        for (const format of kFormats) entry.names[format] = downloadName(entry.look.outputPaths[format]);
      } catch (error) {
        if (error instanceof Cancelled) throw error;
        entry.failure = failureOf(error);
      }
      live(owner);
      progress.hidden = true;
      describe(entry);
      showBatch();
      announceOutcome(entry);
      // The figures are shown first; the track is drawn after they are
      // painted, as drawing a long or scattered track can take a while.
      if (entry.look) {
        await afterPaint();
        live(owner);
        draw(entry);
        describe(entry);
      }
    })();
    return entry.looking;
  }

  // Resolves once the next frame is painted, or soon when no frame comes (a
  // hidden page paints none).
  const afterPaint = () => new Promise((done) => {
    requestAnimationFrame(() => setTimeout(done, 0));
    setTimeout(done, 100);
  });

  // What a failed job says on a row: { why, reason }.
  function failureOf(error) {
    if (error instanceof Cancelled) throw error;
    return { why: error instanceof JobFailure ? error.why : 'download', reason: error.message };
  }
  const kFailureTexts = { read: 'problemRead', core: 'problemCore', worker: 'problemWorker', download: 'problemDownload',
                          nothing: 'problemNothingRead' };

  // The file's facts or its problem, in the page's language.
  function describe(entry) {
    const row = entry.row;
    const problem = $('.problem', row);
    const lines = [];
    const report = entry.look && entry.look.report;
    if (entry.failure) {
      lines.push(text(kFailureTexts[entry.failure.why], { reason: entry.failure.reason }));
    } else if (report) {
      if (report.status === 'noTracks') {
        lines.push(text(report.emptyFile ? 'problemEmpty'
          : report.shortHeader || report.bytesLeftOver > 0 ? 'problemNotTrackFile' : 'problemNoTracks'));
      } else if (report.bytesLeftOver > 0) {
        lines.push(text('problemTail', { count: report.bytesLeftOver }));
      }
    }
    if (entry.downloadFailure) {
      lines.push(text(kFailureTexts[entry.downloadFailure.why], { reason: entry.downloadFailure.reason }));
    }
    problem.textContent = lines.join(' ');
    problem.hidden = lines.length === 0;
    row.classList.toggle('failed', Boolean(entry.failure) || Boolean(report && report.status !== 'converted'));
    if (!report) return;

    const split = report.pointsAbove90 > 0;
    $('.points', row).textContent = split
      ? text('pointsSplit', { plt: number(report.pltPoints), geo: number(report.positions) })
      : text('pointsAll', { plt: number(report.pltPoints) });
    $('.left-out', row).textContent = split ? text('leftOutAbove90', { count: number(report.pointsAbove90) }) : text('leftOutNone');
    const simplified = batch.simplify > 0;
    $('.kept-label', row).hidden = !simplified;
    $('.kept', row).hidden = !simplified;
    $('.kept-label', row).textContent = text('pointsKept', { metres: number(batch.simplify, batch.simplify % 1 ? 1 : 0) });
    $('.kept', row).textContent = split
      ? text('pointsSplit', { plt: number(report.pltPointsWritten), geo: number(report.pointsWritten) })
      : text('pointsAll', { plt: number(report.pltPointsWritten) });
    const outline = entry.look.outline;
    $('.length', row).textContent = text('lengthValue', { km: number(outline.lengthKm, 3) });
    $('.bounds', row).textContent = outline.positions > 0
      ? text('boundsValue', { south: outline.boundsText[0], west: outline.boundsText[1],
                             north: outline.boundsText[2], east: outline.boundsText[3] })
      : text('noBounds');
    $('.facts', row).hidden = report.status !== 'converted';
    $('.downloads', row).hidden = false;
    for (const link of row.querySelectorAll('.download')) {
      link.title = entry.names[link.dataset.format];
      link.setAttribute('aria-label', text('downloadOf', { format: link.textContent, path: entry.path }));
    }
    $('.on-map', row).hidden = !entry.group;
    $('.swatch', row).hidden = !entry.group;
  }

  function draw(entry) {
    const outline = entry.look.outline;
    if (entry.look.report.status !== 'converted' || outline.drawn.length === 0) return;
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
    for (const entry of batch.files) if (entry.group && map.hasLayer(entry.group)) bounds.extend(entry.group.getBounds());
    // Not animated: a fit asked for while the map animates another is lost.
    if (bounds.isValid()) map.fitBounds(bounds, { padding: [20, 20], animate: false });
  }

  // A file's download in format, converted once for its owner: a download
  // asked for again while it is made waits for the same conversion. Resolves
  // to { url, blob }; a failure is forgotten, so that a later click tries again.
  function downloadOf(entry, format) {
    const owned = batch;
    const { owner } = owned;
    const { downloads } = entry;
    downloads[format] ||= (async () => {
      await lookAt(entry, owner);
      if (entry.failure) throw new JobFailure(entry.failure.why, entry.failure.reason);
      const progress = $('.progress', entry.row);
      const answer = await run({ kind: 'convert', file: entry.file, format, simplify: owned.simplify,
                                 name: format === 'plt' ? entry.names.plt : entry.path },
                               owner, (fraction) => { progress.value = fraction; });
      live(owner);
      owned.held += answer.text.size;
      entry.offers[format] = { url: URL.createObjectURL(answer.text), blob: answer.text };
      offer($(`.download[data-format="${format}"]`, entry.row), entry.offers[format], entry.names[format]);
      return entry.offers[format];
    })().catch((error) => {
      if (!(error instanceof Cancelled)) delete downloads[format];
      throw error;
    });
    return downloads[format];
  }

  // The batch's files in format as one document, converted once: every file
  // read, in the order of the list (those that failed left out). Named after
  // the batch: its first folder when all its files share one.
  function mergedOf(format) {
    const owned = batch;
    const { owner, merged } = owned;
    merged[format] ||= (async () => {
      const files = [];
      for (const entry of owned.files) {
        await lookAt(entry, owner);
        if (!entry.failure) files.push(entry);
      }
      if (files.length === 0) throw new JobFailure('nothing', '');
      const name = mergedName(owned, format);
      const answer = await run({ kind: 'merge', format, name, simplify: owned.simplify,
                                 files: files.map((entry) => ({ file: entry.file, path: entry.path })),
                                 positions: files.map((entry) => entry.look.report.pointsWritten) },
                               owner, (fraction) => { $('#batch-working').value = fraction; });
      live(owner);
      owned.held += answer.text.size;
      const made = { url: URL.createObjectURL(answer.text), blob: answer.text, name };
      offer($(`[data-merged="${format}"]`), made, name);
      return made;
    })().catch((error) => {
      if (!(error instanceof Cancelled)) delete merged[format];
      throw error;
    });
    return merged[format];
  }
  function mergedName(owned, format) {
    const tops = new Set(owned.files.map((entry) => (entry.path.includes('/') ? entry.path.split('/')[0] : '')));
    const [top] = tops;
    return `${tops.size === 1 && top ? top : 'tracks'}.${format}`;
  }

  // Makes link save the made download when clicked.
  function offer(link, { url }, name) {
    link.href = url;
    link.download = name;
    link.dataset.ready = 'yes';
  }
  function unoffer(link) {
    link.href = '#';
    link.removeAttribute('download');
    delete link.dataset.ready;
  }

  // A click on a download not yet made: made now (make() resolves when it
  // is offered), then saved. A failure shows on the row, or the batch's line.
  async function clickDownload(event, link, make, entry = null) {
    if (link.dataset.ready) return;
    event.preventDefault();
    if (link.classList.contains('busy')) return;
    const progress = entry ? $('.progress', entry.row) : $('#batch-working');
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
        entry.downloadFailure = failure;
        describe(entry);
        announce(`${entry.path}: ${$('.problem', entry.row).textContent}`);
      } else {
        showBatchProblem(text(kFailureTexts[failure.why], { reason: failure.reason }));
      }
    } finally {
      link.classList.remove('busy');
      progress.hidden = true;
    }
  }

  function showBatchProblem(message) {
    $('#batch-problem').textContent = message;
    $('#batch-problem').hidden = !message;
    if (message) announce(message);
  }

  // The downloads made before they are asked for, in the order of the list,
  // of the files no larger than kPreparedBytes, while the batch holds less
  // than its budget; then the files as one, where the budget holds them too.
  async function prepare(owned, owner) {
    for (const entry of owned.files) {
      if (entry.failure || entry.file.size > kPreparedBytes) continue;
      for (const format of kFormats) {
        if (owned.held >= kBatchBudget) return;
        try {
          await downloadOf(entry, format);
        } catch (error) {
          if (error instanceof Cancelled) throw error;
        }
      }
    }
    for (const format of kFormats) {
      const made = owned.files.filter((entry) => entry.offers[format]);
      if (made.length !== owned.files.length) return;
      const size = made.reduce((sum, entry) => sum + entry.offers[format].blob.size, 0);
      if (owned.held + size > kBatchBudget) return;
      try {
        await mergedOf(format);
      } catch (error) {
        if (error instanceof Cancelled) throw error;
      }
    }
    live(owner);
  }

  // Every format of every file in one zip, each under its download's name
  // (made valid on Windows by the worker). It waits for files still being read and makes
  // what is missing; what fails is left out, and said.
  async function downloadAll() {
    const button = $('#download-all');
    if (button.disabled || !batch) return;
    const owned = batch;
    button.disabled = true;
    showBatchProblem('');
    $('#batch-working').hidden = false;
    try {
      const made = [];
      const failed = [];
      for (const entry of owned.files) {
        for (const format of kFormats) {
          try {
            const { blob } = await downloadOf(entry, format);
            made.push({ name: entry.names[format], blob });
          } catch (error) {
            if (error instanceof Cancelled) throw error;
            if (!entry.failure) {
              entry.downloadFailure = failureOf(error);
              describe(entry);
            }
            failed.push(entry.path);
            break;
          }
          $('#batch-working').value = made.length / (owned.files.length * kFormats.length);
        }
      }
      const answer = await run({ kind: 'zip', entries: made }, owned.owner);
      live(owned.owner);
      if (owned.zipUrl) URL.revokeObjectURL(owned.zipUrl);
      const url = URL.createObjectURL(answer.zip);
      owned.zipUrl = url;
      const link = document.createElement('a');
      link.href = url;
      link.download = 'tracks.zip';
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => {
        if (owned.zipUrl === url) {
          URL.revokeObjectURL(url);
          owned.zipUrl = null;
        }
      }, kZipOfferedMs);
      if (failed.length > 0) showBatchProblem(text('zipWithout', { files: failed.join(', ') }));
    } catch (error) {
      if (error instanceof Cancelled) return;
      const failure = failureOf(error);
      showBatchProblem(text(kFailureTexts[failure.why], { reason: failure.reason }));
    } finally {
      if (owned === batch) {
        button.disabled = false;
        $('#batch-working').hidden = true;
      }
    }
  }

  // Ends the batch: its jobs cancelled, its rows, tracks and downloads gone.
  function clear() {
    if (batch) {
      cancel(batch.owner);
      for (const entry of batch.files) {
        resetEntry(entry);
        entry.row.remove();
      }
      releaseMerged(batch);
      if (batch.zipUrl) URL.revokeObjectURL(batch.zipUrl);
      batch = null;
    }
    showBatchProblem('');
    $('#download-all').disabled = false;
    $('#batch-working').hidden = true;
    $('#batch').hidden = true;
  }

  function releaseMerged(owned) {
    for (const format of kFormats) {
      const link = $(`[data-merged="${format}"]`);
      if (link.dataset.ready) URL.revokeObjectURL(link.href);
      unoffer(link);
    }
    owned.merged = {};
  }

  // A new Simplify value: every file looked at again and its downloads made
  // anew, the old ones cancelled and released.
  function simplifyAgain() {
    if (!batch || batch.simplify === simplifyMetres()) return;
    cancel(batch.owner);
    batch.owner = new Owner();
    batch.simplify = simplifyMetres();
    batch.held = 0;
    releaseMerged(batch);
    showBatchProblem('');
    for (const entry of batch.files) resetEntry(entry);
    showBatch();
    work(batch);
  }

  // What the user gives: files as they are, folders as every tracks.bin in
  // them and below (any letter case), each with its path from what was given.
  const isTracksBin = (name) => name.toLowerCase() === 'tracks.bin';
  const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

  // The choosers open from buttons, which Tab reaches and Enter or Space press.
  $('#choose-files').addEventListener('click', () => $('#pick-files').click());
  $('#choose-folder').addEventListener('click', () => $('#pick-folder').click());
  $('#pick-files').addEventListener('change', (event) => {
    newBatch([...event.target.files].map((file) => ({ file, path: file.name })));
    event.target.value = '';
  });
  $('#pick-folder').addEventListener('change', (event) => {
    newBatch([...event.target.files]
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
    newBatch(found);
  });

  $('#download-all').addEventListener('click', downloadAll);
  $('#clear').addEventListener('click', clear);
  $('input[name="simplify"]').addEventListener('change', simplifyAgain);
  for (const link of document.querySelectorAll('[data-merged]')) {
    link.addEventListener('click', (event) => batch && clickDownload(event, link, () => mergedOf(link.dataset.merged)));
  }

  function translate(root = document) {
    for (const element of root.querySelectorAll('[data-text]')) element.textContent = text(element.dataset.text);
    for (const element of root.querySelectorAll('[data-label]')) {
      element.setAttribute('aria-label', text(`${element.dataset.label}Label`));
    }
    for (const link of root.querySelectorAll('[data-merged]')) {
      link.setAttribute('aria-label', text('downloadMerged', { format: link.textContent }));
    }
  }
  function setLanguage(chosen) {
    language = chosen;
    document.documentElement.lang = language;
    document.title = text('title');
    for (const button of document.querySelectorAll('[data-language]')) {
      button.setAttribute('aria-pressed', String(button.dataset.language === language));
    }
    translate();
    if (batch) {
      for (const entry of batch.files) describe(entry);
      showBatch();
    }
  }
  for (const button of document.querySelectorAll('[data-language]')) {
    button.addEventListener('click', () => setLanguage(button.dataset.language));
  }
  setLanguage(language);

  // What the page's tests read of the map: each file's drawn track, the view,
  // the lines the map holds; whether anything is still at work, the jobs
  // of each kind sent to the worker so far, and the problems met.
  window.quorvanePage = {
    tracks: () => (batch ? batch.files : []).map((entry) => ({
      path: entry.path,
      drawn: entry.line ? entry.line.getLatLngs().map((point) => [point.lat, point.lng]) : [],
      bounds: entry.line ? entry.line.getBounds().toBBoxString() : null,
      shown: Boolean(entry.group && map.hasLayer(entry.group)),
    })),
    view: () => map.getBounds().toBBoxString(),
    linesOnMap: () => {
      let lines = 0;
      map.eachLayer((layer) => { if (layer instanceof L.Polyline) ++lines; });
      return lines;
    },
    busy: () => posted.size + working,
    sent: () => ({ ...sent }),
    errors: () => [...problems],
  };
})();
