// Sends bridge messages to the native side: over the "ipc" custom scheme
// while it works, over window.ipc once it has failed in this document.
// The invoke key stays a constant of this closure; no page object holds it.
(function () {
  'use strict';
  var INVOKE_KEY = __TEMPLATE_INVOKE_KEY__;
  var TO_IPC_KEY = '__SHELL_TO_IPC_KEY__';
  var FALLBACK_WARNING = 'IPC custom protocol failed, Shell will now use the postMessage interface instead';

  var internals = window.__SHELL_INTERNALS__;
  // Taken at install time: a page that wraps fetch must neither see the key
  // in the request headers nor be able to break the bridge.
  var fetchOnce = window.fetch.bind(window);
  var entry = window.ipc;
  // Set by the first network-level failure, never cleared: the rest of this
  // document's calls go by post-message.
  var customSchemeFailed = false;

  function toIpcValue(key, value) {
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && TO_IPC_KEY in value) return value[TO_IPC_KEY]();
    return value;
  }

  // Byte buffers and arrays go as bytes; everything else as JSON text.
  function encode(value) {
    if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) {
      return { contentType: 'application/octet-stream', data: value };
    }
    // NOTE: an array is a list of byte values. Handed to fetch as it is, it
    // would be sent as its comma-joined text instead.
    if (Array.isArray(value)) return { contentType: 'application/octet-stream', data: Uint8Array.from(value) };
    return { contentType: 'application/json', data: JSON.stringify(value, toIpcValue) };
  }

  function sendByMessage(message) {
    var options = Object.assign({}, message.options, { customProtocolIpcBlocked: customSchemeFailed });
    var envelope = {
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: options,
      payload: message.payload,
      __SHELL_INVOKE_KEY__: INVOKE_KEY,
    };
    entry.postMessage(encode(envelope).data);
  }

  function readBody(response) {
    var type = (response.headers.get('content-type') || '').split(',')[0];
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  function sendByScheme(message) {
    var body = encode(message.payload);
    var headers = new Headers((message.options && message.options.headers) || {});
    headers.set('Content-Type', body.contentType);
    headers.set('Shell-Callback', String(message.callback));
    headers.set('Shell-Error', String(message.error));
    headers.set('Shell-Invoke-Key', INVOKE_KEY);
    fetchOnce(internals.convertFileSrc(message.cmd, 'ipc'), { method: 'POST', body: body.data, headers: headers })
      .then(function (response) {
        var id = response.headers.get('Shell-Response') === 'ok' ? message.callback : message.error;
        return readBody(response).then(function (value) {
          return { id: id, value: value };
        });
      })
      // Delivery sits outside the failure branch: a callback that throws
      // must not send the call a second time.
      .then(
        function (answer) {
          internals.runCallback(answer.id, answer.value);
        },
        function (failure) {
          console.warn(FALLBACK_WARNING, failure);
          customSchemeFailed = true;
          sendByMessage(message);
        });
  }

  Object.defineProperty(internals, 'postMessage', {
    value: function (message) {
      if (customSchemeFailed) sendByMessage(message);
      else sendByScheme(message);
    },
  });
})();
