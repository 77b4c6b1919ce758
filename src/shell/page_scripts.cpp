/*
 * Collects build constants and context settings as plain values for the document-start scripts,
 * and separately fills the link handler, which depends on build constants alone and so needs no
 * context.
 */
#include "shell/page_scripts.h"

#include <nlohmann/json.hpp>

#include "shell/build_config.h"
#include "notifications/badge_commands.h"
#include "opener/outgoing_schemes.h"
#include "scripts/embedded.h"
#include "scripts/template.h"

namespace veltrano {

bridge::ScriptValues page_script_values(const ApplicationContext& context) {
  bridge::ScriptValues values{
      .window_label = std::string(config::main_window_label),
      .freeze_prototype = context.config.freeze_prototype,
      .global_page_interface = context.config.global_page_interface,
      .outgoing_schemes = {},
      .home_domain = std::string(build::home_domain),
      .badge_command = std::string(notifications::set_badge_count_full_name),
  };
  for (auto scheme : opener::outgoing_schemes) values.outgoing_schemes.emplace_back(scheme);
  return values;
}

const std::string& link_handler_script() {
  // Filled on the first call and kept, so the returned reference stays valid. dump() writes the
  // domain as a quoted, escaped JSON string, so the template's placeholder must stand without
  // quotes of its own.
  static const std::string script = scripts::fill(
      scripts::embedded::link_handler_js,
      {{"__TEMPLATE_HOME_DOMAIN__", nlohmann::json(std::string(build::home_domain)).dump()}});
  return script;
}

}  // namespace veltrano
