// The notification part of the global page interface, attached as
// `notification` on it when that interface is present. Sending and the
// permission questions go through the page's current Notification.
if (window.__SHELL__) {
  var __SHELL_PLUGIN_NOTIFICATION__ = (function () {
    'use strict';
    var PLUGIN = 'notification';

    function invoke(command, args) {
      return window.__SHELL_INTERNALS__.invoke('plugin:' + PLUGIN + '|' + command, args === undefined ? {} : args);
    }

    // Both directions: name to number and number to name.
    function twoWay(pairs) {
      var table = {};
      Object.keys(pairs).forEach(function (name) {
        table[name] = pairs[name];
        table[pairs[name]] = name;
      });
      return table;
    }

    class Schedule {
      constructor(at, interval, every) {
        this.at = at;
        this.interval = interval;
        this.every = every;
      }
      static at(date, repeating = false, allowWhileIdle = false) {
        return { at: { date: date, repeating: repeating, allowWhileIdle: allowWhileIdle }, interval: undefined, every: undefined };
      }
      static interval(interval, allowWhileIdle = false) {
        return { at: undefined, interval: { interval: interval, allowWhileIdle: allowWhileIdle }, every: undefined };
      }
      static every(kind, count, allowWhileIdle = false) {
        return { at: undefined, interval: undefined, every: { interval: kind, count: count, allowWhileIdle: allowWhileIdle } };
      }
    }

    var ScheduleEvery = {
      Year: 'year', Month: 'month', TwoWeeks: 'twoWeeks', Week: 'week',
      Day: 'day', Hour: 'hour', Minute: 'minute', Second: 'second',
    };
    var Importance = twoWay({ None: 0, Min: 1, Low: 2, Default: 3, High: 4 });
    var Visibility = twoWay({ Secret: -1, Private: 0, Public: 1 });

    // Messages on the channel go to the handler; the listener object can
    // later remove the registration.
    async function addListener(event, handler) {
      var channel = new window.__SHELL__.core.Channel(handler);
      var args = { event: event, handler: channel };
      var registration;
      try {
        registration = invoke('register_listener', args);
      } catch (_) {
        registration = invoke('registerListener', args);
      }
      await registration;
      return {
        plugin: PLUGIN,
        event: event,
        channelId: channel.id,
        unregister: function () {
          return invoke('remove_listener', { event: event, channelId: channel.id });
        },
      };
    }

    return {
      sendNotification: function (options) {
        if (typeof options === 'string') new window.Notification(options);
        else new window.Notification(options.title, options);
      },
      requestPermission: async function () {
        return window.Notification.requestPermission();
      },
      isPermissionGranted: async function () {
        if (window.Notification.permission !== 'default') return window.Notification.permission === 'granted';
        return invoke('is_permission_granted');
      },
      active: async function () {
        return invoke('get_active');
      },
      pending: async function () {
        return invoke('get_pending');
      },
      cancel: async function (notifications) {
        await invoke('cancel', { notifications: notifications });
      },
      cancelAll: async function () {
        await invoke('cancel');
      },
      removeActive: async function (notifications) {
        await invoke('remove_active', { notifications: notifications });
      },
      removeAllActive: async function () {
        await invoke('remove_active');
      },
      registerActionTypes: async function (types) {
        await invoke('register_action_types', { types: types });
      },
      createChannel: async function (channel) {
        await invoke('create_channel', Object.assign({}, channel));
      },
      removeChannel: async function (id) {
        await invoke('delete_channel', { id: id });
      },
      channels: async function () {
        return invoke('listChannels');
      },
      onAction: function (handler) {
        return addListener('actionPerformed', handler);
      },
      onNotificationReceived: function (handler) {
        return addListener('notification', handler);
      },
      Schedule: Schedule,
      ScheduleEvery: ScheduleEvery,
      Importance: Importance,
      Visibility: Visibility,
    };
  })();
  Object.defineProperty(window.__SHELL__, 'notification', { value: __SHELL_PLUGIN_NOTIFICATION__ });
}
