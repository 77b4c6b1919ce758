#include "platform/gtk/gtk_shortcuts.h"

#include <cmath>

#include "platform/gtk/gtk_find_bar.h"
#include "platform/gtk/gtk_page_recovery.h"

namespace veltrano::platform::gtk {
namespace {

// The modifiers of a key press as the bindings count them. Shift is left
// out where it only made the symbol (plus is Shift+equal on many layouts),
// and kept where the symbol is a letter (Ctrl+Shift+R) or would be the
// same without it (Shift+F5).
unsigned modifiers_of(const GdkEventKey* event) {
  const auto state = static_cast<GdkModifierType>(event->state);
  unsigned modifiers = no_modifier;
  if (state & GDK_CONTROL_MASK) modifiers |= control_key;
  if (state & GDK_MOD1_MASK) modifiers |= alt_key;
  if (!(state & GDK_SHIFT_MASK)) return modifiers;
  const guint keyval = event->keyval;
  const bool letter = gdk_keyval_to_lower(keyval) != gdk_keyval_to_upper(keyval);
  guint unshifted = keyval;
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
                                      event->hardware_keycode, static_cast<GdkModifierType>(state & ~GDK_SHIFT_MASK),
                                      event->group, &unshifted, nullptr, nullptr, nullptr);
  if (letter || unshifted == keyval) modifiers |= shift_key;
  return modifiers;
}

}  // namespace

WindowShortcuts::WindowShortcuts(GtkWindow* window, WebKitWebView* view, const WindowControls& controls,
                                 FindBar& find_bar, PageRecoveryAdapter& recovery)
    : window_(window), view_(view), controls_(controls), find_bar_(find_bar), recovery_(recovery) {
  for (const auto& binding : controls_.keys) {
    const std::string name(binding.key);
    const guint keyval = gdk_keyval_from_name(name.c_str());
    if (keyval != GDK_KEY_VoidSymbol) {
      keys_.push_back({gdk_keyval_to_lower(keyval), binding.modifiers, binding.command, binding.before_page});
    }
  }
  // After the focused widget's own handling: a key the page takes (or the
  // find bar's entry) ends there. WebKit answers every key at first and
  // sends those the page left alone through the window once more, and then
  // they arrive here.
  connections_.emplace_back(window,
                            g_signal_connect_after(window, "key-press-event", G_CALLBACK(on_key_press), this));
  connections_.emplace_back(window, "key-press-event", G_CALLBACK(on_key_press_before_page), this);
  // The mouse's back and forward buttons and Ctrl+wheel never reach the
  // page: WebKit takes every button and wheel event it is shown.
  if (!controls_.buttons.empty()) {
    connections_.emplace_back(view, "button-press-event", G_CALLBACK(on_button_press), this);
  }
  if (controls_.zoom) connections_.emplace_back(view, "scroll-event", G_CALLBACK(on_scroll), this);
}

gboolean WindowShortcuts::on_key_press_before_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  return static_cast<WindowShortcuts*>(data)->run_key(event, true);
}

gboolean WindowShortcuts::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  return static_cast<WindowShortcuts*>(data)->run_key(event, false);
}

bool WindowShortcuts::run_key(const GdkEventKey* event, bool before_page) {
  const guint keyval = gdk_keyval_to_lower(event->keyval);
  const unsigned modifiers = modifiers_of(event);
  for (const auto& key : keys_) {
    if (key.before_page == before_page && key.keyval == keyval && key.modifiers == modifiers) {
      run(key.command);
      return true;
    }
  }
  return false;
}

gboolean WindowShortcuts::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<WindowShortcuts*>(data);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  for (const auto& binding : self->controls_.buttons) {
    if (binding.button == event->button) {
      self->run(binding.command);
      return TRUE;
    }
  }
  return FALSE;
}

gboolean WindowShortcuts::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto* self = static_cast<WindowShortcuts*>(data);
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      self->zoom(ZoomChange::in);
      break;
    case GDK_SCROLL_DOWN:
      self->zoom(ZoomChange::out);
      break;
    case GDK_SCROLL_SMOOTH: {
      // A touchpad scrolls in fractions: a step for each whole unit.
      self->scrolled_ += event->delta_y;
      while (std::abs(self->scrolled_) >= 1.0) {
        const bool down = self->scrolled_ > 0;
        self->zoom(down ? ZoomChange::out : ZoomChange::in);
        self->scrolled_ += down ? -1.0 : 1.0;
      }
      break;
    }
    default:
      break;
  }
  return TRUE;
}

void WindowShortcuts::run(WindowCommand command) {
  switch (command) {
    case WindowCommand::reload:
      if (!recovery_.retry_shown_page()) webkit_web_view_reload(view_);
      break;
    case WindowCommand::reload_bypassing_cache:
      if (!recovery_.retry_shown_page()) webkit_web_view_reload_bypass_cache(view_);
      break;
    case WindowCommand::back:
      if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
      break;
    case WindowCommand::forward:
      if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
      break;
    case WindowCommand::zoom_in:
      zoom(ZoomChange::in);
      break;
    case WindowCommand::zoom_out:
      zoom(ZoomChange::out);
      break;
    case WindowCommand::zoom_reset:
      zoom(ZoomChange::reset);
      break;
    case WindowCommand::find:
      find_bar_.open();
      break;
    case WindowCommand::find_next:
      find_bar_.step(true);
      break;
    case WindowCommand::find_previous:
      find_bar_.step(false);
      break;
    case WindowCommand::print:
      print();
      break;
  }
}

void WindowShortcuts::zoom(ZoomChange change) {
  if (!controls_.zoom) return;
  webkit_web_view_set_zoom_level(view_, controls_.zoom(webkit_web_view_get_zoom_level(view_), change));
}

void WindowShortcuts::print() {
  // The user asked, so the desktop's print dialog opens; the page's own
  // print() stays refused by the view's print handler, which this bypasses.
  // The dialog runs its own loop: the window may be gone when it returns, so
  // the call keeps its own reference, and the last operation is kept while
  // it prints after the dialog.
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view_));
  printing_.reset(WEBKIT_PRINT_OPERATION(g_object_ref(operation.get())));
  webkit_print_operation_run_dialog(operation.get(), window_);
}

}  // namespace veltrano::platform::gtk
