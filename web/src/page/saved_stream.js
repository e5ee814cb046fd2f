// A download saved as it is made: its bytes handed, a piece at a time, to
// the site's service worker, which answers the download's request with
// them (src/service_worker). The page holds a piece at a time, never the
// whole file. Where the engine was not found at start to do that (a page
// from disk, no service worker in control, a stream that cannot be handed
// to one), there is no such saver, and a download is a Blob.
import { Cancelled } from '../shared/failures.js';
import { followLink } from './downloads.js';

// What a probe's stream holds, to be read back from the service worker.
const kProbe = [0x51, 0x75, 0x6F, 0x72];

/**
 * A stream of pieces, closed after the last piece that pieces gives,
 * errored with what it throws; pulled only as its reader wants more.
 * @param {AsyncIterator<Uint8Array>} pieces
 * @param {{ ended: (error: unknown) => void }} how ended(null) after the last piece
 */
function streamOf(pieces, { ended }) {
  return new ReadableStream({
    async pull(controller) {
      try {
        const { value, done } = await pieces.next();
        if (done) {
          controller.close();
          ended(null);
        } else {
          controller.enqueue(value);
        }
      } catch (error) {
        controller.error(error);
        ended(error);
      }
    },
    // The download cancelled where it is saved.
    async cancel() {
      ended(new Cancelled());
      await pieces.return?.();
    },
  }, { highWaterMark: 0 });
}

/**
 * Hands worker a stream to answer the download's request at id with,
 * named name, of type; settles once it has taken it.
 * @param {ServiceWorker} worker
 * @param {string} id
 * @param {string} name
 * @param {string} type
 * @param {ReadableStream<Uint8Array>} stream
 */
function handOver(worker, id, name, type, stream) {
  const { port1, port2 } = new MessageChannel();
  const taken = new Promise((resolve, reject) => {
    port1.onmessage = () => resolve(undefined);
    port1.onmessageerror = () => reject(new Error('the service worker could not read the download handed to it'));
  });
  worker.postMessage({ kind: 'save', id, name, type, stream, reply: port2 }, [stream, port2]);
  return taken.finally(() => port1.close());
}

// Where the service worker answers a download's request: in its scope,
// beside the page.
/** @param {string} id @param {string} name */
const saveUrl = (id, name) => new URL(`download/${id}/${encodeURIComponent(name)}`, document.baseURI).href;

// The service worker in control of the page, once found to answer a
// request with a stream the page hands it; else null.
/** @returns {Promise<ServiceWorker | null>} */
async function probe() {
  const worker = navigator.serviceWorker && navigator.serviceWorker.controller;
  if (!worker) return null;
  const id = `probe-${crypto.randomUUID()}`;
  const pieces = [new Uint8Array(kProbe)][Symbol.iterator]();
  const stream = streamOf({ next: async () => pieces.next() }, { ended: () => {} });
  await handOver(worker, id, 'probe', 'application/octet-stream', stream);
  const answer = await fetch(saveUrl(id, 'probe'));
  const bytes = new Uint8Array(await answer.arrayBuffer());
  return answer.ok && bytes.length === kProbe.length && kProbe.every((byte, i) => bytes[i] === byte) ? worker : null;
}

// The service worker found to save downloads as they are made; null until
// it is found, and where it is not.
/** @type {ServiceWorker | null} */
let saver = null;
let probing = 0;  // the probes begun and not yet answered

// Finds, now and whenever another service worker takes control of the
// page, whether downloads can be saved as they are made. Until a probe
// answers, they are Blobs: a worker that never answers one costs nothing.
export function findStreamedSaving() {
  const find = () => {
    saver = null;
    ++probing;
    probe().catch(() => null).then((found) => {
      saver = found;
      --probing;
    });
  };
  find();
  if (navigator.serviceWorker) navigator.serviceWorker.addEventListener('controllerchange', find);
}

// The service worker that saves downloads as they are made, or null.
export const streamedSaver = () => saver;
// Whether a probe is still to answer.
export const findingStreamedSaving = () => probing > 0;

/**
 * Saves pieces as a download named name, of type, through worker: its
 * request made at once, the pieces pulled as the browser writes them.
 * Settles when the last piece is written; throws what pieces throws, and
 * Cancelled where the download was cancelled.
 * @param {ServiceWorker} worker
 * @param {string} name
 * @param {string} type
 * @param {AsyncGenerator<Uint8Array>} pieces
 */
export async function saveStreamed(worker, name, type, pieces) {
  /** @type {(error: unknown) => void} */
  let ended = () => {};
  const written = new Promise((resolve, reject) => {
    ended = (error) => (error ? reject(error) : resolve(undefined));
  });
  const id = crypto.randomUUID();
  await handOver(worker, id, name, type, streamOf(pieces, { ended }));
  // Asked for by the page's own navigation, which the service worker answers
  // as a download, leaving the page where it is: a link's download, in
  // Chromium, goes past it to the network, and a frame's, in Firefox, saves
  // nothing.
  followLink(saveUrl(id, name));
  await written;
}
