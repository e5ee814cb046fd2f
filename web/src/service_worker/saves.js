// Downloads the page saves as it makes them (src/page/saved_stream.js):
// the page hands over a stream with the download's name, and the
// download's request, at download/ID/NAME in the scope, is answered with
// it, once.

/**
 * A download handed over, waiting for its request.
 * @typedef {{ name: string, type: string, stream: ReadableStream<Uint8Array> }} Save
 */
/** @type {Map<string, Save>} */
const waiting = new Map();

// A file name in a Content-Disposition header, any characters (RFC 6266,
// RFC 8187), with a plain one beside it for readers of the old form.
/** @param {string} name */
function disposition(name) {
  const plain = name.replace(/[^\x20-\x7e]|["\\%]/g, '_');
  const encoded = encodeURIComponent(name).replace(/['()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  return `attachment; filename="${plain}"; filename*=UTF-8''${encoded}`;
}

/**
 * Takes a download the page hands over, a message { kind: 'save', id, name,
 * type, stream, reply }, and tells reply once it is kept; any other message
 * is left.
 * @param {unknown} data
 */
export function takeSave(data) {
  const message = /** @type {{ kind?: string, id?: unknown, name?: unknown, type?: unknown, stream?: unknown, reply?: unknown }} */ (data);
  if (!message || message.kind !== 'save') return;
  const { id, name, type, stream, reply } = message;
  if (typeof id !== 'string' || typeof name !== 'string' || typeof type !== 'string' ||
      !(stream instanceof ReadableStream) || !(reply instanceof MessagePort)) return;
  waiting.set(id, { name, type, stream });
  reply.postMessage('taken');
}

/**
 * The answer to a download's request at url, where url is one in scope;
 * else null.
 * @param {URL} url
 * @param {string} scope
 * @returns {Response | null}
 */
export function answerSave(url, scope) {
  if (!url.href.startsWith(`${scope}download/`)) return null;
  const [id] = url.href.slice(scope.length + 'download/'.length).split('/');
  const save = waiting.get(id);
  // Asked again (a download restarted from the browser's list), the stream
  // gone to the first request: no content, which leaves the page as it is.
  if (!save) return new Response(null, { status: 204 });
  waiting.delete(id);
  return new Response(save.stream, {
    headers: { 'Content-Type': save.type, 'Content-Disposition': disposition(save.name) },
  });
}
