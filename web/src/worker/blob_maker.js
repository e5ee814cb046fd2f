// The Blob maker: a thread of its own that makes Blobs of the parts of a
// conversion's text for the converting worker (src/worker_bytes.js says why),
// through the page that started it. Each part comes as a buffer given away,
// with its number, and goes back with its Blob.

/** @param {MessageEvent<import('../shared/messages.js').MakerPart>} event */
onmessage = ({ data: { number, buffer, size } }) => {
  const blob = new Blob([new Uint8Array(buffer, 0, size)]);
  /** @type {import('../shared/messages.js').MakerMade} */
  const made = { number, buffer, blob };
  postMessage(made, [buffer]);
};
