(function () {
  const pattern = window.__KESTA_INTERNALS__.__KESTA_PATTERN__.pattern;
  const isolationOrigin = __TEMPLATE_isolation_origin__;

  function ipc(message) {
    if (pattern === 'brownfield') {
      window.__KESTA_INTERNALS__.postMessage(message);
    } else {
      console.error(`unsupported IPC pattern "${pattern}" (isolation origin "${isolationOrigin}")`);
    }
  }

  Object.defineProperty(window.__KESTA_INTERNALS__, 'ipc', { value: Object.freeze(ipc) });
})();
