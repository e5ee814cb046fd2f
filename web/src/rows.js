// The rows of the list, one a file: its name, date and size, its progress,
// its figures or its problem, its downloads and its track's controls. A row
// shows one state of its file (see src/batch.js), that of the run it was
// last looked at in; it formats what the core reported and counts nothing.
const rows = (() => {
  const $ = (selector, root) => root.querySelector(selector);
  // The lines of a PLT's header give its point count as 999, whatever it
  // holds; the note beside a PLT download matters past that many points.
  const kPltCountShown = 999;
  let lastRow = 0;  // the rows made so far, whose numbers make their ids

  // A new row for entry ({ file, name, colour }), its controls handed to
  // on: { shown(checked), zoom(), download(event, link) }.
  function make(entry, on) {
    const row = document.querySelector('#file-row').content.firstElementChild.cloneNode(true);
    const id = `file-${++lastRow}`;
    // The name breaks after its folder separators: each folder's name with
    // its "/" is a box of its own, broken only when wider than a line.
    const name = $('.name', row);
    name.id = `${id}-name`;
    entry.name.split('/').forEach((part, i, parts) => {
      const box = document.createElement('span');
      box.textContent = i < parts.length - 1 ? `${part}/` : part;
      name.append(box);
    });
    // The row's controls are named by what they do and the file's name.
    $('.shown-text', row).id = `${id}-show`;
    $('.shown', row).setAttribute('aria-labelledby', `${id}-show ${id}-name`);
    $('.zoom', row).id = `${id}-zoom`;
    $('.zoom', row).setAttribute('aria-labelledby', `${id}-zoom ${id}-name`);
    $('.progress', row).setAttribute('aria-labelledby', name.id);
    $('.swatch', row).style.background = entry.colour;
    $('.shown', row).addEventListener('change', (event) => on.shown(event.target.checked));
    $('.zoom', row).addEventListener('click', () => on.zoom());
    for (const link of row.querySelectorAll('.download')) {
      link.addEventListener('click', (event) => on.download(event, link));
    }
    translate(row);
    return row;
  }

  // The row's progress bar: shown at fraction, or hidden (null).
  function progress(row, fraction) {
    const bar = $('.progress', row);
    bar.hidden = fraction === null;
    if (fraction !== null) bar.value = fraction;
  }

  const kFailureTexts = { read: 'problemRead', core: 'problemCore', worker: 'problemWorker',
                          download: 'problemDownload', nothing: 'problemNothingRead',
                          unavailable: 'problemUnavailable', page: 'problemPage', format: 'problemOtherFormat' };
  const failureText = (failure) => text(kFailureTexts[failure.why], { reason: failure.reason });

  // The core's warnings of a file, in its order, in the page's words.
  const kWarningTexts = { noTracks: 'problemNoTracks', emptyFile: 'problemEmpty', shorterThanARecord: 'problemShort',
                          bytesLeftOver: 'problemTail' };
  const warnings = (report) => report.warnings.map((warning) => text(kWarningTexts[warning], {
    bytes: report.inputBytes, record: report.recordBytes, count: report.bytesLeftOver }));

  // The row of entry as state shows it (a file's state in a run of
  // simplify metres): { look, failure, downloadFailure, names, drawn }.
  function describe(entry, state, simplify) {
    const row = entry.row;
    $('.about', row).textContent = text('about', { date: dateOf(entry.file.lastModified), size: sizeOf(entry.file.size) });
    // A file whose showing failed offers nothing, as one whose look failed.
    const report = !state.failure && state.look && state.look.report;
    const lines = [];
    if (state.failure) lines.push(failureText(state.failure));
    else if (report) lines.push(...warnings(report));
    if (state.downloadFailure) lines.push(failureText(state.downloadFailure));
    const problem = $('.problem', row);
    problem.textContent = lines.join(' ');
    problem.hidden = lines.length === 0;
    row.classList.toggle('failed', Boolean(state.failure) || Boolean(report && report.status !== 'converted'));
    $('.downloads', row).hidden = !report;
    $('.facts', row).hidden = !report || report.status !== 'converted';
    if (!report) {
      row.classList.remove('many-points');
      placePltNote();
    }
    $('.on-map', row).hidden = !state.drawn;
    $('.swatch', row).hidden = !state.drawn;
    if (!report) return;

    const split = report.pointsAbove90 > 0;
    const points = (plt, geo) => (split ? text('pointsSplit', { plt: number(plt), geo: number(geo) })
      : text('pointsAll', { plt: number(plt) }));
    $('.points', row).textContent = points(report.pltPoints, report.positions);
    const metres = metresText(simplify);
    const leftOut = [];
    if (simplify > 0) leftOut.push(text('leftOutSimplified', { count: number(report.positions - report.pointsWritten), metres }));
    if (split) leftOut.push(text('leftOutAbove90', { count: number(report.pointsAbove90) }));
    $('.left-out', row).textContent = leftOut.length > 0 ? leftOut.join('; ') : text('leftOutNone');
    $('.kept-label', row).hidden = !(simplify > 0);
    $('.kept', row).hidden = !(simplify > 0);
    $('.kept-label', row).textContent = text('pointsKept', { metres });
    $('.kept', row).textContent = points(report.pltPointsWritten, report.pointsWritten);
    const outline = state.look.outline;
    $('.length', row).textContent = simplify > 0
      ? text('lengthSimplified', { km: number(outline.lengthKm, 3), simplified: number(outline.keptLengthKm, 3), metres })
      : text('lengthValue', { km: number(outline.lengthKm, 3) });
    const [south, west, north, east] = outline.boundsText.map(decimal);
    $('.bounds', row).textContent = outline.positions > 0 ? text('boundsValue', { south, west, north, east })
      : text('noBounds');
    for (const link of row.querySelectorAll('.download')) {
      link.title = state.names[link.dataset.format];
      link.setAttribute('aria-label', text('downloadOf', { format: link.textContent, path: entry.name }));
    }
    row.classList.toggle('many-points', report.pltPointsWritten > kPltCountShown);
    placePltNote();
  }

  // The note on PLTs of many points is said once, on the first row of the
  // list it concerns, above the others.
  function placePltNote() {
    const concerned = document.querySelector('#list > li.many-points');
    for (const note of document.querySelectorAll('#list .plt-note')) note.hidden = !concerned || !concerned.contains(note);
  }

  return { make, progress, describe, failureText };
})();

// Makes link save a made download ({ url }) as name when clicked; the
// link's state is kept by its owner, not in the element.
function offer(link, url, name) {
  link.href = url;
  link.download = name;
}
function unoffer(link) {
  link.href = '#';
  link.removeAttribute('download');
}
