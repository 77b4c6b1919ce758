// Labels of the window and web view this page lives in.
Object.defineProperty(window.__SHELL_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __TEMPLATE_WINDOW_LABEL__ },
    currentWebview: { label: __TEMPLATE_WEBVIEW_LABEL__ },
  },
});
