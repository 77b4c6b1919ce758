#include "platform/gtk/gtk_find_bar.h"

#include <utility>

namespace veltrano::platform::gtk {
namespace {

constexpr const char* previous_tooltip = "Previous match";
constexpr const char* next_tooltip = "Next match";
// step() wraps current_ by its own arithmetic, so it relies on WRAP_AROUND: without it the number
// would go round while the highlight stayed at the last match.
constexpr guint find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  // A click leaves the typing where it was.
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view, StatusText status_text, StatusObserver on_status)
    : view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      status_text_(std::move(status_text)),
      on_status_(std::move(on_status)) {
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_widget_show(box_);
}

// The bar is made the first time the user asks to find something: most runs
// never do, and its widgets and icons would otherwise be made, and kept,
// while the first page is loading.
void FindBar::build() {
  entry_ = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 28);
  status_ = gtk_label_new("");
  GtkWidget* previous = icon_button("go-up-symbolic", previous_tooltip);
  GtkWidget* next = icon_button("go-down-symbolic", next_tooltip);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), status_, FALSE, FALSE, 6);

  bar_ = gtk_search_bar_new();
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_container_add(GTK_CONTAINER(bar_), row);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));
  gtk_box_pack_start(GTK_BOX(box_), bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(box_), bar_, 0);
  gtk_widget_show_all(bar_);
  connections_.emplace_back(entry_, "search-changed", G_CALLBACK(on_search_changed), this);
  connections_.emplace_back(entry_, "activate", G_CALLBACK(on_activate), this);
  connections_.emplace_back(entry_, "key-press-event", G_CALLBACK(on_entry_key), this);
  // The entry's own Ctrl+G and Ctrl+Shift+G.
  connections_.emplace_back(entry_, "next-match", G_CALLBACK(on_next), this);
  connections_.emplace_back(entry_, "previous-match", G_CALLBACK(on_previous), this);
  connections_.emplace_back(next, "clicked", G_CALLBACK(on_next), this);
  connections_.emplace_back(previous, "clicked", G_CALLBACK(on_previous), this);
  // Esc in the entry and the close button both end the search mode.
  connections_.emplace_back(bar_, "notify::search-mode-enabled", G_CALLBACK(on_mode_changed), this);
  connections_.emplace_back(finder_, "counted-matches", G_CALLBACK(on_counted), this);
  connections_.emplace_back(finder_, "found-text", G_CALLBACK(on_found), this);
  connections_.emplace_back(finder_, "failed-to-find-text", G_CALLBACK(on_not_found), this);
}

// connections_ is declared last and so destroyed first, which ends the handlers before the members
// they reach through `this` go.
FindBar::~FindBar() = default;

void FindBar::open() {
  if (!bar_) build();
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::step(bool forward) {
  if (!bar_ || !gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_))) {
    open();
    return;
  }
  if (!counted_ || total_ == 0) return;
  if (forward) {
    webkit_find_controller_search_next(finder_);
    current_ = current_ % total_ + 1;
  } else {
    webkit_find_controller_search_previous(finder_);
    current_ = (current_ + total_ - 2) % total_ + 1;
  }
  show_status();
}

void FindBar::search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  // Forgets the previous text's result, so neither show_status() nor step() uses it while the new
  // answers are pending. A current_ of 0 means no position yet.
  counted_ = false;
  total_ = 0;
  current_ = 0;
  if (!text || !*text) {
    webkit_find_controller_search_finish(finder_);
    gtk_label_set_text(GTK_LABEL(status_), "");
    shown_.clear();
    return;
  }
  // Counting and finding are separate requests with separate answers; show_status() stays silent
  // until a total is known, whichever comes first.
  webkit_find_controller_count_matches(finder_, text, find_options, G_MAXUINT);
  webkit_find_controller_search(finder_, text, find_options, G_MAXUINT);
}

void FindBar::show_status() {
  if (!counted_) return;
  // The first match is the one the search landed on.
  if (total_ > 0 && current_ == 0) current_ = 1;
  const std::string text = status_text_ ? status_text_(current_, total_) : std::string();
  gtk_label_set_text(GTK_LABEL(status_), text.c_str());
  // The observer hears only changes: a step is followed by WebKit's own found signal, which would
  // otherwise report the same words twice.
  if (on_status_ && text != shown_) on_status_(text);
  shown_ = text;
}

void FindBar::on_search_changed(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->search(); }

void FindBar::on_activate(GtkEntry*, gpointer self) { static_cast<FindBar*>(self)->step(true); }

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  // Shift+Enter steps back; the entry would take it for Enter.
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                     event->keyval == GDK_KEY_ISO_Enter;
  // The mask drops lock keys, so Shift+Enter still works with Caps Lock on, while Ctrl+Shift+Enter
  // does not match.
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (!enter || modifiers != GDK_SHIFT_MASK) return FALSE;
  static_cast<FindBar*>(self)->step(false);
  return TRUE;
}

void FindBar::on_next(GtkWidget*, gpointer self) { static_cast<FindBar*>(self)->step(true); }
void FindBar::on_previous(GtkWidget*, gpointer self) { static_cast<FindBar*>(self)->step(false); }

void FindBar::on_mode_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // The property also changes on opening, which needs nothing here.
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_))) return;
  // Closed: the highlights go and the page has the keyboard again.
  webkit_find_controller_search_finish(self->finder_);
  gtk_widget_grab_focus(GTK_WIDGET(self->view_));
  // Forgotten so that the same status is reported again after the bar reopens.
  self->shown_.clear();
  if (self->on_status_) self->on_status_("");
}

void FindBar::on_counted(WebKitFindController*, guint count, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->counted_ = true;
  self->total_ = count;
  self->show_status();
}

void FindBar::on_found(WebKitFindController*, guint, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // Only a new search starts at 1; after a step the position is already set.
  if (self->current_ == 0) self->current_ = 1;
  self->show_status();
}

void FindBar::on_not_found(WebKitFindController*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // No match is itself a count of zero, so the status can show without waiting for on_counted.
  self->counted_ = true;
  self->total_ = 0;
  self->show_status();
}

}  // namespace veltrano::platform::gtk
