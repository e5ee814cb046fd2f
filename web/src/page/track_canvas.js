// The tracks on Leaflet's canvas: the canvas itself (TrackCanvas), which
// draws a track added on top of what it holds, and a track's line
// (TrackLine), drawn from its points' Web Mercator coordinates, which its
// worker worked out once. A year of daily logs puts millions of points on
// the map: Leaflet's own line would make a LatLng and a Point of each, and
// project them all again at every zoom; this line makes nothing of a point,
// and draws along the path src/page/track_path.js traces.
import * as L from 'leaflet';
import { pathAt, tracePath } from './track_path.js';

/**
 * The members of Leaflet's canvas (1.9) that drawing an added layer on top,
 * and a line of its own, need: private to Leaflet, whose canvas redraws
 * every layer in the region of any change; and the points drawn a frame
 * while layers are added, and when the last such frame began.
 * @typedef {{ _map: L.Map | null, _layers: Record<number, L.Path>, _drawing: boolean,
 *             _redrawRequest: number | null, _adding: L.Path[] | null, _ctx: CanvasRenderingContext2D,
 *             _redraw(): void, _extendRedrawBounds(layer: L.Path): void, _points: number, _drewAt: number,
 *             _fillStroke(ctx: CanvasRenderingContext2D, layer: L.Path): void }} CanvasInternals
 */

/**
 * What a TrackLine keeps: its points (latitude, longitude, ...), their
 * Mercator coordinates (x, y, ... in a world of side 1), their bounds, and
 * what its last projection gave: the world's side in the map's pixels, the
 * map's pixel origin and the line's box in them; and the points drawn at
 * the last world's side it was drawn at.
 * @typedef {{ _drawn: Float64Array, _mercator: Float64Array, _latLngBounds: L.LatLngBounds | null,
 *             _path: Uint32Array | null, _pathSide: number,
 *             _side: number, _origin: L.Point, _pxBounds: L.Bounds, _map: L.Map,
 *             _renderer: CanvasInternals, options: L.PathOptions }} LineInternals
 */

// Leaflet's canvas renderer, but a layer added is drawn on top of what the
// canvas holds, as a redraw would draw it, in place of the canvas being
// cleared and every layer drawn again: the tracks of a batch are added a
// frame's worth at a time, and a canvas redrawing all of them each frame
// would draw the first ones once a frame. Any other change redraws as
// Leaflet does.
//
// The layers added are drawn so many points a frame: painting a line costs
// the engine by its points, after the page's script, and differs tenfold
// between engines. The number starts at kFirstPoints and follows the frames
// it makes: scaled by how far the next frame came from kFrameMs after it,
// twice or half as many at the most.
const kFirstPoints = 20000;
const kFrameMs = 50;
const canvas = /** @type {Record<string, Function>} */ (/** @type {unknown} */ (L.Canvas.prototype));
export const TrackCanvas = L.Canvas.extend({
  /**
   * @this {CanvasInternals}
   * @param {L.Path} layer
   */
  _addPath(layer) {
    if (!this._map) return;
    if (this._redrawRequest && !this._adding) {
      canvas._addPath.call(this, layer);
      return;
    }
    (this._adding ||= []).push(layer);
    this._redrawRequest ||= L.Util.requestAnimFrame(this._redraw, this);
  },

  // A redraw of a region: the layers being added are drawn with it.
  /**
   * @this {CanvasInternals}
   * @param {L.Path} layer
   */
  _requestRedraw(layer) {
    if (this._adding) for (const added of this._adding.splice(0)) this._extendRedrawBounds(added);
    this._adding = null;
    canvas._requestRedraw.call(this, layer);
  },

  /** @this {CanvasInternals} */
  _updatePaths() {
    this._adding = null;
    canvas._updatePaths.call(this);
  },

  /** @this {CanvasInternals} */
  _redraw() {
    const adding = this._adding;
    if (!adding) {
      canvas._redraw.call(this);
      return;
    }
    this._redrawRequest = null;
    const now = performance.now();
    if (this._drewAt > 0) this._points *= Math.min(2, Math.max(0.5, kFrameMs / (now - this._drewAt)));
    this._points ||= kFirstPoints;
    this._ctx.save();
    this._drawing = true;
    let drawn = 0;
    for (let points = 0; drawn < adding.length && (drawn === 0 || points < this._points); ++drawn) {
      const layer = /** @type {L.Path & { _updatePath(): void, _path?: Uint32Array }} */ (adding[drawn]);
      if (!this._layers[L.stamp(layer)]) continue;
      layer._updatePath();
      points += layer._path ? layer._path.length : 1;
    }
    this._drawing = false;
    this._ctx.restore();
    adding.splice(0, drawn);
    if (adding.length > 0) {
      this._drewAt = now;
      this._redrawRequest = L.Util.requestAnimFrame(this._redraw, this);
    } else {
      this._adding = null;
      this._drewAt = 0;
    }
  },

  // The layers added and not yet drawn.
  /** @this {CanvasInternals} */
  waiting() {
    return this._adding ? this._adding.length : 0;
  },
});

/**
 * A track's line, as the page uses it: a path with its points drawn and
 * their bounds, which also draws itself on another canvas (a picture of
 * the map): in a world of side pixels, from the pixel origin (x, y).
 * @typedef {L.Path & { points(): [number, number][], getBounds(): L.LatLngBounds,
 *                      drawOn(ctx: CanvasRenderingContext2D, side: number, originX: number, originY: number): void }} Line
 */

// A track's line: its points drawn (latitude, longitude, ...), their
// Mercator coordinates, and Leaflet's path options. Drawn on a TrackCanvas
// alone; not interactive.
export const TrackLine = /** @type {new (drawn: Float64Array, mercator: Float64Array, options: L.PathOptions) => Line} */ (L.Path.extend({
  /**
   * @this {LineInternals}
   * @param {Float64Array} drawn
   * @param {Float64Array} mercator
   * @param {L.PathOptions} options
   */
  initialize(drawn, mercator, options) {
    L.Util.setOptions(this, { ...options, fill: false, interactive: false });
    this._drawn = drawn;
    this._mercator = mercator;
    this._latLngBounds = null;
    this._path = null;
    this._pathSide = 0;
  },

  // The points drawn, as [latitude, longitude] pairs.
  /** @this {LineInternals} */
  points() {
    /** @type {[number, number][]} */
    const points = [];
    for (let i = 0; i < this._drawn.length; i += 2) points.push([this._drawn[i], this._drawn[i + 1]]);
    return points;
  },

  // The bounds of the points drawn.
  /** @this {LineInternals} */
  getBounds() {
    if (!this._latLngBounds) {
      const drawn = this._drawn;
      let [south, west, north, east] = [Infinity, Infinity, -Infinity, -Infinity];
      for (let i = 0; i < drawn.length; i += 2) {
        south = Math.min(south, drawn[i]);
        north = Math.max(north, drawn[i]);
        west = Math.min(west, drawn[i + 1]);
        east = Math.max(east, drawn[i + 1]);
      }
      this._latLngBounds = L.latLngBounds([south, west], [north, east]);
    }
    return this._latLngBounds;
  },

  // The world's side and the line's box in the map's pixels at its zoom.
  /** @this {LineInternals & Line} */
  _project() {
    const map = this._map;
    this._side = map.options.crs?.scale(map.getZoom()) ?? 256;
    this._origin = map.getPixelOrigin();
    const bounds = this.getBounds();
    const margin = (this.options.weight ?? 3) / 2 + 1;
    this._pxBounds = L.bounds(map.latLngToLayerPoint(bounds.getNorthWest()).subtract([margin, margin]),
                              map.latLngToLayerPoint(bounds.getSouthEast()).add([margin, margin]));
  },

  _update() {},

  /** @this {LineInternals} */
  _updatePath() {
    const renderer = this._renderer;
    if (!renderer._drawing) return;
    const ctx = renderer._ctx;
    if (!this._path || this._pathSide !== this._side) {
      this._path = pathAt(this._mercator, this._side);
      this._pathSide = this._side;
    }
    ctx.beginPath();
    tracePath(this._mercator, this._path, this._side, this._origin.x, this._origin.y, ctx);
    renderer._fillStroke(ctx, /** @type {L.Path} */ (/** @type {unknown} */ (this)));
  },

  // Stroked as Leaflet's canvas strokes a line, along the path at side.
  /**
   * @this {LineInternals}
   * @param {CanvasRenderingContext2D} ctx
   * @param {number} side
   * @param {number} originX
   * @param {number} originY
   */
  drawOn(ctx, side, originX, originY) {
    const { color = '#3388ff', weight = 3, opacity = 1, lineCap = 'round', lineJoin = 'round' } = this.options;
    ctx.save();
    ctx.beginPath();
    tracePath(this._mercator, pathAt(this._mercator, side), side, originX, originY, ctx);
    Object.assign(ctx, { globalAlpha: opacity, lineWidth: weight, strokeStyle: color, lineCap, lineJoin });
    ctx.stroke();
    ctx.restore();
  },

  _containsPoint: () => false,
}));
