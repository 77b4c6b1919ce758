// Hands some link clicks to the opener: a primary click on an anchor with
// target "_blank", or any Control- or Shift-click, for web, mail and
// telephone addresses. Listens on window in the bubble phase, so every
// listener of the target and the document has had its say first; a click
// they cancelled is left alone.
window.addEventListener('click', function (e) {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  // The composed path reaches into shadow trees.
  var a = e.composedPath().find(function (n) {
    return typeof n.nodeName === 'string' && n.nodeName.toUpperCase() === 'A';
  });
  if (!a || !a.href) return;
  if (a.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
  var url;
  try {
    url = new URL(a.href);
  } catch (_) {
    return;
  }
  if (__TEMPLATE_OUTGOING_PROTOCOLS__.indexOf(url.protocol) < 0) return;
  e.preventDefault();
  window.__SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url: url.href });
});
