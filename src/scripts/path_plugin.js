// Separators of file paths and path lists on this system.
Object.defineProperty(window.__SHELL_INTERNALS__.plugins, 'path', {
  value: { sep: __TEMPLATE_PATH_SEPARATOR__, delimiter: __TEMPLATE_PATH_DELIMITER__ },
});
