// The bridge object's functions: the dispatch pattern, the callback
// registry, invoke, and the event dispatch function.
(function () {
  'use strict';
  var internals = window.__SHELL_INTERNALS__;
  var CHANNEL_FETCH_COMMAND = __TEMPLATE_CHANNEL_FETCH_COMMAND__;
  var CHANNEL_ID_HEADER = __TEMPLATE_CHANNEL_ID_HEADER__;
  var randomValues = window.crypto.getRandomValues.bind(window.crypto);
  var defineProperty = Object.defineProperty;

  // The descriptor inherits nothing: no "get" or "writable" a page gave
  // every object can slip into it.
  function define(target, name, value) {
    defineProperty(target, name, { __proto__: null, value: value });
  }

  function deepFreeze(object) {
    Object.getOwnPropertyNames(object).forEach(function (name) {
      var member = object[name];
      if (member !== null && typeof member === 'object') deepFreeze(member);
    });
    return Object.freeze(object);
  }

  // The pattern picks how messages reach the native side; only direct
  // dispatch exists.
  define(internals, '__SHELL_PATTERN__', deepFreeze(__TEMPLATE_PATTERN__));

  define(internals, 'ipc', Object.freeze(function (message) {
    var pattern = internals.__SHELL_PATTERN__.pattern;
    if (pattern === 'brownfield') {
      internals.postMessage(message);
    } else {
      console.error('unknown bridge pattern "' + pattern + '": message dropped');
    }
  }));

  define(internals, 'convertFileSrc', function (filePath, protocol) {
    if (protocol === undefined) protocol = 'asset';
    return protocol + '://localhost/' + encodeURIComponent(filePath);
  });

  var callbacks = new Map();
  define(internals, 'callbacks', callbacks);

  function unregisterCallback(id) {
    callbacks.delete(id);
  }
  define(internals, 'unregisterCallback', unregisterCallback);

  // Ids are drawn from the system's random source a batch at a time: a
  // buffer per id was most of what a call left for the collector. An id
  // still in use is drawn again: with a thousand calls in flight, a 32-bit
  // draw meets a live one about once in a few hundred thousand calls, and
  // the second callback would take the first one's place, leaving that
  // call waiting for ever.
  var ids = new Uint32Array(64);
  var nextId = ids.length;
  function randomId() {
    var id;
    do {
      if (nextId === ids.length) {
        randomValues(ids);
        nextId = 0;
      }
      id = ids[nextId++];
    } while (callbacks.has(id));
    return id;
  }

  function transformCallback(callback, once) {
    var id = randomId();
    callbacks.set(id, function (data) {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }
  define(internals, 'transformCallback', transformCallback);

  define(internals, 'runCallback', function (id, data) {
    var callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn("Couldn't find callback id " + id + '. This happens when the page is reloaded while a native ' +
                   'operation is still pending; the result is dropped.');
    }
  });

  // The native side calls this for a channel message too large to travel
  // inside a script: it fetches the message stored under `dataId` and hands
  // it to the channel as message `index`.
  define(internals, 'fetchChannelData', function (dataId, channelId, index) {
    var headers = {};
    headers[CHANNEL_ID_HEADER] = String(dataId);
    internals.invoke(CHANNEL_FETCH_COMMAND, null, { headers: headers })
      .then(function (response) {
        internals.runCallback(channelId, { message: response, index: index });
      })
      .catch(console.error);
  });

  // Calls made before `ipc` exists wait here; a 50 ms poll sends them, in
  // order, once it does.
  var queue = [];
  var polling = false;

  function send(message) {
    if (internals.ipc) {
      internals.ipc(message);
      return;
    }
    queue.push(message);
    if (polling) return;
    polling = true;
    var timer = setInterval(function () {
      if (!internals.ipc) return;
      clearInterval(timer);
      polling = false;
      var waiting = queue;
      queue = [];
      waiting.forEach(function (queued) {
        internals.ipc(queued);
      });
    }, 50);
  }

  define(internals, 'invoke', function (cmd, payload, options) {
    if (payload === undefined) payload = {};
    return new Promise(function (resolve, reject) {
      // Whichever answer comes takes both ids away. Each is in use before
      // the next is drawn, so the two differ.
      var failure;
      var success = randomId();
      callbacks.set(success, function (value) {
        unregisterCallback(success);
        unregisterCallback(failure);
        resolve(value);
      });
      failure = randomId();
      callbacks.set(failure, function (value) {
        unregisterCallback(success);
        unregisterCallback(failure);
        reject(value);
      });
      try {
        send({ cmd: cmd, callback: success, error: failure, payload: payload, options: options });
      } catch (thrown) {
        // A payload that cannot be encoded never leaves the page.
        unregisterCallback(success);
        unregisterCallback(failure);
        reject(thrown);
      }
    });
  });

  // Delivers an event to the listeners named by `ids`. The event commands
  // that would fill the listener table are not granted, so it stays empty.
  define(window, __TEMPLATE_EVENT_DISPATCH_NAME__, function (event, ids) {
    var table = window[__TEMPLATE_EVENT_LISTENERS_NAME__];
    var listeners = table && table[event.event];
    if (!listeners) return;
    ids.forEach(function (id) {
      var listener = listeners[id];
      if (!listener) return;
      event.id = id;
      internals.runCallback(listener.handlerId, event);
    });
  });
})();
