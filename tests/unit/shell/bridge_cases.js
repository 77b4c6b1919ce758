// Behaviour of the bridge scripts, run in a bare script realm standing in
// for a page: a global object as `window`, a recording fetch and
// postMessage, and just enough of a document for the scripts to install.
//
// usage: node bridge_cases.js DIR
//   DIR holds the filled scripts as 00.js, 01.js, ... in list order, the
//   invoke key as key.txt and, as channel_fetch.txt, the script the native
//   side evaluates to have data id 3 fetched as message 7 of channel 4242.
//   Prints one JSON line per case, then {"done":true}.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const dir = process.argv[2];
const KEY = fs.readFileSync(path.join(dir, 'key.txt'), 'utf8');
const CHANNEL_FETCH = fs.readFileSync(path.join(dir, 'channel_fetch.txt'), 'utf8');
const SCRIPTS = fs.readdirSync(dir)
  .filter((name) => /^\d+\.js$/.test(name))
  .sort()
  .map((name) => fs.readFileSync(path.join(dir, name), 'utf8'));
const FALLBACK_WARNING = 'IPC custom protocol failed, Shell will now use the postMessage interface instead';

// Rejections a script leaves unhandled on purpose (as a page would see them
// in its console) must not end the run.
const unhandled = [];
process.on('unhandledRejection', (reason) => unhandled.push(reason));

function answer(body, headers) {
  return new Response(body, { status: 200, headers: headers });
}
const ok = (json) => answer(JSON.stringify(json), { 'Content-Type': 'application/json', 'Shell-Response': 'ok' });

// The forwarder the platform layer runs in the shell's own script world.
const FORWARDER = fs.readFileSync(path.join(__dirname, '../../../src/platform/gtk/ipc_forwarder.js'), 'utf8');
const PAGE_URL = 'https://veltrano.com/app';

// Node's CustomEvent cannot be filled in again, as a browser's can with
// initCustomEvent, which the scripts use to send every message on one event.
class CustomEvent extends globalThis.CustomEvent {
  #detail;
  constructor(type, init) {
    super(type, init);
    this.#detail = init && init.detail !== undefined ? init.detail : null;
  }
  get detail() {
    return this.#detail;
  }
  initCustomEvent(type, bubbles, cancelable, detail) {
    if (type !== this.type) throw new Error(`initCustomEvent changes the type from ${this.type} to ${type}`);
    this.#detail = detail;
  }
}

// A mouse event, for the relatedTarget the two worlds meet by.
class MouseEvent extends Event {
  constructor(type, init) {
    super(type, init);
    this.relatedTarget = (init && init.relatedTarget) || null;
  }
}

// The forwarder's string as the native side reads it: a line each for
// whether the top window sent it, the origin and the address, then the
// message, line breaks and all. The native side answers by `reply(text)`,
// or leaves it unanswered with `reply(undefined)`.
function readForwarded(text) {
  if (typeof text !== 'string') return { unreadable: text };
  const lines = text.split('\n');
  if (lines.length < 4 || !['0', '1'].includes(lines[0])) return { unreadable: text };
  return { fromTop: lines[0] === '1', origin: lines[1], href: lines[2], message: lines.slice(3).join('\n') };
}

// A fresh page: the scripts run in order in a realm of their own, and the
// forwarder in another realm standing in for the shell's script world, first
// or last (or not at all). Both share the window's event listeners and the document, as two
// worlds of one frame do; the forwarder's native handler records what it is
// given in `posted`, each with the `reply` that settles its promise. `before(window)` runs first, as nothing in a real page
// can.
function page(before, { forwarder = 'last' } = {}) {
  const context = vm.createContext({});
  const window = vm.runInContext('globalThis', context);
  const page = {
    window,
    fetches: [],
    posted: [],
    warnings: [],
    errors: [],
    // Every event dispatched on the window, by type, and the listeners left
    // on it.
    windowEvents: [],
    listeners: new Map(),
    // How the next fetch answers: a function of the request.
    respond: () => ok(null),
  };
  const shared = new EventTarget();
  const windowTarget = {
    addEventListener(type, listener, options) {
      page.listeners.set(type, (page.listeners.get(type) || 0) + 1);
      shared.addEventListener(type, listener, options);
    },
    removeEventListener(type, listener, options) {
      page.listeners.set(type, (page.listeners.get(type) || 0) - 1);
      shared.removeEventListener(type, listener, options);
    },
    dispatchEvent(event) {
      page.windowEvents.push(event.type);
      return shared.dispatchEvent(event);
    },
  };
  const document = { addEventListener() {}, createElement: () => new EventTarget() };
  const events = { Event, CustomEvent, MouseEvent, EventTarget };
  Object.assign(window, windowTarget, events, {
    window,
    document,
    location: new URL(PAGE_URL),
    Navigator: class {},
    crypto: globalThis.crypto,
    Headers, Response, setInterval, clearInterval, setTimeout,
    console: {
      log() {},
      warn: (...args) => page.warnings.push(args),
      error: (...args) => page.errors.push(args),
    },
    fetch: async (url, init) => {
      const request = {
        url, method: init.method, headers: new Headers(init.headers), body: init.body,
        // What a page could have reached through a prototype.
        inherits: [Object.getPrototypeOf(init), init.headers && Object.getPrototypeOf(init.headers)],
      };
      page.fetches.push(request);
      return page.respond(request);
    },
    postMessage: (message, target) => page.windowEvents.push(['postMessage', message, target]),
    HTMLElement: class {},
  });
  const world = vm.createContext({});
  const worldWindow = vm.runInContext('globalThis', world);
  Object.assign(worldWindow, windowTarget, events, {
    window: worldWindow,
    document,
    location: { href: PAGE_URL, origin: new URL(PAGE_URL).origin },
    webkit: { messageHandlers: { ipc: { postMessage: (text) => new Promise((reply) => {
      page.posted.push(Object.assign(readForwarded(text), { reply }));
    }) } } },
  });
  const forward = () => vm.runInContext(FORWARDER, world, { filename: 'ipc_forwarder.js' });
  if (before) before(window);
  if (forwarder === 'first') forward();
  SCRIPTS.forEach((source, i) => vm.runInContext(source, context, { filename: `script ${i}` }));
  if (forwarder === 'last') forward();
  // Scripts of the list may call the bridge while they install; the cases
  // look only at what happens afterwards.
  page.fetches.length = 0;
  page.posted.length = 0;
  page.warnings.length = 0;
  page.windowEvents.length = 0;
  page.internals = window.__SHELL_INTERNALS__;
  // Runs `fn` inside the page's realm, so Map, Uint8Array and friends are
  // the page's own.
  page.run = (fn, ...args) => vm.runInContext(`(${fn})`, context)(...args);
  // Evaluates a script as the native side does.
  page.evaluate = (source) => vm.runInContext(source, context);
  return page;
}

const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
function check(condition, message) {
  if (!condition) throw new Error(message);
}
function same(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  check(a === e, `${what}: got ${a}, expected ${e}`);
}
const bytes = (body) => Array.from(new Uint8Array(ArrayBuffer.isView(body) ? body.buffer : body));

const cases = {
  async 'payloads are encoded by kind'() {
    const rows = [
      // [payload built in the page, content type, body as sent]
      ['undefined', 'application/json', '{}'],
      ['null', 'application/json', 'null'],
      ['({ a: 1, s: "x" })', 'application/json', '{"a":1,"s":"x"}'],
      ['new Map([["k", 1]])', 'application/json', '{"k":1}'],
      ['({ m: new Map([["b", new Uint8Array([1, 2])]]), buf: new Uint8Array([3, 4]).buffer })', 'application/json',
       '{"m":{"b":[1,2]},"buf":[3,4]}'],
      ['({ outer: { __SHELL_TO_IPC_KEY__() { return "hooked"; } } })', 'application/json', '{"outer":"hooked"}'],
      ['new Uint8Array([5, 6]).buffer', 'application/octet-stream', [5, 6]],
      ['new Uint8Array([7, 8])', 'application/octet-stream', [7, 8]],
      ['new DataView(new Uint8Array([9]).buffer)', 'application/octet-stream', [9]],
      ['[1, 2, 255]', 'application/octet-stream', [1, 2, 255]],
      ['["a", "b"]', 'application/octet-stream', [0, 0]],
    ];
    for (const [source, type, body] of rows) {
      const p = page();
      await p.run(`function () { return window.__SHELL_INTERNALS__.invoke('plugin:x|y', ${source}); }`);
      const sent = p.fetches[0];
      same(sent.headers.get('content-type'), type, `content type of ${source}`);
      same(typeof body === 'string' ? sent.body : bytes(sent.body), body, `body of ${source}`);
    }
  },

  async 'a scheme request carries the ids and the key, whatever the caller put in its headers'() {
    const p = page();
    await p.internals.invoke('plugin:notification|notify', { title: 't' },
      { headers: { 'Shell-Callback': '1', 'Shell-Invoke-Key': 'forged', 'X-Extra': 'kept' } });
    const sent = p.fetches[0];
    same(sent.url, 'ipc://localhost/plugin%3Anotification%7Cnotify', 'address');
    same(sent.method, 'POST', 'method');
    same(sent.headers.get('x-extra'), 'kept', 'caller header');
    same(sent.headers.get('shell-invoke-key'), KEY, 'key');
    const callback = sent.headers.get('shell-callback');
    const error = sent.headers.get('shell-error');
    check(/^\d+$/.test(callback) && /^\d+$/.test(error) && callback !== error, `ids ${callback} ${error}`);
  },

  async 'an answer settles the call by its Shell-Response header and content type'() {
    const rows = [
      // [Shell-Response, content type, body, settles with]
      ['ok', 'application/json', '{"a":[1]}', { value: { a: [1] } }],
      ['error', 'application/json', '"Command plugin:foo|bar not allowed by ACL"',
       { error: 'Command plugin:foo|bar not allowed by ACL' }],
      [null, 'application/json', '"no header"', { error: 'no header' }],
      ['OK', 'application/json', '1', { error: 1 }],
      ['ok', 'text/plain', 'plain text', { value: 'plain text' }],
      ['error', 'text/plain', 'missing Origin header', { error: 'missing Origin header' }],
      ['ok', 'application/json, text/plain', '[2]', { value: [2] }],
      ['ok', 'application/octet-stream', 'AB', { value: [65, 66] }],
    ];
    for (const [verdict, type, body, expected] of rows) {
      const p = page();
      p.respond = () => answer(body, Object.assign({ 'Content-Type': type }, verdict ? { 'Shell-Response': verdict } : {}));
      const outcome = await settle(p.internals.invoke('cmd'));
      if ('value' in outcome && outcome.value instanceof ArrayBuffer) outcome.value = bytes(outcome.value);
      same(outcome, expected, `answer ${verdict} ${type} ${body}`);
      const ids = ['shell-callback', 'shell-error'].map((name) => Number(p.fetches[0].headers.get(name)));
      same(ids.map((id) => p.internals.callbacks.has(id)), [false, false], 'callbacks left after settling');
      same(p.posted.length + p.warnings.length, 0, 'fall-back used');
    }
  },

  async 'a network failure switches the document to post-message for good'() {
    const p = page();
    const failure = new TypeError('Load failed');
    p.respond = () => { throw failure; };
    const first = p.internals.invoke('plugin:notification|notify', { title: 'hi' }, { headers: { A: 'b' } });
    await tick();
    same(p.warnings.length, 1, 'warnings');
    check(p.warnings[0][0] === FALLBACK_WARNING && p.warnings[0][1] === failure, `warning ${p.warnings[0]}`);
    same(p.posted.length, 1, 'posted');
    same([p.posted[0].fromTop, p.posted[0].href, p.posted[0].origin], [true, PAGE_URL, 'https://veltrano.com'],
      'sender');
    const sent = JSON.parse(p.posted[0].message);
    same(Object.keys(sent), ['cmd', 'callback', 'error', 'options', 'payload', '__SHELL_INVOKE_KEY__'], 'members');
    same([sent.cmd, sent.payload, sent.options, sent.__SHELL_INVOKE_KEY__],
      ['plugin:notification|notify', { title: 'hi' }, { headers: { A: 'b' }, customProtocolIpcBlocked: true }, KEY],
      'message');
    same(String(sent.callback), p.fetches[0].headers.get('shell-callback'), 'same call resent');
    // The native side answers by the message's reply.
    p.posted[0].reply(JSON.stringify([sent.callback, 'delivered']));
    same(await settle(first), { value: 'delivered' }, 'first call');

    // Later calls never try the scheme again; byte payloads travel as arrays.
    p.run(`function () { window.__SHELL_INTERNALS__.invoke('second', new Uint8Array([1, 2]).buffer); }`);
    same(p.fetches.length, 1, 'fetches');
    same(p.posted.length, 2, 'posted');
    const second = JSON.parse(p.posted[1].message);
    same([second.cmd, second.payload, second.options], ['second', [1, 2], { customProtocolIpcBlocked: true }], 'second');
    same(p.warnings.length, 1, 'warnings after the second call');

    // A new document starts on the scheme again.
    const fresh = page();
    fresh.internals.invoke('third');
    same([fresh.fetches.length, fresh.posted.length], [1, 0], 'fresh document');
  },

  async 'answers by reply settle their calls in any order, report unreadable messages and may never come'() {
    const p = page();
    p.respond = () => { throw new TypeError('Load failed'); };
    const calls = [0, 1, 2, 3].map((n) => settle(p.internals.invoke('plugin:a|b', { n })));
    await tick();
    same(p.posted.length, 4, 'posted');
    const [a, b, c, d] = p.posted.map((m) => JSON.parse(m.message));
    p.posted[2].reply(JSON.stringify([c.error, { code: 3, text: 'it\'s "bad"\u2028' }]));
    p.posted[0].reply(JSON.stringify([a.callback, [1, 2, 255]]));
    // A wrong key: the native side lets the reply go unanswered.
    p.posted[1].reply(undefined);
    p.posted[3].reply(JSON.stringify('JSON error: missing field `cmd`'));
    await tick();
    same(await Promise.race([calls[1], tick().then(() => 'pending')]), 'pending', 'unanswered call');
    same(await calls[0], { value: [1, 2, 255] }, 'answered call');
    same(await calls[2], { error: { code: 3, text: 'it\'s "bad"\u2028' } }, 'refused call');
    same(await Promise.race([calls[3], tick().then(() => 'pending')]), 'pending', 'unreadable call');
    same(p.errors, [['JSON error: missing field `cmd`']], 'console errors');
    same([b.callback, d.callback].every((id) => p.internals.callbacks.has(id)), true, 'callbacks kept');
    // An answer for a callback that is gone warns, as a late result script would.
    const late = page();
    late.respond = p.respond;
    late.internals.invoke('x');
    await tick();
    late.posted[0].reply(JSON.stringify([12345, 'late']));
    await tick();
    same(late.warnings.length, 2, 'warnings');
    check(String(late.warnings[1][0]).startsWith("Couldn't find callback id 12345"), `warning ${late.warnings[1]}`);
  },

  async 'an unreadable answer body also falls back'() {
    const p = page();
    p.respond = () => answer('{not json', { 'Content-Type': 'application/json', 'Shell-Response': 'ok' });
    p.internals.invoke('cmd');
    await tick();
    await tick();
    same(p.warnings.length, 1, 'warnings');
    same(p.warnings[0][0], FALLBACK_WARNING, 'warning text');
    same(p.posted.length, 1, 'posted');
  },

  async 'a callback that throws does not send the call again'() {
    const p = page();
    const id = p.internals.transformCallback(() => { throw new Error('handler broke'); }, true);
    p.internals.ipc({ cmd: 'cmd', callback: id, error: id, payload: {} });
    await tick();
    await tick();
    same([p.fetches.length, p.posted.length, p.warnings.length], [1, 0, 0], 'fetches, posts, warnings');
  },

  async 'the page replacing fetch or postMessage does not reach the bridge'() {
    const p = page();
    const seen = [];
    p.window.fetch = (...args) => { seen.push(args); throw new Error('page fetch'); };
    p.window.postMessage = (...args) => seen.push(args);
    same(await settle(p.internals.invoke('cmd')), { value: null }, 'call');
    p.window.ipc.postMessage('direct');
    same(seen.length, 0, 'calls seen by the page');
    same(p.posted.map((m) => m.message), ['direct'], 'posted');
  },

  async 'the entry and the forwarder meet in either order and leave nothing for the page to find'() {
    for (const forwarder of ['first', 'last']) {
      const p = page(null, { forwarder });
      const left = [...p.listeners].filter(([type, count]) => type.startsWith('veltrano-ipc') && count > 0)
        .map(([type]) => type);
      same(left, [], `listeners left on the window, forwarder ${forwarder}`);
      // A page asking for the element afterwards is not answered.
      const offered = [];
      p.run(`function (offered) {
        window.addEventListener('veltrano-ipc-port', (e) => offered.push(e.relatedTarget));
        window.dispatchEvent(new Event('veltrano-ipc-ask'));
      }`, offered);
      same(offered.length, 0, `elements handed to the page, forwarder ${forwarder}`);
      p.window.ipc.postMessage('hello');
      same(p.posted.map((m) => m.message), ['hello'], `posted, forwarder ${forwarder}`);
      same(p.windowEvents, ['veltrano-ipc-ask'], `events on the window, forwarder ${forwarder}`);
    }
    // Without a forwarder the entry has nobody to send to, and says nothing.
    const alone = page(null, { forwarder: 'none' });
    alone.window.ipc.postMessage('lost');
    same([alone.posted.length, alone.errors.length], [0, 0], 'without a forwarder');
  },

  async 'a page that replaces or watches what the bridge uses never sees the key'() {
    const p = page();
    const seen = [];
    // Installed as a page script would, after the bridge: each hook notes
    // any argument, receiver or result that holds the key, then does what
    // the original did.
    const restore = p.run(`function (KEY, seen) {
      const apply = Reflect.apply;
      const ownKeys = Reflect.ownKeys;
      const describe = Object.getOwnPropertyDescriptor;
      const includes = String.prototype.includes;
      const hasOwn = Object.hasOwn;
      const holds = (value, depth) => {
        if (typeof value === 'string') return apply(includes, value, [KEY]);
        if (value === null || typeof value !== 'object' || depth > 3) return false;
        return ownKeys(value).some((name) => {
          const d = describe(value, name);
          return d !== undefined && hasOwn(d, 'value') && holds(d.value, depth + 1);
        });
      };
      const note = (where, values) => {
        if (values.some((v) => holds(v, 0))) seen.push(where);
      };
      const hook = (owner, name, where) => {
        const original = owner[name];
        Object.defineProperty(owner, name, { __proto__: null, configurable: true, writable: true, value: function (...args) {
          note(where, [this, ...args]);
          const result = apply(original, this, args);
          note(where + ' result', [result]);
          return result;
        } });
        return () => Object.defineProperty(owner, name, { __proto__: null, configurable: true, writable: true, value: original });
      };
      const restores = [
        hook(JSON, 'stringify', 'JSON.stringify'), hook(JSON, 'parse', 'JSON.parse'),
        hook(Object, 'assign', 'Object.assign'), hook(Object, 'keys', 'Object.keys'),
        hook(Object, 'defineProperty', 'Object.defineProperty'), hook(Object, 'freeze', 'Object.freeze'),
        hook(Array, 'from', 'Array.from'), hook(Array.prototype, 'join', 'Array.prototype.join'),
        hook(Array.prototype, 'push', 'Array.prototype.push'),
        hook(Function.prototype, 'call', 'Function.prototype.call'),
        hook(Function.prototype, 'apply', 'Function.prototype.apply'),
        hook(Function.prototype, 'bind', 'Function.prototype.bind'),
        hook(Promise.prototype, 'then', 'Promise.prototype.then'),
        ...['slice', 'concat', 'split', 'toLowerCase', 'toString', 'replace', 'includes', 'indexOf']
          .map((name) => hook(String.prototype, name, 'String.prototype.' + name)),
        ...['set', 'append', 'forEach', 'has', 'delete'].map((name) => hook(Headers.prototype, name, 'Headers.' + name)),
        hook(EventTarget.prototype, 'dispatchEvent', 'dispatchEvent'),
        hook(window, 'fetch', 'fetch'), hook(window, 'postMessage', 'postMessage'),
        hook(window, 'CustomEvent', 'CustomEvent'),
      ];
      for (const type of [Map, Uint8Array, ArrayBuffer]) {
        Object.defineProperty(type, Symbol.hasInstance, { __proto__: null, configurable: true, value: (v) => {
          note(type.name + ' instanceof', [v]);
          return Object.prototype.toString.call(v) === '[object ' + type.name + ']';
        } });
      }
      // What the serialiser and the web platform's option readers ask an
      // object for when it does not have it itself.
      const asked = ['toJSON', 'method', 'body', 'headers', 'cache', 'credentials', 'integrity', 'keepalive', 'mode',
        'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'duplex', 'detail', 'bubbles', 'cancelable',
        'composed', 'relatedTarget', 'get', 'set', 'value', 'writable', 'enumerable', 'configurable',
        'content-type', 'shell-invoke-key', 'Shell-Invoke-Key', '__SHELL_INVOKE_KEY__', Symbol.iterator];
      for (const name of asked) {
        Object.defineProperty(Object.prototype, name, { __proto__: null, configurable: true, get() {
          note('Object.prototype[' + String(name) + ']', [this]);
          return undefined;
        } });
      }
      window.addEventListener('message', (e) => note('message event', [e.data]));
      return () => {
        for (const name of asked) delete Object.prototype[name];
        for (const type of [Map, Uint8Array, ArrayBuffer]) delete type[Symbol.hasInstance];
        restores.forEach((undo) => undo());
      };
    }`, KEY, seen);
    // Over the scheme, with headers of the caller's own.
    p.respond = () => ok('fine');
    const byScheme = await settle(p.internals.invoke('plugin:a|b', { m: new Map([['k', 1]]) },
      { headers: { 'X-Own': 'mine', 'Shell-Invoke-Key': 'forged' } }));
    // Over post-message, once the scheme has failed.
    p.respond = () => { throw new TypeError('Load failed'); };
    p.internals.invoke('plugin:a|c', new Uint8Array([1]).buffer);
    await tick();
    await tick();
    restore();
    same(seen, [], 'hooks that saw the key');
    same(byScheme, { value: 'fine' }, 'scheme call');
    same(p.fetches.map((f) => [f.headers.get('shell-invoke-key'), f.headers.get('x-own'), f.inherits]),
      [[KEY, 'mine', [null, null]], [KEY, null, [null, null]]], 'the requests');
    same(p.posted.map((m) => JSON.parse(m.message).__SHELL_INVOKE_KEY__), [KEY], 'the posted call');
    same(p.windowEvents, [], 'events on the window');
  },

  async 'callbacks: once, kept, returned values and unknown ids'() {
    const p = page();
    const got = [];
    const once = p.internals.transformCallback((v) => { got.push(['once', v]); return 'r'; }, true);
    const kept = p.internals.transformCallback((v) => got.push(['kept', v]), false);
    const bare = p.internals.transformCallback(undefined, false);
    same(p.internals.callbacks.get(once)(1), 'r', 'returned value');
    p.internals.runCallback(once, 2);
    p.internals.runCallback(kept, 3);
    p.internals.runCallback(kept, 4);
    p.internals.runCallback(bare, 5);
    same(got, [['once', 1], ['kept', 3], ['kept', 4]], 'calls');
    check(Number.isInteger(once) && once >= 0 && once <= 0xffffffff, `id ${once}`);
    same(p.warnings.length, 1, 'warnings');
    check(p.warnings[0][0].startsWith(`Couldn't find callback id ${once}`), `warning ${p.warnings[0][0]}`);
    check(/reload/.test(p.warnings[0][0]), 'the warning points to a reload');
    p.internals.unregisterCallback(kept);
    same(p.internals.callbacks.has(kept), false, 'unregistered');
  },

  async 'an id in use is never drawn again, even when the random source repeats itself'() {
    // A source that gives every number three times running.
    let drawn = 0;
    const p = page((window) => {
      window.crypto = {
        getRandomValues(array) {
          for (let i = 0; i < array.length; i++) array[i] = 1 + Math.floor(drawn++ / 3);
          return array;
        },
      };
    });
    p.respond = () => { throw new TypeError('Load failed'); };
    const calls = ['first', 'second'].map((n) => settle(p.internals.invoke('plugin:a|b', { n })));
    const kept = p.internals.transformCallback(() => {}, false);
    await tick();
    const [a, b] = p.posted.map((m) => JSON.parse(m.message));
    const ids = [a.callback, a.error, b.callback, b.error, kept];
    same(new Set(ids).size, ids.length, `distinct ids ${ids}`);
    p.posted[1].reply(JSON.stringify([b.callback, 'second']));
    p.posted[0].reply(JSON.stringify([a.callback, 'first']));
    same(await Promise.all(calls), [{ value: 'first' }, { value: 'second' }], 'each call gets its own answer');
    same(p.internals.callbacks.size, 1, 'only the kept callback is left');
  },

  async 'convertFileSrc'() {
    const p = page();
    const rows = [
      [['/a b/ü.png'], 'asset://localhost/%2Fa%20b%2F%C3%BC.png'],
      [['plugin:x|y', 'ipc'], 'ipc://localhost/plugin%3Ax%7Cy'],
      [['f', 'https'], 'https://localhost/f'],
    ];
    for (const [args, expected] of rows) same(p.internals.convertFileSrc(...args), expected, `convertFileSrc(${args})`);
    same(p.window.__SHELL__.core.convertFileSrc('x'), 'asset://localhost/x', 'core default protocol');
  },

  async 'installed globals cannot be replaced'() {
    const p = page();
    const w = p.window;
    const i = p.internals;
    const rows = [
      [w, 'ipc'], [w, 'isShell'], [w, '__SHELL_INTERNALS__'], [w, '__SHELL_EVENT_PLUGIN_INTERNALS__'],
      [w, '__internal_unstable_listeners_function_id__'], [i.plugins, 'path'],
      ...['postMessage', 'metadata', '__SHELL_PATTERN__', 'ipc', 'convertFileSrc', 'transformCallback',
        'unregisterCallback', 'runCallback', 'fetchChannelData', 'callbacks', 'invoke'].map((name) => [i, name]),
    ];
    for (const [object, name] of rows) {
      same(Object.getOwnPropertyDescriptor(object, name) && Object.keys(Object.getOwnPropertyDescriptor(object, name)),
        ['value', 'writable', 'enumerable', 'configurable'], `${name} is a data property`);
      const { writable, enumerable, configurable } = Object.getOwnPropertyDescriptor(object, name);
      same([writable, enumerable, configurable], [false, false, false], `${name} flags`);
    }
    check(Object.isFrozen(w.ipc) && Object.isFrozen(i.ipc), 'window.ipc and ipc are frozen');
    check(Object.isFrozen(i.__SHELL_PATTERN__), 'pattern frozen');
    same(i.__SHELL_PATTERN__, { pattern: 'brownfield' }, 'pattern');
    same(i.metadata, { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } }, 'metadata');
    same([w.isShell, i.plugins.path], [true, { sep: '/', delimiter: ':' }], 'marker and path');
    p.run(`function () { window.__SHELL_INTERNALS__ = {}; window.ipc = {}; window.isShell = false; }`);
    check(w.__SHELL_INTERNALS__ === i && w.isShell === true, 'assignments ignored');
    let threw = false;
    try {
      p.run(`function () { Object.defineProperty(window, '__SHELL_INTERNALS__', { value: {} }); }`);
    } catch (_) {
      threw = true;
    }
    check(threw, 'redefining throws');
  },

  async 'the key is not left on any page object'() {
    const p = page();
    const seen = new Set();
    const holders = [];
    const walk = (value, where) => {
      if (value === KEY) holders.push(where);
      if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value)) return;
      seen.add(value);
      for (const name of Reflect.ownKeys(value)) {
        const descriptor = Object.getOwnPropertyDescriptor(value, name);
        if ('value' in descriptor) walk(descriptor.value, `${where}.${String(name)}`);
      }
    };
    walk(p.window, 'window');
    same(holders, [], 'properties holding the key');
  },

  async 'an existing bridge object is kept'() {
    const mine = { plugins: { own: 1 } };
    const p = page((w) => { w.__SHELL_INTERNALS__ = mine; });
    check(p.internals === mine && p.internals.plugins.own === 1, 'replaced');
    check(typeof mine.invoke === 'function', 'not filled in');
  },

  async 'a payload that cannot be encoded rejects and leaves no callbacks'() {
    const p = page();
    const before = new Set(p.internals.callbacks.keys());
    const outcome = await settle(p.run(`function () { return window.__SHELL_INTERNALS__.invoke('cmd', { n: 1n }); }`));
    check(outcome.error instanceof p.window.TypeError, `outcome ${outcome.error}`);
    const added = [...p.internals.callbacks.keys()].filter((id) => !before.has(id));
    same([added, p.fetches.length], [[], 0], 'callbacks added and fetches');
  },

  async 'event dispatch and unregistering go through the listener table'() {
    const p = page();
    const got = [];
    const handler = p.internals.transformCallback((record) => got.push(record), false);
    p.window.__internal_unstable_listeners_function_id__({ event: 'none', payload: 0 }, [1]);
    p.window.__internal_unstable_listeners_object_id__ = { ping: { 7: { handlerId: handler } } };
    p.window.__internal_unstable_listeners_function_id__({ event: 'ping', payload: 'p' }, [7, 8]);
    same(got, [{ event: 'ping', payload: 'p', id: 7 }], 'delivered');
    p.window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('ping', 8);
    same(p.internals.callbacks.has(handler), true, 'unknown listener id');
    p.window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('ping', 7);
    same(p.internals.callbacks.has(handler), false, 'unregistered');
    same(p.warnings.length, 0, 'warnings');
  },

  async 'a channel delivers in index order and closes at its end marker'() {
    const rows = [
      // [deliveries, messages seen, still registered]
      [[[0, 'a'], [1, 'b']], ['a', 'b'], true],
      [[[1, 'b'], [2, 'c'], [0, 'a']], ['a', 'b', 'c'], true],
      [[[0, 'a'], ['end', 1]], ['a'], false],
      [[['end', 2], [1, 'b']], [], true],
      [[['end', 2], [1, 'b'], [0, 'a']], ['a', 'b'], false],
      [[[0, 'a'], ['end', 3], [2, 'c']], ['a'], true],
    ];
    for (const [deliveries, expected, open] of rows) {
      const p = page();
      const seen = [];
      const channel = new p.window.__SHELL__.core.Channel((m) => seen.push(m));
      for (const [index, message] of deliveries) {
        p.internals.runCallback(channel.id, index === 'end' ? { end: true, index: message } : { message, index });
      }
      same([seen, p.internals.callbacks.has(channel.id)], [expected, open], `deliveries ${JSON.stringify(deliveries)}`);
    }
  },

  async 'a large channel message is fetched by its data id and delivered at its index'() {
    const rows = [
      // [answer to the fetch, delivered to the channel, console errors]
      [() => ok({ big: [1] }), [{ message: { big: [1] }, index: 7 }], []],
      [() => answer('AB', { 'Content-Type': 'application/octet-stream', 'Shell-Response': 'ok' }),
       [{ message: [65, 66], index: 7 }], []],
      [() => answer('"data not found"', { 'Content-Type': 'application/json', 'Shell-Response': 'error' }),
       [], [['data not found']]],
    ];
    for (const [respond, delivered, errors] of rows) {
      const p = page();
      const seen = [];
      p.internals.callbacks.set(4242, (data) => seen.push(data));
      p.respond = respond;
      same(p.evaluate(CHANNEL_FETCH), undefined, 'value of the native script');
      await tick();
      await tick();
      same(p.fetches.length, 1, 'fetches');
      const sent = p.fetches[0];
      same([decodeURIComponent(sent.url), sent.body], ['ipc://localhost/plugin:__SHELL_CHANNEL__|fetch', 'null'],
        'fetch command');
      same(sent.headers.get('shell-channel-id'), '3', 'data id');
      for (const d of seen) if (d.message instanceof ArrayBuffer) d.message = bytes(d.message);
      same(seen, delivered, `delivered for ${JSON.stringify(delivered)}`);
      same(p.errors, errors, 'console errors');
    }
  },

  async 'a channel travels as its id, in JSON and in a payload'() {
    const p = page();
    const channel = new p.window.__SHELL__.core.Channel();
    same(JSON.stringify(channel), JSON.stringify(`__CHANNEL__:${channel.id}`), 'toJSON');
    same(channel.__SHELL_TO_IPC_KEY__(), `__CHANNEL__:${channel.id}`, 'hook');
    await p.internals.invoke('cmd', { on: channel });
    same(p.fetches[0].body, `{"on":"__CHANNEL__:${channel.id}"}`, 'payload');
    p.internals.runCallback(channel.id, { message: 'no handler', index: 0 });
  },

  async 'plug-in listeners fall back to the camel-case command and unregister by channel'() {
    const p = page();
    const calls = [];
    p.window.__SHELL__.mocks.mockIPC((cmd, args) => {
      calls.push([cmd, JSON.parse(JSON.stringify(args))]);
      if (cmd.endsWith('|register_listener')) throw 'Command register_listener not found';
      return null;
    });
    const listener = await p.window.__SHELL__.core.addPluginListener('notification', 'actionPerformed', () => {});
    const id = listener.channelId;
    same(calls, [
      ['plugin:notification|register_listener', { event: 'actionPerformed', handler: `__CHANNEL__:${id}` }],
      ['plugin:notification|registerListener', { event: 'actionPerformed', handler: `__CHANNEL__:${id}` }],
    ], 'register calls');
    check(listener instanceof p.window.__SHELL__.core.PluginListener, 'a PluginListener');
    await listener.unregister();
    same(calls[2], ['plugin:notification|remove_listener', { event: 'actionPerformed', channelId: id }], 'unregister');
    // When both registrations fail, the call rejects and the channel is dropped.
    let dropped;
    p.window.__SHELL__.mocks.mockIPC((cmd, args) => {
      dropped = args.handler.id;
      throw 'refused';
    });
    same(await settle(p.window.__SHELL__.core.addPluginListener('x', 'e', () => {})), { error: 'refused' }, 'both fail');
    same(p.internals.callbacks.has(dropped), false, 'channel callback kept');
    p.window.__SHELL__.mocks.clearMocks();
    await p.window.__SHELL__.core.invoke('real');
    same(p.fetches.map((f) => f.url), ['ipc://localhost/real'], 'real bridge after clearMocks');
  },

  async 'the global interface wraps commands by family'() {
    const p = page();
    const shell = p.window.__SHELL__;
    same(Object.keys(shell).sort(), ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray',
      'webview', 'webviewWindow', 'window'], 'namespaces');
    same(p.window.__SHELL_IIFE__ === shell, true, 'global variable');
    const rows = [
      [() => shell.window.close(), 'plugin:window|close', '{}'],
      [() => shell.app.getName(), 'plugin:app|name', '{}'],
      [() => shell.path.join({ paths: ['a'] }), 'plugin:path|join', '{"paths":["a"]}'],
      [() => shell.core.invoke('plugin:a|b'), 'plugin:a|b', '{}'],
      [() => shell.core.checkPermissions('notification'), 'plugin:notification|check_permissions', '{}'],
      [() => shell.core.requestPermissions('notification'), 'plugin:notification|request_permissions', '{}'],
      [() => new shell.core.Resource(5).close(), 'plugin:resources|close', '{"rid":5}'],
      [() => p.window.print(), 'plugin:webview|print', '{}'],
    ];
    for (const [call, command, body] of rows) {
      const before = p.fetches.length;
      await call();
      same([decodeURIComponent(p.fetches[before].url), p.fetches[before].body], [`ipc://localhost/${command}`, body],
        `call of ${command}`);
    }
    same([shell.core.isShell(), shell.core.SERIALIZE_TO_IPC_FN, new shell.core.Resource(3).rid],
      [true, '__SHELL_TO_IPC_KEY__', 3], 'core values');
    for (const family of Object.keys(shell)) {
      if (family === 'core' || family === 'mocks') continue;
      check(Object.keys(shell[family]).length > 0, `${family} has wrappers`);
    }
  },

  async 'a transformed callback of the global interface is kept unless asked'() {
    const p = page();
    const id = p.window.__SHELL__.core.transformCallback(() => {});
    p.internals.runCallback(id, 1);
    same(p.internals.callbacks.has(id), true, 'kept by default');
    const once = p.window.__SHELL__.core.transformCallback(() => {}, true);
    p.internals.runCallback(once, 1);
    same(p.internals.callbacks.has(once), false, 'dropped when once');
  },
};

(async () => {
  for (const [name, run] of Object.entries(cases)) {
    try {
      await run();
      console.log(JSON.stringify({ name, ok: true }));
    } catch (failure) {
      console.log(JSON.stringify({ name, ok: false, message: String(failure && failure.stack || failure) }));
    }
  }
  console.log(JSON.stringify({ done: true }));
})();
