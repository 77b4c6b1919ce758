// Runs in the shell's own script world of the top frame, where page scripts
// cannot reach it. The page's window.ipc posts each bridge message to its
// own window as { __VELTRANO_IPC__: text }; this passes such messages on to
// the native "ipc" handler together with what the native side needs to tell
// the top document's own messages from those of frames inside it: whether
// the top window itself sent it, the sender's origin, and the top
// document's address.
//
// They go as one string, a line for each of the three and then the message
// as it came: a string crosses to the native side far more cheaply than an
// object, which is rebuilt there and read member by member. Neither an
// origin nor an address can hold a line break, so the message after them
// needs no escaping.
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.ipc;
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (typeof data !== 'object' || data === null) return;
    var message = data.__VELTRANO_IPC__;
    if (typeof message !== 'string') return;
    var fromTop = event.source === window ? '1' : '0';
    handler.postMessage(fromTop + '\n' + event.origin + '\n' + window.location.href + '\n' + message);
  });
})();
