#pragma once
// The window's find bar: GTK's search bar above the web view, searching the
// page with WebKit's find controller, case-insensitively and round the end.
// It says where the user is among the matches ("3 of 12") in words the
// shell gives it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::gtk {

class FindBar {
 public:
  using StatusText = std::function<std::string(std::size_t current, std::size_t total)>;
  using StatusObserver = std::function<void(const std::string&)>;

  // `view` goes below the bar in content(); both live as long as the window.
  FindBar(WebKitWebView* view, StatusText status_text, StatusObserver on_status);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar and the view, for the window to hold.
  GtkWidget* content() const { return box_; }

  // Shows the bar with its text selected, ready to type over.
  void open();
  // To the next or previous match; opens the bar when it is closed.
  void step(bool forward);

 private:
  static void on_search_changed(GtkSearchEntry*, gpointer self);
  static void on_activate(GtkEntry*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_next(GtkWidget*, gpointer self);
  static void on_previous(GtkWidget*, gpointer self);
  static void on_mode_changed(GObject*, GParamSpec*, gpointer self);
  static void on_counted(WebKitFindController*, guint count, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);

  void build();
  void search();
  void show_status();

  WebKitWebView* view_;
  WebKitFindController* finder_;
  StatusText status_text_;
  StatusObserver on_status_;
  GtkWidget* box_ = nullptr;  // owned by the window it is added to
  GtkWidget* bar_ = nullptr;  // made on first use
  GtkWidget* entry_ = nullptr;
  GtkWidget* status_ = nullptr;
  std::size_t total_ = 0;
  std::size_t current_ = 0;
  bool counted_ = false;  // the count of the current text has come in
  std::string shown_;     // the status on screen
  std::vector<SignalConnection> connections_;
};

}  // namespace veltrano::platform::gtk
