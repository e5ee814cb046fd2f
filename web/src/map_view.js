// The map: OpenStreetMap's tiles while they load, a word on the map when they
// cannot, a scale bar in the page's language, and the tracks, each a line
// with its start and end marked.
const mapView = (() => {
  const kTileUrl = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
  const kTileAttribution = '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors';
  const kPadding = [20, 20];

  // Whether the person asked for less motion: the map then jumps where it
  // would glide.
  const reducedMotion = () => matchMedia('(prefers-reduced-motion: reduce)').matches;
  const container = document.querySelector('#map');
  const map = L.map(container, { preferCanvas: true, worldCopyJump: true, zoomAnimation: !reducedMotion(),
                                 fadeAnimation: !reducedMotion(), markerZoomAnimation: !reducedMotion() })
    .setView([45, 60], 2);

  // Leaflet's scale bar, its units in the page's language.
  const Scale = L.Control.Scale.extend({
    _updateMetric(maxMetres) {
      const metres = this._getRoundNum(maxMetres);
      const label = metres < 1000 ? text('scaleMetres', { count: number(metres) })
        : text('scaleKm', { count: number(metres / 1000) });
      this._updateScale(this._mScale, label, metres / maxMetres);
    },
  });
  const scale = new Scale({ imperial: false }).addTo(map);

  // The tiles, and a word on the map while they cannot be had: offline, or
  // a tile that failed since the last that loaded.
  const note = document.createElement('p');
  note.className = 'map-note';
  note.dataset.text = 'mapOffline';
  note.hidden = true;
  container.append(note);
  const tiles = L.tileLayer(kTileUrl, { maxZoom: 19, attribution: kTileAttribution });
  tiles.on('tileerror', () => { note.hidden = false; });
  tiles.on('tileload', () => { note.hidden = navigator.onLine; });
  const showTiles = () => {
    if (navigator.onLine) tiles.addTo(map);
    else tiles.remove();
    note.hidden = navigator.onLine;
  };
  window.addEventListener('online', showTiles);
  window.addEventListener('offline', showTiles);
  showTiles();
  // The map's size changes with the layout (a phone turned, the list shown).
  new ResizeObserver(() => map.invalidateSize()).observe(container);
  languageChanged.push(() => scale._update());

  return {
    map,

    // A track of points [latitude, longitude, ...] in colour, named path:
    // { group, line }, not yet on the map.
    track(drawn, colour, path) {
      const points = [];
      for (let i = 0; i < drawn.length; i += 2) points.push([drawn[i], drawn[i + 1]]);
      const line = L.polyline(points, { color: colour, weight: 3, opacity: 0.9 });
      const mark = (point, fill, title) => L.circleMarker(point, {
        radius: 6, color: '#fff', weight: 2, fillColor: fill, fillOpacity: 1 }).bindTooltip(title);
      const group = L.featureGroup([
        line,
        mark(points[0], '#1a9641', text('trackStart', { path })),
        mark(points[points.length - 1], '#d7191c', text('trackEnd', { path })),
      ]);
      return { group, line };
    },

    show(group, shown) {
      if (shown) group.addTo(map);
      else group.remove();
    },

    // The view fitted to every group on the map. Not animated: a fit asked
    // for while the map animates another is lost.
    fit(groups) {
      const bounds = L.latLngBounds([]);
      for (const group of groups) if (map.hasLayer(group)) bounds.extend(group.getBounds());
      if (bounds.isValid()) map.fitBounds(bounds, { padding: kPadding, animate: false });
    },

    // The view fitted to group, and the map brought into view where the
    // page has scrolled it away (a phone's one column).
    zoomTo(group) {
      map.fitBounds(group.getBounds(), { padding: kPadding, animate: !reducedMotion() });
      const box = container.getBoundingClientRect();
      if (box.top < 0 || box.bottom > innerHeight) {
        container.scrollIntoView({ block: 'start', behavior: reducedMotion() ? 'auto' : 'smooth' });
      }
    },
  };
})();
