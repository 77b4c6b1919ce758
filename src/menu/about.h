#pragma once
// What the About item shows.
#include <optional>
#include <string>
#include <vector>

#include "lib/config.h"

namespace veltrano::menu {

// Every field is optional. The Linux About dialog shows name and version;
// authors, copyright and the rest would show too if they were ever set.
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

// The publisher and copyright of the application bundle, when the
// configuration names them. The shell's configuration names neither.
struct BundleCredits {
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
};

// Name and version from the product identity; the publisher, if any, as the
// only author; the copyright, if any. Nothing else is set.
AboutPanelInfo about_panel_info(const config::PackageInfo& package, const BundleCredits& bundle = {});

}  // namespace veltrano::menu
