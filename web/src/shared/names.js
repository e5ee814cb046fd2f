// One rule tells apart the names of what the page saves, in the page and in
// its worker: a name met again gets " (2)", " (3)"... before its extension,
// as a browser names a repeated download ("tracks_bin (2).plt"). It names a
// file's downloads when files of one name are listed (picked from different
// folders), and the zip's entries.
/**
 * @param {string} name
 * @param {number} copy  the name's number among those met: 1 for the first
 * @returns {string}
 */
export function numberedName(name, copy) {
  if (copy < 2) return name;
  const [, stem, extension] = /** @type {RegExpMatchArray} */ (name.match(/^(.*?)((?:\.[^.]*)?)$/));
  return `${stem} (${copy})${extension}`;
}
