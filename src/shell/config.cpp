/*
 * Builds the application's configuration and package details from the build's home domain and
 * version. application_config() passes the domain to the helpers that derive the addresses and the
 * identifier, and to main_window() for the one window it lists. Each call returns a fresh value,
 * so changing one result does not affect another.
 */
#include "shell/config.h"

#include "shell/build_config.h"

namespace veltrano::config {

std::string start_url(std::string_view home_domain) {
  return "https://" + std::string(home_domain) + "/app";
}

std::string frontend_address(std::string_view home_domain) {
  return "https://app." + std::string(home_domain) + "/";
}

// Takes labels from the right until none is left: "example.com" gives "com", then "com.example",
// and the result is "com.example.desktop". An empty domain skips the loop and gives ".desktop".
std::string application_identifier(std::string_view home_domain) {
  // Labels in reverse order: "a.b" becomes "b.a".
  std::string reversed;
  std::string_view rest = home_domain;
  while (!rest.empty()) {
    auto dot = rest.rfind('.');
    std::string_view label = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
    if (!reversed.empty()) reversed += '.';
    reversed += label;
    // Without a dot this was the leftmost label, and the empty rest ends the loop.
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(0, dot);
  }
  return reversed + ".desktop";
}

namespace {

WindowConfig main_window(std::string_view home) {
  WindowConfig w;
  // Designated initialisers must keep the order in which WindowOptions declares its fields; those
  // left out, such as x, y and the maximum sizes, keep their defaults.
  w.window = platform::WindowOptions{
      .label = std::string(main_window_label),
      .url = start_url(home),
      .title = std::string(product_name),
      .width = 1280,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .center = true,
      .resizable = true,
      .closable = true,
      .decorations = true,
      .fullscreen = false,
      .maximized = false,
      .focus = true,
      .focusable = true,
      .visible = true,
      .developer_tools = false,  // no web inspector
      .javascript = true,
  };
  w.create = false;  // the set-up step creates it, not the window shell
  w.maximizable = true;
  w.minimizable = true;
  w.title_bar_style = "Visible";
  w.shadow = true;
  w.drag_drop_enabled = true;
  w.incognito = false;
  w.zoom_hotkeys_enabled = false;
  w.allow_link_preview = true;
  w.general_autofill_enabled = true;
  w.scroll_bar_style = "Default";
  return w;
}

}  // namespace

ApplicationConfig application_config() {
  const std::string_view home = build::home_domain;
  ApplicationConfig c;
  c.product_name = std::string(product_name);
  c.version = std::string(build::version);
  c.identifier = application_identifier(home);
  c.windows = {main_window(home)};
  c.global_page_interface = true;
  c.freeze_prototype = false;
  c.macos_private_api = false;
  // The window itself opens start_url(), the /app path on the home domain, not this address on the
  // app subdomain.
  c.frontend_address = frontend_address(home);
  c.development_address = frontend_address(home);
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
             "icons/icon.ico"};
  return c;
}

PackageInfo package_info() {
  return PackageInfo{
      .name = std::string(product_name),
      .version = std::string(build::version),
      .authors = std::string(product_name),
      .description = "The Veltrano desktop shell: the web application at " +
                     frontend_address(build::home_domain) + " in a window of its own.",
      .package_name = "veltrano-desktop",
  };
}

}  // namespace veltrano::config
