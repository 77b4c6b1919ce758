// Keeps the frames of this document to the addresses the shell allows
// them. WebKitGTK does not say which frame a navigation is for, so the
// engine itself refuses frame loads elsewhere, redirects included, before
// anyone is asked: by a Content-Security-Policy of this document, added to
// whatever policy the page has of its own.
//
// Runs at document start in every frame, in the shell's own script world.
// A policy is read only from a meta element inside the head, and the parser
// has made no head yet, so one is lent for the moment: the policy stays
// once read, and the document is left as it was.
(function () {
  'use strict';
  var root = document.documentElement;
  if (!root) return;
  var meta = document.createElement('meta');
  meta.httpEquiv = 'Content-Security-Policy';
  meta.content = __TEMPLATE_SUBFRAME_POLICY__;
  var head = document.head;
  if (head) {
    head.appendChild(meta);
    head.removeChild(meta);
    return;
  }
  head = document.createElement('head');
  head.appendChild(meta);
  root.insertBefore(head, root.firstChild);
  root.removeChild(head);
})();
