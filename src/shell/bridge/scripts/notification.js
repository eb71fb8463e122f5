const invoke = window.__KESTA_INTERNALS__.invoke;
// Where the desktop answers without asking, the page learns "denied" without a call.
const deniedWithoutAsking = __TEMPLATE_denied_without_asking__;
let permission = 'default';

function storePermission(answer) {
  permission = answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer;
}

if (deniedWithoutAsking) {
  Promise.resolve('denied').then(storePermission);
}

function requestPermission() {
  return invoke('plugin:notification|request_permission').then((answer) => {
    storePermission(answer);
    return answer;
  });
}

function Notification(title, options) {
  const settings = options || {};
  settings.title = title;
  Object.freeze(settings);
  invoke('plugin:notification|notify', { options: settings });
}

Notification.requestPermission = requestPermission;
Object.defineProperty(Notification, 'permission', {
  enumerable: true,
  get: () => permission,
  set: () => {
    throw new Error('Readonly property');
  },
});

Object.defineProperty(window, 'Notification', { value: Notification, writable: true, configurable: true });
