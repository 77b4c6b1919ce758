#pragma once
// The scripts every new main-frame document runs at document start, before
// its own: the page side of the bridge, the plug-ins' page scripts and the
// global page interface, in that order.
#include <span>
#include <string_view>
#include <vector>

#include "bridge/invoke_key.h"
#include "lib/context.h"
#include "platform/shell.h"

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

// The list for the main window's web view, every placeholder filled. Built
// once, when the web view is created; all scripts are for the main frame only.
std::vector<platform::InitScript> init_scripts(const ApplicationContext& context, const InvokeKey& key);

}  // namespace veltrano::bridge
