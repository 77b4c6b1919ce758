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
  var noArguments = freeze([]);
  // Reused for every message, so a call leaves no options object behind.
  var messageInit = { __proto__: null, detail: null };
  var send = null;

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
        // The event's options inherit nothing, so no getter a page gave
        // every object is asked for one of them and handed the options;
        // the message leaves them as soon as the event holds it.
        messageInit.detail = message;
        var event = new CustomEventType(MESSAGE_EVENT, messageInit);
        messageInit.detail = null;
        send(event);
      },
    }),
  });
})();
