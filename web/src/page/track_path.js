// The path a track's line is drawn along at a zoom: its points' Web
// Mercator coordinates (x, y, ... in a world of side 1) scaled to the map's
// pixels, leaving out each point within a pixel, along both axes, of the
// last one drawn, but the last. A point left out lies within √2 pixels of
// the path, under the 3-pixel line; a year of logs on one screen is drawn
// with a fraction of its points, and a track zoomed into with all of them.

// Two points drawn nearer than this, in pixels along each axis, are one.
const kNearPixels = 1;

/**
 * Calls moveTo, then lineTo, with the pixels of each point drawn: the
 * world's side and the map's pixel origin in pixels.
 * @param {Float64Array} mercator
 * @param {number} side
 * @param {number} originX
 * @param {number} originY
 * @param {{ moveTo(x: number, y: number): void, lineTo(x: number, y: number): void }} path
 */
export function tracePath(mercator, side, originX, originY, path) {
  const last = mercator.length - 2;
  let x = mercator[0] * side - originX;
  let y = mercator[1] * side - originY;
  path.moveTo(x, y);
  for (let i = 2; i <= last; i += 2) {
    const nextX = mercator[i] * side - originX;
    const nextY = mercator[i + 1] * side - originY;
    if (i < last && Math.abs(nextX - x) < kNearPixels && Math.abs(nextY - y) < kNearPixels) continue;
    x = nextX;
    y = nextY;
    path.lineTo(x, y);
  }
}
