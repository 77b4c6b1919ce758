#pragma once
// The scripts every new main-frame document runs at document start, before
// its own: the page side of the bridge, the plug-ins' page scripts and the
// global page interface, in that order.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invoke_key.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

// When a row of the script table is part of the list.
enum class ScriptCondition {
  always,
  freeze_prototype,       // the configuration asks for a frozen Object.prototype
  global_page_interface,  // the configuration switches the global page interface on
};

// One row of the script table. Rows sharing a slot are joined, in table
// order, into the one script of that slot.
struct ScriptRow {
  int slot;
  std::string_view text;  // an embedded script, placeholders unfilled
  ScriptCondition condition;
};

// The table itself, in list order.
std::span<const ScriptRow> script_table();

// What the scripts are filled with besides the key.
struct ScriptValues {
  std::string window_label;
  bool freeze_prototype = false;
  bool global_page_interface = true;
  // The schemes whose addresses a click may hand to the system opener
  // ("http", "mailto" ...), the same list the navigation policy uses.
  std::vector<std::string> outgoing_schemes;
  // The pages that get the launcher badge, and the command it is set with.
  std::string home_domain;
  std::string badge_command;
};

// The list for the main window's web view, every placeholder filled. Built
// once, when the web view is created; all scripts are for the main frame only.
std::vector<platform::InitScript> init_scripts(const ScriptValues& values, const InvokeKey& key);

}  // namespace veltrano::bridge
