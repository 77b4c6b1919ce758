// Drag regions: a primary press on an element marked data-shell-drag-region
// asks the window to start a move; a double click on one toggles
// maximisation. Rejections of both commands are left to the console.
(function () {
  'use strict';
  var ATTRIBUTE = 'data-shell-drag-region';
  var CLICKABLE_TAGS = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'];
  var CLICKABLE_ROLES = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'];

  function invoke(command) {
    return window.__SHELL_INTERNALS__.invoke(command);
  }

  function isClickable(element) {
    if (CLICKABLE_TAGS.indexOf(element.tagName) >= 0) return true;
    var editable = element.getAttribute('contenteditable');
    if (editable !== null && editable !== 'false') return true;
    var tabIndex = element.getAttribute('tabindex');
    if (tabIndex !== null && tabIndex !== '-1') return true;
    return CLICKABLE_ROLES.indexOf(element.getAttribute('role')) >= 0;
  }

  // Walks from the innermost element outwards; the first element that
  // decides, decides.
  function isOnDragRegion(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var element = path[i];
      if (!(element instanceof HTMLElement)) continue;
      var value = element.getAttribute(ATTRIBUTE);
      if (value === null) {
        if (isClickable(element)) return false;
        continue;
      }
      if (value === 'false') return false;
      if (value === 'deep') return true;
      // An empty or "true" mark covers the element itself, not its children.
      if ((value === '' || value === 'true') && i === 0) return true;
    }
    return false;
  }

  // Where the second press of a double click happened; the release must be
  // at the same spot for the double click to count.
  var pressX = null;
  var pressY = null;

  document.addEventListener('mousedown', function (event) {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !isOnDragRegion(event)) return;
    if (event.detail === 2) {
      pressX = event.clientX;
      pressY = event.clientY;
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    invoke('plugin:window|start_dragging');
  });

  document.addEventListener('mouseup', function (event) {
    if (event.button !== 0 || event.detail !== 2) return;
    if (event.clientX !== pressX || event.clientY !== pressY || !isOnDragRegion(event)) return;
    invoke('plugin:window|internal_toggle_maximize');
  });
})();
