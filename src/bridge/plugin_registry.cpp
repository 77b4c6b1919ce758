/*
 * Stores plug-ins and finds their command handlers, and supplies what a handler uses to read its
 * call. A lookup goes by plug-in name and then by command; the handler found is run with a
 * CommandCall and a Responder. json_command adapts a plain value-returning function to that shape.
 */
#include "bridge/plugin_registry.h"

#include <algorithm>

namespace veltrano::bridge {

std::string not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

const nlohmann::json& CommandCall::args() const {
  // Static, so that the returned reference stays valid after the call.
  static const nlohmann::json no_arguments = nlohmann::json::object();
  if (auto* json = std::get_if<nlohmann::json>(&request.body)) return *json;
  return no_arguments;
}

std::expected<Channel, std::string> CommandCall::channel(const nlohmann::json& argument) const {
  if (!argument.is_string()) return std::unexpected(std::string(channel_text::invalid_string));
  auto id = parse_channel_id(argument.get_ref<const std::string&>());
  if (!id) return std::unexpected(std::move(id.error()));
  return Channel(*id, web_view, *channel_data);
}

CommandHandler json_command(JsonCommand run) {
  return [run = std::move(run)](CommandCall call, Responder respond) {
    // Runs and answers on the calling thread, before the handler returns.
    auto value = run(call);
    respond(value ? BridgeResult::json_value(*value) : BridgeResult::rejection(value.error()));
  };
}

bool PluginRegistry::add(Plugin plugin) {
  if (std::ranges::any_of(plugins_, [&](const Plugin& p) { return p.name == plugin.name; })) return false;
  plugins_.push_back(std::move(plugin));
  return true;
}

const CommandHandler* PluginRegistry::find(std::string_view plugin, std::string_view command) const {
  auto found = std::ranges::find_if(plugins_, [&](const Plugin& p) { return p.name == plugin; });
  if (found == plugins_.end()) return nullptr;
  auto handler = found->commands.find(command);
  // Null covers an unknown command as well as an unknown plug-in. The pointer refers into the
  // registry and must not outlive it.
  return handler == found->commands.end() ? nullptr : &handler->second;
}

std::vector<std::string> PluginRegistry::names() const {
  std::vector<std::string> out;
  for (const Plugin& p : plugins_) out.push_back(p.name);
  return out;
}

}  // namespace veltrano::bridge
