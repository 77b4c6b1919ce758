#pragma once
// Plug-ins: named groups of commands the page reaches as
// "plugin:<plug-in>|<command>". A command handler runs on a worker thread,
// takes the decoded call and answers through its responder, at once or
// later from any thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_request.h"
#include "bridge/channel.h"
#include "bridge/grant_table.h"
#include "bridge/responder.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

// "Command {} not found".
std::string not_found_text(std::string_view command);

struct CommandCall {
  std::string command;      // the name within the plug-in
  BridgeRequest request;
  GrantedEntries grants;    // what admitted the call (scopes would hang off them)
  std::weak_ptr<platform::WebView> web_view;
  ChannelDataQueue* channel_data = nullptr;

  // The argument object. A byte body carries no named arguments: an empty
  // object stands in for it.
  const nlohmann::json& args() const;

  // The channel an argument names ("__CHANNEL__:<id>"), delivering to the
  // calling web view.
  std::expected<Channel, std::string> channel(const nlohmann::json& argument) const;
};

using CommandHandler = std::function<void(CommandCall call, Responder respond)>;

struct Plugin {
  std::string name;
  std::map<std::string, CommandHandler, std::less<>> commands;
};

// A command that computes a JSON value or fails with the text the page's
// promise rejects with.
using JsonCommand = std::function<std::expected<nlohmann::json, std::string>(const CommandCall& call)>;
CommandHandler json_command(JsonCommand run);

class PluginRegistry {
 public:
  // Adds a plug-in; false (and nothing changes) when one of that name is
  // there already.
  bool add(Plugin plugin);
  // The handler of `command` in plug-in `plugin`.
  const CommandHandler* find(std::string_view plugin, std::string_view command) const;
  // Plug-in names in registration order.
  std::vector<std::string> names() const;

 private:
  std::vector<Plugin> plugins_;
};

}  // namespace veltrano::bridge
