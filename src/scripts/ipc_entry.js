// The post-message transport's entry. The native handler lives in a script
// world of the shell's own, out of page scripts' reach, where a forwarder
// tells the top document's messages from those of frames. The two scripts
// meet once, at document start, before any page script runs: the forwarder
// hands over a detached element of its making, and messages travel from
// then on as events on that element, which no page script can find. So no
// call, and no invoke key inside one, ever passes the window's "message"
// event or anything else a page can listen to or replace.
//
// Answers come back the same way, as events on the element (see
// bridge/message_answer.h for their form), and are read here with what
// this script kept at document start, so that no function a page replaced
// or watches later is asked to read one.
//
// The two scripts may run in either order: this one asks, the forwarder
// announces; whichever comes second completes the meeting, and neither
// leaves a listener behind once it is done.
(function () {
  'use strict';
  var PORT_EVENT = 'veltrano-ipc-port'; // from the forwarder; relatedTarget is the element
  var ASK_EVENT = 'veltrano-ipc-ask';
  var TAKEN_EVENT = 'veltrano-ipc-taken'; // on the element, once this side has it
  var MESSAGE_EVENT = 'veltrano-ipc-message';
  var ANSWER_EVENT = 'veltrano-ipc-answer'; // on the element, from the forwarder

  var CustomEventType = window.CustomEvent;
  var EventType = window.Event;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var freeze = Object.freeze;
  var apply = Reflect.apply;
  var parse = JSON.parse;
  var detailOf = Object.getOwnPropertyDescriptor(CustomEventType.prototype, 'detail').get;
  var initDetail = Function.prototype.call.bind(CustomEventType.prototype.initCustomEvent);
  var noArguments = freeze([]);
  var send = null;
  // One event carries every message, filled in afresh each time: making an
  // event (and its wrapper in the forwarder's world) per call was a good
  // part of what a call cost the page. A message sent while it is out, which
  // nothing does today, gets an event of its own.
  var messageEvent = new CustomEventType(MESSAGE_EVENT);

  // [id, value] settles a call, as window.__SHELL_INTERNALS__.runCallback(id,
  // value) would; a string reports a message that could not be read. What
  // a callback throws stays here, as it would in an evaluated script.
  function receiveAnswer(event) {
    try {
      var answer = parse(apply(detailOf, event, noArguments));
      if (typeof answer === 'string') {
        console.error(answer);
      } else {
        window.__SHELL_INTERNALS__.runCallback(answer[0], answer[1]);
      }
    } catch (ignored) {
      // nobody to tell
    }
  }

  function takePort(event) {
    if (send) return;
    var port = event.relatedTarget;
    window.removeEventListener(PORT_EVENT, takePort);
    port.addEventListener(ANSWER_EVENT, receiveAnswer);
    send = dispatch.bind(port);
    send(new EventType(TAKEN_EVENT));
  }
  window.addEventListener(PORT_EVENT, takePort);
  window.dispatchEvent(new EventType(ASK_EVENT));

  Object.defineProperty(window, 'ipc', {
    __proto__: null,
    value: freeze({
      postMessage: function (message) {
        // Without the forwarder there is nobody to send to.
        if (!send) return;
        // Made with what was taken at document start, so no function a page
        // replaced later is handed the message; the event lets go of it
        // once the forwarder has it.
        var event = messageEvent || new CustomEventType(MESSAGE_EVENT);
        messageEvent = null;
        initDetail(event, MESSAGE_EVENT, false, false, message);
        try {
          send(event);
        } finally {
          initDetail(event, MESSAGE_EVENT, false, false, null);
          messageEvent = event;
        }
      },
    }),
  });
})();
