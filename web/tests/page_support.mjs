// What the page's browser tests share: the inputs they write, tracks2plt's
// outputs they compare with, and waiting for the page to settle.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, afterEach, before } from 'node:test';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { kCapabilities, launch, openSite } from './engines.mjs';

export const sourceRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const kFormats = ['plt', 'gpx', 'kml', 'geojson'];

// The engine the suites run in, and what its driver can do.
export const engineName = process.env.QUORVANE_ENGINE || 'chromium';
const can = kCapabilities[engineName];
// Why a test that needs what this engine's driver lacks is skipped; false
// where it has it (node:test's skip option).
const kLacks = {
  initScript: 'needs a script run before the page\'s own, which classic WebDriver cannot add',
  requests: 'needs every request the page makes, which classic WebDriver does not show',
};
export const skipWithout = (what) => (can[what] ? false : `${engineName} ${kLacks[what]}`);

export const le32 = (value) => [value & 0xFF, (value >>> 8) & 0xFF, (value >>> 16) & 0xFF, value >>> 24];
// A point record: longitude code, then latitude code.
export const point = (longitude, latitude) => [...le32(longitude), ...le32(latitude)];
export const kHeader = [0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00];  // word 0 nonzero: tracks present

// A walk of 2,000 points about a metre apart, swaying a few metres from side
// to side: what simplifying to 5 m thins.
export const walk = [...kHeader];
for (let i = 0; i < 2000; ++i) walk.push(...point(0x1AC03994 + i * 200, 0x27A53449 + Math.round(600 * Math.sin(i / 9))));

// A walk of count points due north in 2 m steps: with spikeAt, the point of
// that number (from 1, as a PLT numbers them) lies 40 km further north, a
// spike; with jumpAfter, every point after the one of that number lies 30 km
// further north, a jump.
export function glitchyWalk(count, { spikeAt = 0, jumpAfter = 0 } = {}) {
  const perMetre = 2 ** 32 / 360 / 111194.93;  // latitude codes per metre: 2^32 a circle, 111,194.93 m a degree
  const bytes = Buffer.alloc(kHeader.length + 8 * count);
  bytes.set(kHeader);
  for (let number = 1; number <= count; ++number) {
    const north = 2 * (number - 1) + (number === spikeAt ? 40000 : 0) + (jumpAfter && number > jumpAfter ? 30000 : 0);
    bytes.writeUInt32LE(0x1AC03994, kHeader.length + 8 * (number - 1));
    bytes.writeUInt32LE(0x27A53449 + Math.round(north * perMetre), kHeader.length + 8 * (number - 1) + 4);
  }
  return bytes;
}

// The bytes of a fixture the core's tests share (tests/fixtures/NAME.txt):
// hex bytes, "#" to the line's end a comment.
export function fixtureBytes(name = 'three_points_and_tail') {
  const text = readFileSync(join(sourceRoot, 'tests', 'fixtures', `${name}.txt`), 'utf8');
  return text.replace(/#.*$/gm, '').trim().split(/\s+/).map((hex) => parseInt(hex, 16));
}

// A track file of count points along a parallel, 64 longitude codes apart:
// long, simple to check, and slow enough to read for a test to act meanwhile.
export function straightTrack(count) {
  const bytes = Buffer.alloc(kHeader.length + 8 * count);
  bytes.set(kHeader);
  for (let i = 0; i < count; ++i) {
    bytes.writeUInt32LE(0x1AC03994 + i * 64, kHeader.length + 8 * i);
    bytes.writeUInt32LE(0x27A53449, kHeader.length + 8 * i + 4);
  }
  return bytes;
}

// Writes files { path: bytes } below a new folder; returns the folder.
export function writeTree(files) {
  const root = mkdtempSync(join(tmpdir(), 'quorvane-tree-'));
  for (const [path, bytes] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), Buffer.from(bytes));
  }
  return root;
}

// tracks2plt's output (QUORVANE_TRACKS2PLT's) in format for paths (run in
// folder), written to name there; with name null, of one path, where
// "tracks2plt PATH" writes it (beside it, tracks_bin.plt for tracks.bin).
// options: more of its options, such as --drop-spikes.
export function tracks2pltOutput(folder, format, name, paths, simplify = 0, options = []) {
  const tracks2plt = process.env.QUORVANE_TRACKS2PLT;
  try {
    execFileSync(tracks2plt, ['-f', format, ...(simplify ? ['--simplify', String(simplify)] : []), ...options,
                              ...(name ? ['-o', name] : []), ...paths],
                 { cwd: folder, stdio: 'pipe' });
  } catch (error) {
    if (error.status !== 1) throw error;  // 1: a file without tracks, the others written all the same
  }
  return readFileSync(join(folder, name || `${paths[0].replace(/\.[^./]*$/, '')}_bin.${format}`));
}

// tracks2plt's outputs for the file at path, run in folder: { format: Buffer }.
// The PLT is named as "tracks2plt PATH" names it (after its output path,
// tracks_bin.plt), or pltName as "tracks2plt -o NAME PATH" does.
export const expectedOutputs = (folder, path, pltName = null) => Object.fromEntries(kFormats.map((format) =>
  [format, tracks2pltOutput(folder, format, format === 'plt' ? pltName : `expected.${format}`, [path])]));

// Waits until the list holds count files, each converted and described.
export async function settled(page, count, { timeout = 60000 } = {}) {
  try {
    await page.waitFor((expected) => {
      const rows = document.querySelectorAll('#list > li');
      return rows.length === expected && window.quorvanePage.busy() === 0 &&
        [...rows].every((row) => !row.querySelector('.downloads').hidden);
    }, count, { timeout });
  } catch (error) {
    // What the rows say: a file still read, or one that failed.
    const state = await page.evaluate(() => ({ waiting: window.quorvanePage.waiting(),
      rows: [...document.querySelectorAll('#list > li')].map((row) => row.textContent.replace(/\s+/g, ' ').trim()) }));
    throw new Error(`${error.message}\nthe page: ${JSON.stringify(state)}`, { cause: error });
  }
}

// The engine a suite runs in (QUORVANE_ENGINE) with the page (QUORVANE_PAGE)
// where QUORVANE_ORIGIN puts it: started before the suite's tests, the pages
// of each test closed after it (one that failed leaves none at work beside
// the next), ended after them all. Its open(options) opens a page, its
// site() is where the page is (openSite's). A test
// fails when a page it left open met an error; one with errors expected
// closes its page with closeClean.
export function useEngine() {
  const held = {};
  before(async () => {
    held.site = await openSite(process.env.QUORVANE_PAGE, process.env.QUORVANE_ORIGIN || 'file');
    held.engine = await launch(process.env.QUORVANE_ENGINE || 'chromium', held.site);
  });
  afterEach(async () => {
    if (held.engine) assert.deepEqual(await held.engine.closePages(), [], 'errors in the page');
  });
  after(async () => {
    await held.engine?.close();
    await held.site?.close();
  });
  return { open: (options) => held.engine.open(options), site: () => held.site };
}

// axe-core's violations (WCAG 2.2 AA and best practice) on the page as it
// is now: "rule (impact): target, ..." each.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
export async function axeViolations(page) {
  await page.run(axeSource);
  return page.evaluate(async () => {
    const outcome = await window.axe.run(document, {
      runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] });
    return outcome.violations.map((violation) =>
      `${violation.id} (${violation.impact}): ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  });
}

// The background maps in the order the page's layers control lists them.
export const kBaseMaps = ['osm', 'topo', 'none'];

// Chooses the background map id as a person does: the layers control
// opened by its button (as a tap opens it; a driver's pointer on its way to
// the button would open it first and hide the button), the pointer on the
// map's radio button, then the click; resolves once the page holds it. The
// click waits for the tasks that the opening and the pointer's coming in
// queued: until then Leaflet takes no click on the list (a tap's that opened
// it, on a phone), and a person's click comes later than a driver's.
export async function chooseMap(page, id) {
  const radio = `.leaflet-control-layers-base label:nth-of-type(${kBaseMaps.indexOf(id) + 1}) input`;
  await page.evaluate(() => {
    document.querySelector('.leaflet-control-layers-toggle').click();
    return true;
  });
  await page.hover(radio);
  await page.evaluate(() => new Promise((done) => setTimeout(() => done(true))));
  await page.click(radio);
  await page.waitFor((wanted) => window.quorvanePage.baseMap() === wanted, id);
}

// Until the page has asked for a tile of host (the tiles a driver saw, the
// page's tileRequests).
export async function tileAsked(page, host, { timeout = 30000 } = {}) {
  for (const end = Date.now() + timeout; !page.tileRequests.some(({ url }) => new URL(url).host === host);) {
    if (Date.now() > end) throw new Error(`no tile of ${host} asked for in ${timeout} ms; asked: ${page.tileRequests.map(({ url }) => url).join(', ')}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// Ends a page: nothing it or its worker met was an error, but the errors
// expected (patterns, each of which must be met).
export async function closeClean(page, expected = []) {
  try {
    const errors = await page.errors();
    assert.deepEqual(errors.filter((error) => !expected.some((pattern) => pattern.test(error))), [], 'errors in the page');
    for (const pattern of expected) assert.ok(errors.some((error) => pattern.test(error)), `no error like ${pattern}`);
  } finally {
    await page.close();
  }
}

// A script run before the page's own (engine.open's initScript, where
// can.initScript): with compile 'slow' or 'fails', the page's
// WebAssembly.compile takes 15 s longer or fails; the Files named unreadable
// cannot be read, by the page nor by its workers; worker, source put before
// each worker's script, where it may listen to the jobs the worker is given
// before the worker does; with noCompressionStream, the page and its workers
// have no CompressionStream, as engines before it; with marked ({ kind,
// name }), the first job of that kind on a File of that name is given to its
// worker marked (\`marked: true\`), for a worker's prelude to fail it once.
// The workers started are counted in window.workersStarted.
export const beforeThePage = ({ compile = null, unreadable = [], worker = '', noCompressionStream = false, marked = null }) => ({
  argument: [compile, unreadable, worker, noCompressionStream, marked],
  script: ([compileFault, unreadableNames, prelude, noDeflate, mark]) => {
    const compile = WebAssembly.compile;
    if (compileFault === 'slow') {
      WebAssembly.compile = (...args) => new Promise((done) => setTimeout(done, 15000))
        .then(() => compile.apply(WebAssembly, args));
    } else if (compileFault === 'fails') {
      WebAssembly.compile = () => Promise.reject(new Error('no memory for the core'));
    }
    // The same in the page and in each worker: the Files named unreadable fail as a disk that failed.
    const failReading = (unreadable) => {
      const stream = File.prototype.stream;
      File.prototype.stream = function () {
        if (!unreadable.includes(this.name)) return stream.call(this);
        return new ReadableStream({ pull: (controller) => controller.error(new DOMException('the disk failed', 'NotReadableError')) });
      };
    };
    failReading(unreadableNames);
    const unreadableFiles = `(${failReading})(${JSON.stringify(unreadableNames)});`;
    if (noDeflate) delete window.CompressionStream;
    const Started = window.Worker;
    window.workersStarted = 0;
    window.Worker = class extends Started {
      constructor(...args) {
        super(...args);
        ++window.workersStarted;
      }
    };
    if (mark) {
      let unmarked = true;
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        const chosen = unmarked && message && message.kind === mark.kind && message.file && message.file.name === mark.name;
        if (chosen) unmarked = false;
        return post.call(this, chosen ? { ...message, marked: true } : message, ...rest);
      };
    }
    // The workers' script is the first Blob of a script the page makes. Put
    // before it, a script of its own stays strict.
    const prepended = ["'use strict';", noDeflate ? 'delete self.CompressionStream;' : '', unreadableFiles, prelude].join('\n');
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      if (!(blob instanceof Blob) || blob.type !== 'text/javascript') return create(blob);
      URL.createObjectURL = create;
      return create(new Blob([prepended, '\n', blob], { type: blob.type }));
    };
  },
});

// A script run before the page's own (engine.open's initScript, where
// can.initScript): a browser whose navigator.canShare answers shares, or,
// where shares lists the extensions of the files it shares, whether every
// file is of one (and records what it was asked, window.shareAsked:
// [{ name, type }] of each file), and whose navigator.share takes what it is given
// (window.shared: each share's files) but fails, in turn, with a
// DOMException of each name put on window.shareRefusals.
export const sharingBrowser = ({ shares = true } = {}) => ({
  argument: shares,
  script: (answer) => {
    window.shareAsked = [];
    window.shared = [];
    window.shareRefusals = [];
    Object.defineProperty(navigator, 'canShare', { configurable: true, value: (data) => {
      const files = data.files || [];
      window.shareAsked.push(...files.map((file) => ({ name: file.name, type: file.type, isFile: file instanceof File })));
      return Array.isArray(answer) ? files.every((file) => answer.includes(file.name.split('.').pop())) : answer;
    } });
    Object.defineProperty(navigator, 'share', { configurable: true, value: async (data) => {
      const refusal = window.shareRefusals.shift();
      if (refusal) throw new DOMException(`the share was refused (${refusal})`, refusal);
      window.shared.push(data.files);
    } });
  },
});

// The index-th share's files (sharingBrowser's), each { name, type, isFile, bytes }.
export const sharedFiles = async (page, index) => (await page.evaluate(async (at) => Promise.all(window.shared[at].map(async (file) => {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return { name: file.name, type: file.type, isFile: file instanceof File, base64: btoa(binary) };
})), index)).map(({ base64, ...file }) => ({ ...file, bytes: Buffer.from(base64, 'base64') }));

// What a worker's prelude (beforeThePage's worker) knows of the job it
// runs: \`job\`, the first job message on a file it heard of (each heard
// before the worker does) that the worker has not yet answered: a worker
// runs the jobs it is given in turn. \`given(message)\` says whether a
// message is a job on a file.
export const kJobHeard = `
  const given = (message) => Boolean(message && typeof message.kind === 'string' && message.file);
  const heard = [];
  let job = { kind: '', file: { name: '' }, marked: false };
  self.addEventListener('message', ({ data }) => {
    if (!given(data)) return;
    heard.push(data);
    job = heard[0];
  });
  const tellPage = self.postMessage.bind(self);
  self.postMessage = (message, ...rest) => {
    const at = heard.findIndex((each) => each.id === message.id);
    if (at >= 0 && ['answered', 'failed', 'cancelled'].includes(message.kind)) {
      heard.splice(at, 1);
      if (heard.length > 0) job = heard[0];
    }
    return tellPage(message, ...rest);
  };`;

// A worker's prelude after kJobHeard: its core stops (its feeding reads far
// past its memory) while stops(job) says so, a JavaScript expression.
export const coreStopsWhile = (stops) => `
  // Once the worker's script has run, its core's loader is there to wrap.
  queueMicrotask(() => {
    const makeCore = self.QuorvaneCore;
    self.QuorvaneCore = (options) => makeCore(options).then((core) => {
      const feed = core._quorvane_feed;
      core._quorvane_feed = (...args) => (${stops} ? feed(0x7FFFFFF0, 0x7FFFFFF0) : feed(...args));
      return core;
    });
  });`;

// Counts the jobs the page gives its workers from now on, by kind, in
// window.jobsSent (set up after the page loaded, so in every engine).
export const countJobs = (page) => page.evaluate(() => {
  const sent = window.jobsSent = { look: 0, convert: 0, merge: 0, entries: 0 };
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && Object.hasOwn(sent, message.kind)) ++sent[message.kind];
    return post.call(this, message, ...rest);
  };
  return true;
});
export const jobsSent = (page) => page.evaluate(() => window.jobsSent);

// The jobs of the Files named names, given to the page's workers from now
// on, are read by the page and handed over (as the page does where an
// engine lets no worker read a file), so that what the page's File gives
// them is what the workers get; run in the page after it loaded.
const readByPage = (names) => {
  if (!window.readByPage) {
    window.readByPage = [];
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      const files = message && (message.file ? [message.file] : message.files ? message.files.map((each) => each.file) : []);
      const held = files && files.some((file) => file instanceof File && window.readByPage.includes(file.name));
      return post.call(this, held ? { ...message, fed: true } : message, ...rest);
    };
  }
  window.readByPage.push(...names);
  return true;
};

// Makes the page's Files named names unreadable from now on, as on a disk
// that failed, the page reading them for its workers (set up after the page
// loaded, so in every engine).
export const makeUnreadable = async (page, names) => page.evaluate((unreadable) => {
  const stream = File.prototype.stream;
  File.prototype.stream = function () {
    if (!unreadable.includes(this.name)) return stream.call(this);
    return new ReadableStream({ pull: (controller) => controller.error(new DOMException('the disk failed', 'NotReadableError')) });
  };
  return true;
}, await page.evaluate(readByPage, names) && names);

// Holds the page's reading of the Files named names until
// window.releaseReading(), the page reading them for its workers (set up
// after the page loaded, so in every engine). Each held stream gives
// nothing until then.
export const holdReading = async (page, { names }) => page.evaluate((held) => {
  let release;
  const released = new Promise((done) => { release = done; });
  window.releaseReading = () => {
    release();
    return true;
  };
  const stream = File.prototype.stream;
  File.prototype.stream = function () {
    const whole = stream.call(this);
    if (!held.includes(this.name)) return whole;
    const reader = whole.getReader();
    return new ReadableStream({
      pull: async (controller) => {
        await released;
        const { done, value } = await reader.read();
        if (done) controller.close();
        else controller.enqueue(value);
      },
      cancel: (reason) => reader.cancel(reason),
    });
  };
  return true;
}, await page.evaluate(readByPage, names) && names);

// The entries of the zip file at path, in its order, [{ name, size }], once
// unzip, 7-Zip and Python's zipfile have each tested every entry's CRC and
// sizes, and unzip has listed the same names as zipfile; with contents, each
// entry's bytes too (as contents, a Buffer), as zipfile reads them.
const kReadEntries = `
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit(f"zipfile: {bad} is damaged")
    print(json.dumps([{"name": info.filename, "size": info.file_size,
                       **({"contents": base64.b64encode(archive.read(info)).decode()} if sys.argv[2] == "1" else {})}
                      for info in archive.infolist()]))
`;
export function zipTested(path, { contents = false } = {}) {
  const utf8 = { env: { ...process.env, LC_ALL: 'C.UTF-8' }, maxBuffer: 1024 * 1024 * 1024 };
  execFileSync('unzip', ['-tq', path], utf8);
  execFileSync('7zz', ['t', '-bd', path], utf8);
  const read = JSON.parse(execFileSync('python3', ['-c', kReadEntries, path, contents ? '1' : '0'], utf8).toString());
  const listed = execFileSync('unzip', ['-Z1', path], utf8).toString().trim().split('\n');
  assert.deepEqual(listed, read.map(({ name }) => name), 'unzip and zipfile list the same names');
  return read.map((entry) => (contents ? { ...entry, contents: Buffer.from(entry.contents, 'base64') } : entry));
}

// The entries of the zip file at path, in its order, { name: Buffer }, every reader having tested it.
export const zipEntries = (path) => new Map(zipTested(path, { contents: true }).map(({ name, contents }) => [name, contents]));

// zipEntries of a zip file's bytes.
export function zipContents(bytes) {
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-zip-'));
  try {
    writeFileSync(join(folder, 'saved.zip'), bytes);
    return zipEntries(join(folder, 'saved.zip'));
  } finally {
    rmSync(folder, { recursive: true });
  }
}

// The names of the entries of a zip file's bytes, in its order, every reader having tested it.
export const zipListing = (bytes) => [...zipContents(bytes).keys()];

// The pixels of a PNG's bytes, { width, height, rgba } (four bytes a pixel):
// 8-bit truecolour (colour type 2) or truecolour with alpha (6), not
// interlaced, as the browsers write a canvas; any other throws.
export function readPng(bytes) {
  assert.ok(bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A])), 'a PNG signature');
  let header = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  assert.ok(header, 'a PNG header');
  const { width, height, depth, colour, interlace } = header;
  assert.ok(depth === 8 && (colour === 2 || colour === 6) && interlace === 0,
            `a PNG of 8-bit colour type 2 or 6, not interlaced: depth ${depth}, colour type ${colour}, interlace ${interlace}`);
  const channels = colour === 6 ? 4 : 3;
  const stride = width * channels;
  const filtered = inflateSync(Buffer.concat(data));
  assert.equal(filtered.length, height * (stride + 1), 'the PNG\'s rows');
  const lines = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = filtered[y * (stride + 1)];
    const row = filtered.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? lines[y * stride + i - channels] : 0;
      const up = y > 0 ? lines[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? lines[(y - 1) * stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const estimate = left + up - upLeft;
        const [a, b, c] = [Math.abs(estimate - left), Math.abs(estimate - up), Math.abs(estimate - upLeft)];
        predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
      } else assert.equal(filter, 0, `row ${y}'s filter`);
      lines[y * stride + i] = (row[i] + predicted) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 0xFF);
  for (let p = 0; p < width * height; ++p) lines.copy(rgba, 4 * p, channels * p, channels * p + 3);
  if (channels === 4) for (let p = 0; p < width * height; ++p) rgba[4 * p + 3] = lines[4 * p + 3];
  return { width, height, rgba };
}
