#pragma once
// The shell's compiled-in settings and product identity. Nothing here is read
// from a file, the command line or the environment: a different value is a
// different product.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace veltrano::config {

// One entry of the window list: the window as the platform makes it, and
// the entry's other settings, which the configuration format accepts and
// this platform has no use for. Sizes and positions are logical points.
struct WindowConfig {
  platform::WindowOptions window;
  // Made by the platform before the set-up step, which makes the main
  // window itself.
  bool create = false;
  bool maximizable = true;
  bool minimizable = true;
  std::string title_bar_style;  // "Visible": the standard title bar
  bool hidden_title = false;
  bool shadow = true;
  bool transparent = false;
  bool content_protected = false;
  bool accept_first_mouse = false;
  std::optional<std::string> theme;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::array<double, 2>> traffic_light_position;
  std::optional<std::string> window_effects;
  std::optional<std::string> background_color;
  std::optional<std::string> prevent_overflow;
  std::optional<std::string> parent;
  std::optional<std::string> window_classname;
  bool drag_drop_enabled = true;
  std::optional<std::string> proxy_url;
  bool incognito = false;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  bool zoom_hotkeys_enabled = false;
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;
  std::optional<std::string> background_throttling;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<std::string> additional_browser_args;
  std::string scroll_bar_style;  // "Default"
  bool disable_input_accessory_view = false;
  std::optional<std::string> activity_name, created_by_activity_name, requested_by_scene_identifier;

  friend bool operator==(const WindowConfig&, const WindowConfig&) = default;
};

struct ApplicationConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;
  std::vector<WindowConfig> windows;
  bool global_page_interface = true;
  bool freeze_prototype = false;
  bool macos_private_api = false;
  std::string frontend_address;
  std::string development_address;
  std::vector<std::string> icons;
};

struct PackageInfo {
  std::string name;
  std::string version;  // the text form; the parsed form lives in the context
  std::string authors;
  std::string description;
  std::string package_name;
};

// Deployment values derived from the home domain.
std::string start_url(std::string_view home_domain);         // https://<home>/app
std::string frontend_address(std::string_view home_domain);  // https://app.<home>/
std::string application_identifier(std::string_view home_domain);  // reverse DNS + ".desktop"

// The shipped configuration and identity, for the compiled-in home domain.
ApplicationConfig application_config();
PackageInfo package_info();

// Written in every page-facing text and on standard error.
inline constexpr std::string_view product_name = "Veltrano";
inline constexpr std::string_view main_window_label = "main";
// The folder of the web data and cache. Fixed: users keep their cookies and
// storage whatever the program is called.
inline constexpr std::string_view data_directory_name = "veltrano-desktop";

}  // namespace veltrano::config
