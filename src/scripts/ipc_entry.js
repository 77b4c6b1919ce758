// The post-message transport's entry. The native side listens for window
// "message" events in a world of its own, where it can tell the top
// document's messages from those of sub-frames, so the entry posts to the
// window itself. postMessage is taken now, before any page script could
// replace it and read the calls that pass through.
(function () {
  var post = window.postMessage.bind(window);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (message) {
        post({ __VELTRANO_IPC__: message }, '*');
      },
    }),
  });
})();
