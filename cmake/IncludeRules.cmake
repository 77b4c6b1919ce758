# Which folders of src/ each folder may include from: the direction of the
# house, as data. CheckIncludes.cmake reads it; the CMake links follow it.
# A folder is named by its path under src/; "platform" is the interface only.
set(VELTRANO_INCLUDE_RULES
  "support: support"
  "url: url"
  "urlpattern: urlpattern url"
  "scripts: scripts"
  "pages: pages scripts support"
  "platform: platform url support"
  "platform/freedesktop: platform/freedesktop platform url support"
  "platform/testing: platform/testing platform url support"
  "platform/gtk: platform/gtk gtk_scripts scripts platform/freedesktop platform url support"
  "bridge: bridge platform scripts urlpattern url support"
  "notifications: notifications platform url support"
  "opener: opener support"
  "menu: menu platform"
  "lib: lib bridge notifications opener menu pages scripts platform urlpattern url support"
  "app: app lib platform/gtk platform/freedesktop platform"
)
