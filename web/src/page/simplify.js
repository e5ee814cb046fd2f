// Simplify's field: the metres of the current run, taken as they are typed.
// A value that is no distance of 0 or more is refused on the field, and
// nothing is made while it stands.
import { announce } from './announcer.js';
import { element } from './dom.js';
import { parseMetres, text } from './language.js';

const field = /** @type {HTMLInputElement} */ (element('#simplify'));
let metres = 0;
let refused = false;

// The metres the field holds now: those of the last value it took.
export const simplifyMetres = () => metres;

// Calls changed(metres) with each new value the field takes.
/** @param {(metres: number) => void} changed */
export function watchSimplify(changed) {
  field.addEventListener('input', () => {
    const value = parseMetres(field.value);
    refused = Number.isNaN(value);
    field.setAttribute('aria-invalid', String(refused));
    element('#simplify-problem').hidden = !refused;
    if (refused) return;
    metres = value;
    changed(value);
  });
}

// Whether the Simplify value stands refused; then the field says why and
// takes the focus.
export function refusedSimplify() {
  if (refused) {
    field.focus();
    announce(text('simplifyRefused'));
  }
  return refused;
}
