// The options beside Simplify that mend a track's glitches in its downloads:
// "Leave out spikes" and "Break the track at jumps", checkboxes taken as they
// change. Neither is on until the person turns it on.
import { element } from './dom.js';

const dropSpikes = /** @type {HTMLInputElement} */ (element('#drop-spikes'));
const breakAtJumps = /** @type {HTMLInputElement} */ (element('#break-at-jumps'));

// The options as they stand.
export const mendingChosen = () => ({ dropSpikes: dropSpikes.checked, breakAtJumps: breakAtJumps.checked });

// Calls changed() as either option changes.
/** @param {() => void} changed */
export function watchMending(changed) {
  for (const box of [dropSpikes, breakAtJumps]) box.addEventListener('change', () => changed());
}
