// The page's language, and how it writes texts, numbers, dates and sizes in
// it: Russian or English, as the person last chose, else as the browser
// prefers (Russian when it puts Russian before English).
import { elements } from './dom.js';
import { store, stored } from './settings.js';
import { kTexts } from './texts.js';

/**
 * @typedef {import('./texts.js').Language} Language
 * @typedef {import('./texts.js').TextKey} TextKey
 * @typedef {import('./texts.js').TextForms} TextForms
 * @typedef {Record<string, string | number>} TextValues
 */

const kLanguageKey = 'quorvane.language';

/** @type {Language} */
let language = (() => {
  const kept = stored(kLanguageKey);
  if (kept === 'ru' || kept === 'en') return kept;
  for (const tag of navigator.languages || [navigator.language || 'en']) {
    const primary = tag.toLowerCase().split('-')[0];
    if (primary === 'ru' || primary === 'en') return primary;
  }
  return 'en';
})();

// The text of key, each {name} replaced by values[name] (a number written
// as the language writes it); of a text by plural, the form values.count takes.
/**
 * @param {TextKey} key
 * @param {TextValues} [values]
 * @returns {string}
 */
export function text(key, values = {}) {
  /** @type {TextForms} */
  const forms = kTexts[language][key];
  const chosen = typeof forms === 'string' ? forms
    : forms[formatter(Intl.PluralRules, {}).select(Number(values.count))] ?? forms.other;
  return chosen.replace(/\{(\w+)\}/g, (_, name) => {
    const value = values[name];
    return typeof value === 'number' ? number(value) : value;
  });
}

// The language's formatter of a kind (Intl.NumberFormat, ...) with options,
// made once: making one costs far more than using it, and a list of a
// thousand files writes many numbers.
/** @type {Map<string, any>} */
const formatters = new Map();
/**
 * @template T
 * @param {new (language: string, options: object) => T} Kind
 * @param {object} options
 * @returns {T}
 */
function formatter(Kind, options) {
  const key = `${Kind.name} ${language} ${JSON.stringify(options)}`;
  let made = formatters.get(key);
  if (!made) formatters.set(key, made = new Kind(language, options));
  return made;
}

// A number with digits decimals, as the language writes it.
/**
 * @param {number} value
 * @param {number} [digits]
 */
export const number = (value, digits = 0) => formatter(Intl.NumberFormat, {
  minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value);

// Metres as the person typed them: every decimal of the value, none added.
/** @param {number} value */
export function metresText(value) {
  const written = String(value);
  const decimals = written.includes('e') ? 20 : (written.split('.')[1] || '').length;
  return formatter(Intl.NumberFormat, { maximumFractionDigits: Math.min(decimals, 20) }).format(value);
}

// A decimal written by the core (a coordinate, "55.727578"), with the
// language's decimal sign.
/** @param {string} written */
export const decimal = (written) => (language === 'ru' ? written.replace('.', ',') : written);

// A file's last change, to the minute: a daily log's day and end.
/** @param {number} milliseconds */
export const dateOf = (milliseconds) => formatter(Intl.DateTimeFormat, {
  day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' }).format(milliseconds);

// A size in bytes, kB or MB (of 1,000 and 1,000,000 bytes).
/** @param {number} bytes */
export function sizeOf(bytes) {
  if (bytes < 1000) return text('sizeBytes', { count: bytes });
  if (bytes < 1000000) return text('sizeKb', { count: number(bytes / 1000, 1) });
  return text('sizeMb', { count: number(bytes / 1000000, 1) });
}

// A distance in metres, as typed into Simplify: a number of 0 or more, its
// decimal sign a dot or a comma in either language; empty is 0. NaN when it
// is no such number.
/** @param {string} typed */
export function parseMetres(typed) {
  const value = typed.trim().replace(',', '.');
  if (value === '') return 0;
  return /^(\d+\.?\d*|\.\d+)$/.test(value) ? Number(value) : NaN;
}

// Every element's text in the language: [data-text] its content (with the
// values of [data-values], JSON), [data-label] its accessible name (key
// LABELLabel).
// The keys an element names are the page's own, checked against the texts
// by the page's tests; here they are taken as given.
/** @param {ParentNode} [root] */
export function translate(root = document) {
  for (const element of elements('[data-text]', root)) {
    element.textContent = text(/** @type {TextKey} */ (element.dataset.text),
                               element.dataset.values ? JSON.parse(element.dataset.values) : {});
  }
  for (const element of elements('[data-label]', root)) {
    element.setAttribute('aria-label', text(/** @type {TextKey} */ (`${element.dataset.label}Label`)));
  }
}

/** @type {(() => void)[]} */
export const languageChanged = [];  // what else to write anew: functions called after translate()

export const currentLanguage = () => language;

/**
 * @param {Language} chosen
 * @param {boolean} remember  whether the choice is kept for the next visit
 */
export function setLanguage(chosen, remember) {
  language = chosen;
  if (remember) store(kLanguageKey, chosen);
  document.documentElement.lang = language;
  document.title = text('title');
  for (const button of elements('[data-language]')) {
    button.setAttribute('aria-pressed', String(button.dataset.language === language));
  }
  translate();
  for (const write of languageChanged) write();
}
