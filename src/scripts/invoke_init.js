// Sends bridge messages to the native side: over the "ipc" custom scheme
// while it works, over window.ipc once it has failed in this document.
//
// The invoke key stays a constant of this closure; no page object holds it,
// and nothing a page can replace or watch ever touches it. Everything it
// passes through is taken here, before any page script runs (fetch, JSON
// serialisation, window.ipc), or is an object made here that inherits
// nothing, so no getter or setter a page adds to a prototype is run with it.
// Only the page's own values (the payload, its headers) go through the
// page's objects.
(function () {
  'use strict';
  var INVOKE_KEY = __TEMPLATE_INVOKE_KEY__;
  var INVOKE_KEY_JSON = JSON.stringify(INVOKE_KEY);
  var TO_IPC_KEY = '__SHELL_TO_IPC_KEY__';
  var FALLBACK_WARNING = 'IPC custom protocol failed, Shell will now use the postMessage interface instead';
  // The header names the bridge sets, in lower case as Headers gives them.
  var CONTENT_TYPE = 'content-type';
  var CALLBACK_HEADER = 'shell-callback';
  var ERROR_HEADER = 'shell-error';
  var KEY_HEADER = 'shell-invoke-key';

  var internals = window.__SHELL_INTERNALS__;
  var fetchOnce = window.fetch.bind(window);
  var stringify = JSON.stringify;
  var HeadersType = window.Headers;
  var isView = ArrayBuffer.isView;
  var isArray = Array.isArray;
  var assign = Object.assign;
  var entry = window.ipc;
  // Set by the first network-level failure, never cleared: the rest of this
  // document's calls go by post-message.
  var customSchemeFailed = false;
  // The options of a call that gave none, written once by the serialiser:
  // most calls give none, and making the object and serialising it with the
  // replacer at every call was a good part of what a call cost the page.
  var NO_OPTIONS_JSON = stringify({ __proto__: null, customProtocolIpcBlocked: false });
  var NO_OPTIONS_BLOCKED_JSON = stringify({ __proto__: null, customProtocolIpcBlocked: true });

  function toIpcValue(key, value) {
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && TO_IPC_KEY in value) return value[TO_IPC_KEY]();
    return value;
  }

  // Byte buffers and arrays go as bytes; everything else as JSON text.
  function encode(value) {
    if (value instanceof ArrayBuffer || isView(value)) {
      return { __proto__: null, contentType: 'application/octet-stream', data: value };
    }
    // NOTE: an array is a list of byte values. Handed to fetch as it is, it
    // would be sent as its comma-joined text instead.
    if (isArray(value)) {
      return { __proto__: null, contentType: 'application/octet-stream', data: Uint8Array.from(value) };
    }
    return { __proto__: null, contentType: 'application/json', data: stringify(value, toIpcValue) };
  }

  // `text` with the member `name` (a JSON key and colon) added; as JSON
  // leaves out a member whose value it cannot write, so does this.
  function withMember(text, name, json) {
    if (json === undefined) return text;
    return (text === '{' ? text : text + ',') + name + json;
  }

  // The call's options with the transport's flag added, as JSON text.
  function optionsJson(options) {
    if (options == null) return customSchemeFailed ? NO_OPTIONS_BLOCKED_JSON : NO_OPTIONS_JSON;
    return stringify(assign({}, options, { customProtocolIpcBlocked: customSchemeFailed }), toIpcValue);
  }

  function sendByMessage(message) {
    // Written out member by member with nothing but the + operator: the key
    // is joined to the text here and never becomes a member of an object the
    // serialiser could hand to the page (a toJSON, a replacer, a getter), nor
    // meets a string method a page could replace.
    var text = withMember('{', '"cmd":', stringify(message.cmd));
    text = withMember(text, '"callback":', stringify(message.callback));
    text = withMember(text, '"error":', stringify(message.error));
    text = withMember(text, '"options":', optionsJson(message.options));
    text = withMember(text, '"payload":', stringify(message.payload, toIpcValue));
    text = withMember(text, '"__SHELL_INVOKE_KEY__":', INVOKE_KEY_JSON);
    entry.postMessage(text + '}');
  }

  function readBody(response) {
    var type = (response.headers.get('content-type') || '').split(',')[0];
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  // The request's headers as a record that inherits nothing: the caller's
  // own (read through Headers, as fetch would), then the bridge's, which
  // win. fetch reads a record's own members only.
  function requestHeaders(message, contentType) {
    var headers = { __proto__: null };
    var own = message.options && message.options.headers;
    if (own) {
      new HeadersType(own).forEach(function (value, name) {
        headers[name] = value;
      });
    }
    headers[CONTENT_TYPE] = contentType;
    headers[CALLBACK_HEADER] = '' + message.callback;
    headers[ERROR_HEADER] = '' + message.error;
    headers[KEY_HEADER] = INVOKE_KEY;
    return headers;
  }

  function sendByScheme(message) {
    var body = encode(message.payload);
    var init = { __proto__: null, method: 'POST', body: body.data, headers: requestHeaders(message, body.contentType) };
    fetchOnce(internals.convertFileSrc(message.cmd, 'ipc'), init)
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
    __proto__: null,
    value: function (message) {
      if (customSchemeFailed) sendByMessage(message);
      else sendByScheme(message);
    },
  });
})();
