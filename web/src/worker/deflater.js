// A deflater: a thread of its own that deflates zip entries for the
// converting worker, through the page that started it (src/worker_bytes.js
// says why). Deflating costs several times what converting does, so a few
// of these deflate a zip's entries side by side while the core writes the
// next ones.
import { deflaterOf } from '../shared/blob_io.js';

const deflate = deflaterOf((answer, transfer = []) => postMessage(answer, transfer));
/** @param {MessageEvent<import('../shared/blob_io.js').DeflaterPiece>} event */
onmessage = ({ data }) => deflate(data);
