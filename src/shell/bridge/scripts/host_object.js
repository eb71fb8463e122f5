// Defines window.ipc: hands one text to the host through the poster that the web-view layer gives
// top-level documents. The poster is captured and removed now, before any page script runs.
(function () {
  const post = window[__TEMPLATE_message_handler__];
  delete window[__TEMPLATE_message_handler__];
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage: (message) => post(message) }),
  });
})();
