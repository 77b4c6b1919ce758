/*
 * Fills the About panel from the product identity and bundle credits, leaving the authors
 * untouched when there is no publisher.
 */
#include "menu/about.h"

namespace veltrano::menu {

AboutPanelInfo about_panel_info(const ProductIdentity& product, const BundleCredits& bundle) {
  AboutPanelInfo info;
  info.name = product.name;
  info.version = product.version;
  if (bundle.publisher) info.authors = std::vector<std::string>{*bundle.publisher};
  info.copyright = bundle.copyright;
  return info;
}

}  // namespace veltrano::menu
