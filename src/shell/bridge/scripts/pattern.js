(function () {
  function deepFreeze(object) {
    for (const name of Object.getOwnPropertyNames(object)) {
      const value = object[name];
      if (value !== null && typeof value === 'object') {
        deepFreeze(value);
      }
    }
    return Object.freeze(object);
  }

  Object.defineProperty(window.__KESTA_INTERNALS__, '__KESTA_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__),
  });
})();
