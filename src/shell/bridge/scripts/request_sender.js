(function () {
  // The key lives only in this closure; page code can't read it back.
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  // Captured now so that a page replacing these globals later never sees the key.
  const nativeFetch = window.fetch.bind(window);
  const NativeHeaders = window.Headers;
  const stringify = JSON.stringify;
  let customProtocolIpcFailed = false;

  function localHostAddress(host, path) {
    const encoded = encodeURIComponent(path);
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${host}.localhost/${encoded}`
      : `${host}://localhost/${encoded}`;
  }

  function replaceForIpc(_key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries());
    }
    if (value instanceof Uint8Array) {
      return Array.from(value);
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value));
    }
    if (value !== null && typeof value === 'object' && '__KESTA_TO_IPC_KEY__' in value) {
      return value['__KESTA_TO_IPC_KEY__']();
    }
    return value;
  }

  function encode(value) {
    if (value instanceof ArrayBuffer || ArrayBuffer.isView(value) || Array.isArray(value)) {
      return { contentType: 'application/octet-stream', data: value };
    }
    return { contentType: 'application/json', data: stringify(value, replaceForIpc) };
  }

  function readAnswer(response) {
    const callbackId = response.headers.get('Kesta-Response') === 'ok' ? 'callback' : 'error';
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    let body;
    if (contentType === 'application/json') {
      body = response.json();
    } else if (contentType === 'text/plain') {
      body = response.text();
    } else {
      body = response.arrayBuffer();
    }
    return body.then((value) => ({ callbackId, value }));
  }

  function sendByScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = encode(payload);
    const headers = new NativeHeaders((options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Kesta-Callback', callback);
    headers.set('Kesta-Error', error);
    headers.set('Kesta-Invoke-Key', invokeKey);
    nativeFetch(localHostAddress('ipc', cmd), { method: 'POST', body: data, headers }).then(readAnswer).then(
      ({ callbackId, value }) => {
        window.__KESTA_INTERNALS__.runCallback(callbackId === 'callback' ? callback : error, value);
      },
      (e) => {
        console.warn('IPC custom protocol failed, Kesta will now use the postMessage interface instead', e);
        customProtocolIpcFailed = true;
        sendIpcMessage(message);
      },
    );
  }

  function sendByHostMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    const { data } = encode({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __KESTA_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(data);
  }

  function sendIpcMessage(message) {
    if (!customProtocolIpcFailed) {
      sendByScheme(message);
    } else {
      sendByHostMessage(message);
    }
  }

  Object.defineProperty(window.__KESTA_INTERNALS__, 'postMessage', { value: sendIpcMessage });
})();
