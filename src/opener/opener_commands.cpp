/*
 * Runs the page's open and reveal requests: each command decodes its JSON arguments, and the two
 * open commands then check the scope before acting through OpenerEffects. Every step returns early
 * on failure, so an effect runs only once decoding, and for the open commands the check, has
 * succeeded. OpenerError values are flattened to their message text on the way out, while decoding
 * errors pass through as they are. find_command picks the handler by its bare name.
 */
#include "opener/opener_commands.h"

#include <filesystem>
#include <system_error>

#include "opener/open_url.h"
#include "support/json_decode.h"

namespace veltrano::opener {

namespace {

// Asks to open inside the application; the shell has no in-app browser,
// so such a request opens with the default handler.
constexpr std::string_view in_app_browser = "inAppBrowser";

// The result points into the given optional's string, so that optional must outlive it; the
// commands keep `with` as a local until they return.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

CommandResult failed(const OpenerError& error) { return std::unexpected(error.message()); }

using json_decode::command_argument;
using json_decode::string_value;

// An optional text argument: absent and null both mean none.
json_decode::Result<std::optional<std::string>> optional_text(const nlohmann::json& args,
                                                              std::string_view command, std::string_view key) {
  if (!args.is_object()) return std::nullopt;
  const auto found = args.find(key);
  // The null test comes before decoding, so {"with": null} gives none, while any other present
  // value goes through string_value and a decoding error reaches the caller.
  if (found == args.end() || found->is_null()) return std::nullopt;
  return command_argument(args, command, key, string_value);
}

}  // namespace

OpenerEffects system_effects(
    std::function<std::expected<void, OpenerError>(const std::vector<std::string>&)> reveal) {
  return OpenerEffects{
      .open = [](std::string_view target, std::optional<std::string_view> application) {
        return open_url(target, application);
      },
      .reveal = std::move(reveal),
  };
}

CommandResult open_url_command(const nlohmann::json& args, const Scope& scope, const OpenerEffects& effects) {
  constexpr std::string_view command = "open_url";
  const auto url = command_argument(args, command, "url", string_value);
  if (!url) return std::unexpected(url.error());
  const auto with = optional_text(args, command, "with");
  if (!with) return std::unexpected(with.error());

  std::optional<std::string_view> application = view(*with);
  // Entries without an application rule match only when none is named, so a `with` of
  // "inAppBrowser" needs an allow entry whose rule is true or that exact text.
  if (auto allowed = check_url_scope(scope, *url, application); !allowed) return failed(allowed.error());
  if (application == in_app_browser) application.reset();
  if (auto opened = effects.open(*url, application); !opened) return failed(opened.error());
  return nullptr;
}

CommandResult open_path_command(const nlohmann::json& args, const Scope& scope, const OpenerEffects& effects) {
  constexpr std::string_view command = "open_path";
  const auto path = command_argument(args, command, "path", string_value);
  if (!path) return std::unexpected(path.error());
  const auto with = optional_text(args, command, "with");
  if (!with) return std::unexpected(with.error());

  const auto application = view(*with);
  if (auto allowed = check_path_scope(scope, *path, application); !allowed) return failed(allowed.error());
  if (auto opened = effects.open(*path, application); !opened) return failed(opened.error());
  return nullptr;
}

CommandResult reveal_item_in_dir_command(const nlohmann::json& args, const Scope&,
                                         const OpenerEffects& effects) {
  const auto paths =
      command_argument(args, "reveal_item_in_dir", "paths", json_decode::sequence_of(string_value));
  if (!paths) return std::unexpected(paths.error());

  std::vector<std::string> canonical;
  canonical.reserve(paths->size());
  for (const auto& path : *paths) {
    std::error_code error;
    // canonical resolves symbolic links and needs the path to exist. One failure returns before
    // reveal is called, so with a good first path and a missing second nothing is shown.
    auto resolved = std::filesystem::canonical(path, error);
    if (error) return failed(OpenerError::io_system(error.value()));
    canonical.push_back(resolved.string());
  }
  if (auto revealed = effects.reveal(canonical); !revealed) return failed(revealed.error());
  return nullptr;
}

std::optional<OpenerCommand> find_command(std::string_view name) {
  for (const auto& c : opener_commands)
    if (c.name == name) return c;
  return std::nullopt;
}

}  // namespace veltrano::opener
