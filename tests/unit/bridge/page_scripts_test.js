// Runs the rendered page scripts in a small fake window and checks what a page observes.
// Usage: node page_scripts_test.js <fixture.json>  (written by the C++ test PageScripts.BehaveInAPage)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

const fixture = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const key = fixture.key;

function makePage() {
  const requests = [];
  const posted = [];
  const handed = [];
  const warnings = [];
  const errors = [];
  const documentListeners = {};
  const windowListeners = {};
  let fetchMode = 'answer';
  let answer = null;
  let visibility = 'visible';

  class Document {
    get visibilityState() {
      return visibility;
    }
    addEventListener(type, fn) {
      documentListeners[type] = fn;
    }
  }

  class HTMLElement {
    constructor(tagName, attributes = {}) {
      this.tagName = tagName;
      this.attributes = attributes;
    }
    hasAttribute(name) {
      return name in this.attributes;
    }
    getAttribute(name) {
      return name in this.attributes ? this.attributes[name] : null;
    }
  }

  const window = {
    Headers,
    Map,
    Uint8Array,
    ArrayBuffer,
    JSON,
    Promise,
    Object,
    Array,
    Error,
    HTMLElement,
    EventTarget: {
      prototype: {
        addEventListener(type, fn) {
          windowListeners[type] = fn;
        },
      },
    },
    crypto: globalThis.crypto,
    setTimeout,
    encodeURIComponent,
    console: {
      warn: (...args) => warnings.push(args),
      error: (...args) => errors.push(args),
      log: () => {},
    },
    Response,
    Document,
    document: new Document(),
    // The host keeps a function handed to it (the request sender's end of its leaving state) apart.
    __KESTA_HOST_POST__: (value) => (typeof value === 'function' ? handed : posted).push(value),
    fetch: (url, init) => {
      requests.push({ url, init });
      if (fetchMode === 'fail') {
        return Promise.reject(new TypeError('Load failed'));
      }
      const { status, headers, body } = answer;
      return Promise.resolve(new Response(body, { status, headers }));
    },
  };
  window.window = window;
  const context = vm.createContext(window);
  for (const script of fixture.scripts) {
    vm.runInContext(script, context);
  }
  return {
    window,
    context,
    requests,
    posted,
    handed,
    warnings,
    errors,
    documentListeners,
    windowListeners,
    HTMLElement,
    run: (script) => vm.runInContext(script, context),
    failFetch: () => (fetchMode = 'fail'),
    setVisibility: (state) => (visibility = state),
    answerWith: (a) => (answer = a),
  };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

async function globalsAndMetadata() {
  const { window } = makePage();
  assert.equal(window.isKesta, true);
  const internals = window.__KESTA_INTERNALS__;
  for (const [object, name] of [
    [window, 'ipc'],
    [window, 'isKesta'],
    [window, '__KESTA_INTERNALS__'],
    [window, '__KESTA_EVENT_PLUGIN_INTERNALS__'],
    [window, '__internal_unstable_listeners_function_id__'],
    [internals, 'postMessage'],
    [internals, 'metadata'],
    [internals, '__KESTA_PATTERN__'],
    [internals, 'ipc'],
    [internals, 'invoke'],
    [internals, 'callbacks'],
    [internals, 'runCallback'],
  ]) {
    const d = Object.getOwnPropertyDescriptor(object, name);
    assert.ok(d, name);
    assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name);
  }
  assert.ok(Object.isExtensible(internals));
  assert.ok(Object.isFrozen(window.ipc));
  // The layer's poster is held by window.ipc alone: page code finds no other way to the host.
  assert.equal(Object.getOwnPropertyDescriptor(window, '__KESTA_HOST_POST__'), undefined);
  assert.ok(Object.isFrozen(internals.__KESTA_PATTERN__));
  assert.equal(internals.__KESTA_PATTERN__.pattern, 'brownfield');
  assert.equal(internals.metadata.currentWindow.label, fixture.label);
  assert.equal(internals.metadata.currentWebview.label, fixture.label);
  assert.deepEqual({ ...internals.plugins.path }, { sep: '\\', delimiter: ';' });
  assert.equal(internals.convertFileSrc('a b/c'), 'asset://localhost/a%20b%2Fc');
  assert.equal(internals.convertFileSrc('x', 'ipc'), 'ipc://localhost/x');
  // The key is in no global and in no function's source.
  assert.ok(!internals.postMessage.toString().includes(key));
  assert.ok(!JSON.stringify(Object.getOwnPropertyNames(window).map((n) => String(window[n]))).includes(key));
}

async function invokeOverTheScheme() {
  const page = makePage();
  const internals = page.window.__KESTA_INTERNALS__;
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: '{"v":1}' });
  const value = await internals.invoke('plugin:event|listen');
  assert.deepEqual({ ...value }, { v: 1 });
  const { url, init } = page.requests[0];
  assert.equal(url, 'ipc://localhost/plugin%3Aevent%7Clisten');
  assert.equal(init.method, 'POST');
  assert.equal(init.body, '{}');
  // Plain records without prototypes: the engine reads them without reaching any page code.
  assert.equal(Object.getPrototypeOf(init), null);
  assert.equal(Object.getPrototypeOf(init.headers), null);
  assert.equal(init.headers['Content-Type'], 'application/json');
  assert.equal(init.headers['Kesta-Invoke-Key'], key);
  assert.match(init.headers['Kesta-Callback'], /^\d+$/);
  assert.match(init.headers['Kesta-Error'], /^\d+$/);
  assert.equal(internals.callbacks.size, 0);

  // Failure answers: "error" marks them, plain text and 500s included.
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'error', 'Content-Type': 'application/json' }, body: '"Command x not allowed by ACL"' });
  await assert.rejects(internals.invoke('x'), (e) => e === 'Command x not allowed by ACL');
  page.answerWith({ status: 500, headers: { 'Content-Type': 'text/plain' }, body: 'missing Origin header' });
  await assert.rejects(internals.invoke('x'), (e) => e === 'missing Origin header');
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/octet-stream' }, body: new Uint8Array([7, 8]) });
  const bytes = await internals.invoke('x');
  assert.deepEqual([...new Uint8Array(bytes)], [7, 8]);
  assert.equal(internals.callbacks.size, 0);
}

async function encoding() {
  const page = makePage();
  const internals = page.window.__KESTA_INTERNALS__;
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: 'null' });
  const payload = {
    map: new Map([['a', 1]]),
    bytes: new Uint8Array([1, 2]),
    buffer: new Uint8Array([3]).buffer,
    custom: { __KESTA_TO_IPC_KEY__() { return 'converted'; } },
  };
  await internals.invoke('x', payload, { headers: { 'X-Extra': 'yes', 'kesta-invoke-KEY': 'mine', 'CONTENT-type': 'text/plain' } });
  const first = page.requests[0].init;
  assert.equal(first.body, '{"map":{"a":1},"bytes":[1,2],"buffer":[3],"custom":"converted"}');
  // The caller's headers come first; the bridge's own replace theirs whatever their case.
  assert.deepEqual(Object.entries(first.headers).filter(([name]) => !name.startsWith('Kesta-C') && name !== 'Kesta-Error'), [
    ['x-extra', 'yes'],
    ['Content-Type', 'application/json'],
    ['Kesta-Invoke-Key', key],
  ]);
  await internals.invoke('x', {}, { headers: [['A', '1'], ['a', '2']] });
  assert.equal(page.requests[1].init.headers.a, '1, 2');
  const raw = new Uint8Array([9, 9]);
  await internals.invoke('x', raw);
  assert.equal(page.requests[2].init.body, raw);
  assert.equal(page.requests[2].init.headers['Content-Type'], 'application/octet-stream');
}

// Page code makes every type test it can reach say "bytes" for one value: the encoder still sends a
// Blob, File, FormData, URLSearchParams or stream as JSON text, never as the body itself, and honest
// values exactly as without the hooks.
async function encodingUnderHooks() {
  const page = makePage();
  const internals = page.window.__KESTA_INTERNALS__;
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: 'null' });
  const form = new FormData();
  form.append('file', new File(['x'], 'a.txt'));
  const bytes = new Uint8Array([1, 2]);
  const mixed = { map: new Map([['a', 1]]), bytes, buffer: bytes.buffer, list: [3] };
  const cases = [
    [new Blob(['x']), 'application/json', '{}'],
    [new File(['x'], 'a.txt'), 'application/json', '{}'],
    [form, 'application/json', '{}'],
    [new URLSearchParams('a=1'), 'application/json', '{}'],
    [new ReadableStream(), 'application/json', '{}'],
    [{ inner: new Blob(['x']) }, 'application/json', '{"inner":{}}'],
    [bytes, 'application/octet-stream', bytes],
    [bytes.buffer, 'application/octet-stream', bytes.buffer],
    [new DataView(bytes.buffer), 'application/octet-stream', undefined],
    [[1, 2], 'application/octet-stream', undefined],
    [mixed, 'application/json', '{"map":{"a":1},"bytes":[1,2],"buffer":[1,2],"list":[3]}'],
  ];
  const original = { isArray: Array.isArray, isView: ArrayBuffer.isView };
  for (const [value, contentType, body] of cases) {
    const says = (v) => v === value;
    Array.isArray = (v) => says(v) || original.isArray(v);
    ArrayBuffer.isView = (v) => says(v) || original.isView(v);
    for (const type of [ArrayBuffer, Map, Uint8Array]) {
      Object.defineProperty(type, Symbol.hasInstance, { configurable: true, value: says });
    }
    try {
      internals.invoke('x', value);
    } finally {
      Array.isArray = original.isArray;
      ArrayBuffer.isView = original.isView;
      for (const type of [ArrayBuffer, Map, Uint8Array]) delete type[Symbol.hasInstance];
    }
    const { init } = page.requests[page.requests.length - 1];
    assert.equal(init.headers['Content-Type'], contentType, String(value));
    assert.equal(init.body, body === undefined ? value : body, String(value));
  }
}

async function fallbackToHostMessages() {
  const page = makePage();
  const internals = page.window.__KESTA_INTERNALS__;
  page.failFetch();
  const pending = internals.invoke('get_desktop_app_info', { a: new Map([['k', 'v']]) }, { headers: { H: '1' } });
  await tick();
  await tick();
  assert.equal(page.warnings[0][0], 'IPC custom protocol failed, Kesta will now use the postMessage interface instead');
  assert.equal(page.posted.length, 1);
  const message = JSON.parse(page.posted[0]);
  assert.equal(message.cmd, 'get_desktop_app_info');
  assert.deepEqual(message.payload, { a: { k: 'v' } });
  assert.deepEqual(message.options, { headers: { H: '1' }, customProtocolIpcBlocked: true });
  assert.equal(message.__KESTA_INVOKE_KEY__, key);
  assert.deepEqual(Object.keys(message), ['cmd', 'callback', 'error', 'options', 'payload', '__KESTA_INVOKE_KEY__']);
  // The shell answers by script.
  page.run(`window.__KESTA_INTERNALS__.runCallback(${message.callback}, {"ok":true})`);
  assert.deepEqual({ ...(await pending) }, { ok: true });
  // Later calls of the document skip the scheme.
  internals.invoke('again');
  assert.equal(page.requests.length, 1);
  assert.equal(JSON.parse(page.posted[1]).cmd, 'again');
  // Unknown ids only warn.
  internals.runCallback(12345, null);
  assert.match(String(page.warnings.at(-1)[0]), /12345/);
}

// While the document goes away, calls go as host messages, and a request that fails is sent again as
// one (the shell refuses a repeat of a call it ran); no fallback warning, and the document keeps the
// scheme for later. A content-security refusal is the ordinary fallback.
async function hostMessagesWhileLeaving() {
  const settle = async () => {
    await tick();
    await tick();
  };
  const fire = (page, event) => {
    if (event.startsWith('violation')) {
      const blockedURI = event.endsWith('ipc') ? 'ipc://localhost/get_desktop_app_info' : 'http://elsewhere/';
      page.windowListeners.securitypolicyviolation({ blockedURI });
    } else if (event === 'stayed') {
      // The host learnt that the navigation ended without a new document.
      page.handed[0]();
    } else if (event === 'hidden') {
      page.setVisibility('hidden');
      page.windowListeners.visibilitychange({});
    } else {
      page.windowListeners[event.split(' ')[0]]({ persisted: event.endsWith('persisted') });
    }
  };
  // A request in flight when the events happen, which then fails.
  for (const [events, warned] of [
    [['beforeunload'], false],
    [['pagehide'], false],
    [['pagehide', 'pageshow persisted'], true],
    [['pagehide', 'pageshow'], false],
    [['beforeunload', 'violation ipc'], true],
    [['beforeunload', 'violation other'], false],
  ]) {
    const page = makePage();
    page.failFetch();
    page.window.__KESTA_INTERNALS__.invoke('get_desktop_app_info');
    for (const event of events) fire(page, event);
    await settle();
    assert.equal(page.posted.length, 1, events.join(', '));
    assert.equal(page.warnings.length, warned ? 1 : 0, events.join(', '));
  }
  // Calls made while leaving, or in a listener of a change to hidden, skip the scheme. A navigation
  // that ended without a new document brings the scheme back; a page that was hidden stays away
  // from it until it is shown again.
  for (const [events, direct] of [
    [['beforeunload'], true],
    [['pagehide'], true],
    [['pagehide', 'pageshow persisted'], false],
    [['hidden'], true],
    [['beforeunload', 'stayed'], false],
    [['beforeunload', 'stayed', 'beforeunload'], true],
    [['pagehide', 'stayed'], true],
    [['beforeunload', 'pagehide', 'stayed'], true],
  ]) {
    const page = makePage();
    assert.equal(page.handed.length, 1, 'one function handed to the host as the document starts');
    page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: 'null' });
    for (const event of events) fire(page, event);
    page.window.__KESTA_INTERNALS__.invoke('show_desktop_notification', { title: 't' });
    assert.equal(page.requests.length, direct ? 0 : 1, events.join(', '));
    assert.equal(page.posted.length, direct ? 1 : 0, events.join(', '));
    if (direct) {
      const message = JSON.parse(page.posted[0]);
      assert.deepEqual(message.options, { customProtocolIpcBlocked: true });
      assert.equal(message.__KESTA_INVOKE_KEY__, key);
    }
    assert.equal(page.warnings.length, 0);
  }
  // Hidden only for the moment of the change: the next task uses the scheme again.
  const page = makePage();
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: 'null' });
  fire(page, 'hidden');
  await new Promise((resolve) => setTimeout(resolve, 5));
  page.window.__KESTA_INTERNALS__.invoke('show_desktop_notification', { title: 't' });
  assert.equal(page.requests.length, 1);
  assert.equal(page.posted.length, 0);
}

// The bridge's scripts read answers and find callbacks with what they captured at injection. (The fake
// window shares Map, Headers and JSON with node's own fetch, whose inner calls are not the bridge's, so
// only calls on the bridge's own objects count.)
async function pageHooksSeeNoAnswer() {
  const page = makePage();
  const internals = page.window.__KESTA_INTERNALS__;
  const seen = [];
  const hook = (owner, name, ours) => {
    const original = owner[name];
    owner[name] = function (...args) {
      if (ours(this, args)) seen.push(name);
      return Reflect.apply(original, this, args);
    };
  };
  for (const name of ['get', 'set', 'has', 'delete']) {
    hook(page.window.Map.prototype, name, (self) => self === internals.callbacks);
  }
  hook(page.window.Headers.prototype, 'get', (_, args) => ['Kesta-Response', 'Content-Type'].includes(args[0]));
  hook(page.window.Response.prototype, 'json', () => true);
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: '{"v":1}' });
  assert.deepEqual({ ...(await internals.invoke('x')) }, { v: 1 });
  internals.runCallback(internals.transformCallback(() => {}, true), null);
  assert.deepEqual(seen, []);
}

async function notificationShim() {
  const page = makePage();
  const Notification = page.window.Notification;
  assert.equal(Notification.permission, 'default');
  await tick();
  assert.equal(Notification.permission, 'denied');
  assert.throws(() => page.run('Notification.permission = "granted"'), (e) => e.message === 'Readonly property');
  assert.ok(Object.keys(Notification).includes('permission'));
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: '"prompt"' });
  assert.equal(await Notification.requestPermission(), 'prompt');
  assert.equal(Notification.permission, 'default');
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: 'null' });
  page.run('new Notification("title", { body: "b" })');
  const last = page.requests.at(-1);
  assert.equal(last.url, 'ipc://localhost/plugin%3Anotification%7Cnotify');
  assert.equal(last.init.body, '{"options":{"body":"b","title":"title"}}');
}

async function events() {
  const page = makePage();
  const internals = page.window.__KESTA_INTERNALS__;
  const received = [];
  const handler = internals.transformCallback((data) => received.push(JSON.parse(JSON.stringify(data))));
  page.run(fixture.listen.replace('__HANDLER__', String(handler)));
  page.run(fixture.emit);
  assert.deepEqual(received, [{ event: fixture.event, payload: { n: 1 }, id: fixture.listenerId }]);
  const registry = page.window.__internal_unstable_listeners_object_id__;
  assert.equal(Object.getPrototypeOf(registry), null);
  page.window.__KESTA_EVENT_PLUGIN_INTERNALS__.unregisterListener(fixture.event, fixture.listenerId);
  assert.ok(!internals.callbacks.has(handler));
  page.run(fixture.emit);
  assert.equal(received.length, 1);
  // Unknown events do nothing.
  page.window.__KESTA_EVENT_PLUGIN_INTERNALS__.unregisterListener('nothing', 1);
}

async function dragRegions() {
  const page = makePage();
  const { HTMLElement } = page;
  page.answerWith({ status: 200, headers: { 'Kesta-Response': 'ok', 'Content-Type': 'application/json' }, body: 'null' });
  const onMouseDown = page.documentListeners.mousedown;
  const press = (path, detail = 1, button = 0) => {
    const event = {
      button,
      detail,
      target: path[0],
      composedPath: () => path,
      prevented: false,
      preventDefault() { this.prevented = true; },
      stopImmediatePropagation() {},
    };
    onMouseDown(event);
    return event.prevented;
  };
  const region = new HTMLElement('DIV', { 'data-kesta-drag-region': '' });
  const deep = new HTMLElement('DIV', { 'data-kesta-drag-region': 'deep' });
  const plain = new HTMLElement('SPAN');
  const button = new HTMLElement('BUTTON');
  const roleLink = new HTMLElement('DIV', { role: 'link' });
  const off = new HTMLElement('DIV', { 'data-kesta-drag-region': 'false' });
  const other = new HTMLElement('DIV', { 'data-kesta-drag-region': 'maybe' });
  const cases = [
    [[region], 1, true],
    [[plain, region], 1, false],
    [[plain, deep], 1, true],
    [[button, deep], 1, false],
    [[roleLink, deep], 1, false],
    [[off, deep], 1, false],
    [[other, deep], 1, true],
    [[other], 1, false],
    [[region], 3, false],
    [['text node', region], 1, false],
  ];
  for (const [path, detail, drags] of cases) {
    assert.equal(press(path, detail), drags, JSON.stringify(path.map((e) => e.tagName || e) ) + ' ' + detail);
  }
  assert.equal(press([region], 1, 2), false);
  const before = page.requests.length;
  press([region], 2);
  assert.equal(page.requests.at(-1).url, 'ipc://localhost/plugin%3Awindow%7Cinternal_toggle_maximize');
  assert.equal(page.requests.length, before + 1);
}

async function queueBeforeIpcExists() {
  // A document where the ipc step hasn't run: invoke waits for it and sends in order.
  const scripts = fixture.scripts;
  const page = { sent: [] };
  const window = { console, setTimeout, crypto: globalThis.crypto, Object, Map, Promise };
  window.window = window;
  const context = vm.createContext(window);
  vm.runInContext(scripts[1], context); // base
  vm.runInContext(fixture.core, context);
  const internals = window.__KESTA_INTERNALS__;
  internals.invoke('a');
  internals.invoke('b');
  await new Promise((resolve) => setTimeout(resolve, 60));
  Object.defineProperty(internals, 'ipc', { value: (m) => page.sent.push(m.cmd) });
  await new Promise((resolve) => setTimeout(resolve, 120));
  assert.deepEqual(page.sent, ['a', 'b']);
}

(async () => {
  for (const test of [globalsAndMetadata, invokeOverTheScheme, encoding, encodingUnderHooks, fallbackToHostMessages, hostMessagesWhileLeaving, pageHooksSeeNoAnswer, notificationShim, events, dragRegions, queueBeforeIpcExists]) {
    try {
      await test();
      console.log(`ok ${test.name}`);
    } catch (e) {
      console.log(`FAILED ${test.name}`);
      console.log(e);
      process.exitCode = 1;
    }
  }
})();
