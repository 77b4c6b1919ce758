// Printing goes through the bridge; the returned promise tells the page how
// it went.
window.print = function () {
  return window.__SHELL_INTERNALS__.invoke('plugin:webview|print');
};
