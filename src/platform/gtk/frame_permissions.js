// Frames never ask the user for anything. WebKitGTK's permission requests
// do not say which frame made them, so in every frame but the top one the
// calls that would ask are refused here, before the engine is reached, as
// a page that asked and was told no. (The engine already keeps frames of
// other origins from the camera, microphone, screen and location unless
// the page lends them; this covers the rest and same-origin frames.)
//
// Runs at document start in every frame, in the page's own world, before
// any script of the frame.
(function () {
  'use strict';
  if (window === window.top) return;

  function refusal() {
    return new DOMException('The request is not allowed in a frame.', 'NotAllowedError');
  }
  function replace(owner, name, value) {
    if (!owner || typeof owner[name] !== 'function') return;
    Object.defineProperty(owner, name, {value: value, writable: false, configurable: false});
  }
  function rejected() {
    return Promise.reject(refusal());
  }

  if (window.MediaDevices) {
    replace(MediaDevices.prototype, 'getUserMedia', rejected);
    replace(MediaDevices.prototype, 'getDisplayMedia', rejected);
  }
  if (window.Clipboard) {
    replace(Clipboard.prototype, 'read', rejected);
    replace(Clipboard.prototype, 'readText', rejected);
  }
  replace(Document.prototype, 'requestStorageAccess', rejected);

  if (window.Geolocation) {
    var denied = function (onError) {
      if (typeof onError !== 'function') return;
      var error = Object.create(window.GeolocationPositionError ? GeolocationPositionError.prototype : Object.prototype);
      Object.defineProperty(error, 'code', {value: 1});
      Object.defineProperty(error, 'message', {value: 'User denied Geolocation'});
      setTimeout(function () { onError(error); }, 0);
    };
    replace(Geolocation.prototype, 'getCurrentPosition', function (onSuccess, onError) { denied(onError); });
    replace(Geolocation.prototype, 'watchPosition', function (onSuccess, onError) {
      denied(onError);
      return 0;
    });
  }

  replace(Element.prototype, 'requestPointerLock', function () {
    var doc = this.ownerDocument;
    setTimeout(function () { doc.dispatchEvent(new Event('pointerlockerror')); }, 0);
    return rejected();
  });
})();
