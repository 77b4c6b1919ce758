#pragma once
// The page's permission requests, asked in the window itself: a bar above
// the page with the question and two buttons, one question at a time. A
// bar cannot be raised in a loop the way a dialog could: the same question
// asked again while it shows joins it and gets the same answer.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/permissions.h"

namespace veltrano::platform::gtk {

class PermissionBar {
 public:
  // `on_question` (may be empty) hears each question as it is shown.
  PermissionBar(WebKitWebView* view, PermissionHooks hooks, std::function<void(const std::string&)> on_question);
  ~PermissionBar();
  PermissionBar(const PermissionBar&) = delete;
  PermissionBar& operator=(const PermissionBar&) = delete;

  // The place of the bar, to pack above the web view.
  GtkWidget* widget() const { return box_; }
  // The page that asked is gone: what it asked is refused, unasked.
  void page_left();

 private:
  using HeldRequest = GObjectPtr<WebKitPermissionRequest>;
  struct Pending {
    HeldRequest request;
    PermissionRequest asked;  // decided again when another answer comes first
  };
  struct Question {
    PermissionVerdict verdict;
    std::vector<Pending> pending;  // every request waiting for this answer
  };

  static gboolean on_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static gboolean on_query(WebKitWebView*, WebKitPermissionStateQuery*, gpointer self);
  static void on_response(GtkInfoBar*, gint response, gpointer self);

  void settle(WebKitPermissionRequest* request, const PermissionRequest& asked);
  void answer(bool allowed);
  void show_first();
  void hide();

  WebKitWebView* view_;
  PermissionHooks hooks_;
  std::function<void(const std::string&)> on_question_;
  GtkWidget* box_ = nullptr;  // owned by the window once packed; kept alive here too
  GtkWidget* bar_ = nullptr;
  SignalConnection response_;
  std::deque<Question> questions_;  // the first one is on show
  std::vector<SignalConnection> connections_;
};

}  // namespace veltrano::platform::gtk
