(function () {
  'use strict';
  // The key lives only in this closure, and no function, getter, setter, proxy trap or prototype
  // method of the page is ever handed the key or an object that holds it: the call scheme gets it in
  // a prototype-less header record inside a prototype-less init, passed to the fetch captured below
  // (the engine reads both as plain own data), and a host message gets it joined to text that has
  // already been written, by string concatenation. Strict mode keeps these frames out of reach of
  // `caller` and `arguments`.
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  // Captured before any page script runs, so that a page replacing them later changes nothing here.
  const apply = Reflect.apply;
  const nativeFetch = window.fetch.bind(window);
  const NativeHeaders = window.Headers;
  const headerEntries = NativeHeaders.prototype.entries;
  const nextHeaderEntry = Object.getPrototypeOf(apply(headerEntries, new NativeHeaders(), [])).next;
  const stringify = JSON.stringify;
  const promiseThen = Promise.prototype.then;
  const sliceString = String.prototype.slice;
  const startsWith = String.prototype.startsWith;
  const indexOf = String.prototype.indexOf;
  const responseHeaders = Object.getOwnPropertyDescriptor(Response.prototype, 'headers').get;
  const headerValue = NativeHeaders.prototype.get;
  const readJson = Response.prototype.json;
  const readText = Response.prototype.text;
  const readBytes = Response.prototype.arrayBuffer;
  const visibilityState = Object.getOwnPropertyDescriptor(Document.prototype, 'visibilityState').get;
  const pageDocument = document;
  const setTimer = window.setTimeout;
  const encodeComponent = encodeURIComponent;
  const hostObject = window.ipc;
  // The encoder's type tests: brand checks that read the engine's internal slots, so that no hook a
  // page installs (Array.isArray, ArrayBuffer.isView, Symbol.hasInstance) can make it send anything
  // but text or plain bytes as a body. A Blob, File or FormData body must never reach the shell, whose
  // engine crashes reading one.
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const bufferLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  const mapSize = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get;
  const typedArrayTag = Object.getOwnPropertyDescriptor(
    Object.getPrototypeOf(Uint8Array.prototype),
    Symbol.toStringTag,
  ).get;
  const mapEntries = Map.prototype.entries;
  const fromEntries = Object.fromEntries;
  const NativeArray = Array;
  const arrayFrom = Array.from;
  const NativeUint8Array = Uint8Array;
  const listen = EventTarget.prototype.addEventListener;
  let customProtocolIpcFailed = false;
  // The document is on its way out (a navigation, a reload, a close), from beforeunload or pagehide
  // until a pageshow brings it back. A call-scheme request made now may be cancelled with the document
  // before it reaches the shell, and its failure may never be seen here; a host message is handed to
  // the shell at once. So calls made now go as host messages, and a request that fails now is sent
  // again as one: the shell keeps the calls it ran over the call scheme and never runs a host message
  // that repeats one, so either way the call runs once; the repeat gets the call's answer while the
  // shell still keeps it, as it does when the request fails only after the page comes back from the
  // back/forward cache.
  // A navigation that fired beforeunload may still end without a new document (an answer without
  // content, a download). No page event says so; the host does, through the function handed to it
  // below, and the document goes back to the call scheme. pagehide is final until pageshow.
  let documentLeaving = false;
  let pageHidden = false;
  // A visibilitychange to hidden is being dispatched, which a leaving document sees too: calls made by
  // its listeners go as host messages. Only for that moment, as the document may merely be hidden.
  let hiding = false;
  // The content-security policy refused the call scheme: such a request never reached the shell.
  let schemeRefusedByPolicy = false;

  function localHostAddress(host, path) {
    const encoded = encodeComponent(path);
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${host}.localhost/${encoded}`
      : `${host}://localhost/${encoded}`;
  }

  const schemeOrigin = apply(sliceString, localHostAddress('ipc', ''), [0, -1]);
  apply(listen, window, ['beforeunload', () => (documentLeaving = true), true]);
  apply(listen, window, ['pagehide', () => (pageHidden = true), true]);
  // Handed over before any page script runs; the host keeps the first function of each document.
  // Without a host poster the document only keeps its leaving state.
  try {
    hostObject.postMessage(() => {
      documentLeaving = false;
    });
  } catch (e) {}
  apply(listen, window, [
    'visibilitychange',
    () => {
      if (apply(visibilityState, pageDocument, []) === 'hidden') {
        hiding = true;
        apply(setTimer, window, [() => (hiding = false), 0]);
      }
    },
    true,
  ]);
  apply(listen, window, [
    'pageshow',
    (event) => {
      if (event.persisted) {
        documentLeaving = false;
        pageHidden = false;
      }
    },
    true,
  ]);
  apply(listen, window, [
    'securitypolicyviolation',
    (event) => {
      const blocked = event.blockedURI;
      if (typeof blocked === 'string' && apply(startsWith, blocked, [schemeOrigin])) {
        schemeRefusedByPolicy = true;
      }
    },
    true,
  ]);

  // Whether `value` has the internal slot that `getter` reads (a brand check).
  function branded(getter, value) {
    if (value === null || typeof value !== 'object') {
      return false;
    }
    try {
      apply(getter, value, []);
      return true;
    } catch {
      return false;
    }
  }

  function isArrayBuffer(value) {
    return branded(bufferLength, value);
  }

  function isUint8Array(value) {
    return value !== null && typeof value === 'object' && apply(typedArrayTag, value, []) === 'Uint8Array';
  }

  function replaceForIpc(_key, value) {
    if (branded(mapSize, value)) {
      return fromEntries(apply(mapEntries, value, []));
    }
    if (isUint8Array(value)) {
      return apply(arrayFrom, NativeArray, [value]);
    }
    if (isArrayBuffer(value)) {
      return apply(arrayFrom, NativeArray, [new NativeUint8Array(value)]);
    }
    if (value !== null && typeof value === 'object' && '__KESTA_TO_IPC_KEY__' in value) {
      return value['__KESTA_TO_IPC_KEY__']();
    }
    return value;
  }

  function encode(value) {
    if (isArrayBuffer(value) || isView(value) || isArray(value)) {
      return { contentType: 'application/octet-stream', data: value };
    }
    return { contentType: 'application/json', data: stringify(value, replaceForIpc) };
  }

  // The caller's headers as [lower-case name, value] pairs, checked by the engine's own Headers.
  function callerHeaderPairs(init) {
    const pairs = [];
    const iterator = apply(headerEntries, new NativeHeaders(init), []);
    for (;;) {
      const step = apply(nextHeaderEntry, iterator, []);
      if (step.done) {
        return pairs;
      }
      pairs[pairs.length] = step.value;
    }
  }

  // Read with the engine's own functions only, so that no page function is handed the answer.
  function readAnswer(response) {
    const headers = apply(responseHeaders, response, []);
    const callbackId = apply(headerValue, headers, ['Kesta-Response']) === 'ok' ? 'callback' : 'error';
    const typeHeader = apply(headerValue, headers, ['Content-Type']) || '';
    const comma = apply(indexOf, typeHeader, [',']);
    const contentType = comma === -1 ? typeHeader : apply(sliceString, typeHeader, [0, comma]);
    let body;
    if (contentType === 'application/json') {
      body = apply(readJson, response, []);
    } else if (contentType === 'text/plain') {
      body = apply(readText, response, []);
    } else {
      body = apply(readBytes, response, []);
    }
    return apply(promiseThen, body, [(value) => ({ callbackId, value })]);
  }

  function sendByScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    // Everything that may run page code happens before the key is placed anywhere.
    const { contentType, data } = encode(payload);
    // A call without headers of its own (the usual one) needs no engine Headers object to check them.
    const given = options && options.headers;
    const pairs = given ? callerHeaderPairs(given) : [];
    const callbackText = `${callback}`;
    const errorText = `${error}`;
    const address = localHostAddress('ipc', cmd);

    // The bridge's own headers replace any the caller gave under those names (the engine's Headers
    // gave the names in lower case). Skipped rather than deleted, so the record stays a plain one.
    const headers = { __proto__: null };
    for (let i = 0; i < pairs.length; i++) {
      const name = pairs[i][0];
      const reserved =
        name === 'content-type' || name === 'kesta-callback' || name === 'kesta-error' || name === 'kesta-invoke-key';
      if (!reserved) {
        headers[name] = pairs[i][1];
      }
    }
    headers['Content-Type'] = contentType;
    headers['Kesta-Callback'] = callbackText;
    headers['Kesta-Error'] = errorText;
    headers['Kesta-Invoke-Key'] = invokeKey;
    const request = nativeFetch(address, { __proto__: null, method: 'POST', body: data, headers });

    apply(promiseThen, apply(promiseThen, request, [readAnswer]), [
      ({ callbackId, value }) => {
        window.__KESTA_INTERNALS__.runCallback(callbackId === 'callback' ? callback : error, value);
      },
      (e) => {
        if ((documentLeaving || pageHidden || hiding) && !schemeRefusedByPolicy) {
          sendByHostMessage(message);
          return;
        }
        console.warn('IPC custom protocol failed, Kesta will now use the postMessage interface instead', e);
        customProtocolIpcFailed = true;
        sendIpcMessage(message);
      },
    ]);
  }

  function sendByHostMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    // Blocked: the call scheme failed in this document, or can't be relied on while it leaves; either
    // way answers come back by callback scripts alone, never through a channel fetched over the scheme.
    const text = stringify(
      { cmd, callback, error, options: { ...options, customProtocolIpcBlocked: true }, payload },
      replaceForIpc,
    );
    if (typeof text !== 'string' || text[text.length - 1] !== '}') {
      // Page code made the message something other than an object: it can carry no key.
      if (typeof text === 'string') {
        hostObject.postMessage(text);
      }
      return;
    }
    // The key joins the finished text last, as one more member of the same object.
    const head = apply(sliceString, text, [0, -1]);
    hostObject.postMessage(head + (head === '{' ? '' : ',') + '"__KESTA_INVOKE_KEY__":"' + invokeKey + '"}');
  }

  function sendIpcMessage(message) {
    if (customProtocolIpcFailed || documentLeaving || pageHidden || hiding) {
      sendByHostMessage(message);
    } else {
      sendByScheme(message);
    }
  }

  Object.defineProperty(window.__KESTA_INTERNALS__, 'postMessage', { value: sendIpcMessage });
})();
