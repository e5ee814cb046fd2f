// The core's report as the page's worker reads it (quorvane_finish of
// web/page_core.cpp, compiled to WebAssembly): exactly the fields the page
// declares (src/messages.js), no other and none missing, whatever a file's
// status, each figure a number, the warnings names, and the glitches as
// declared, each named one with its points and km.
//
//   QUORVANE_CORE=quorvane_core.js node --test core_report_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { kGlitchFields, kReportFields, kReportFigures } from '../src/shared/messages.js';
import { fixtureBytes, glitchyWalk, kHeader } from './page_support.mjs';

const corePath = process.env.QUORVANE_CORE;
assert.ok(corePath, 'QUORVANE_CORE names the core compiled to WebAssembly (quorvane_core.js)');
const QuorvaneCore = createRequire(import.meta.url)(corePath);
const wasm = readFileSync(corePath.replace(/\.js$/, '.wasm'));
const core = await QuorvaneCore({
  instantiateWasm: (imports, receive) => {
    WebAssembly.instantiate(wasm, imports).then(({ instance, module }) => receive(instance, module));
    return {};
  },
});

// The report of a first look at bytes, as the worker parses it.
function reportOf(bytes) {
  core.onText = () => {};
  core._quorvane_look(0, bytes.length, 0, 0);
  const at = core._malloc(Math.max(bytes.length, 1));
  core.HEAPU8.set(bytes, at);
  core._quorvane_feed(at, bytes.length);
  core._free(at);
  return JSON.parse(core.UTF8ToString(core._quorvane_finish()));
}

const kFiles = [
  ['converted, with a tail', fixtureBytes('three_points_and_tail'), 'converted'],
  ['without tracks', [0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF], 'noTracks'],
  ['empty', [], 'noTracks'],
  ['shorter than a record', kHeader.slice(0, 5), 'converted'],
  ['a GPX', [...Buffer.from('<?xml version="1.0"?>\n<gpx version="1.1"></gpx>\n')], 'otherFormat'],
  ['with a spike and a jump', [...glitchyWalk(3000, { spikeAt: 1500, jumpAfter: 2000 })], 'converted'],
];

for (const [what, bytes, status] of kFiles) {
  test(`a file ${what}: the report's fields are those declared`, () => {
    const report = reportOf(Uint8Array.from(bytes));
    assert.deepEqual(Object.keys(report).sort(), [...kReportFields].sort());
    assert.equal(report.status, status);
    for (const figure of kReportFigures) assert.ok(Number.isSafeInteger(report[figure]), `${figure}: ${report[figure]}`);
    assert.equal(typeof report.textFormat, 'string');
    assert.ok(report.warnings.every((warning) => typeof warning === 'string'), String(report.warnings));
    const { glitches } = report;
    assert.deepEqual(Object.keys(glitches).sort(), [...kGlitchFields].sort());
    for (const figure of ['spikes', 'spikePositions', 'jumps']) assert.ok(Number.isSafeInteger(glitches[figure]), figure);
    assert.equal(typeof glitches.addedKm, 'number');
    for (const named of [...glitches.firstSpikes, ...glitches.firstJumps]) {
      assert.deepEqual(Object.keys(named).sort(), ['km', 'last', 'point']);
    }
  });
}

test('a file\'s glitches: counted, the first named with their points, in km', () => {
  const { glitches } = reportOf(glitchyWalk(3000, { spikeAt: 1500, jumpAfter: 2000 }));
  const km = (value) => Math.round(value * 10) / 10;
  assert.deepEqual({ ...glitches, addedKm: km(glitches.addedKm),
                     firstSpikes: glitches.firstSpikes.map((spike) => ({ ...spike, km: km(spike.km) })),
                     firstJumps: glitches.firstJumps.map((jump) => ({ ...jump, km: km(jump.km) })) },
                   { spikes: 1, spikePositions: 1, jumps: 1, addedKm: 110, firstSpikes: [{ point: 1500, last: 1500, km: 40 }],
                     firstJumps: [{ point: 2000, last: 2001, km: 30 }] });
});
