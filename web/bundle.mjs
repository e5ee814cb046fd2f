// Makes Quorvane.html, a page that holds everything it runs: its template
// (src/page.html) with Leaflet's and the page's style sheets, Leaflet and the
// page's script, and the worker's script (the core compiled by emscripten, its
// loader and its WebAssembly, then src/worker.js) inlined, under a
// Content-Security-Policy that lets nothing but map tiles leave the page.
//
//   node bundle.mjs --core quorvane_core.js --version 1.0.0.1 --out Quorvane.html
//
// The core's WebAssembly is read from beside its loader (quorvane_core.wasm).
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: { core: { type: 'string' }, version: { type: 'string' }, out: { type: 'string' } },
});
for (const name of ['core', 'version', 'out']) {
  if (!options[name]) throw new Error(`bundle.mjs: --${name} is missing`);
}

const read = (...path) => readFileSync(join(...path), 'utf8');
const leaflet = join(here, 'node_modules', 'leaflet', 'dist');

// The map tiles, the only thing fetched from elsewhere.
const tileOrigin = 'https://tile.openstreetmap.org';

// Text inlined into a <script> or <style> element must not end it early, and
// has its line ends as the HTML parser leaves them (LF), which its hash covers.
function inlinable(text, what) {
  const inline = text.replace(/\r\n?/g, '\n').replace(/<\/(script|style)/gi, '<\\/$1');
  if (/<!--/.test(inline)) throw new Error(`bundle.mjs: ${what} holds "<!--"`);
  return inline;
}

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

const style = '\n' + inlinable(read(leaflet, 'leaflet.css') + read(here, 'src', 'page.css'), 'the style sheets');
// The core's WebAssembly as base64 text, which the page decodes and compiles
// once for every worker it starts: the loader's own way in (a fetch of the
// file, or of a data: URL) is a request, which the policy refuses.
const coreWasm = readFileSync(options.core.replace(/\.js$/, '.wasm')).toString('base64');
// The worker's script is strict, and its first statement tells the page that
// it runs: before the loader, whose start takes a while on a slow device.
const worker = '\n' + inlinable(
  ["'use strict';", "self.postMessage({ kind: 'alive' });", read(options.core), read(here, 'src', 'names.js'),
   read(here, 'src', 'blob_io.js'),
   read(here, 'src', 'worker.js'), read(here, 'src', 'worker_bytes.js')]
    .join('\n'), 'the worker');
// The Blob maker, which the page starts and hands the parts of a conversion's text.
const blobMaker = '\n' + inlinable(read(here, 'src', 'blob_maker.js'), 'the Blob maker');
// The page's own script, a file a job (src/page.js says which), in this
// order: each uses what those before it declare. They share one function's
// scope, so that nothing of theirs is global but what the page gives its tests.
const kPageScripts = ['texts.js', 'language.js', 'names.js', 'file_feeds.js', 'worker_client.js', 'map_view.js', 'rows.js',
                      'batch.js', 'whole.js', 'pickers.js', 'page.js'];
const pageScript = ['(() => {', "'use strict';", ...kPageScripts.map((name) => read(here, 'src', name)), '})();']
  .join('\n');
const script = '\n' + inlinable([read(leaflet, 'leaflet.js'), pageScript].join('\n;\n'), 'the page script');

// The worker runs from a Blob URL made of its script (a page opened from disk
// may start no worker from a file) and inherits this policy: its WebAssembly
// needs 'wasm-unsafe-eval'.
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  'worker-src blob:',
  `style-src ${hash(style)}`,
  `img-src ${tileOrigin} data:`,
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

// Leaflet's licence asks for its notice with every copy.
const licence = read(leaflet, '..', 'LICENSE').replace(/\r\n?/g, '\n').trim();
if (licence.includes('--')) throw new Error('bundle.mjs: the licence does not fit in an HTML comment');

const page = read(here, 'src', 'page.html')
  .replace('@LICENCE@', () => licence)
  .replace('@POLICY@', () => policy)
  .replaceAll('@VERSION@', () => options.version)
  .replace('@STYLE@', () => style)
  .replace('@WORKER@', () => worker)
  .replace('@BLOB_MAKER@', () => blobMaker)
  .replace('@CORE@', () => coreWasm)
  .replace('@SCRIPT@', () => script);
writeFileSync(options.out, page);
