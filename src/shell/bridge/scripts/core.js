(function () {
  const internals = window.__KESTA_INTERNALS__;
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  // Captured before any page script runs: answers reach their callbacks through these alone, so no
  // function a page installs later (Map.prototype.get, say) is handed an answer or a callback.
  const apply = Reflect.apply;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapHas = Map.prototype.has;
  const mapDelete = Map.prototype.delete;
  const NativePromise = Promise;
  const NativeUint32Array = Uint32Array;
  const crypto = window.crypto;
  const getRandomValues = Object.getPrototypeOf(crypto).getRandomValues;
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
      id = apply(getRandomValues, crypto, [new NativeUint32Array(1)])[0];
    } while (apply(mapHas, callbacks, [id]));
    return id;
  }

  function transformCallback(callback, once = false) {
    const id = freshCallbackId();
    apply(mapSet, callbacks, [
      id,
      (data) => {
        if (once) {
          unregisterCallback(id);
        }
        return callback && callback(data);
      },
    ]);
    return id;
  }

  function unregisterCallback(id) {
    apply(mapDelete, callbacks, [id]);
  }

  function runCallback(id, data) {
    const callback = apply(mapGet, callbacks, [id]);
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
    return new NativePromise((resolve, reject) => {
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
