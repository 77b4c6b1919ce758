#include "platform/gtk/gtk_close_guard.h"

#include <functional>
#include <memory>
#include <string>

namespace veltrano::platform::gtk {
namespace {

std::string with_name(std::string_view text) {
  std::string out(text);
  const char* name = g_get_application_name();
  if (auto at = out.find("{name}"); at != std::string::npos) out.replace(at, 6, name ? name : "");
  return out;
}

// The page's question, held until the user answers it or the window goes:
// WebKit waits for the answer, and an unanswered question counts as Stay.
struct HeldQuestion {
  WebKitScriptDialog* dialog;
  std::function<void(bool leave)> on_answer;
  bool answered = false;

  void answer(bool leave) {
    if (answered) return;
    answered = true;
    webkit_script_dialog_confirm_set_confirmed(dialog, leave);
    webkit_script_dialog_close(dialog);
    if (on_answer) on_answer(leave);
  }
  ~HeldQuestion() {
    if (!answered) {
      answered = true;
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      webkit_script_dialog_close(dialog);
    }
    webkit_script_dialog_unref(dialog);
  }
};

}  // namespace

CloseGuard::CloseGuard(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  connections_.emplace_back(window_, "delete-event", G_CALLBACK(delete_event), this);
  connections_.emplace_back(view_, "close", G_CALLBACK(page_agreed), this);
  connections_.emplace_back(view_, "script-dialog", G_CALLBACK(script_dialog), this);
  connections_.emplace_back(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                              // Gone by another way: nothing is left to close.
                              auto* self = static_cast<CloseGuard*>(data);
                              self->stop_deadline();
                              if (self->close_idle_) g_source_remove(self->close_idle_);
                              self->close_idle_ = 0;
                              self->state_ = State::closing;
                            }),
                            this);
}

CloseGuard::~CloseGuard() {
  connections_.clear();
  stop_deadline();
  if (close_idle_) g_source_remove(close_idle_);
  if (question_) gtk_widget_destroy(question_);
}

gboolean CloseGuard::delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  switch (self->state_) {
    case State::closing:      // about to go
    case State::asking_page:
      return TRUE;  // already asked; the answer or the deadline decides
    case State::open:
      break;
  }
  if (self->question_) {
    gtk_window_present(GTK_WINDOW(self->question_));
    return TRUE;
  }
  self->state_ = State::asking_page;
  self->start_deadline();
  // The answer comes as the view's "close" (leave) or as the page's
  // question; a page without a guard agrees at once.
  webkit_web_view_try_close(self->view_);
  return TRUE;
}

void CloseGuard::page_agreed(WebKitWebView*, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  self->stop_deadline();
  self->close_soon();
}

gboolean CloseGuard::script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  static_cast<CloseGuard*>(data)->ask_user(dialog);
  return TRUE;
}

void CloseGuard::ask_user(WebKitScriptDialog* dialog) {
  // The page has answered in time; the user takes as long as they need.
  stop_deadline();
  if (question_) gtk_widget_destroy(question_);
  const std::string primary = with_name(leave_question);
  GtkWidget* question =
      gtk_message_dialog_new(window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", primary.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "%s", std::string(leave_detail).c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(question), std::string(stay_button).c_str(), GTK_RESPONSE_CANCEL,
                         std::string(leave_button).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  // Staying is the safe answer, and what Escape or closing the question means.
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(question), primary.c_str());
  question_ = question;

  auto held = std::make_unique<HeldQuestion>(webkit_script_dialog_ref(dialog), [this](bool leave) { answered(leave); });
  g_signal_connect_data(question, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                          static_cast<HeldQuestion*>(data)->answer(response == GTK_RESPONSE_ACCEPT);
                          gtk_widget_destroy(GTK_WIDGET(d));
                        }),
                        held.release(), delete_closure_data<HeldQuestion>, GConnectFlags{});
  g_signal_connect(question, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                     auto* self = static_cast<CloseGuard*>(data);
                     if (self->question_ == w) self->question_ = nullptr;
                   }),
                   this);
  gtk_widget_show(question);
}

void CloseGuard::answered(bool leave) {
  if (!leave) {
    // Stay: the close is off and the page keeps everything.
    state_ = State::open;
    return;
  }
  // Leave: WebKit now reports "close"; should the page hang from here on,
  // the deadline still closes the window.
  if (state_ == State::asking_page) start_deadline();
}

void CloseGuard::start_deadline() {
  stop_deadline();
  waited_ = std::chrono::milliseconds{0};
  deadline_ = g_timeout_add(static_cast<guint>(close_answer_deadline.count()),
                            [](gpointer data) -> gboolean {
                              auto* self = static_cast<CloseGuard*>(data);
                              self->waited_ += close_answer_deadline;
                              const bool alive = webkit_web_view_get_is_web_process_responsive(self->view_);
                              if (alive && self->waited_ < slow_page_limit) return G_SOURCE_CONTINUE;
                              self->deadline_ = 0;
                              self->close_soon();
                              return G_SOURCE_REMOVE;
                            },
                            this);
}

void CloseGuard::stop_deadline() {
  if (deadline_) g_source_remove(deadline_);
  deadline_ = 0;
}

void CloseGuard::close_soon() {
  state_ = State::closing;
  if (close_idle_) return;
  // Not from inside WebKit's signal: the view is still reporting it.
  close_idle_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<CloseGuard*>(data);
        self->close_idle_ = 0;
        gtk_widget_destroy(GTK_WIDGET(self->window_));
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace veltrano::platform::gtk
