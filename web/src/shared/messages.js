// What the page (src/worker_client.js) and its worker (src/worker.js) say to
// each other, declared once for both: every message either way, and the
// core's report of a file (the JSON of quorvane_finish, web/page_core.cpp).
//
// The worker runs one job at a time, each sent with an id. It reads no file
// itself: for the next piece of a job's file (its index in the job's files
// or entries; 0 for look and convert) it asks the page with a ReadMessage,
// and the page answers with a PieceMessage. A File or Blob given to a worker
// cannot be read there in every engine (WebKit refuses it on a page opened
// from disk), while the page's own thread reads it in all of them.
//
// A zip's entries are deflated by deflaters (src/deflater.js) through the
// page: the worker sends each piece of an entry's text to the deflater it
// chose (a DeflateMessage), and the page hands back what that deflater
// says (a DeflatedMessage): each piece taken, then the entry deflated.
//
// The text of a conversion goes to Blobs through the page: the worker sends
// each part of it (a BlobPartMessage), the page has its Blob maker
// (src/blob_maker.js) make the Blob and hands it back (a BlobMessage).

// The formats of the core's documents, as a convert or merge job names them.
export const kFormats = /** @type {const} */ (['plt', 'gpx', 'kml', 'geojson']);
/** @typedef {typeof kFormats[number]} Format */

// The figures of the core's report, each a count below 2^53: exact as a number.
export const kReportFigures = /** @type {const} */ ([
  'inputBytes', 'recordsRead', 'pointsDropped', 'pointsAbove90', 'pointsWritten', 'pointsLeftOut', 'pltPoints',
  'positions', 'pltPointsWritten', 'bytesLeftOver', 'recordBytes',
]);
// Every field of the core's report: its status, the text format it refused
// (with status "otherFormat"; else "none"), its figures and its warnings by name.
export const kReportFields = /** @type {const} */ (['status', 'textFormat', ...kReportFigures, 'warnings']);
/**
 * @typedef {'noTracks' | 'emptyFile' | 'shorterThanARecord' | 'bytesLeftOver'} Warning
 * @typedef {{ status: 'converted' | 'noTracks' | 'otherFormat', textFormat: string, warnings: Warning[] }
 *   & Record<typeof kReportFigures[number], number>} Report
 */

/**
 * The outline of a file's points, as its downloads hold them: the points
 * with a position, the track's length in km (and that of the line
 * simplifying kept), the bounding box's sides (south, west, north, east) as
 * the core prints coordinates, and the points drawn, latitude and longitude
 * in turn.
 * @typedef {{ positions: number, lengthKm: number, keptLengthKm: number,
 *             boundsText: string[], drawn: Float64Array }} Outline
 */

/**
 * The jobs, each with the answer it gets. look: the first look at a file,
 * one pass that writes no text; simplify in metres, 0 keeping every point;
 * outputPaths, what MakeOutputPath gives path for each format. convert: the
 * file at path as one document of format saved as output, its track named
 * as the core names it for those. merge: the files as one document called
 * name, each track named after its path, in the order the core gives for
 * positions (each file's report.pointsWritten from a look with the same
 * simplify); reports in the order of files. zip: every format of the files,
 * each converted as a convert job would (path as its path, its names by
 * format as output), as one zip file, under their names made valid on
 * Windows, dated modified (milliseconds since 1970); the files that failed
 * (by index in files) are left out, and zip is null when every one did.
 * order: the indices of paths in the order a folder walk gives them,
 * answered once the core is there, ahead of the jobs queued.
 * @typedef {{
 *   look: { job: { kind: 'look', file: File, path: string, simplify: number },
 *           answer: { report: Report, outline: Outline, outputPaths: Record<Format, string> } },
 *   convert: { job: { kind: 'convert', file: File, format: Format, path: string, output: string, simplify: number },
 *              answer: { report: Report, text: Blob } },
 *   merge: { job: { kind: 'merge', format: Format, name: string, simplify: number,
 *                   files: { file: File, path: string }[], positions: number[] },
 *            answer: { reports: Report[], text: Blob } },
 *   zip: { job: { kind: 'zip', simplify: number,
 *                 files: { file: File, path: string, names: Record<Format, string>, modified: number }[] },
 *          answer: { zip: Blob | null, failed: { index: number, why: FailedWhy, reason: string }[] } },
 *   order: { job: { kind: 'order', paths: string[] }, answer: { order: number[] } },
 * }} Jobs
 * @typedef {keyof Jobs} JobKind
 */
/**
 * A job of kind as the page asks for it, and as the worker gets it (with its id).
 * @template {JobKind} [K=JobKind]
 * @typedef {Jobs[K]['job']} JobOf
 */
/**
 * @template {JobKind} [K=JobKind]
 * @typedef {JobOf<K> & { id: number }} SentJob
 */
/**
 * @template {JobKind} [K=JobKind]
 * @typedef {Jobs[K]['answer']} AnswerOf
 */

/**
 * Why a job failed: "read" (its file), "core" (the core stopped), "download"
 * (no Blob could be made), or "format" (a track file of a text format, the
 * reason naming it).
 * @typedef {'read' | 'core' | 'download' | 'format'} FailedWhy
 */

/**
 * The page to the worker. core: the core's WebAssembly.Module, compiled by
 * the page once; every job waits for it. cancel: the jobs of those ids,
 * running or waiting, end at once. piece: size bytes of the next piece of a
 * job's file (bytes given away), its end (done) or why it cannot be read.
 * blob: the Blob made of a part of a text, or why the Blob maker failed.
 * deflated: a deflater's answer about an entry.
 * @typedef {SentJob
 *   | { kind: 'core', module: WebAssembly.Module }
 *   | { kind: 'cancel', ids: number[] }
 *   | { kind: 'piece', id: number, file: number, bytes: ArrayBuffer, size: number }
 *   | { kind: 'piece', id: number, file: number, done: true }
 *   | { kind: 'piece', id: number, file: number, failed: string }
 *   | BlobMessage
 *   | DeflatedMessage} ToWorker
 * @typedef {{ kind: 'blob', part: number, buffer: ArrayBuffer, blob: Blob }
 *   | { kind: 'blob', part: number, failed: string }} BlobMessage
 */

/**
 * The worker to the page. alive: its first statement, before the core's
 * loader. step: how far the core's making came. ready: the core is made, or
 * unloadable (reason) when it cannot be; then the page sends no more jobs.
 * read and stop: the next piece of a job's file asked for, or no more of it.
 * blob part: size bytes of a text (buffer given away) to be made a Blob.
 * deflate: a piece of a zip entry's text for a deflater (by its number,
 * from 0), or the entry's end.
 * problem: what went wrong beside a job (a request the page's policy
 * refused). progress: how far a job came (0 to 1). answered, cancelled or
 * failed: how a job ended.
 * @typedef {{ kind: 'alive' }
 *   | { kind: 'step', step: string }
 *   | { kind: 'ready' }
 *   | { kind: 'unloadable', reason: string }
 *   | { kind: 'read', id: number, file: number }
 *   | { kind: 'stop', id: number, file: number }
 *   | BlobPartMessage
 *   | DeflateMessage
 *   | { kind: 'problem', text: string }
 *   | { kind: 'progress', id: number, progress: number }
 *   | { kind: 'answered', id: number, answer: AnswerOf }
 *   | { kind: 'cancelled', id: number }
 *   | { kind: 'failed', id: number, failed: string, why: FailedWhy }} FromWorker
 * @typedef {{ kind: 'blob part', part: number, buffer: ArrayBuffer, size: number }} BlobPartMessage
 * @typedef {{ kind: 'deflate', deflater: number } & import('./blob_io.js').DeflaterPiece} DeflateMessage
 * @typedef {{ kind: 'deflated' } & import('./blob_io.js').DeflaterAnswer} DeflatedMessage
 */

/**
 * The page to its Blob maker: a part of a text (size bytes of buffer, given
 * away) and its number; and the Blob maker's answer, the buffer given back.
 * @typedef {{ number: number, buffer: ArrayBuffer, size: number }} MakerPart
 * @typedef {{ number: number, buffer: ArrayBuffer, blob: Blob }} MakerMade
 */
