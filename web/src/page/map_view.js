// The map: the background map chosen (src/page/base_maps.js), its controls,
// attribution and scale bar in the page's language, and the tracks, each a
// line with its start and end marked.
import * as L from 'leaflet';
import { addBaseMaps } from './base_maps.js';
import { element } from './dom.js';
import { languageChanged, number, text } from './language.js';
import { TrackCanvas, TrackLine } from './track_canvas.js';

/**
 * The members of Leaflet's scale bar (1.9) that writing its label in the
 * page's language needs: private to Leaflet, which has no option for the
 * label's words; used by Scale alone.
 * @typedef {{ _getRoundNum(metres: number): number, _mScale: HTMLElement,
 *             _updateScale(scale: HTMLElement, label: string, ratio: number): void }} ScaleInternals
 */

/**
 * A track drawn: its line and its marks, in a group not yet on the map, and
 * the bounds of every point it has, which the view is fitted to.
 * @typedef {{ group: L.FeatureGroup, line: import('./track_canvas.js').Line, bounds: L.LatLngBounds }} Drawn
 */

/**
 * What a track's mark is named by, in its options: the text of its words,
 * and the track's path in them.
 * @typedef {{ naming?: 'trackStart' | 'trackEnd', path?: string }} MarkOptions
 */

export const mapView = (() => {
  const kPadding = 20;

  // Whether the person asked for less motion: the map then jumps where it
  // would glide.
  const reducedMotion = () => matchMedia('(prefers-reduced-motion: reduce)').matches;
  const container = element('#map');
  const canvas = new TrackCanvas();
  // Zoomed in no further than OpenStreetMap's tiles go, whichever map is chosen.
  const map = L.map(container, { renderer: /** @type {L.Renderer} */ (canvas), maxZoom: 19, worldCopyJump: true, zoomAnimation: !reducedMotion(),
                                 fadeAnimation: !reducedMotion(), markerZoomAnimation: !reducedMotion(),
                                 zoomControl: false })
    .setView([45, 60], 2);

  // A scale bar's length of at most maxMetres: a round number of metres
  // (Leaflet's own rule) and its label in the page's language.
  const scaleInternals = /** @type {ScaleInternals} */ (/** @type {unknown} */ (L.Control.Scale.prototype));
  /** @param {number} maxMetres */
  const scaleOf = (maxMetres) => {
    const metres = scaleInternals._getRoundNum(maxMetres);
    const label = metres < 1000 ? text('scaleMetres', { count: number(metres) })
      : text('scaleKm', { count: number(metres / 1000) });
    return { metres, label };
  };

  // Leaflet's scale bar, its units in the page's language.
  const PageScale = L.Control.Scale.extend({
    /**
     * @this {ScaleInternals}
     * @param {number} maxMetres
     */
    _updateMetric(maxMetres) {
      const { metres, label } = scaleOf(maxMetres);
      this._updateScale(this._mScale, label, metres / maxMetres);
    },
  });
  const Scale = /** @type {new (options: L.Control.ScaleOptions) => L.Control.Scale} */ (/** @type {unknown} */ (PageScale));
  // Wide enough that the shortest bar (half of it) holds "1 000 км". In the
  // attribution's corner, above it: on a phone a long attribution runs the
  // map's width, and would cover a bar in the other corner.
  /** @type {L.Control.Scale} */
  const scale = new Scale({ position: 'bottomright', imperial: false, maxWidth: 150 }).addTo(map);

  const { note, chosen, chosenTiles, nameMaps } = addBaseMaps(map, container);
  // The zoom buttons, named in the page's language: made anew as it changes.
  /** @type {L.Control.Zoom | null} */
  let zoomControl = null;
  const nameControls = () => {
    if (zoomControl) zoomControl.remove();
    zoomControl = L.control.zoom({ zoomInTitle: text('zoomIn'), zoomOutTitle: text('zoomOut') }).addTo(map);
  };
  nameControls();

  // A track's start and end are named in the page's language, on the map or off it.
  /** @param {L.FeatureGroup} group */
  const nameMarks = (group) => group.eachLayer((layer) => {
    const { naming, path } = /** @type {MarkOptions} */ (layer.options);
    if (naming) layer.setTooltipContent(text(naming, { path: path || '' }));
  });
  languageChanged.push(() => {
    // Added again, the scale bar writes its label anew.
    scale.remove();
    scale.addTo(map);
    nameControls();
    nameMaps();
    map.eachLayer((layer) => { if (layer instanceof L.FeatureGroup) nameMarks(layer); });
  });

  // The view a fit gave, while the person has not moved it: kept fitted as
  // the map's size changes (a window narrowed, a phone turned, the list
  // shown). A fit leaves room for the note on the map.
  /** @type {L.LatLngBounds | null} */
  let fitting = null;
  let fittingNow = false;  // while the page moves the map itself
  let personMoves = 0;     // the moves the person made: dragged, zoomed, keys, Zoom to
  let moved = false;       // whether the view is the person's: moved since the last fit to tracks, or zoomed to one
  map.on('movestart', () => {
    if (fittingNow) return;
    ++personMoves;
    moved = true;
  });
  /** @type {{ bounds: L.LatLngBounds, center: L.LatLng, zoom: number } | null} */
  let fitted = null;
  map.on('moveend', () => {
    if (fitting) fitted = { bounds: fitting, center: map.getCenter(), zoom: map.getZoom() };
    fitting = null;
  });
  /**
   * @param {L.LatLngBounds} bounds
   * @param {boolean} animate
   */
  function fitTo(bounds, animate) {
    const top = note.hidden ? kPadding : note.offsetTop + note.offsetHeight + kPadding / 2;
    fitting = bounds;
    fittingNow = true;
    try {
      map.fitBounds(bounds, { paddingTopLeft: [kPadding, top], paddingBottomRight: [kPadding, kPadding], animate });
    } finally {
      fittingNow = false;
    }
  }
  new ResizeObserver(() => {
    const unmoved = fitted && map.getZoom() === fitted.zoom && map.getCenter().equals(fitted.center) ? fitted : null;
    map.invalidateSize();
    if (unmoved) fitTo(unmoved.bounds, false);
  }).observe(container);

  return {
    map,

    // The background map chosen: 'osm', 'topo' or 'none'.
    baseMap: chosen,

    /**
     * A track of points [latitude, longitude, ...] drawn, their Mercator
     * coordinates [x, y, ...], in colour, named path, within bounds
     * [south, west, north, east].
     * @param {Float64Array} drawn
     * @param {Float64Array} mercator
     * @param {number[]} bounds
     * @param {string} colour
     * @param {string} path
     * @returns {Drawn}
     */
    track(drawn, mercator, [south, west, north, east], colour, path) {
      const line = new TrackLine(drawn, mercator, { color: colour, weight: 3, opacity: 0.9 });
      /**
       * @param {number} at
       * @param {string} fill
       * @param {'trackStart' | 'trackEnd'} naming
       */
      const mark = (at, fill, naming) => L.circleMarker([drawn[at], drawn[at + 1]], /** @type {L.CircleMarkerOptions & MarkOptions} */ ({
        radius: 6, color: '#fff', weight: 2, fillColor: fill, fillOpacity: 1, naming, path })).bindTooltip('');
      const group = L.featureGroup([line, mark(0, '#1a9641', 'trackStart'), mark(drawn.length - 2, '#d7191c', 'trackEnd')]);
      nameMarks(group);
      return { group, line, bounds: L.latLngBounds([south, west], [north, east]) };
    },

    /**
     * @param {L.FeatureGroup} group
     * @param {boolean} shown
     */
    show(group, shown) {
      if (shown) {
        nameMarks(group);
        group.addTo(map);
      } else {
        group.remove();
      }
    },

    // The view fitted to tracks, on the map or about to be. Not animated: a
    // fit asked for while the map animates another is lost.
    /** @param {Drawn[]} tracks */
    fit(tracks) {
      const bounds = L.latLngBounds([]);
      for (const track of tracks) bounds.extend(track.bounds);
      if (!bounds.isValid()) return;
      fitTo(bounds, false);
      moved = false;
    },

    // Whether the view is one the person moved to, not one fitted to the tracks.
    moved: () => moved,

    // The tiles of the background map chosen, where they may be drawn (src/page/base_maps.js).
    chosenTiles,

    // A round length of at most maxMetres and its label, as the scale bar shows them.
    scaleOf,

    // The tracks and marks on the map not yet painted.
    tracksWaiting: () => /** @type {{ waiting(): number }} */ (canvas).waiting(),

    // How many times the person has moved the map.
    personMoves: () => personMoves,

    // The view fitted to track, and the map brought into view where the
    // page has scrolled it away (a phone's one column).
    /** @param {Drawn} track */
    zoomTo(track) {
      ++personMoves;
      moved = true;
      fitTo(track.bounds, !reducedMotion());
      const box = container.getBoundingClientRect();
      if (box.top < 0 || box.bottom > innerHeight) {
        container.scrollIntoView({ block: 'start', behavior: reducedMotion() ? 'auto' : 'smooth' });
      }
    },
  };
})();
