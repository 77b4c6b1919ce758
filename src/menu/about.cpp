#include "menu/about.h"

namespace veltrano::menu {

AboutPanelInfo about_panel_info(const config::PackageInfo& package, const BundleCredits& bundle) {
  AboutPanelInfo info;
  info.name = package.name;
  info.version = package.version;
  if (bundle.publisher) info.authors = std::vector<std::string>{*bundle.publisher};
  info.copyright = bundle.copyright;
  return info;
}

}  // namespace veltrano::menu
