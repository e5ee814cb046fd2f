// Makes Quorvane.html, a page that holds everything it runs: its template
// (src/page/page.html) with Leaflet's and the page's style sheets, the page's
// script (src/page/page.js and what it imports, Leaflet among them) and the
// workers' (the core compiled by emscripten, its loader and its WebAssembly,
// then src/worker/worker.js and what it imports) inlined, each script
// bundled by esbuild, under a Content-Security-Policy
// that lets nothing but map tiles leave the page.
//
// With --site DIR, the same page also as a web site in DIR, to be put on a
// static host: index.html (the page linking its manifest and icon, under a
// policy that also lets it have them and its service worker),
// manifest.webmanifest, the icons (drawn by res/make_icon.py) and sw.js, the
// service worker (src/service_worker/service_worker.js and what it imports).
//
//   node bundle.mjs --core quorvane_core.js --version 1.0.0.1 --out Quorvane.html [--site DIR]
//
// The core's WebAssembly is read from beside its loader (quorvane_core.wasm).
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: { core: { type: 'string' }, version: { type: 'string' }, out: { type: 'string' }, site: { type: 'string' } },
});
for (const name of ['core', 'version', 'out']) {
  if (!options[name]) throw new Error(`bundle.mjs: --${name} is missing`);
}

const read = (...path) => readFileSync(join(...path), 'utf8');
const leaflet = join(here, 'node_modules', 'leaflet', 'dist');

// The servers of the map tiles, the only thing fetched from elsewhere: as
// images, one tile of a showing again by fetch, to read whether the server
// refused it (src/page/base_maps.js), and by fetch the tiles of a picture
// of the map (src/page/picture.js).
const tileOrigins = ['https://tile.openstreetmap.org', 'https://tile.openmaps.fr'].join(' ');

// Text inlined into a <script> or <style> element must not end it early, and
// has its line ends as the HTML parser leaves them (LF), which its hash covers.
function inlinable(text, what) {
  const inline = text.replace(/\r\n?/g, '\n').replace(/<\/(script|style)/gi, '<\\/$1');
  if (/<!--/.test(inline)) throw new Error(`bundle.mjs: ${what} holds "<!--"`);
  return inline;
}

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// The layers control's icons inlined, as data: URLs: a file beside the page
// would be a request, which the policy refuses.
const leafletCss = read(leaflet, 'leaflet.css').replace(/url\(images\/(layers(?:-2x)?\.png)\)/g, (_, name) =>
  `url(data:image/png;base64,${readFileSync(join(leaflet, 'images', name)).toString('base64')})`);
const pageCss = read(here, 'src', 'page', 'page.css');
const style = '\n' + inlinable(leafletCss + pageCss, 'the style sheets');
// The core's WebAssembly as base64 text, which the page decodes and compiles
// once for every worker it starts: the loader's own way in (a fetch of the
// file, or of a data: URL) is a request, which the policy refuses.
const coreWasm = readFileSync(options.core.replace(/\.js$/, '.wasm')).toString('base64');
// An entry of src and what it imports as one classic script, strict, in one
// function's scope: nothing of it is global but what it gives the page's
// tests. Leaflet is imported as the global its own build for browsers
// (dist/leaflet.js, minified and under its licence's notice) defines, put
// before the page's script as it comes: esbuild would write it out anew.
const leafletGlobal = {
  name: 'leaflet-global',
  setup(build) {
    build.onResolve({ filter: /^leaflet$/ }, () => ({ path: 'leaflet', namespace: 'global' }));
    build.onLoad({ filter: /^leaflet$/, namespace: 'global' }, () => ({ contents: 'module.exports = L;', loader: 'js' }));
  },
};
const bundled = async (entry, plugins = []) => (await build({
  entryPoints: [join(here, 'src', entry)],
  absWorkingDir: here,
  bundle: true,
  format: 'iife',
  banner: { js: "'use strict';" },
  plugins: [leafletGlobal, ...plugins],
  charset: 'utf8',
  write: false,
  logLevel: 'error',
})).outputFiles[0].text;

// The worker's first statement tells the page that it runs: before the
// loader, whose start takes a while on a slow device.
const worker = '\n' + inlinable(
  ["'use strict';", "self.postMessage({ kind: 'alive' });", read(options.core), await bundled('worker/worker.js')].join('\n'),
  'the worker');
const script = '\n' + inlinable([read(leaflet, 'leaflet.js'), await bundled('page/page.js')].join('\n;\n'), 'the page script');

// The worker runs from a Blob URL made of its script (a page opened from disk
// may start no worker from a file) and inherits this policy: its WebAssembly
// needs 'wasm-unsafe-eval'. The site's page also has its manifest, its icon
// and its service worker from its own origin, and reads back from there the
// probe of a download saved as it is made.
const policy = (site) => [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  site ? "worker-src blob: 'self'" : 'worker-src blob:',
  `style-src ${hash(style)}`,
  `img-src ${tileOrigins} data:${site ? " 'self'" : ''}`,
  `connect-src ${tileOrigins}${site ? " 'self'" : ''}`,
  ...(site ? ["manifest-src 'self'"] : []),
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

// Leaflet's licence asks for its notice with every copy.
const licence = read(leaflet, '..', 'LICENSE').replace(/\r\n?/g, '\n').trim();
if (licence.includes('--')) throw new Error('bundle.mjs: the licence does not fit in an HTML comment');

const page = (site, links) => read(here, 'src', 'page', 'page.html')
  .replace('@LICENCE@', () => licence)
  .replace('@POLICY@', () => policy(site))
  .replace('@LINKS@', () => links)
  .replaceAll('@VERSION@', () => options.version)
  .replace('@STYLE@', () => style)
  .replace('@WORKER@', () => worker)
  .replace('@CORE@', () => coreWasm)
  .replace('@SCRIPT@', () => script);
writeFileSync(options.out, page(false, [
  '<!-- No icon to fetch: a browser would ask the server for /favicon.ico. -->',
  '<link rel="icon" href="data:,">',
].join('\n')));
if (options.site) await writeSite(options.site);

// The site in folder: its files, then the service worker that keeps them,
// whose cache is named by the version and their hash.
async function writeSite(folder) {
  const { kTexts } = await import('./src/page/texts.js');
  const { kShareAction, kShareField, kSiteCachePrefix } = await import('./src/shared/site.js');
  const colour = (rule) => {
    const found = pageCss.match(new RegExp(`^${rule} \\{[^}]*\\bbackground: (#[0-9a-f]{6})`, 'm'));
    if (!found) throw new Error(`bundle.mjs: page.css gives ${rule} no background colour`);
    return found[1];
  };
  const theme = colour('header');
  const icons = [
    { src: 'icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: 'icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
    { src: 'icon-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ];
  // Russian first, the language of most of its users; English as the
  // manifest's localized members give it, where a browser reads them.
  const manifest = {
    id: './',
    name: 'Quorvane',
    short_name: 'Quorvane',
    description: kTexts.ru.tagline,
    description_localized: { en: kTexts.en.tagline },
    lang: 'ru',
    dir: 'ltr',
    start_url: './',
    scope: './',
    display: 'standalone',
    theme_color: theme,
    background_color: colour('body'),
    icons,
    share_target: {
      action: kShareAction,
      method: 'POST',
      enctype: 'multipart/form-data',
      params: { files: [{ name: kShareField, accept: ['.bin', 'application/octet-stream'] }] },
    },
    file_handlers: [{ action: './', accept: { 'application/octet-stream': ['.bin'] } }],
  };
  const files = new Map([
    ['index.html', page(true, [
      '<link rel="manifest" href="manifest.webmanifest">',
      '<link rel="icon" href="icon-192.png" sizes="192x192" type="image/png">',
      '<link rel="apple-touch-icon" href="icon-maskable-512.png">',
      `<meta name="theme-color" content="${theme}">`,
    ].join('\n'))],
    ['manifest.webmanifest', JSON.stringify(manifest, null, 2) + '\n'],
    ...icons.map(({ src }) => [src, readFileSync(join(here, '..', 'res', src))]),
  ]);
  const content = createHash('sha256');
  for (const [name, bytes] of files) content.update(name).update('\0').update(bytes);
  const cacheName = `${kSiteCachePrefix}${options.version}-${content.digest('hex').slice(0, 16)}`;
  // The worker's build module (src/service_worker/build.js) as this build has it.
  const siteBuild = {
    name: 'site-build',
    setup(build) {
      build.onLoad({ filter: /[\\/]service_worker[\\/]build\.js$/ }, () => ({ loader: 'js', contents: [
        `export const kCacheName = ${JSON.stringify(cacheName)};`,
        `export const kSiteFiles = ${JSON.stringify([...files.keys()])};`,
      ].join('\n') }));
    },
  };
  files.set('sw.js', await bundled('service_worker/service_worker.js', [siteBuild]));
  mkdirSync(folder, { recursive: true });
  for (const [name, bytes] of files) writeFileSync(join(folder, name), bytes);
}
