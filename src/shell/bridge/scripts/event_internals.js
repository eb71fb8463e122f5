function unregisterListener(event, eventId) {
  __RAW_unregister_listener__
}

Object.defineProperty(window, '__KESTA_EVENT_PLUGIN_INTERNALS__', { value: { unregisterListener } });
