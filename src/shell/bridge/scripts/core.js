(function () {
  const internals = window.__KESTA_INTERNALS__;
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  const callbacks = new Map();
  const queue = [];
  let waitingForIpc = false;

  function define(name, value) {
    Object.defineProperty(internals, name, { value });
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`;
  }

  function freshCallbackId() {
    let id;
    do {
      id = window.crypto.getRandomValues(new Uint32Array(1))[0];
    } while (callbacks.has(id));
    return id;
  }

  function transformCallback(callback, once = false) {
    const id = freshCallbackId();
    callbacks.set(id, (data) => {
      if (once) {
        unregisterCallback(id);
      }
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(`[KESTA] Couldn't find callback id ${id}; the page may have been reloaded while the call was pending.`);
    }
  }

  function flushQueue() {
    if (!('ipc' in internals)) {
      setTimeout(flushQueue, 50);
      return;
    }
    waitingForIpc = false;
    for (const send of queue.splice(0)) {
      send();
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((response) => {
        resolve(response);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((e) => {
        reject(e);
        unregisterCallback(callback);
      }, true);
      const message = { cmd, callback, error, payload, options };
      if ('ipc' in internals) {
        internals.ipc(message);
        return;
      }
      queue.push(() => internals.ipc(message));
      if (!waitingForIpc) {
        waitingForIpc = true;
        flushQueue();
      }
    });
  }

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);
  define('invoke', invoke);
})();
