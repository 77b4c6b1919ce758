/*
 * Keeps permission answers in memory and mirrors them to a small text file. The hooks share one
 * PermissionMemory: deciding and querying read its answers, and a new answer goes through
 * remember(), which updates the memory first and then rewrites the whole file from it. Parsing
 * skips what it does not understand, and since the rewrite starts from the parsed answers, skipped
 * lines and hand-written comments do not survive the next remembered answer. File operations that
 * fail hand back a display text with the path and the system's error.
 */
#include "shell/permission_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "shell/build_config.h"
#include "shell/config.h"
#include "support/os_error.h"

namespace veltrano {
namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\r";
  const auto first = text.find_first_not_of(space);
  // A line of blanks alone ends here; going on would use npos as an offset in substr, which
  // throws.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::optional<PermissionAnswer> answer_named(std::string_view value) {
  if (value == "allow") return PermissionAnswer::allow;
  if (value == "block") return PermissionAnswer::block;
  return std::nullopt;
}

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + support::os_error_text(error);
}

// The state folder holds what the user did; like the XDG folders above it,
// it is the user's alone.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder) {
  std::filesystem::path made;
  // Creates one level at a time, as mkdir makes no parents: for /home/ann/.local it tries /,
  // /home, /home/ann and then /home/ann/.local. EEXIST is the normal result for levels already
  // there, and those keep the mode they have; 0700 applies to new ones only.
  for (const auto& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(failure("cannot create", made, errno));
  }
  return {};
}

// Written beside the file and renamed over it, so a crash leaves the old
// answers or the new ones, never half a file.
std::expected<void, std::string> replace_file(const std::filesystem::path& file, const std::string& text) {
  if (auto made = make_private_folder(file.parent_path()); !made) return made;
  // The temporary file sits in the same folder because rename cannot cross file systems. mkstemp
  // overwrites the six X's in place, so from then on this string names the real file to rename or
  // unlink.
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::unexpected(failure("cannot write", file, errno));
  std::size_t written = 0;
  // write may take only part of the text, so the loop continues from what has been written; an
  // interrupted call is simply repeated.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is saved before close and unlink, which may change errno. A write that returns 0
      // sets no errno, so EIO is reported for it.
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temporary.c_str());
      return std::unexpected(failure("cannot write", file, error));
    }
    written += static_cast<std::size_t>(n);
  }
  // A failed close can be the first news of a failed write, so it prevents the rename and the old
  // file stays in place.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(failure("cannot write", file, error));
  }
  return {};
}

std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::filesystem::path> user_state_folder(const std::function<const char*(const char*)>& environment) {
  const std::filesystem::path folder_name{std::string(config::data_directory_name)};
  if (const char* state = environment("XDG_STATE_HOME"); state && std::filesystem::path(state).is_absolute()) {
    return std::filesystem::path(state) / folder_name;
  }
  if (const char* home = environment("HOME"); home && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "state" / folder_name;
  }
  return std::nullopt;
}

std::filesystem::path permissions_file(const std::filesystem::path& state_folder) {
  return state_folder / std::string(permissions_file_name);
}

RememberedPermissions parse_permissions(std::string_view text) {
  RememberedPermissions remembered;
  bool in_group = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // Without a final newline, end is npos and substr takes the rest as the last line. Trimming
    // also removes the \r of files with Windows line ends.
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Each header opens or closes the group, and the match is exact: "[ permissions ]" with
      // inner blanks counts as another group. Keys before the first header are ignored.
      in_group = line == "[" + std::string(permissions_group) + "]";
      continue;
    }
    const auto equals = line.find('=');
    if (!in_group || equals == std::string_view::npos) continue;
    // The split is at the first "=", with blanks allowed around it: "camera = allow" gives
    // "camera" and "allow", while "camera=allow=x" gives the value "allow=x", which is no answer.
    const auto kind = permission_by_key(trim(line.substr(0, equals)));
    const auto answer = answer_named(trim(line.substr(equals + 1)));
    // A later line for the same kind wins: camera=allow followed by camera=block leaves block. A
    // later line with an unknown value leaves the earlier answer standing.
    if (kind && answer) remembered[*kind] = *answer;
  }
  return remembered;
}

std::string format_permissions(const RememberedPermissions& remembered) {
  std::string text = "# What you answered when " + std::string(build::home_domain) +
                     " asked for a permission. Delete this file to be asked again.\n[" +
                     std::string(permissions_group) + "]\n";
  for (const auto& [kind, answer] : remembered) {
    const auto* info = permission_kind_info(kind);
    // A kind without a key could not be found again when parsing, so it is left out of the file
    // and its answer lasts for this run only.
    if (!info || info->key.empty()) continue;
    text += std::string(info->key) + "=" + (answer == PermissionAnswer::allow ? "allow" : "block") + "\n";
  }
  return text;
}

std::expected<bool, std::string> forget_permissions(const std::filesystem::path& state_folder) {
  const auto file = permissions_file(state_folder);
  if (::unlink(file.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return std::unexpected(failure("cannot remove", file, errno));
}

const RememberedPermissions& PermissionMemory::answers() const {
  if (!answers_) {
    // Set before reading, so a missing or unreadable file counts as no answers and is not tried
    // again. This fills a mutable field without a lock, so calls on one object must not overlap.
    answers_.emplace();
    if (file_) {
      if (auto text = read_text(*file_)) answers_ = parse_permissions(*text);
    }
  }
  return *answers_;
}

std::expected<void, std::string> PermissionMemory::remember(PermissionSet kinds, PermissionAnswer answer) {
  // Loads the file's answers first. Without this call answers_ could still be empty when
  // dereferenced below, and the rewrite has to carry the earlier answers along with the new one.
  answers();
  remember_answer(*answers_, kinds, answer);
  if (!file_) return {};
  return replace_file(*file_, format_permissions(*answers_));
}

// Each hook holds its own shared_ptr, so the memory lives as long as any of them, and an answer
// given through one is seen by the next decision or query.
platform::PermissionHooks permission_hooks(std::shared_ptr<PermissionMemory> memory, Effects services) {
  return platform::PermissionHooks{
      .decide =
          [memory](const platform::PermissionRequest& request) {
            return decide_permission(request, memory->answers(), build::home_domain);
          },
      .answered =
          [memory, services](PermissionSet asked, bool allowed) {
            auto kept = memory->remember(asked, allowed ? PermissionAnswer::allow : PermissionAnswer::block);
            // The error writer may be empty; the failure then goes unreported.
            if (!kept && services.write_error_line) {
              services.write_error_line(std::string(diagnostic_prefix) + std::string(remember_failure_message) + kept.error());
            }
          },
      .query =
          [memory](std::string_view name, std::string_view origin) {
            return permission_state(name, origin, memory->answers(), build::home_domain);
          },
      .block_label = std::string(permission_block_label),
      .allow_label = std::string(permission_allow_label),
  };
}

}  // namespace veltrano
