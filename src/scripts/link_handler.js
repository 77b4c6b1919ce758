// Placeholder until the link handler lands: installs nothing.
(function () {
  'use strict';
})();
