// Keeps the frames of this document to the addresses the shell allows
// them. WebKitGTK does not say which frame a navigation is for, so the
// engine itself refuses frame loads elsewhere, redirects included, before
// anyone is asked: by a Content-Security-Policy of this document, added to
// whatever policy the page has of its own.
//
// Runs at document start in every frame, in the shell's own script world.
// A policy is read only from a meta element inside the head, and the parser
// has made no head yet, so one is lent for the moment: the policy stays
// once read, and the document is left as it was. Both are made as XHTML
// elements, which they are in an HTML document anyway, so that an SVG or
// other XML document gets a real head and meta element too. (Where the
// engine still ignores them, the navigation hook opens nothing that no user
// asked for.)
(function () {
  'use strict';
  var root = document.documentElement;
  if (!root) return;
  var xhtml = 'http://www.w3.org/1999/xhtml';
  var meta = document.createElementNS(xhtml, 'meta');
  meta.httpEquiv = 'Content-Security-Policy';
  meta.content = __TEMPLATE_SUBFRAME_POLICY__;
  var head = document.head;
  if (head) {
    head.appendChild(meta);
    head.removeChild(meta);
    return;
  }
  head = document.createElementNS(xhtml, 'head');
  head.appendChild(meta);
  root.insertBefore(head, root.firstChild);
  root.removeChild(head);
})();
