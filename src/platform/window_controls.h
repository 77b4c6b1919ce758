#pragma once
// The everyday controls of a window: keys and mouse buttons that reload,
// step through the history, zoom, find and print, and the right-click menu.
// The shell says which keys do what and which menu items a click offers;
// the platform reads the input, asks, and acts. Neutral: no toolkit type.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::platform {

// What a key or a mouse button asks of the window.
enum class WindowCommand {
  reload,
  reload_bypassing_cache,
  back,
  forward,
  zoom_in,
  zoom_out,
  zoom_reset,
  find,
  find_next,
  find_previous,
  print,
};

// Modifier keys, as flags. Shift counts only where it does not make the
// key's symbol itself (Ctrl+plus is Ctrl+Shift+equal on many layouts).
enum ShortcutModifier : unsigned { no_modifier = 0, control_key = 1u << 0, shift_key = 1u << 1, alt_key = 1u << 2 };

struct KeyBinding {
  std::string_view key;  // the key's X keysym name: "r", "F5", "plus", "KP_Add"
  unsigned modifiers = no_modifier;  // ShortcutModifier flags
  WindowCommand command;
  // Taken before the page sees the key. Other keys go to the page first and
  // reach the window only when it leaves them alone, but the engine spends
  // some of those on its own default (Alt+arrows scroll).
  bool before_page = false;
};

struct ButtonBinding {
  unsigned button;  // 8 and 9: the mouse's back and forward buttons
  WindowCommand command;
};

enum class ZoomChange { in, out, reset };

// What a right-click may offer. The platform names the items its web view
// offers by these; what it cannot name is `other`.
enum class ContextAction {
  other,
  separator,
  open_link,
  open_link_in_browser,  // the shell's own: a foreign link to the system opener
  copy_link_address,
  copy_image,
  save_image,
  spelling_guess,
  no_guesses_found,
  ignore_spelling,
  learn_spelling,
  undo,
  redo,
  cut,
  copy,
  paste,
  paste_as_plain_text,
  select_all,
  back,
  forward,
  reload,
};

// What was under the pointer.
struct ContextMenuTarget {
  std::string link;   // the link's address; empty: no link
  std::string image;  // the image's address; empty: no image
  bool editable = false;
  bool selection = false;
};

// One item of the menu shown: the web view's own item at `offered`, or,
// without it, the platform carries out `action` itself under `label`.
struct ContextMenuEntry {
  ContextAction action = ContextAction::other;
  std::optional<std::size_t> offered;
  std::string label;

  friend bool operator==(const ContextMenuEntry&, const ContextMenuEntry&) = default;
};

using ContextMenuHook =
    std::function<std::vector<ContextMenuEntry>(const ContextMenuTarget&, const std::vector<ContextAction>& offered)>;

struct WindowControls {
  std::vector<KeyBinding> keys;  // empty: no shortcuts
  std::vector<ButtonBinding> buttons;
  // The zoom level after a change from `current` (1.0 is 100%).
  std::function<double(double current, ZoomChange)> zoom;
  // The find bar's line for match `current` (from 1) of `total`; 0 total: none found.
  std::function<std::string(std::size_t current, std::size_t total)> find_status;
  ContextMenuHook context_menu;  // empty: the web view's own menu
};

}  // namespace veltrano::platform
