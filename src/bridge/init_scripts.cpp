/*
 * Turns the fixed script table into the list of scripts handed to the web view. init_scripts first
 * prepares the placeholder values as JavaScript literals, then walks the rows in order, drops
 * those whose condition is off, fills the text of the rest and joins neighbours that share a slot.
 * Table order is therefore the order of the output.
 */
#include "bridge/init_scripts.h"

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge_request.h"
#include "bridge/channel.h"
#include "scripts/embedded.h"
#include "scripts/template.h"

namespace veltrano::bridge {
namespace {

namespace js = scripts::embedded;

// Rows of one slot must stay adjacent, because init_scripts compares a row only with the last one
// it kept. Slots 0 to 14 give 15 scripts with the global page interface on and 12 with it off. The
// table is static so that the returned span stays valid after the call.
std::span<const ScriptRow> rows() {
  static const ScriptRow table[] = {
    ScriptRow{0, js::ipc_entry_js, ScriptCondition::always},
    ScriptRow{1, js::bootstrap_js, ScriptCondition::always},
    ScriptRow{2, js::invoke_init_js, ScriptCondition::always},
    ScriptRow{3, js::metadata_js, ScriptCondition::always},
    ScriptRow{4, js::freeze_prototype_js, ScriptCondition::freeze_prototype},
    ScriptRow{4, js::bridge_core_js, ScriptCondition::always},
    ScriptRow{5, js::opener_click_js, ScriptCondition::always},
    ScriptRow{6, js::notification_shim_js, ScriptCondition::always},
    ScriptRow{7, js::app_badge_js, ScriptCondition::always},
    ScriptRow{8, js::path_plugin_js, ScriptCondition::always},
    ScriptRow{9, js::event_plugin_js, ScriptCondition::always},
    ScriptRow{10, js::window_drag_js, ScriptCondition::always},
    ScriptRow{11, js::webview_print_js, ScriptCondition::always},
    ScriptRow{12, js::global_api_js, ScriptCondition::global_page_interface},
    ScriptRow{13, js::notification_api_js, ScriptCondition::global_page_interface},
    ScriptRow{14, js::opener_api_js, ScriptCondition::global_page_interface},
  };
  return table;
}

bool applies(ScriptCondition condition, const ScriptValues& values) {
  switch (condition) {
    case ScriptCondition::always: return true;
    case ScriptCondition::freeze_prototype: return values.freeze_prototype;
    case ScriptCondition::global_page_interface: return values.global_page_interface;
  }
  // Reached only for a value outside the enumerators; such a row is left out.
  return false;
}

// Values go into the scripts as JSON literals, so no text can end a string
// early or run as code.
std::string literal(std::string_view text) {
  // The result carries its own quotes, so a"b becomes "a\"b" and a placeholder must stand bare in
  // the script. Non-ASCII text stays as UTF-8, and invalid UTF-8 is replaced where the default
  // handler would throw.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::span<const ScriptRow> script_table() { return rows(); }

std::vector<platform::InitScript> init_scripts(const ScriptValues& values, const InvokeKey& key) {
  const std::string key_literal = literal(key.text());
  // One label fills both the window and the web view placeholder, just as dispatch passes one
  // label for both when it checks grants.
  const std::string label_literal = literal(values.window_label);
  // Page-side, a scheme is read from URL.protocol, which ends in ":".
  nlohmann::json protocols = nlohmann::json::array();
  // The schemes http and mailto become ["http:","mailto:"], which goes into the script as a whole
  // array.
  for (const auto& scheme : values.outgoing_schemes) protocols.push_back(scheme + ":");
  const std::string outgoing_literal = protocols.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string dispatch_name = literal("__internal_unstable_listeners_function_id__");
  const std::string listeners_name = literal("__internal_unstable_listeners_object_id__");
  const std::string separator = literal("/");
  const std::string delimiter = literal(":");
  // A lone pair whose first element is a string makes nlohmann build an object, so this gives
  // {"pattern":"brownfield"} and not a nested array.
  const std::string pattern = nlohmann::json{{"pattern", "brownfield"}}.dump();
  const std::string fetch_command = literal(channel_fetch_command);
  const std::string channel_id_header = literal(header::channel_id);
  const std::string home_literal = literal(values.home_domain);
  const std::string badge_command = literal(values.badge_command);

  std::vector<platform::InitScript> list;
  // No row has slot -1, so the first row kept always starts a new script and back() is never
  // called on an empty list.
  int last_slot = -1;
  for (const auto& row : rows()) {
    if (!applies(row.condition, values)) continue;
    std::string text = scripts::fill(row.text, {
                                                   {"__TEMPLATE_INVOKE_KEY__", key_literal},
                                                   {"__TEMPLATE_WINDOW_LABEL__", label_literal},
                                                   {"__TEMPLATE_WEBVIEW_LABEL__", label_literal},
                                                   {"__TEMPLATE_PATTERN__", pattern},
                                                   {"__TEMPLATE_CHANNEL_FETCH_COMMAND__", fetch_command},
                                                   {"__TEMPLATE_CHANNEL_ID_HEADER__", channel_id_header},
                                                   {"__TEMPLATE_EVENT_DISPATCH_NAME__", dispatch_name},
                                                   {"__TEMPLATE_EVENT_LISTENERS_NAME__", listeners_name},
                                                   {"__TEMPLATE_PATH_SEPARATOR__", separator},
                                                   {"__TEMPLATE_PATH_DELIMITER__", delimiter},
                                                   {"__TEMPLATE_OUTGOING_PROTOCOLS__", outgoing_literal},
                                                   {"__TEMPLATE_HOME_DOMAIN__", home_literal},
                                                   {"__TEMPLATE_BADGE_COMMAND__", badge_command},
                                                   // The notification shim's platform flag.
                                                   {"__TEMPLATE_windows__", "false"},
                                               });
    // With freeze_prototype on, slot 4 comes up twice: its first row pushes a script and
    // bridge_core_js is appended to that. With it off, bridge_core_js pushes the script itself.
    // Nothing is put between the joined texts, so the earlier one must end where another statement
    // can begin.
    if (row.slot == last_slot) {
      list.back().source += text;
    } else {
      // The filled scripts can hold the invoke key, and dispatch leaves calls without it
      // unanswered, so this flag keeps the key to the main frame.
      list.push_back({.source = std::move(text), .main_frame_only = true});
    }
    last_slot = row.slot;
  }
  return list;
}

}  // namespace veltrano::bridge
