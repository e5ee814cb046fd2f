// The maps under the tracks, as the person chooses them in Leaflet's layers
// control: OpenStreetMap, OpenTopoMap (OpenTopoMap-R's servers, with contour
// lines) or none; the choice remembered. Each is asked for its tiles as its
// terms ask: OpenStreetMap's with a Referer, which a page opened from disk
// cannot send, so that page does not ask them before the person chooses
// them, and says that they may refuse it. A word on the map says why there
// is no background: offline, tiles that fail, or a server that refuses.
import * as L from 'leaflet';
import { announce } from './announcer.js';
import { text } from './language.js';
import { store, stored } from './settings.js';

/**
 * @typedef {import('./texts.js').TextKey} TextKey
 * @typedef {'osm' | 'topo' | 'none'} MapId
 */

/**
 * A map the person may choose: its group on the map (the control's base
 * layer), which holds its tiles while the browser is online; the server's
 * name in the words on the map; its tiles' URL ({z}, {x}, {y}); how its
 * tiles last went in this showing (the showing counted, so that a late
 * answer of one before counts not).
 * @typedef {{ id: MapId, name: TextKey, server: string, url: string, tiles: L.TileLayer | null, attribution: TextKey | null,
 *             group: L.LayerGroup, showing: number, asked: boolean, failing: boolean, refused: boolean }} BaseMap
 */

/**
 * The tiles of the map chosen, as a picture of it asks them: a tile's URL,
 * the deepest zoom its server draws, the referrer policy to ask with, and
 * the attribution its terms ask for, in the page's language (HTML).
 * @typedef {{ url(z: number, x: number, y: number): string, maxNativeZoom: number,
 *             referrerPolicy: ReferrerPolicy, attribution: string }} ChosenTiles
 */

/**
 * The members of Leaflet's layers control (1.9) that making it answer the
 * keyboard and name it in the page's language need: private to Leaflet;
 * used by PageLayers alone.
 * @typedef {{ _container: HTMLElement, _layersLink: HTMLAnchorElement, _baseLayersList: HTMLElement,
 *             expand(): void, collapse(): void }} LayersInternals
 */

const kMapKey = 'quorvane.map';

// Answers of a server that will not give this page its tiles.
const kRefusals = [401, 403, 429];

// Leaflet's layers control, but reached and worked by the keyboard and
// named in the page's language: its button opens it with Enter or Space
// and gives the focus to the map chosen (the arrow keys choose another),
// Escape closes it back onto its button, and it closes as the focus leaves.
const layersControl = /** @type {Record<string, Function>} */ (/** @type {unknown} */ (L.Control.Layers.prototype));
const PageLayers = L.Control.Layers.extend({
  /** @this {LayersInternals} */
  _initLayout() {
    layersControl._initLayout.call(this);
    const container = this._container;
    const button = this._layersLink;
    const list = this._baseLayersList;
    // Leaflet's attribute for an old browser's touch: no popup it names.
    container.removeAttribute('aria-haspopup');
    button.title = text('mapChoice');
    list.setAttribute('role', 'radiogroup');
    list.setAttribute('aria-label', text('mapChoice'));
    // Once Leaflet's own handlers have opened the list, hiding the button: at
    // once, in the key's own event, since an engine may take the focus off
    // the hidden button before a click comes (Firefox does, and then sends
    // none); on a click, as some screen readers send one for the key.
    const focusChosen = () => {
      const chosen = list.querySelector('input:checked') || list.querySelector('input');
      if (chosen instanceof HTMLElement) chosen.focus();
    };
    button.addEventListener('click', focusChosen);
    button.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      this.expand();
      focusChosen();
    });
    container.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || !container.classList.contains('leaflet-control-layers-expanded')) return;
      this.collapse();
      button.focus();
    });
    container.addEventListener('focusout', (event) => {
      if (!(event.relatedTarget instanceof Node && container.contains(event.relatedTarget))) this.collapse();
    });
  },
});
const Layers = /** @type {new (base: L.Control.LayersObject, overlays: L.Control.LayersObject, options: L.Control.LayersOptions) => L.Control.Layers} */ (
  /** @type {unknown} */ (PageLayers));

/**
 * The maps on map, the note on it in container, the layers control; the
 * person's choice, as remembered, else OpenStreetMap where the page can
 * send the Referer its servers ask for and OpenTopoMap where it cannot.
 * Returns the note (the map's fit leaves room for it), what is chosen, and
 * what to write anew when the language changes.
 * @param {L.Map} map
 * @param {HTMLElement} container
 */
export function addBaseMaps(map, container) {
  // A page opened from disk (file:) sends no Referer with its requests.
  const sendsReferer = location.protocol === 'https:' || location.protocol === 'http:';

  /**
   * @param {MapId} id
   * @param {TextKey} name
   * @param {string} server
   * @param {string} url
   * @param {L.TileLayerOptions | null} options
   * @param {TextKey | null} attribution
   * @returns {BaseMap}
   */
  const baseMap = (id, name, server, url, options, attribution) => ({
    id, name, server, url, tiles: options && attribution ? L.tileLayer(url, { ...options, attribution: text(attribution) }) : null,
    attribution, group: L.layerGroup(), showing: 0, asked: false, failing: false, refused: false });
  /** @type {BaseMap[]} */
  const maps = [
    baseMap('osm', 'mapOsm', 'OpenStreetMap', 'https://tile.openstreetmap.org/{z}/{x}/{y}.png', {
      maxZoom: 19, referrerPolicy: 'strict-origin-when-cross-origin' }, 'mapAttribution'),
    // Drawn at most at zoom 17, enlarged beyond.
    baseMap('topo', 'mapTopo', 'OpenTopoMap', 'https://tile.openmaps.fr/opentopomap/{z}/{x}/{y}.png', {
      maxZoom: 19, maxNativeZoom: 17 }, 'mapTopoAttribution'),
    baseMap('none', 'mapNone', '', '', null, null),
  ];
  const kept = stored(kMapKey);
  let chosen = maps.find((each) => each.id === kept) || maps[sendsReferer ? 0 : 1];

  const note = document.createElement('p');
  note.className = 'map-note';
  note.hidden = true;
  container.append(note);
  // The word on the map for the map chosen: offline, refused, failing, or
  // OpenStreetMap's from disk; a new refusal or warning is also said aloud.
  const showNote = () => {
    /** @type {TextKey | null} */
    let key = null;
    /** @type {Record<string, string>} */
    let values = {};
    if (chosen.tiles) {
      if (!navigator.onLine) key = 'mapOffline';
      else if (chosen.refused && chosen.id === 'osm' && !sendsReferer) key = 'mapRefusedFromDisk';
      else if (chosen.refused) [key, values] = ['mapRefused', { map: chosen.server }];
      else if (chosen.failing) key = 'mapOffline';
      else if (chosen.id === 'osm' && !sendsReferer) key = 'mapFromDisk';
    }
    const written = key ? text(key, values) : '';
    if (written === note.textContent && note.hidden === !key) return;
    note.hidden = !key;
    note.textContent = written;
    if (key) {
      note.dataset.text = key;
      note.dataset.values = JSON.stringify(values);
      if (key !== 'mapOffline') announce(written);
    } else {
      delete note.dataset.text;
      delete note.dataset.values;
    }
  };

  // Whether a server refuses: all three engines show a refusal's image
  // (OpenStreetMap's answers 403 with a picture of its words) as a tile that
  // loaded, and tell a page no status of an image. So the first tile of a
  // showing, loaded or failed, is asked for again with the same referrer
  // policy by fetch, whose answer tells its status where the server lets
  // the page read it (CORS); where it does not, the refusal's image is all
  // there is to see.
  /**
   * @param {BaseMap} shown
   * @param {string} url
   */
  const ask = (shown, url) => {
    if (shown.asked || !shown.tiles) return;
    shown.asked = true;
    const showing = shown.showing;
    const policy = shown.tiles.options.referrerPolicy;
    fetch(url, { mode: 'cors', credentials: 'omit', referrerPolicy: typeof policy === 'string' ? policy : '' }).then((answer) => {
      answer.body?.cancel().catch(() => {});
      if (showing !== shown.showing || !kRefusals.includes(answer.status)) return;
      shown.refused = true;
      showNote();
    }, () => {});
  };
  for (const each of maps) {
    const tiles = each.tiles;
    if (!tiles) continue;
    tiles.on('add', () => {
      ++each.showing;
      each.asked = each.failing = each.refused = false;
    });
    tiles.on('tileload', (event) => {
      each.failing = false;
      ask(each, event.tile.src);
      showNote();
    });
    tiles.on('tileerror', (event) => {
      each.failing = true;
      ask(each, event.tile.src);
      showNote();
    });
  }

  // Each group holds its tiles while the browser is online: offline, none is asked for.
  const showTiles = () => {
    for (const each of maps) {
      if (!each.tiles) continue;
      if (navigator.onLine) each.group.addLayer(each.tiles);
      else each.group.removeLayer(each.tiles);
    }
    showNote();
  };
  window.addEventListener('online', showTiles);
  window.addEventListener('offline', showTiles);
  showTiles();
  chosen.group.addTo(map);

  // The person's choice, by the layers control.
  map.on('baselayerchange', (event) => {
    chosen = maps.find((each) => each.group === event.layer) || chosen;
    store(kMapKey, chosen.id);
    showNote();
  });

  // The control, named in the page's language: made anew as it changes; the
  // attributions written anew (the note is among the page's [data-text]).
  /** @type {L.Control.Layers | null} */
  let control = null;
  const nameMaps = () => {
    if (control) control.remove();
    control = new Layers(Object.fromEntries(maps.map((each) => [text(each.name), each.group])), {}, { collapsed: true }).addTo(map);
    for (const { tiles, attribution } of maps) {
      if (!tiles || !attribution) continue;
      const written = text(attribution);
      if (tiles.options.attribution === written) continue;
      if (map.hasLayer(tiles)) map.attributionControl.removeAttribution(tiles.options.attribution || '');
      tiles.options.attribution = written;
      if (map.hasLayer(tiles)) map.attributionControl.addAttribution(written);
    }
  };
  nameMaps();

  // The tiles of the map chosen, where they may be drawn: none for no map,
  // offline, or from a server that refuses this page.
  /** @returns {ChosenTiles | null} */
  const chosenTiles = () => {
    const { tiles, url, attribution, refused } = chosen;
    if (!tiles || !attribution || refused || !navigator.onLine) return null;
    const { maxZoom, maxNativeZoom, referrerPolicy } = tiles.options;
    return {
      url: (z, x, y) => L.Util.template(url, { z, x, y }),
      maxNativeZoom: maxNativeZoom ?? maxZoom ?? 19,
      referrerPolicy: typeof referrerPolicy === 'string' ? /** @type {ReferrerPolicy} */ (referrerPolicy) : '',
      attribution: text(attribution),
    };
  };

  return { note, chosen: () => chosen.id, chosenTiles, nameMaps };
}
