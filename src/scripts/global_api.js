// The global page interface: the bridge helpers that need no grant (core),
// page-side fakes for tests (mocks), and one namespace of command wrappers
// per command family, listed in COMMANDS.
var __SHELL_IIFE__ = (function () {
  'use strict';
  var internals = window.__SHELL_INTERNALS__;
  var SERIALIZE_TO_IPC_FN = '__SHELL_TO_IPC_KEY__';

  // Each namespace's wrappers, as [function name, command within the family].
  var COMMANDS = {
    app: [['getName', 'name'], ['getVersion', 'version'], ['getIdentifier', 'identifier'],
          ['defaultWindowIcon', 'default_window_icon']],
    dpi: [['scaleFactor', 'scale_factor']],
    event: [['listen', 'listen'], ['unlisten', 'unlisten'], ['emit', 'emit'], ['emitTo', 'emit_to']],
    image: [['fromBytes', 'from_bytes'], ['fromPath', 'from_path'], ['rgba', 'rgba'], ['size', 'size']],
    menu: [['create', 'new'], ['append', 'append'], ['popup', 'popup'], ['setAsAppMenu', 'set_as_app_menu']],
    path: [['resolveDirectory', 'resolve_directory'], ['resolve', 'resolve'], ['normalize', 'normalize'],
           ['join', 'join'], ['dirname', 'dirname'], ['extname', 'extname'], ['basename', 'basename'],
           ['isAbsolute', 'is_absolute']],
    tray: [['create', 'new'], ['setIcon', 'set_icon'], ['setTooltip', 'set_tooltip'], ['setVisible', 'set_visible']],
    webview: [['print', 'print'], ['getAll', 'get_all_webviews'], ['setZoom', 'set_webview_zoom'],
              ['create', 'create_webview']],
    webviewWindow: [['getAll', 'get_all'], ['create', 'create']],
    window: [['startDragging', 'start_dragging'], ['toggleMaximize', 'toggle_maximize'], ['close', 'close'],
             ['setTitle', 'set_title'], ['minimize', 'minimize'], ['getAll', 'get_all_windows']],
  };

  // What every wrapper calls. The bridge object's own members are read-only,
  // so the mocks swap these instead.
  var bridge = {};
  function useRealBridge() {
    bridge.invoke = internals.invoke;
    bridge.transformCallback = internals.transformCallback;
    bridge.unregisterCallback = internals.unregisterCallback;
    bridge.convertFileSrc = internals.convertFileSrc;
  }
  useRealBridge();

  function invoke(cmd, args, options) {
    return bridge.invoke(cmd, args === undefined ? {} : args, options);
  }
  function pluginCommand(plugin, command) {
    return 'plugin:' + plugin + '|' + command;
  }

  // Receives a stream of values from a command. Messages carry an index and
  // may arrive out of order; they reach `onmessage` in index order. An end
  // marker closes the channel once every message before it has arrived.
  class Channel {
    #next = 0;
    #waiting = new Map();
    #end = null;

    constructor(onmessage) {
      this.onmessage = onmessage || function () {};
      this.id = bridge.transformCallback((delivery) => this.#receive(delivery));
    }

    #receive(delivery) {
      if (delivery.end) {
        if (delivery.index === this.#next) this.#close();
        else this.#end = delivery.index;
        return;
      }
      if (delivery.index !== this.#next) {
        this.#waiting.set(delivery.index, delivery.message);
        return;
      }
      this.#deliver(delivery.message);
      while (this.#waiting.has(this.#next)) {
        var message = this.#waiting.get(this.#next);
        this.#waiting.delete(this.#next);
        this.#deliver(message);
      }
      if (this.#next === this.#end) this.#close();
    }

    // Advances first, so a throwing handler does not stall the stream.
    #deliver(message) {
      this.#next++;
      this.onmessage(message);
    }

    #close() {
      bridge.unregisterCallback(this.id);
    }

    [SERIALIZE_TO_IPC_FN]() {
      return '__CHANNEL__:' + this.id;
    }

    toJSON() {
      return this[SERIALIZE_TO_IPC_FN]();
    }
  }

  class PluginListener {
    constructor(plugin, event, channelId) {
      this.plugin = plugin;
      this.event = event;
      this.channelId = channelId;
    }

    unregister() {
      return invoke(pluginCommand(this.plugin, 'remove_listener'), { event: this.event, channelId: this.channelId });
    }
  }

  async function addPluginListener(plugin, event, handler) {
    var channel = new Channel(handler);
    var args = { event: event, handler: channel };
    try {
      await invoke(pluginCommand(plugin, 'register_listener'), args);
    } catch (_) {
      try {
        await invoke(pluginCommand(plugin, 'registerListener'), args);
      } catch (failure) {
        bridge.unregisterCallback(channel.id);
        throw failure;
      }
    }
    return new PluginListener(plugin, event, channel.id);
  }

  class Resource {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    close() {
      return invoke('plugin:resources|close', { rid: this.#rid });
    }
  }

  var core = {
    invoke: invoke,
    transformCallback: function (callback, once) {
      return bridge.transformCallback(callback, once === undefined ? false : once);
    },
    convertFileSrc: function (filePath, protocol) {
      return bridge.convertFileSrc(filePath, protocol === undefined ? 'asset' : protocol);
    },
    Channel: Channel,
    PluginListener: PluginListener,
    addPluginListener: addPluginListener,
    Resource: Resource,
    checkPermissions: function (plugin) {
      return invoke(pluginCommand(plugin, 'check_permissions'));
    },
    requestPermissions: function (plugin) {
      return invoke(pluginCommand(plugin, 'request_permissions'));
    },
    isShell: function () {
      return !!globalThis.isShell;
    },
    SERIALIZE_TO_IPC_FN: SERIALIZE_TO_IPC_FN,
  };

  var mocks = {
    // Answers every call with `handler(cmd, args, options)` instead of the
    // native side; a throw or a rejected promise rejects the call.
    mockIPC: function (handler) {
      bridge.invoke = function (cmd, args, options) {
        return Promise.resolve().then(function () {
          return handler(cmd, args, options);
        });
      };
    },
    mockConvertFileSrc: function (convert) {
      bridge.convertFileSrc = convert;
    },
    clearMocks: useRealBridge,
  };

  // Plain loops that call nothing: the same small function called once per
  // wrapper, forty-odd times, would be hot enough for the engine to start
  // its compiler thread while the page is still loading.
  var api = { core: core, mocks: mocks };
  var families = Object.keys(COMMANDS);
  for (let f = 0; f < families.length; f++) {
    const family = families[f];
    const rows = COMMANDS[family];
    const namespace = {};
    for (let r = 0; r < rows.length; r++) {
      const command = 'plugin:' + family + '|' + rows[r][1];
      namespace[rows[r][0]] = function (args) {
        return invoke(command, args);
      };
    }
    api[family] = namespace;
  }
  return api;
})();
window.__SHELL__ = __SHELL_IIFE__;
