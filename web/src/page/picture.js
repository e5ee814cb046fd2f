// The trip as a picture (PNG): the map's view as the person left it, or
// fitted to every track shown where they have not moved it, at least
// kWidth × kHeight pixels, with the background map's tiles where they can
// be drawn (else the map's plain ground), each track shown as the map draws
// it, a scale bar, the trip's name (the batch's downloads' stem) and the
// tiles' attribution. Made on the page's thread when asked for, once for a
// view and the tracks shown in it.
import * as L from 'leaflet';
import { announce, showBatchProblem } from './announcer.js';
import { batch } from './batch.js';
import { MadeOnce, clickDownload } from './downloads.js';
import { shownTracks } from './files.js';
import { currentLanguage, text } from './language.js';
import { mapView } from './map_view.js';
import { rows } from './rows.js';
import { clickShare } from './share.js';
import { batchStem, batchWorking } from './whole.js';

/**
 * The picture's view: its zoom (fractional), the pixel of the world at that
 * zoom at its top left corner, and its size in pixels.
 * @typedef {{ zoom: number, x: number, y: number, width: number, height: number }} View
 * @typedef {import('./map_view.js').Drawn} Drawn
 */

const kWidth = 1600;
const kHeight = 1000;
// Room about the tracks fitted, more above them for the trip's name.
const kPadding = 40;
const kPaddingTop = 90;
const kTileSide = 256;
// How long the tiles are waited for, at the most: those not come by then are left out.
const kTileWaitMs = 15000;
const kGround = '#e8ecef';  // the map's own, where it has no tiles (page.css)
const kScaleMaxWidth = 240;
const kFont = 'sans-serif';

// The view of the picture of tracks: the map's view enlarged to at least
// kWidth × kHeight where the person moved it (or there is no track to fit),
// else kWidth × kHeight fitted to the tracks, zoomed in no further than the map.
/**
 * @param {Drawn[]} tracks
 * @returns {View}
 */
function viewOf(tracks) {
  const { map } = mapView;
  const bounds = L.latLngBounds([]);
  for (const track of tracks) bounds.extend(track.bounds);
  if (mapView.moved() || !bounds.isValid()) {
    const size = map.getSize();
    const enlarged = Math.max(1, kWidth / Math.max(1, size.x), kHeight / Math.max(1, size.y));
    const { min } = map.getPixelBounds();
    return { zoom: map.getZoom() + Math.log2(enlarged), x: (min?.x ?? 0) * enlarged, y: (min?.y ?? 0) * enlarged,
             width: Math.ceil(size.x * enlarged), height: Math.ceil(size.y * enlarged) };
  }
  const northWest = map.project(bounds.getNorthWest(), 0);
  const southEast = map.project(bounds.getSouthEast(), 0);
  const zoom = Math.min(map.getMaxZoom(), Math.log2(Math.min((kWidth - 2 * kPadding) / (southEast.x - northWest.x),
                                                             (kHeight - kPadding - kPaddingTop) / (southEast.y - northWest.y))));
  const scale = 2 ** zoom;
  return { zoom, x: (northWest.x + southEast.x) / 2 * scale - kWidth / 2,
           y: (northWest.y + southEast.y) / 2 * scale - (kHeight + kPaddingTop - kPadding) / 2, width: kWidth, height: kHeight };
}

// The tiles of the map chosen that cover view, drawn on ctx; each asked
// for once (a view wider than the world shows some twice), with CORS (the
// server lets any page read them), and left out when refused, failed or not
// come within kTileWaitMs. Resolves to the attribution of the tiles when
// any was drawn, else null.
/**
 * @param {CanvasRenderingContext2D} ctx
 * @param {View} view
 * @param {(fraction: number) => void} progress
 * @returns {Promise<string | null>}
 */
async function drawTiles(ctx, view, progress) {
  const tiles = mapView.chosenTiles();
  if (!tiles) return null;
  const zoom = Math.max(0, Math.min(tiles.maxNativeZoom, Math.round(view.zoom)));
  const count = 2 ** zoom;
  const side = kTileSide * 2 ** (view.zoom - zoom);
  /** @type {{ x: number, y: number, url: string }[]} */
  const wanted = [];
  for (let y = Math.max(0, Math.floor(view.y / side)); y <= Math.min(count - 1, Math.floor((view.y + view.height) / side)); ++y) {
    for (let x = Math.floor(view.x / side); x <= Math.floor((view.x + view.width) / side); ++x) {
      wanted.push({ x, y, url: tiles.url(zoom, ((x % count) + count) % count, y) });
    }
  }
  const urls = [...new Set(wanted.map(({ url }) => url))];
  const stop = new AbortController();
  const timer = setTimeout(() => stop.abort(), kTileWaitMs);
  let arrived = 0;
  const images = new Map(await Promise.all(urls.map(async (url) => {
    try {
      const answer = await fetch(url, { mode: 'cors', credentials: 'omit', referrerPolicy: tiles.referrerPolicy, signal: stop.signal });
      return /** @type {const} */ ([url, answer.ok ? await createImageBitmap(await answer.blob()) : null]);
    } catch {
      return /** @type {const} */ ([url, null]);
    } finally {
      progress(++arrived / urls.length / 2);
    }
  })));
  clearTimeout(timer);
  let drawn = false;
  for (const { x, y, url } of wanted) {
    const image = images.get(url);
    if (!image) continue;
    const [left, top] = [Math.round(x * side - view.x), Math.round(y * side - view.y)];
    ctx.drawImage(image, left, top, Math.round((x + 1) * side - view.x) - left, Math.round((y + 1) * side - view.y) - top);
    drawn = true;
  }
  for (const image of images.values()) image?.close();
  return drawn ? tiles.attribution : null;
}

// Each track, its line and then its start and end marks, as the map draws them.
/**
 * @param {CanvasRenderingContext2D} ctx
 * @param {View} view
 * @param {Drawn[]} tracks
 */
function drawTracks(ctx, view, tracks) {
  const side = mapView.map.options.crs?.scale(view.zoom) ?? kTileSide * 2 ** view.zoom;
  for (const { group, line } of tracks) {
    line.drawOn(ctx, side, view.x, view.y);
    group.eachLayer((layer) => {
      if (!(layer instanceof L.CircleMarker)) return;
      const at = mapView.map.project(layer.getLatLng(), view.zoom);
      const { radius = 10, color = '#3388ff', weight = 3, fillColor = color, fillOpacity = 0.2 } = layer.options;
      ctx.beginPath();
      ctx.arc(at.x - view.x, at.y - view.y, radius, 0, 2 * Math.PI);
      ctx.globalAlpha = fillOpacity;
      ctx.fillStyle = fillColor;
      ctx.fill();
      ctx.globalAlpha = 1;
      Object.assign(ctx, { lineWidth: weight, strokeStyle: color });
      ctx.stroke();
    });
  }
}

// Words in a box, as the map's controls show theirs: at (x, y) from the
// corner named by the signs of x and y (negative: from the right, the bottom).
/**
 * @param {CanvasRenderingContext2D} ctx
 * @param {string} words
 * @param {number} x
 * @param {number} y
 * @param {number} size
 */
function label(ctx, words, x, y, size, weight = 'normal') {
  ctx.font = `${weight} ${size}px ${kFont}`;
  const pad = Math.round(size / 2);
  const width = Math.min(ctx.canvas.width - 2 * Math.abs(x), ctx.measureText(words).width + 2 * pad);
  const height = Math.round(size * 1.6);
  const left = x >= 0 ? x : ctx.canvas.width + x - width;
  const top = y >= 0 ? y : ctx.canvas.height + y - height;
  ctx.fillStyle = 'rgba(255, 255, 255, 0.85)';
  ctx.fillRect(left, top, width, height);
  ctx.fillStyle = '#1d2733';
  ctx.textBaseline = 'middle';
  ctx.fillText(words, left + pad, top + height / 2, width - 2 * pad);
}

// Leaflet's scale bar at the bottom left: a round length at most
// kScaleMaxWidth pixels long across the middle of the picture.
/**
 * @param {CanvasRenderingContext2D} ctx
 * @param {View} view
 */
function drawScale(ctx, view) {
  const { map } = mapView;
  const middle = view.y + view.height / 2;
  const maxMetres = map.distance(map.unproject([view.x, middle], view.zoom), map.unproject([view.x + kScaleMaxWidth, middle], view.zoom));
  const { metres, label: words } = mapView.scaleOf(maxMetres);
  const width = Math.round(kScaleMaxWidth * metres / maxMetres);
  const [left, bottom, height] = [kPadding / 2, view.height - kPadding / 2, 26];
  ctx.fillStyle = 'rgba(255, 255, 255, 0.8)';
  ctx.fillRect(left, bottom - height, width, height);
  ctx.strokeStyle = '#777';
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.moveTo(left + 1, bottom - height);
  ctx.lineTo(left + 1, bottom - 1);
  ctx.lineTo(left + width - 1, bottom - 1);
  ctx.lineTo(left + width - 1, bottom - height);
  ctx.stroke();
  ctx.font = `16px ${kFont}`;
  ctx.fillStyle = '#333';
  ctx.textBaseline = 'middle';
  ctx.fillText(words, left + 6, bottom - height / 2, width - 8);
}

// The picture of tracks in view, named name: a PNG.
/**
 * @param {View} view
 * @param {Drawn[]} tracks
 * @param {string} name
 * @param {(fraction: number) => void} progress
 * @returns {Promise<Blob>}
 */
async function paint(view, tracks, name, progress) {
  const canvas = document.createElement('canvas');
  canvas.width = view.width;
  canvas.height = view.height;
  const ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
  ctx.fillStyle = kGround;
  ctx.fillRect(0, 0, view.width, view.height);
  const attribution = await drawTiles(ctx, view, progress);
  drawTracks(ctx, view, tracks);
  drawScale(ctx, view);
  label(ctx, name, kPadding / 2, kPadding / 2, 28, 'bold');
  if (attribution) {
    const words = new DOMParser().parseFromString(attribution, 'text/html').body.textContent || '';
    label(ctx, words, -kPadding / 4, -kPadding / 4, 15);
  }
  progress(1);
  const blob = await new Promise((made) => canvas.toBlob(made, 'image/png'));
  if (!blob) throw new Error(`no memory for a picture of ${view.width} × ${view.height} px`);
  return blob;
}

// The picture of the batch's tracks shown as the map now shows them: the
// one made before while it shows the same (the view, the tracks shown, the
// background and the words on it), else made anew. The batch's files
// changed, its Whole is new, the picture before released.
function pictureDownload() {
  const owned = batch.run;
  if (!owned) throw new Error('no batch to draw');
  const { whole } = owned;
  const tracks = shownTracks();
  const view = viewOf(tracks);
  const name = batchStem(owned);
  const key = JSON.stringify([view, name, currentLanguage(), mapView.baseMap(), navigator.onLine]);
  const last = whole.picture;
  if (last && last.key === key && last.tracks.length === tracks.length && last.tracks.every((track, i) => track === tracks[i])) {
    return last.download;
  }
  last?.download.release();
  const download = new MadeOnce(async () => ({
    blob: await paint(view, tracks, name, (fraction) => { batchWorking().value = fraction; }), name: `${name}.png` }));
  whole.picture = { key, tracks, download };
  return download;
}

// A click on the picture's link: saved when made for what the map shows,
// else made, then saved. A failure shows on the batch's line; a save is said.
/**
 * @param {MouseEvent} event
 * @param {HTMLAnchorElement} link
 */
export async function clickPicture(event, link) {
  if (!batch.run) {
    event.preventDefault();
    return;
  }
  const download = pictureDownload();
  const saving = Boolean(download.made);
  await clickDownload(event, link, {
    download,
    progress: batchWorking(),
    failed: (failure) => showBatchProblem(rows.failureText(failure)),
    starting: () => showBatchProblem(''),
  });
  if (saving && !event.defaultPrevented && download.made) announce(text('pictureSaved', { name: download.made.name }));
}

// A press on the picture's Share button: shared when made for what the map
// shows, else made, then shared. A failure shows on the batch's line.
/** @param {HTMLButtonElement} button */
export function clickPictureShare(button) {
  if (!batch.run) return;
  clickShare(button, {
    download: pictureDownload(),
    progress: batchWorking(),
    failed: (failure) => showBatchProblem(rows.failureText(failure)),
    starting: () => showBatchProblem(''),
  });
}
