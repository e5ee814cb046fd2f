'use strict';
// The Blob maker: a thread of its own that makes Blobs of the parts of a
// conversion's text for the converting worker (src/worker_bytes.js), which
// reaches it by the port the page hands both of them. Each part comes as a
// buffer given away, with its number, and goes back with its Blob.
onmessage = ({ data: { port } }) => {
  port.onmessage = ({ data: { part, buffer, size } }) => {
    const blob = new Blob([new Uint8Array(buffer, 0, size)]);
    port.postMessage({ part, buffer, blob }, [buffer]);
  };
};
