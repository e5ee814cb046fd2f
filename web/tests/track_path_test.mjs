// The path a track's line is drawn along: every point of the track lies
// under the 3-pixel line at any zoom, and the far zooms draw few of them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pathAt, tracePath } from '../src/page/track_path.js';

// How far [x, y] lies from the segment a-b.
function fromSegment([x, y], [ax, ay], [bx, by]) {
  const [dx, dy] = [bx - ax, by - ay];
  const length = dx * dx + dy * dy;
  const t = length > 0 ? Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / length)) : 0;
  return Math.hypot(x - ax - t * dx, y - ay - t * dy);
}

// A walk with a GPS's jitter: 20,000 steps of about a metre, as Mercator
// coordinates near 55.7° N (a metre is about 7.1e-8 of the world's side
// there), with a hairpin and a rest where the fixes wander about one spot.
function walk() {
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const mercator = new Float64Array(2 * 20000);
  let [x, y, heading] = [0.6041, 0.3196, 0];
  for (let i = 0; i < mercator.length; i += 2) {
    const resting = i > 20000 && i < 24000;
    heading += i === 12000 ? Math.PI : (random() - 0.5) * 0.6;
    x += 7.1e-8 * ((resting ? 0 : Math.cos(heading)) + (random() - 0.5) * 3);
    y += 7.1e-8 * ((resting ? 0 : Math.sin(heading)) + (random() - 0.5) * 3);
    mercator[i] = x;
    mercator[i + 1] = y;
  }
  return mercator;
}

test('every point lies within 1.5 pixels of the path, which runs from the first point to the last in order', () => {
  const mercator = walk();
  const counts = [];
  for (const zoom of [8, 12, 13, 15, 19]) {
    const side = 256 * 2 ** zoom;
    const [originX, originY] = [mercator[0] * side - 400, mercator[1] * side - 300];
    const path = pathAt(mercator, side);
    const pixels = (i) => [mercator[2 * i] * side - originX, mercator[2 * i + 1] * side - originY];
    const traced = [];
    tracePath(mercator, path, side, originX, originY, { moveTo: (...at) => traced.push(at), lineTo: (...at) => traced.push(at) });
    assert.deepEqual(traced, [...path].map(pixels));
    assert.equal(path[0], 0);
    assert.equal(path.at(-1), mercator.length / 2 - 1);
    for (let k = 1; k < path.length; ++k) assert.ok(path[k] > path[k - 1], `zoom ${zoom}: the path in the track's order`);
    // Each point between two drawn lies near the segment between them.
    for (let k = 1; k < path.length; ++k) {
      for (let i = path[k - 1] + 1; i < path[k]; ++i) {
        const off = fromSegment(pixels(i), pixels(path[k - 1]), pixels(path[k]));
        assert.ok(off <= 1.5, `zoom ${zoom}: point ${i} ${off.toFixed(3)} px from the path`);
      }
    }
    counts.push(path.length);
  }
  assert.ok(counts[0] < 30 && counts.every((count, i) => i === 0 || count > counts[i - 1]),
            `points drawn at zooms 8, 12, 13, 15, 19: ${counts}`);
  assert.ok(counts[2] < 0.05 * mercator.length / 2, `${counts[2]} of ${mercator.length / 2} points drawn at zoom 13`);
});

test('a track of one point is a point; of two in one pixel, a line from one to the other', () => {
  assert.deepEqual([...pathAt(Float64Array.of(0.5, 0.5), 256)], [0]);
  assert.deepEqual([...pathAt(Float64Array.of(0.5, 0.5, 0.5 + 1e-12, 0.5), 256)], [0, 1]);
});
