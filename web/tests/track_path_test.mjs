// The path a track's line is drawn along: every point of the track lies
// under the 3-pixel line at any zoom, and the far zooms draw few of them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { tracePath } from '../src/page/track_path.js';

// The path traced, as the points drawn.
function traced(mercator, side, originX = 0, originY = 0) {
  const drawn = [];
  const add = (x, y) => drawn.push([x, y]);
  tracePath(mercator, side, originX, originY, { moveTo: add, lineTo: add });
  return drawn;
}

// A walk with a GPS's jitter: 20,000 steps of about a metre, as Mercator
// coordinates near 55.7° N (a metre is about 7.1e-8 of the world's side there).
function walk() {
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const mercator = new Float64Array(2 * 20000);
  let [x, y, heading] = [0.6041, 0.3196, 0];
  for (let i = 0; i < mercator.length; i += 2) {
    heading += (random() - 0.5) * 0.6;
    x += 7.1e-8 * (Math.cos(heading) + (random() - 0.5) * 3);
    y += 7.1e-8 * (Math.sin(heading) + (random() - 0.5) * 3);
    mercator[i] = x;
    mercator[i + 1] = y;
  }
  return mercator;
}

test('every point lies within √2 pixels of the path, which starts and ends at the track\'s ends', () => {
  const mercator = walk();
  const counts = [];
  for (const zoom of [8, 12, 15, 19]) {
    const side = 256 * 2 ** zoom;
    const [originX, originY] = [mercator[0] * side - 400, mercator[1] * side - 300];
    const drawn = traced(mercator, side, originX, originY);
    const pixels = (i) => [mercator[i] * side - originX, mercator[i + 1] * side - originY];
    assert.deepEqual(drawn[0], pixels(0));
    assert.deepEqual(drawn.at(-1), pixels(mercator.length - 2));
    // The drawn points are points of the track, in order, and each point
    // left out lies within a pixel, along each axis, of the last one drawn
    // before it: within √2 pixels of the path, under its 3-pixel line.
    let last = 0;
    for (let i = 2; i < mercator.length; i += 2) {
      const point = pixels(i);
      if (last + 1 < drawn.length && point[0] === drawn[last + 1][0] && point[1] === drawn[last + 1][1]) {
        ++last;
        continue;
      }
      const away = Math.max(Math.abs(point[0] - drawn[last][0]), Math.abs(point[1] - drawn[last][1]));
      assert.ok(away < 1, `zoom ${zoom}: point ${i / 2} left out ${away.toFixed(3)} px from the last drawn`);
    }
    assert.equal(last, drawn.length - 1, `zoom ${zoom}: every point drawn is the track's`);
    counts.push(drawn.length);
  }
  assert.ok(counts[0] < 50 && counts[1] < counts[2] && counts[2] < counts[3], `points drawn at zooms 8, 12, 15, 19: ${counts}`);
  assert.ok(counts[3] > 0.99 * mercator.length / 2, `${counts[3]} of ${mercator.length / 2} points drawn at zoom 19, steps of 9 px`);
});

test('a track of two points in one pixel is drawn from one to the other', () => {
  assert.deepEqual(traced(Float64Array.of(0.5, 0.5, 0.5 + 1e-12, 0.5), 256), [[128, 128], [128 + 256e-12, 128]]);
});
