// The rows' figures are shown and the tracks go onto the map a frame's
// worth at a time, so that the page answers the person while a long list is
// shown and drawn. The tracks of
// files added together wait until each of those files is looked at; then
// the view is fitted to them once, unless the person has moved the map
// since they were added, and they are drawn.
import { mapView } from './map_view.js';

/** @typedef {import('./map_view.js').Drawn} Drawn */

// The showing and the drawing done in one frame, at the most, before the
// next is awaited. A track put on the map costs the engine far more after
// the script than in it (its row's controls shown, its line and marks
// added): in WebKitGTK, 8 ms of them kept frames waiting 105 to 115 ms.
const kShowMs = 12;
const kFrameMs = 3;

/** @type {(() => void)[]} */
const waiting = [];
let scheduled = false;

// Calls then() in the next frame, or soon where the page paints none
// (hidden), once whichever comes first.
/** @param {() => void} then */
export function nextFrame(then) {
  let called = false;
  const once = () => {
    if (called) return;
    called = true;
    then();
  };
  requestAnimationFrame(once);
  setTimeout(once, 100);
}

/** @type {(() => void)[]} */
const shows = [];
/** @type {Map<string, () => void>} */
const afterShowing = new Map();

// The next frame shows what waits to be shown, says what those shows left to
// be said once, then draws what waits to be drawn, as much of each as fits
// in it. What its shows give to be said or drawn asks for no frame of its
// own: the frame asks for the next once it sees what is left.
function schedule() {
  if (scheduled) return;
  scheduled = true;
  nextFrame(() => {
    const start = performance.now();
    try {
      while (shows.length > 0 && performance.now() < start + kShowMs) /** @type {() => void} */ (shows.shift())();
      const after = [...afterShowing.values()];
      afterShowing.clear();
      for (const then of after) then();
      while (waiting.length > 0 && performance.now() < start + kFrameMs) /** @type {() => void} */ (waiting.shift())();
    } finally {
      scheduled = false;
      if (shows.length > 0 || afterShowing.size > 0 || waiting.length > 0) schedule();
    }
  });
}

// show() runs in a coming frame, after the shows given before it and
// before any drawing: a row's figures, shown as a frame's worth at a time
// with the others that came since the last, lay the list out and paint it
// once for them all.
/** @param {() => void} show */
export function showSoon(show) {
  shows.push(show);
  schedule();
}

// then() runs once the shows of the frame have, in place of what was given
// before it under key: what each show would say anew over the last (the
// batch's progress) is said once a frame, as it would be read.
/**
 * @param {string} key
 * @param {() => void} then
 */
export function afterShows(key, then) {
  afterShowing.set(key, then);
  schedule();
}

// draw() runs in a coming frame, after those given before it.
/** @param {() => void} draw */
export function drawSoon(draw) {
  waiting.push(draw);
  schedule();
}

// The shows and drawings still waiting for a frame.
export const drawingsWaiting = () => shows.length + afterShowing.size + waiting.length;

// Files added together: each one's track, made once it is looked at, waits
// until every one of them has been, then the view is fitted to the map's
// shown tracks and theirs (shown() gives those), where they have any, and
// their tracks are drawn.
export class Addition {
  /**
   * @param {Iterable<unknown>} files
   * @param {() => Drawn[]} shown
   */
  constructor(files, shown) {
    this.pending = new Set(files);
    this.shown = shown;
    this.moves = mapView.personMoves();
    /** @type {{ track: Drawn, draw: () => void }[]} */
    this.tracks = [];
  }

  // file's look has ended: with its track and draw(), or with no track
  // (null); one cancelled never arrives, and nor is the addition drawn. A
  // file not added with the others is drawn in a coming frame.
  /**
   * @param {unknown} file
   * @param {{ track: Drawn, draw: () => void } | null} track
   */
  arrived(file, track) {
    if (!this.pending.delete(file)) {
      if (track) drawSoon(track.draw);
      return;
    }
    if (track) this.tracks.push(track);
    if (this.pending.size > 0) return;
    if (this.tracks.length > 0 && mapView.personMoves() === this.moves) mapView.fit([...this.shown(), ...this.tracks.map((each) => each.track)]);
    for (const { draw } of this.tracks) drawSoon(draw);
  }
}
