#pragma once
// The opener's page commands, "plugin:opener|open_url", "|open_path" and
// "|reveal_item_in_dir". Each takes the argument object the bridge decoded
// and the scope that came with its grant, and acts through OpenerEffects.
// A failure is the plain text the page's promise rejects with.
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "opener/opener_error.h"
#include "opener/scope.h"

namespace veltrano::opener {

// What the commands do to the system, kept apart so that a test can watch
// it and the platform can supply what it alone can do.
struct OpenerEffects {
  // Opens an address or a path with the default handler, or with the named
  // application.
  std::function<std::expected<void, OpenerError>(std::string_view target,
                                                 std::optional<std::string_view> application)>
      open;
  // Shows the items selected in the file manager. The paths are canonical
  // and absolute. On Linux: org.freedesktop.FileManager1.ShowItems with
  // their file:// addresses.
  std::function<std::expected<void, OpenerError>(const std::vector<std::string>& paths)> reveal;
};

// `open` through the system opener (open_url), `reveal` as given.
OpenerEffects system_effects(
    std::function<std::expected<void, OpenerError>(const std::vector<std::string>&)> reveal);

using CommandResult = std::expected<nlohmann::json, std::string>;

// Arguments `url` (text) and `with` (optional text). The scope check sees
// the application as sent; a `with` of "inAppBrowser" is then dropped, so
// the address opens with the default handler. Answers null.
CommandResult open_url_command(const nlohmann::json& args, const Scope& scope, const OpenerEffects& effects);

// Arguments `path` (text) and `with` (optional text), checked against the
// path entries. Answers null.
CommandResult open_path_command(const nlohmann::json& args, const Scope& scope, const OpenerEffects& effects);

// Argument `paths` (list of texts); no scope applies. Each path is made
// canonical and absolute first (a failure is an io error), then all are
// revealed together. Answers null.
CommandResult reveal_item_in_dir_command(const nlohmann::json& args, const Scope& scope,
                                         const OpenerEffects& effects);

struct OpenerCommand {
  std::string_view name;  // the bare command name, after "plugin:opener|"
  CommandResult (*run)(const nlohmann::json& args, const Scope& scope, const OpenerEffects& effects);
};

inline constexpr OpenerCommand opener_commands[] = {
    {"open_url", open_url_command},
    {"open_path", open_path_command},
    {"reveal_item_in_dir", reveal_item_in_dir_command},
};

// The command of that exact bare name, if the group has one.
std::optional<OpenerCommand> find_command(std::string_view name);

}  // namespace veltrano::opener
