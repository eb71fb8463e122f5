// Defines window.ipc: hands one text to the host through the web view's script message handler.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: (message) => window.webkit.messageHandlers[__TEMPLATE_message_handler__].postMessage(message),
  }),
});
