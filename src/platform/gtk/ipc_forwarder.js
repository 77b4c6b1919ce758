// Runs in the shell's own script world of the top frame, where page scripts
// cannot reach it, and passes each bridge message of the page's window.ipc
// (src/scripts/ipc_entry.js) on to the native "ipc" handler. The entry
// reaches this script only through a detached element made here and handed
// to it at document start, before any page script runs, so what arrives on
// the element comes from the top document's own scripts: frames run neither
// script, and no page script can find the element. The native side is told
// so, with the top document's address.
//
// All of it goes as one string: a line saying the top window sent it, a
// line for its origin, one for its address, then the message as it came. A
// string crosses to the native side far more cheaply than an object, which
// is rebuilt there and read member by member. Neither an origin nor an
// address can hold a line break, so the message after them needs no
// escaping.
//
// The native side answers each message by its reply, a text this script
// hands back the same way, as an event on the element, for the entry to
// read. A message left unanswered gets no text, and the page nothing.
(function () {
  'use strict';
  var PORT_EVENT = 'veltrano-ipc-port';
  var ASK_EVENT = 'veltrano-ipc-ask';
  var TAKEN_EVENT = 'veltrano-ipc-taken';
  var MESSAGE_EVENT = 'veltrano-ipc-message';
  var ANSWER_EVENT = 'veltrano-ipc-answer';

  var handler = window.webkit.messageHandlers.ipc;
  var port = document.createElement('veltrano-ipc');
  // A document keeps its origin for its whole life; its address may change.
  var head = '1\n' + window.location.origin + '\n';
  // One event carries every answer, filled in afresh each time: an event a
  // call (and its wrapper in the page's world) was a good part of what a
  // call cost. An answer that arrives while it is out, from inside a
  // callback that waits on a nested loop, gets an event of its own.
  var answerEvent = new CustomEvent(ANSWER_EVENT);
  function ignore() {}

  port.addEventListener(MESSAGE_EVENT, function (event) {
    var message = event.detail;
    if (typeof message !== 'string') return;
    handler.postMessage(head + window.location.href + '\n' + message).then(answer, ignore);
  });

  function answer(text) {
    if (typeof text !== 'string') return;
    var event = answerEvent || new CustomEvent(ANSWER_EVENT);
    answerEvent = null;
    event.initCustomEvent(ANSWER_EVENT, false, false, text);
    try {
      port.dispatchEvent(event);
    } finally {
      // A large answer is not kept until the next one comes.
      event.initCustomEvent(ANSWER_EVENT, false, false, null);
      answerEvent = event;
    }
  }

  // The entry may have run first and asked already, or run later and ask
  // then: announce now, and once more when asked, until the entry has it.
  function announce() {
    window.dispatchEvent(new MouseEvent(PORT_EVENT, { relatedTarget: port }));
  }
  port.addEventListener(TAKEN_EVENT, function () {
    window.removeEventListener(ASK_EVENT, announce);
  }, { once: true });
  window.addEventListener(ASK_EVENT, announce);
  announce();
})();
