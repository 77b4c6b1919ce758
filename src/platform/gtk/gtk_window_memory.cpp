/*
 * Carries a window's size, place, maximised and full-screen state and zoom from one run to the
 * next through a key file. restore() seeds snapshot_ from the stored values; later window and zoom
 * events go through settle_later(), whose timer calls take_snapshot() and then write(). A close
 * request takes the same two steps at once, without waiting for the timer. dirty_ says that
 * snapshot_ may differ from the file, and write() does nothing while it is unset.
 */
#include "platform/gtk/gtk_window_memory.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cerrno>
#include <expected>
#include <string>

namespace veltrano::platform::gtk {
namespace {

using GKeyFilePtr = Owner<GKeyFile, g_key_file_unref>;
using GStrvPtr = Owner<gchar*, g_strfreev>;

std::string state_path(const WindowMemory& memory) {
  GCharPtr path(g_build_filename(g_get_user_state_dir(), memory.folder_name.c_str(), memory.file_name.c_str(), nullptr));
  return path.get();
}

StoredState read_state(const std::string& path) {
  StoredState stored{.location = path};
  // A missing file returns with kind at its default and no problem text, which keeps a first run
  // apart from a file that exists but cannot be loaded.
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return stored;
  GKeyFilePtr file(g_key_file_new());
  GErrorPtr error;
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, out_ptr(error))) {
    stored.kind = StoredState::Kind::unreadable;
    stored.problem = error ? error->message : "cannot read it";
    return stored;
  }
  stored.kind = StoredState::Kind::read;
  // A file without the group gives a null list, which the loop guard below takes as no keys.
  GStrvPtr keys(g_key_file_get_keys(file.get(), state_group, nullptr, nullptr));
  for (gchar** key = keys.get(); key && *key; ++key) {
    GCharPtr value(g_key_file_get_value(file.get(), state_group, *key, nullptr));
    if (value) stored.values[*key] = value.get();
  }
  return stored;
}

// Writes the file whole (a new file renamed over the old one), in a folder
// only the user can enter.
std::expected<void, std::string> write_state(const std::string& path, const StoredValues& values) {
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  // A folder that already exists counts as success, so this can run before each write.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0)
    return std::unexpected("cannot create " + std::string(folder.get()) + ": " + g_strerror(errno));
  // Starts from an empty key file, not the stored one, so a key absent from `values` disappears
  // from the file.
  GKeyFilePtr file(g_key_file_new());
  for (const auto& [key, value] : values) g_key_file_set_value(file.get(), state_group, key.c_str(), value.c_str());
  GErrorPtr error;
  if (!g_key_file_save_to_file(file.get(), path.c_str(), out_ptr(error)))
    return std::unexpected(error ? std::string(error->message) : "cannot write " + path);
  return {};
}

std::vector<ScreenArea> work_areas(GdkDisplay* display) {
  std::vector<ScreenArea> areas;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    areas.push_back({area.x, area.y, area.width, area.height});
  }
  return areas;
}

// Wayland lets no client place its windows.
bool can_place_windows(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(display);
#else
  (void)display;
  return false;
#endif
}

}  // namespace

// Keeps a reference to `memory`, which must outlive the adapter. Handlers of one signal run in the
// order they were connected, so the adapter has to be built before whatever else may stop
// delete-event.
WindowMemoryAdapter::WindowMemoryAdapter(GtkWindow* window, WebKitWebView* view, const WindowMemory& memory)
    : window_(window), view_(view), memory_(memory), path_(state_path(memory)) {
  connections_.emplace_back(window_, "configure-event", G_CALLBACK(changed), this);
  connections_.emplace_back(window_, "window-state-event", G_CALLBACK(changed), this);
  connections_.emplace_back(view_, "notify::zoom-level", G_CALLBACK(zoom_changed), this);
  // Before the close is held back for the page: the window is as the user
  // left it now, not as it is while it goes.
  connections_.emplace_back(window_, "delete-event", G_CALLBACK(closing), this);
  connections_.emplace_back(window_, "destroy", G_CALLBACK(destroyed), this);
}

WindowMemoryAdapter::~WindowMemoryAdapter() {
  // window_ is null once the toplevel was destroyed; then the last snapshot is all there is to
  // write.
  if (window_) take_snapshot();
  write();
  connections_.clear();
  // The timer's callback holds a bare `this`, so it must not outlive the adapter.
  if (settle_) g_source_remove(settle_);
}

void WindowMemoryAdapter::restore() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  const StoredState stored = read_state(path_);
  const WindowPlacement placement = memory_.restore(stored, work_areas(display), can_place_windows(display));
  gtk_window_set_default_size(window_, placement.width, placement.height);
  // A place counts when both coordinates are there; otherwise the window manager chooses.
  if (placement.x && placement.y) {
    gtk_window_set_position(window_, GTK_WIN_POS_NONE);
    gtk_window_move(window_, *placement.x, *placement.y);
  }
  if (placement.maximized) gtk_window_maximize(window_);
  if (placement.fullscreen) gtk_window_fullscreen(window_);
  webkit_web_view_set_zoom_level(view_, placement.zoom);
  // What is restored is what is kept until the window says otherwise: a
  // window that opens maximised keeps its normal size for later.
  snapshot_ = {.width = placement.width,
               .height = placement.height,
               .x = placement.x,
               .y = placement.y,
               .maximized = placement.maximized,
               .fullscreen = placement.fullscreen,
               .zoom = placement.zoom};
  // Setting the zoom above can come back through zoom_changed and set the flag. The values have
  // just come from the memory, so they need no write yet.
  dirty_ = false;
}

gboolean WindowMemoryAdapter::changed(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WindowMemoryAdapter*>(self)->settle_later();
  return FALSE;
}

void WindowMemoryAdapter::zoom_changed(GObject*, GParamSpec*, gpointer self) {
  static_cast<WindowMemoryAdapter*>(self)->settle_later();
}

// Writes now because the program may end before the timer fires. Returning FALSE passes the event
// on to the handlers that may still refuse the close.
gboolean WindowMemoryAdapter::closing(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowMemoryAdapter*>(data);
  self->take_snapshot();
  self->write();
  return FALSE;
}

// Writes the last snapshot without taking a new one, as the window is already being torn down.
// Clearing the pointers tells the destructor not to touch it.
void WindowMemoryAdapter::destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<WindowMemoryAdapter*>(data);
  self->write();
  self->window_ = nullptr;
  self->view_ = nullptr;
}

void WindowMemoryAdapter::settle_later() {
  dirty_ = true;
  // Each event restarts the wait: with the 500 ms delay, events at 0, 200 and 400 ms lead to one
  // write at about 900 ms.
  if (settle_) g_source_remove(settle_);
  settle_ = g_timeout_add(static_cast<guint>(state_settle_delay.count()),
                          [](gpointer data) -> gboolean {
                            auto* self = static_cast<WindowMemoryAdapter*>(data);
                            // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten
                            // first; otherwise a later g_source_remove would be given an id that
                            // no longer exists.
                            self->settle_ = 0;
                            self->take_snapshot();
                            self->write();
                            return G_SOURCE_REMOVE;
                          },
                          this);
}

void WindowMemoryAdapter::take_snapshot() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // Before the window is mapped there is nothing real to read, and the restored snapshot stands.
  if (!gdk || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return;
  const GdkWindowState state = gdk_window_get_state(gdk);
  if (state & GDK_WINDOW_STATE_ICONIFIED) return;  // neither size nor place mean anything now
  // Starts from the previous snapshot so that fields not read below keep their values. A window of
  // 800x600 that is then maximised stays 800x600 in the snapshot, with maximized set, and can
  // return to that size in a later run.
  WindowSnapshot next = snapshot_;
  next.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
  next.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
  // A tiled window has a size imposed by the desktop, so it is not taken as the user's normal
  // size.
  const bool tiled = state & GDK_WINDOW_STATE_TILED;
  if (!next.maximized && !next.fullscreen && !tiled) {
    gtk_window_get_size(window_, &next.width, &next.height);
    if (can_place_windows(gtk_widget_get_display(GTK_WIDGET(window_)))) {
      int x = 0, y = 0;
      gtk_window_get_position(window_, &x, &y);
      next.x = x;
      next.y = y;
    }
  }
  if (view_) next.zoom = webkit_web_view_get_zoom_level(view_);
  snapshot_ = next;
  dirty_ = true;
}

void WindowMemoryAdapter::write() {
  if (!dirty_ || snapshot_.width <= 0 || snapshot_.height <= 0) return;
  // Cleared before the attempt, so a failed write is reported once and not tried again until
  // something sets the flag anew.
  dirty_ = false;
  if (auto written = write_state(path_, memory_.remember(snapshot_)); !written && memory_.not_kept) {
    memory_.not_kept(written.error());
  }
}

}  // namespace veltrano::platform::gtk
