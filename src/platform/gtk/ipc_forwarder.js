// Runs in the shell's own script world of the top frame, where page scripts
// cannot reach it. The page's window.ipc posts each bridge message to its
// own window as { __VELTRANO_IPC__: text }; this passes such messages on to
// the native "ipc" handler together with what the native side needs to tell
// the top document's own messages from those of frames inside it: whether
// the top window itself sent it, the sender's origin, and the top
// document's address.
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.ipc;
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (typeof data !== 'object' || data === null) return;
    var message = data.__VELTRANO_IPC__;
    if (typeof message !== 'string') return;
    handler.postMessage({
      message: message,
      fromTop: event.source === window,
      origin: event.origin,
      href: window.location.href,
    });
  });
})();
