// What the page (src/page/pool.js) and its workers (src/worker/worker.js) say
// to each other, declared once for both: every message either way, and the
// core's report of a file (the JSON of quorvane_finish, web/page_core.cpp).
//
// A worker runs one job at a time, each sent with an id, whole: it reads the
// job's files, converts them and makes the Blobs of its answer. Where this
// engine lets no worker read a chosen file (WebKit on a page opened from
// disk), the page reads it: the worker asks for each next piece of a job's
// file (its index in the job's files; 0 for a job of one file) with a
// ReadMessage, and the page answers with a PieceMessage; the first piece of
// a job's first file comes with the job, unasked, and the piece that makes
// up a file's size says it is the last. Whether the page must read is found
// on the first file a worker cannot read and the page can.

// The most bytes of a file handed to the core at once, and read at once
// where the page reads a file for its worker.
export const kPieceBytes = 1024 * 1024;

// The formats of the core's documents, as a convert or merge job names them.
export const kFormats = /** @type {const} */ (['plt', 'gpx', 'kml', 'geojson']);
/** @typedef {typeof kFormats[number]} Format */

// The figures of the core's report, each a count below 2^53: exact as a number.
export const kReportFigures = /** @type {const} */ ([
  'inputBytes', 'recordsRead', 'pointsDropped', 'pointsAbove90', 'pointsWritten', 'pointsLeftOut', 'pltPoints',
  'positions', 'pltPointsWritten', 'bytesLeftOver', 'recordBytes',
]);
// Every field of the core's report: its status, the text format it refused
// (with status "otherFormat"; else "none"), its figures, its warnings by name
// and its glitches.
export const kReportFields = /** @type {const} */ (['status', 'textFormat', ...kReportFigures, 'warnings', 'glitches']);
// The fields of the report's glitches: the spikes, the positions in them,
// the jumps, what they all add to the track's length in km, and the first
// few spikes and jumps, each with the numbers of its first and last point
// (a jump's: the point it jumps after, and the one it lands on) and how far
// it goes from the track or jumps, in km.
export const kGlitchFields = /** @type {const} */ (['spikes', 'spikePositions', 'jumps', 'addedKm', 'firstSpikes', 'firstJumps']);
/**
 * @typedef {'noTracks' | 'emptyFile' | 'shorterThanARecord' | 'bytesLeftOver'} Warning
 * @typedef {{ point: number, last: number, km: number }} Glitch
 * @typedef {{ spikes: number, spikePositions: number, jumps: number, addedKm: number,
 *             firstSpikes: Glitch[], firstJumps: Glitch[] }} Glitches
 * @typedef {{ status: 'converted' | 'noTracks' | 'otherFormat', textFormat: string, warnings: Warning[],
 *             glitches: Glitches } & Record<typeof kReportFigures[number], number>} Report
 */

/**
 * How a file's points go into its downloads (the core's TrackOptions):
 * simplified to simplify metres (0: every point kept), the points of its
 * spikes left out (dropSpikes), its track broken at its jumps (breakAtJumps).
 * @typedef {{ simplify: number, dropSpikes: boolean, breakAtJumps: boolean }} Making
 */

/**
 * The outline of a file's points, as its downloads hold them: the points
 * with a position, the track's length in km (and that of the line
 * simplifying kept), the bounding box's sides (south, west, north, east) of
 * every position, in degrees and as the core prints coordinates, and the
 * points drawn, latitude and longitude in turn, and their Web Mercator
 * coordinates as the map projects them, x and y in turn, in a world of side
 * 1 (x from 0 at 180° W, y from 0 at the map's north edge).
 * @typedef {{ positions: number, lengthKm: number, keptLengthKm: number,
 *             bounds: number[], boundsText: string[], drawn: Float64Array, mercator: Float64Array }} Outline
 */

/**
 * The jobs, each with the answer it gets. Every job that reads files says
 * whether the page reads them (fed); every job that converts, how (Making).
 * look: the first look at a file, one pass that writes no text, its outline
 * that of the points its downloads hold; outputPaths, what MakeOutputPath
 * gives path for each format. convert: the
 * file at path as one document of format saved as output, its track named
 * as the core names it for those. merge: the files as one document called
 * name, each track named after its path, in the order the core gives for
 * positions (each file's report.pointsWritten from a look made the same
 * way); reports in the order of files. entries: every format of a
 * file, each converted as a convert job would (path as its path, its names
 * by format as output), as the zip entries of those names, dated modified
 * (milliseconds since 1970), deflated where this engine deflates.
 * order: the indices of paths in the order a folder walk gives them,
 * answered once the core is there, ahead of the jobs queued.
 * @typedef {{
 *   look: { job: { kind: 'look', file: File, path: string } & Making,
 *           answer: { report: Report, outline: Outline, outputPaths: Record<Format, string> } },
 *   convert: { job: { kind: 'convert', file: File, format: Format, path: string, output: string } & Making,
 *              answer: { report: Report, text: Blob } },
 *   merge: { job: { kind: 'merge', format: Format, name: string,
 *                   files: { file: File, path: string }[], positions: number[] } & Making,
 *            answer: { reports: Report[], text: Blob } },
 *   entries: { job: { kind: 'entries', file: File, path: string, names: Record<Format, string>, modified: number }
 *                   & Making,
 *              answer: { entries: import('./zip.js').ZipEntry[] } },
 *   order: { job: { kind: 'order', paths: string[] }, answer: { order: number[] } },
 * }} Jobs
 * @typedef {keyof Jobs} JobKind
 */
/**
 * A job of kind as the page asks for it, and as the worker gets it (with
 * its id, whether the page reads its files, and their sizes in the order
 * the job names them: read once, by the page, as a WebKit worker's first
 * read of a File's size takes about 3 ms).
 * @template {JobKind} [K=JobKind]
 * @typedef {Jobs[K]['job']} JobOf
 */
/**
 * @template {JobKind} [K=JobKind]
 * @typedef {JobOf<K> & { id: number, fed: boolean, sizes: number[] }} SentJob
 */
/**
 * @template {JobKind} [K=JobKind]
 * @typedef {Jobs[K]['answer']} AnswerOf
 */

/**
 * The page to a worker. core: the core's WebAssembly.Module, compiled by
 * the page once; every job waits for it. cancel: the job of that id ends at
 * its next piece, or at once when it waits. piece: size bytes of the next
 * piece of a job's file (bytes given away; last: the file has no more), its
 * end (done) or why it cannot be read.
 * @typedef {SentJob
 *   | { kind: 'core', module: WebAssembly.Module }
 *   | { kind: 'cancel', id: number }
 *   | PieceMessage} ToWorker
 * @typedef {{ kind: 'piece', id: number, file: number, bytes: ArrayBuffer, size: number, last: boolean }
 *   | { kind: 'piece', id: number, file: number, done: true }
 *   | { kind: 'piece', id: number, file: number, failed: string }} PieceMessage
 */

/**
 * A worker to the page. alive: its first statement, before the core's
 * loader. ready: the core is made, or unloadable (reason) when it cannot
 * be; then the page sends it no jobs. read and stop: the next piece of a
 * job's file asked for, or no more of it. fed: the page read a file this
 * worker could not, so the page reads every file from now on. problem: what
 * went wrong beside a job (a request the page's policy refused). progress:
 * how far a job came (0 to 1). answered, cancelled or failed: how a job
 * ended.
 * @typedef {{ kind: 'alive' }
 *   | { kind: 'ready' }
 *   | { kind: 'unloadable', reason: string }
 *   | ReadMessage
 *   | { kind: 'stop', id: number, file: number }
 *   | { kind: 'fed' }
 *   | { kind: 'problem', text: string }
 *   | { kind: 'progress', id: number, progress: number }
 *   | { kind: 'answered', id: number, answer: AnswerOf }
 *   | { kind: 'cancelled', id: number }
 *   | { kind: 'failed', id: number, failed: string, why: import('./failures.js').FailedWhy }} FromWorker
 * @typedef {{ kind: 'read', id: number, file: number }} ReadMessage
 */
