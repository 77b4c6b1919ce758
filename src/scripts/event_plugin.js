// Lets the page drop an event listener's callback. The listener table stays
// empty here (the event commands are not granted), so this finds nothing.
Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
  value: {
    unregisterListener: function (event, eventId) {
      var table = window[__TEMPLATE_EVENT_LISTENERS_NAME__];
      var listeners = table && table[event];
      var listener = listeners && listeners[eventId];
      if (listener) window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId);
    },
  },
});
