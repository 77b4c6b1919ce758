// Stands in for the web Notification interface: constructing a notification
// sends it to the native "notify" command, and the permission questions go to
// the native permission commands. The cached permission lives in this
// closure, out of the page's reach.
(function () {
  'use strict';
  var IS_WINDOWS = __TEMPLATE_windows__;
  var permissionValue = 'default';
  var internalWrite = false;

  function invoke(command, args) {
    return window.__SHELL_INTERNALS__.invoke(command, args === undefined ? {} : args);
  }

  // Writes through whatever Notification the page has at this moment.
  function setPermission(value) {
    internalWrite = true;
    try {
      window.Notification.permission = value;
    } finally {
      internalWrite = false;
    }
  }

  window.Notification = function (title, options) {
    var opts = options || {};
    opts.title = title;
    if (typeof opts === 'object') Object.freeze(opts);
    invoke('plugin:notification|notify', { options: opts });
  };

  window.Notification.requestPermission = function () {
    return invoke('plugin:notification|request_permission').then(function (answer) {
      setPermission(answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer);
      return answer;
    });
  };

  Object.defineProperty(window.Notification, 'permission', {
    enumerable: true,
    get: function () {
      return permissionValue;
    },
    set: function (value) {
      if (!internalWrite) throw new Error('Readonly property');
      permissionValue = value;
    },
  });

  // Not awaited: the page's own scripts run meanwhile and see "default".
  (window.Notification.permission !== 'default' || IS_WINDOWS
    ? Promise.resolve(window.Notification.permission === 'granted')
    : invoke('plugin:notification|is_permission_granted')
  ).then(function (granted) {
    setPermission(granted === null ? 'default' : granted ? 'granted' : 'denied');
  });
})();
