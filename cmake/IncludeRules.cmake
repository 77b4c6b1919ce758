# Which folders of src/ each folder may include from: the direction of the
# house, as data. CheckIncludes.cmake reads it at configure time, and
# veltrano_link_by_rules (VeltranoHelpers.cmake) links each folder's library
# to the libraries of exactly these folders, so the two cannot drift apart.
# A folder is named by its path under src/; "platform" is the interface only;
# "gtk_scripts" is the GTK layer's own embedded scripts (no folder of src/).
set(VELTRANO_INCLUDE_RULES
  "support: support"
  "url: url"
  "urlpattern: urlpattern url support"
  "scripts: scripts"
  "pages: pages scripts support"
  "platform: platform url support"
  "platform/freedesktop: platform/freedesktop platform url support"
  "platform/testing: platform/testing platform url support"
  "platform/gtk: platform/gtk gtk_scripts scripts platform/freedesktop platform url support"
  "bridge: bridge platform scripts urlpattern url support"
  "notifications: notifications platform url support"
  "downloads: downloads notifications platform url support"
  "opener: opener support"
  "menu: menu platform"
  "shell: shell bridge notifications downloads opener menu pages scripts platform urlpattern url support"
  "app: app shell platform/gtk platform/freedesktop platform"
)

# The toolkit's headers (GTK, GDK, WebKitGTK): only these folders may include
# them. GIO and GLib are no toolkit and stay allowed in platform/freedesktop.
set(VELTRANO_TOOLKIT_HEADERS "gtk/" "gdk/" "webkit2/" "JavaScriptCore/")
set(VELTRANO_TOOLKIT_FOLDERS "platform/gtk" "app")
