// The opener's page API, attached as `opener` on the global page interface
// when that interface is present.
if (window.__SHELL__) {
  var __SHELL_PLUGIN_OPENER__ = (function () {
    'use strict';
    function invoke(command, args) {
      return window.__SHELL_INTERNALS__.invoke(command, args);
    }
    return {
      openUrl: async function (url, application) {
        await invoke('plugin:opener|open_url', { url: url, with: application });
      },
      openPath: async function (path, application) {
        await invoke('plugin:opener|open_path', { path: path, with: application });
      },
      revealItemInDir: async function (paths) {
        return invoke('plugin:opener|reveal_item_in_dir', {
          paths: typeof paths === 'string' ? [paths] : paths,
        });
      },
    };
  })();
  Object.defineProperty(window.__SHELL__, 'opener', { value: __SHELL_PLUGIN_OPENER__ });
}
