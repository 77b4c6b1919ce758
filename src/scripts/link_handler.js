// Keeps links and pop-ups inside the single window: foreign addresses and
// "_blank" home-domain links become navigations of the main frame, which the
// native navigation hook then allows or hands to the system browser. Links
// that offer a file (a "download" attribute, or a blob: or data: address,
// which is how pages hand out files they made) are left to the web view,
// which saves them as downloads under their names.
(function () {
  'use strict';
  if (window.__VELTRANO_DESKTOP_LINKS__) return;
  window.__VELTRANO_DESKTOP_LINKS__ = true;

  var HOME = __TEMPLATE_HOME_DOMAIN__;
  var HOME_SUFFIX = '.' + HOME;

  // Unlike the native test this ignores the scheme: anything without a
  // home-domain host name (mailto:, about:, javascript: ...) is foreign.
  function isInternal(href) {
    var host;
    try {
      host = new URL(href, window.location.href).hostname;
    } catch (e) {
      return true;
    }
    return host === HOME || host.endsWith(HOME_SUFFIX);
  }

  // A foreign link with a "download" attribute still goes to the system
  // browser: the web view would ignore the attribute and navigate anyway.
  function offersFile(anchor) {
    if (anchor.protocol === 'blob:' || anchor.protocol === 'data:') return true;
    return anchor.hasAttribute('download') && isInternal(anchor.href);
  }

  var nativeOpen = window.open.bind(window);
  window.open = function (url, target, features) {
    var href = url === null || url === undefined ? '' : String(url);
    if (href !== '' && !isInternal(href)) {
      window.location.assign(href);
      return null;
    }
    return nativeOpen(href === '' ? undefined : href, target, features);
  };

  document.addEventListener('click', function (event) {
    if (event.defaultPrevented) return;
    var anchor = event.target instanceof Element ? event.target : null;
    while (anchor && !(anchor instanceof HTMLAnchorElement && anchor.hasAttribute('href'))) {
      anchor = anchor.parentElement;
    }
    if (!anchor || offersFile(anchor)) return;
    if (!isInternal(anchor.href)) {
      event.preventDefault();
      window.location.assign(anchor.href);
    } else if (anchor.getAttribute('target') === '_blank') {
      event.preventDefault();
      window.location.assign(anchor.href);
    }
  }, true);
})();
