// navigator.setAppBadge and navigator.clearAppBadge, which the engine lacks:
// on pages of the home domain the count goes over the bridge to the
// application's launcher icon. Other pages get nothing; the bridge would
// refuse them anyway.
(function () {
  'use strict';
  var HOME = __TEMPLATE_HOME_DOMAIN__;
  var COMMAND = __TEMPLATE_BADGE_COMMAND__;
  var host = location.hostname;
  if (location.protocol !== 'https:' || (host !== HOME && !host.endsWith('.' + HOME))) return;
  var internals = window.__SHELL_INTERNALS__;
  if (!internals) return;
  var invoke = internals.invoke;

  // The argument is an [EnforceRange] unsigned long long: anything that is
  // not a finite number in range is a TypeError, fractions are cut off.
  function toCount(contents) {
    var number = +contents;  // throws a TypeError of its own for BigInt and Symbol
    if (!isFinite(number)) throw new TypeError('setAppBadge: the count must be a finite number');
    number = Math.trunc(number);
    if (number < 0 || number > Number.MAX_SAFE_INTEGER) {
      throw new TypeError('setAppBadge: the count must be from 0 to ' + Number.MAX_SAFE_INTEGER);
    }
    return number;
  }

  function send(count) {
    return invoke(COMMAND, { count: count }).then(function () {});
  }

  function setAppBadge(contents) {
    var count;
    try {
      // No argument sets a badge without a number; 0 clears it.
      count = contents === undefined ? null : toCount(contents);
    } catch (error) {
      return Promise.reject(error);
    }
    return send(count);
  }

  function clearAppBadge() {
    return send(0);
  }

  [['setAppBadge', setAppBadge], ['clearAppBadge', clearAppBadge]].forEach(function (entry) {
    Object.defineProperty(Navigator.prototype, entry[0], {
      value: entry[1],
      writable: false,
      configurable: false,
      enumerable: true,
    });
  });
})();
