// BridgeRuntime::admit and carry_out: the checks every call passes before
// its command runs, in their fixed order, and what their outcome leads to.
#include "bridge/bridge_runtime.h"

namespace veltrano::bridge {

std::optional<PluginCommand> split_plugin_command(std::string_view command) {
  if (!command.starts_with(plugin_prefix)) return std::nullopt;
  command.remove_prefix(plugin_prefix.size());
  const std::size_t bar = command.find('|');
  if (bar == command.npos) return PluginCommand{command, {}};
  return PluginCommand{command.substr(0, bar), command.substr(bar + 1)};
}

Admission BridgeRuntime::admit(BridgeRequest request, std::shared_ptr<platform::WebView> view) {
  // 1. Who is calling.
  CallerOrigin origin = classify_caller(request.caller, frontend_);

  // 2. A call without this run's key came from something that never ran the
  // main frame's scripts. It gets no answer at all.
  if (!key_.matches(request.invoke_key)) return WrongKey{};

  // 3. The grants for this caller, window and web view. The shell's only
  // window and its web view share one label.
  const std::string label(view->label());
  auto granted = grants_.authorise(request.command, origin, label, label);

  // 4. Which plug-in, which command.
  const auto target = split_plugin_command(request.command);

  // 5. Refused calls stop here, before any plug-in is looked up.
  if (!granted) return BridgeResult::rejection(granted.error());

  // 6. Find the command. The shell has no commands of its own, so a name
  // without the plug-in prefix is never found.
  std::string command_name(target ? target->command : std::string_view(request.command));
  const CommandHandler* handler = target ? plugins_.find(target->plugin, target->command) : nullptr;
  if (!handler) return BridgeResult::rejection(not_found_text(command_name));

  return AdmittedCall{
      .handler = handler,
      .call =
          {
              .command = std::move(command_name),
              .request = std::move(request),
              .grants = std::move(*granted),
              .web_view = std::move(view),
              .channel_data = &channel_data_,
          },
  };
}

void BridgeRuntime::carry_out(Admission admission, Responder respond) {
  if (std::holds_alternative<WrongKey>(admission)) {
    if (write_error_line_) write_error_line_(wrong_key_line);
    return;
  }
  if (auto* refusal = std::get_if<BridgeResult>(&admission)) return respond(std::move(*refusal));
  // The command runs on a worker and answers from there. Once the workers
  // are stopping the process is ending, and the call is left unanswered.
  auto& admitted = std::get<AdmittedCall>(admission);
  workers_.post([handler = admitted.handler, call = std::move(admitted.call), respond = std::move(respond)]() mutable {
    (*handler)(std::move(call), std::move(respond));
  });
}

void BridgeRuntime::dispatch(BridgeRequest request, std::shared_ptr<platform::WebView> view, Responder respond) {
  carry_out(admit(std::move(request), std::move(view)), std::move(respond));
}

}  // namespace veltrano::bridge
