// The page's elements, found by selector: each one the page's template
// holds, so that one missing is a fault of the page, thrown at once.
/**
 * @template {Element} [T=HTMLElement]
 * @param {string} selector
 * @param {ParentNode} [root]
 * @returns {T}
 */
export function element(selector, root = document) {
  const found = root.querySelector(selector);
  if (!found) throw new Error(`the page has no ${selector}`);
  return /** @type {T} */ (found);
}

/**
 * Every element of root that selector matches.
 * @template {Element} [T=HTMLElement]
 * @param {string} selector
 * @param {ParentNode} [root]
 * @returns {T[]}
 */
export const elements = (selector, root = document) => /** @type {T[]} */ ([...root.querySelectorAll(selector)]);
