#pragma once
// What the About item shows.
#include <optional>
#include <string>
#include <vector>

#include "platform/menu_model.h"

namespace veltrano::menu {

using platform::AboutPanelInfo;

// The publisher and copyright of the application bundle, when the
// configuration names them. The shell's configuration names neither.
struct BundleCredits {
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
};

// Name and version from the product identity; the publisher, if any, as the
// only author; the copyright, if any. Nothing else is set.
// The product as the About item and the menu titles name it.
struct ProductIdentity {
  std::string name;     // "Veltrano"
  std::string version;  // "1.0.0"
};

AboutPanelInfo about_panel_info(const ProductIdentity& product, const BundleCredits& bundle = {});

}  // namespace veltrano::menu
