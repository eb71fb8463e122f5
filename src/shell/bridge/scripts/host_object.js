// Defines window.ipc: hands one text to the host through the web view's script message handler.
// The handler is captured now, so page code replacing it later can't read what is posted.
(function () {
  const handler = window.webkit.messageHandlers[__TEMPLATE_message_handler__];
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage: (message) => post(message) }),
  });
})();
