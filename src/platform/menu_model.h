#pragma once
// A built menu bar as the platform installs it: submenus of standard items,
// each naming a standard action, its title and its key equivalent. The
// shell's menu/ folder lays the default menu out as data and builds this; a
// platform layer reads it and maps each action onto its own (the GTK layer's
// table in platform/gtk/linux_menu_map.h; the macOS selectors are listed in
// docs/platform-map.md).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrano::platform {

// The standard actions, independent of any platform: a layer maps each onto
// its own (a GAction name on Linux, a selector on macOS).
enum class MenuAction {
  about,
  services,
  hide,
  hide_others,
  show_all,
  quit,
  close_window,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  toggle_fullscreen,
  minimize,
  zoom,
  bring_all_to_front,
};

enum KeyModifier : std::uint8_t {
  command = 1 << 0,
  shift = 1 << 1,
  option = 1 << 2,
  control = 1 << 3,
};

// A key equivalent as the menu data writes it: one lower-case character
// plus a set of modifiers.
struct KeyEquivalent {
  char key = 0;
  std::uint8_t modifiers = 0;  // KeyModifier flags
  friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

// What the About item shows. Every field is optional. The Linux About
// dialog shows name and version; authors, copyright and the rest would show
// too if they were ever set.
struct AboutPanelInfo {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<std::string> icon;  // a themed icon name
  friend bool operator==(const AboutPanelInfo&, const AboutPanelInfo&) = default;
};

enum class SubmenuRole {
  application,  // titled with the product name
  plain,
  window_menu,  // the platform may list the open windows here
  help_menu,    // the platform may add its own help entries here
};

struct Separator {
  friend bool operator==(const Separator&, const Separator&) = default;
};

struct MenuItem {
  MenuAction action;
  std::string id;                          // stable lower-case name of the action ("close_window")
  std::string title;                       // as shown
  std::optional<KeyEquivalent> key;     // as the menu data writes it (Command, Option, ...)
  std::optional<AboutPanelInfo> about;  // the About item only
  bool enabled = true;
};

using MenuEntry = std::variant<Separator, MenuItem>;

struct Submenu {
  std::string title;
  SubmenuRole role;
  bool enabled = true;
  std::vector<MenuEntry> entries;
};

struct MenuBar {
  std::vector<Submenu> submenus;
};

}  // namespace veltrano::platform
