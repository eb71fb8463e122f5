Object.defineProperty(window, 'isKesta', { value: true });

if (!('__KESTA_INTERNALS__' in window)) {
  Object.defineProperty(window, '__KESTA_INTERNALS__', { value: { plugins: {} } });
}
