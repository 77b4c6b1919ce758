// The list of document-start scripts: which scripts, in which order, and
// what is written into them.
#include "bridge/init_scripts.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "shell/config.h"
#include "shell/page_scripts.h"
#include "scripts/embedded.h"
#include "scripts/template.h"

namespace veltrano::bridge {
namespace {

namespace js = scripts::embedded;

ScriptValues context_with(bool freeze_prototype, bool global_page_interface) {
  ApplicationContext context;
  context.config = config::application_config();
  context.config.freeze_prototype = freeze_prototype;
  context.config.global_page_interface = global_page_interface;
  return page_script_values(context);
}

InvokeKey fresh_key() {
  auto key = InvokeKey::generate();
  EXPECT_TRUE(key.has_value());
  return *key;
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// The list as this shell ships it, written out from the values every
// placeholder stands for.
std::vector<std::string> shipped_list(std::string_view key) {
  const std::string main_label = "\"main\"";
  const std::string listeners = "\"__internal_unstable_listeners_object_id__\"";
  return {
      std::string(js::ipc_entry_js),
      std::string(js::bootstrap_js),
      scripts::fill(js::invoke_init_js, {{"__TEMPLATE_INVOKE_KEY__", "\"" + std::string(key) + "\""}}),
      scripts::fill(js::metadata_js, {{"__TEMPLATE_WINDOW_LABEL__", main_label},
                                      {"__TEMPLATE_WEBVIEW_LABEL__", main_label}}),
      scripts::fill(js::bridge_core_js,
                    {{"__TEMPLATE_PATTERN__", R"({"pattern":"brownfield"})"},
                     {"__TEMPLATE_CHANNEL_FETCH_COMMAND__", "\"plugin:__SHELL_CHANNEL__|fetch\""},
                     {"__TEMPLATE_CHANNEL_ID_HEADER__", "\"Shell-Channel-Id\""},
                     {"__TEMPLATE_EVENT_DISPATCH_NAME__", "\"__internal_unstable_listeners_function_id__\""},
                     {"__TEMPLATE_EVENT_LISTENERS_NAME__", listeners}}),
      scripts::fill(js::opener_click_js, {{"__TEMPLATE_OUTGOING_PROTOCOLS__", R"(["http:","https:","mailto:","tel:"])"}}),
      scripts::fill(js::notification_shim_js, {{"__TEMPLATE_windows__", "false"}}),
      scripts::fill(js::app_badge_js, {{"__TEMPLATE_HOME_DOMAIN__", "\"veltrano.com\""},
                                       {"__TEMPLATE_BADGE_COMMAND__", "\"plugin:launcher|set_badge_count\""}}),
      scripts::fill(js::path_plugin_js, {{"__TEMPLATE_PATH_SEPARATOR__", "\"/\""},
                                         {"__TEMPLATE_PATH_DELIMITER__", "\":\""}}),
      scripts::fill(js::event_plugin_js, {{"__TEMPLATE_EVENT_LISTENERS_NAME__", listeners}}),
      std::string(js::window_drag_js),
      std::string(js::webview_print_js),
      std::string(js::global_api_js),
      std::string(js::notification_api_js),
      std::string(js::opener_api_js),
  };
}

TEST(InitScripts, BridgeThenPluginScriptsThenGlobalInterfaceEveryPlaceholderFilled) {
  const auto key = fresh_key();
  const auto list = init_scripts(context_with(false, true), key);
  const auto expected = shipped_list(key.text());
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].source, expected[i]) << "script " << i;
    EXPECT_TRUE(list[i].main_frame_only) << "script " << i;
  }
  // The labels are string literals, not bare names.
  EXPECT_NE(list[3].source.find("currentWindow: { label: \"main\" }"), std::string::npos) << list[3].source;
  EXPECT_NE(list[3].source.find("currentWebview: { label: \"main\" }"), std::string::npos) << list[3].source;
}

TEST(InitScripts, NoPlaceholderIsLeftAndEveryGlobalNameIsKnown) {
  // Names of the page-facing globals and markers; any other __NAME__ in a
  // script is a placeholder that was never filled.
  const std::set<std::string> known{
      "__SHELL__",           "__SHELL_INTERNALS__",  "__SHELL_PATTERN__", "__SHELL_TO_IPC_KEY__",
      "__SHELL_INVOKE_KEY__", "__SHELL_EVENT_PLUGIN_INTERNALS__", "__SHELL_IIFE__", "__SHELL_PLUGIN_OPENER__", "__SHELL_PLUGIN_NOTIFICATION__",
      "__CHANNEL__",         "__VELTRANO_IPC__",      "__SHELL_CHANNEL__",
  };
  const std::regex name("__[A-Z][A-Z0-9_]*__");
  for (const bool freeze : {false, true}) {
    const auto list = init_scripts(context_with(freeze, true), fresh_key());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& source = list[i].source;
      EXPECT_EQ(source.find("__TEMPLATE_"), std::string::npos) << "script " << i;
      for (std::sregex_iterator it(source.begin(), source.end(), name), end; it != end; ++it) {
        EXPECT_TRUE(known.contains(it->str())) << it->str() << " in script " << i;
      }
    }
  }
}

TEST(InitScripts, TheKeyIsWrittenOnceAsAStringLiteralInTheInvokeScriptOnly) {
  const auto key = fresh_key();
  const auto list = init_scripts(context_with(true, true), key);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(count(list[i].source, key.text()), i == 2 ? 1u : 0u) << "script " << i;
  }
  EXPECT_NE(list[2].source.find("var INVOKE_KEY = \"" + std::string(key.text()) + "\";"), std::string::npos);
}

TEST(InitScripts, ConfigurationDecidesPrototypeFreezingAndTheGlobalInterface) {
  constexpr std::string_view freeze = "Object.freeze(Object.prototype);";
  struct Case {
    bool freeze_prototype, global_page_interface;
    std::size_t scripts;
  };
  for (const auto& c : {Case{false, true, 15}, Case{true, true, 15}, Case{false, false, 12}, Case{true, false, 12}}) {
    SCOPED_TRACE(::testing::Message() << "freeze " << c.freeze_prototype << ", global " << c.global_page_interface);
    const auto key = fresh_key();
    const auto list = init_scripts(context_with(c.freeze_prototype, c.global_page_interface), key);
    ASSERT_EQ(list.size(), c.scripts);
    const auto shipped = shipped_list(key.text());
    // Freezing is the first statement of the bridge core, never anywhere else.
    EXPECT_EQ(list[4].source, c.freeze_prototype ? std::string(freeze) + "\n" + shipped[4] : shipped[4]);
    std::size_t freezes = 0;
    for (const auto& script : list) freezes += count(script.source, "Object.prototype");
    EXPECT_EQ(freezes, c.freeze_prototype ? 1u : 0u);
    // Without the global interface the list ends with the plug-ins' scripts.
    EXPECT_EQ(list.back().source, c.global_page_interface ? shipped.back() : std::string(js::webview_print_js));
  }
}

TEST(InitScripts, TheTableKeepsSlotOrder) {
  int previous = -1;
  for (const auto& row : script_table()) {
    EXPECT_GE(row.slot, previous);
    EXPECT_FALSE(row.text.empty()) << "slot " << row.slot;
    previous = row.slot;
  }
}

}  // namespace
}  // namespace veltrano::bridge
