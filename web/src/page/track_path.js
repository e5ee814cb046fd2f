// The path a track's line is drawn along at a zoom, through as few of its
// points as keep every one of them under the 3-pixel line: a point drawn
// stands for the points after it within half a pixel of it along each axis
// (0.71 px away at the most), and of those that stand for others, the ones
// between two points drawn lie within 0.75 px of the straight line between
// them (Douglas–Peucker's simplification). Every point then lies within
// 1.46 px of the path. A year of logs on one screen is drawn through a
// fraction of its points, and a track zoomed into through nearly all.

const kNearPixels = 0.5;
const kOffLinePixels = 0.75;

/**
 * The numbers of the points to draw (the first and the last among them), of
 * points given by their Web Mercator coordinates (x, y, ... in a world of
 * side 1), in a world of side pixels.
 * @param {Float64Array} mercator
 * @param {number} side
 * @returns {Uint32Array}
 */
export function pathAt(mercator, side) {
  // Plain variables, no arrays destructured: JavaScriptCore makes an array
  // of each, and this runs for every point of every track at every zoom.
  const count = mercator.length / 2;
  const near = new Uint32Array(count);
  let nearCount = 1;
  let x = mercator[0] * side;
  let y = mercator[1] * side;
  for (let i = 1; i < count; ++i) {
    const nextX = mercator[2 * i] * side;
    const nextY = mercator[2 * i + 1] * side;
    if (i < count - 1 && Math.abs(nextX - x) < kNearPixels && Math.abs(nextY - y) < kNearPixels) continue;
    near[nearCount++] = i;
    x = nextX;
    y = nextY;
  }
  const kept = new Uint8Array(nearCount);
  kept[0] = 1;
  kept[nearCount - 1] = 1;
  let keptCount = nearCount > 1 ? 2 : 1;
  const spans = [0, nearCount - 1];
  const tolerance = (kOffLinePixels / side) ** 2;
  while (spans.length > 0) {
    const last = /** @type {number} */ (spans.pop());
    const first = /** @type {number} */ (spans.pop());
    const fromX = mercator[2 * near[first]];
    const fromY = mercator[2 * near[first] + 1];
    const alongX = mercator[2 * near[last]] - fromX;
    const alongY = mercator[2 * near[last] + 1] - fromY;
    const length = alongX * alongX + alongY * alongY;
    let farthest = -1;
    let farthestOff = tolerance;
    for (let k = first + 1; k < last; ++k) {
      const offX = mercator[2 * near[k]] - fromX;
      const offY = mercator[2 * near[k] + 1] - fromY;
      const t = length > 0 ? Math.max(0, Math.min(1, (offX * alongX + offY * alongY) / length)) : 0;
      const off = (offX - t * alongX) * (offX - t * alongX) + (offY - t * alongY) * (offY - t * alongY);
      if (off > farthestOff) {
        farthestOff = off;
        farthest = k;
      }
    }
    if (farthest < 0) continue;
    kept[farthest] = 1;
    ++keptCount;
    spans.push(first, farthest, farthest, last);
  }
  const path = new Uint32Array(keptCount);
  for (let k = 0, at = 0; k < nearCount; ++k) if (kept[k]) path[at++] = near[k];
  return path;
}

/**
 * Calls moveTo, then lineTo, with the pixels of each point of path (from
 * pathAt with the same side): the world's side and the map's pixel origin
 * in pixels.
 * @param {Float64Array} mercator
 * @param {Uint32Array} path
 * @param {number} side
 * @param {number} originX
 * @param {number} originY
 * @param {{ moveTo(x: number, y: number): void, lineTo(x: number, y: number): void }} to
 */
export function tracePath(mercator, path, side, originX, originY, to) {
  to.moveTo(mercator[2 * path[0]] * side - originX, mercator[2 * path[0] + 1] * side - originY);
  for (let k = 1; k < path.length; ++k) {
    to.lineTo(mercator[2 * path[k]] * side - originX, mercator[2 * path[k] + 1] * side - originY);
  }
}
