/*
 * Puts a web view's permission requests to the shell's hooks and carries out the verdict. A
 * request becomes a neutral description, and the decide hook either answers it on the spot or has
 * it wait in a queue of questions. The front question is shown in an info bar; the user's click
 * answers every request held under it, and the rest of the queue is then decided afresh. Leaving
 * the page refuses whatever still waits. State queries take a separate path through their own hook
 * and never touch the queue.
 */
#include "platform/gtk/gtk_permissions.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace veltrano::platform::gtk {
namespace {

// What WebKit's request asks for; nothing for the kinds the shell leaves
// to WebKit's own answer (refused).
std::optional<PermissionRequest> neutral_request(WebKitWebView* view, WebKitPermissionRequest* request) {
  PermissionRequest neutral;
  // The view may have no address yet; page_address then keeps its default. The address is stored
  // with a held request, so a later second decision still sees the page that asked.
  if (const char* uri = webkit_web_view_get_uri(view)) neutral.page_address = uri;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // A screen shared with its sound is still one question: the screen.
    if (webkit_user_media_permission_is_for_display_device(media)) {
      neutral.kinds.add(Permission::screen);
    } else {
      // One request can ask for both devices, so both kinds may be set and are decided together.
      if (webkit_user_media_permission_is_for_video_device(media)) neutral.kinds.add(Permission::camera);
      if (webkit_user_media_permission_is_for_audio_device(media)) neutral.kinds.add(Permission::microphone);
    }
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    neutral.kinds.add(Permission::location);
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    neutral.kinds.add(Permission::clipboard);
  } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    neutral.kinds.add(Permission::pointer_lock);
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    neutral.kinds.add(Permission::device_info);
  } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    neutral.kinds.add(Permission::website_data);
    auto* access = WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request);
    const char* site = webkit_website_data_access_permission_request_get_requesting_domain(access);
    neutral.requesting_site = site ? site : "";
  } else {
    return std::nullopt;
  }
  return neutral;
}

// Requests held for one question. A page that asks again and again while
// the question shows has had its answer: beyond this many, the rest are
// refused at once instead of piling up.
constexpr std::size_t waiting_limit = 64;

void apply(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

}  // namespace

PermissionBar::PermissionBar(WebKitWebView* view, PermissionHooks hooks,
                             std::function<void(const std::string&)> on_question)
    : view_(view), hooks_(std::move(hooks)), on_question_(std::move(on_question)) {
  // A new widget's reference is floating. Sinking it gives this object a reference of its own, so
  // the box stays valid whatever its container does, until the destructor releases it.
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref_sink(box_);
  connections_.emplace_back(view_, "permission-request", G_CALLBACK(on_request), this);
  connections_.emplace_back(view_, "query-permission-state", G_CALLBACK(on_query), this);
}

PermissionBar::~PermissionBar() {
  // Disconnected first, so no new request can enter the queue while it is being emptied.
  connections_.clear();
  page_left();
  g_object_unref(box_);
}

gboolean PermissionBar::on_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<PermissionBar*>(data);
  auto neutral = neutral_request(view, request);
  if (!neutral) return FALSE;
  self->settle(request, *neutral);
  // With a bar already up, a new question waits behind it; the queue is empty here if the request
  // was answered at once.
  if (!self->bar_ && !self->questions_.empty()) self->show_first();
  return TRUE;
}

gboolean PermissionBar::on_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  auto* self = static_cast<PermissionBar*>(data);
  if (!self->hooks_.query) return FALSE;
  const char* name = webkit_permission_state_query_get_name(query);
  GCharPtr origin(webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
  const auto state = self->hooks_.query(name ? name : "", origin ? origin.get() : "");
  if (!state) return FALSE;
  switch (*state) {
    case PermissionState::granted:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
      break;
    case PermissionState::denied:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
      break;
    case PermissionState::prompt:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_PROMPT);
      break;
  }
  return TRUE;
}

// Answers at once, or joins the question it waits for, or queues a new one.
void PermissionBar::settle(WebKitPermissionRequest* request, const PermissionRequest& asked) {
  if (!hooks_.decide) {
    webkit_permission_request_deny(request);
    return;
  }
  PermissionVerdict verdict = hooks_.decide(asked);
  if (verdict.action != PermissionVerdict::Action::ask) {
    // Anything but allow refuses.
    apply(request, verdict.action == PermissionVerdict::Action::allow);
    return;
  }
  // The request is answered after the signal handler has returned, so it needs a reference of its
  // own.
  Pending pending{HeldRequest(WEBKIT_PERMISSION_REQUEST(g_object_ref(request))), asked};
  for (auto& question : questions_) {
    // Requests are joined by equal verdicts, not by equal requests. The question on show is
    // compared too, so a late request can still share its answer.
    if (question.verdict == verdict) {
      // The limit counts per question: with 64 requests held, the 65th is refused and the
      // reference just taken is released.
      if (question.pending.size() >= waiting_limit) {
        webkit_permission_request_deny(request);
        return;
      }
      question.pending.push_back(std::move(pending));
      return;
    }
  }
  Question question{.verdict = std::move(verdict), .pending = {}};
  question.pending.push_back(std::move(pending));
  questions_.push_back(std::move(question));
}

// Needs a non-empty queue and no bar on show.
void PermissionBar::show_first() {
  const Question& question = questions_.front();
  bar_ = gtk_info_bar_new();
  // If GTK destroys the bar along with its window, this sets bar_ to null, so hide() does not
  // touch a dead widget.
  g_object_add_weak_pointer(G_OBJECT(bar_), reinterpret_cast<gpointer*>(&bar_));
  auto* info_bar = GTK_INFO_BAR(bar_);
  gtk_info_bar_set_message_type(info_bar, GTK_MESSAGE_QUESTION);
  GtkWidget* label = gtk_label_new(question.verdict.question.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(info_bar)), label);
  gtk_info_bar_add_button(info_bar, hooks_.block_label.c_str(), GTK_RESPONSE_REJECT);
  gtk_info_bar_add_button(info_bar, hooks_.allow_label.c_str(), GTK_RESPONSE_ACCEPT);
  response_ = SignalConnection(bar_, "response", G_CALLBACK(on_response), this);
  gtk_box_pack_start(GTK_BOX(box_), bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(bar_);
  if (on_question_) on_question_(question.verdict.question);
}

void PermissionBar::hide() {
  response_.disconnect();
  if (!bar_) return;
  GtkWidget* bar = bar_;
  // Must come while bar_ still holds the widget's address, and before the destroy.
  g_object_remove_weak_pointer(G_OBJECT(bar_), reinterpret_cast<gpointer*>(&bar_));
  bar_ = nullptr;
  gtk_widget_destroy(bar);
}

void PermissionBar::on_response(GtkInfoBar*, gint response, gpointer data) {
  auto* self = static_cast<PermissionBar*>(data);
  // Any other response leaves the question on show and its requests waiting.
  if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) self->answer(response == GTK_RESPONSE_ACCEPT);
}

void PermissionBar::answer(bool allowed) {
  if (questions_.empty()) return;
  // Taken off the queue before any hook runs or request is answered, so nothing arriving meanwhile
  // can join a question already decided.
  Question answered = std::move(questions_.front());
  questions_.pop_front();
  hide();
  // Told before the waiting requests are decided again, so that decide can take this answer into
  // account.
  if (hooks_.answered) hooks_.answered(answered.verdict.asked, allowed);
  for (auto& pending : answered.pending) apply(pending.request.get(), allowed);
  // The answer may settle questions still waiting (the same kind, asked
  // with another); the others come back in their order.
  auto waiting = std::move(questions_);
  // A moved-from deque has no guaranteed content, and settle() below appends to this one while the
  // local copy is walked. With B and C waiting, if B is now allowed and C must still be asked, the
  // queue ends as C alone.
  questions_.clear();
  for (auto& question : waiting) {
    for (auto& pending : question.pending) settle(pending.request.get(), pending.asked);
  }
  if (!questions_.empty()) show_first();
}

// The answered hook is not called, since the user decided nothing.
void PermissionBar::page_left() {
  auto waiting = std::move(questions_);
  questions_.clear();
  hide();
  for (auto& question : waiting) {
    for (auto& pending : question.pending) webkit_permission_request_deny(pending.request.get());
  }
}

}  // namespace veltrano::platform::gtk
