#include "downloads/downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "downloads/download_names.h"
#include "support/diagnostics.h"
#include "support/os_error.h"
#include "support/uuid.h"
#include "url/percent.h"
#include "url/url.h"

namespace veltrano {

using support::diagnostic_prefix;
namespace {

namespace fs = std::filesystem;

// More clashes than this means something is wrong with the folder.
constexpr unsigned max_number = 10000;

bool taken(const fs::path& path) {
  std::error_code error;
  // A dangling symbolic link takes a name too.
  return fs::exists(fs::symlink_status(path, error));
}

enum class Moved { done, taken, failed };

// Moves `from` to `to` unless something is already there: a hard link
// fails rather than replace, and is atomic. File systems without hard
// links get a check and a rename instead.
Moved move_without_replacing(const fs::path& from, const fs::path& to, int* error_number) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Moved::done;
  }
  const int err = errno;
  if (err == EEXIST) return Moved::taken;
  if (err != EPERM && err != EOPNOTSUPP && err != EMLINK && err != ENOSYS) {
    *error_number = err;
    return Moved::failed;
  }
  if (taken(to)) return Moved::taken;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    *error_number = errno;
    return Moved::failed;
  }
  return Moved::done;
}

}  // namespace

std::string downloaded_title(std::string_view name) { return "Downloaded " + std::string(name); }

std::string download_failed_title(std::string_view name) { return "Couldn't download " + std::string(name); }

std::string file_address(const fs::path& path) {
  // '%' itself is not in the path set, but must not be read as an escape.
  std::string escaped;
  for (char c : path.string()) {
    if (c == '%') {
      escaped += "%25";
    } else {
      escaped += c;
    }
  }
  std::string out = "file://";
  url::utf8_percent_encode(escaped, url::EncodeSet::path, out);
  return out;
}

Downloads::Downloads(DownloadServices services, std::shared_ptr<SharedNotificationCenter> notices)
    : services_(std::move(services)), notices_(std::move(notices)) {}

Downloads::~Downloads() = default;

std::optional<std::string> Downloads::begin(const platform::DownloadRequest& request) {
  if (!services_.is_home_page(request.page_address)) {
    services_.write_error_line(std::string(diagnostic_prefix) + "refused a download of " + request.source_address +
                               " from " + (request.page_address.empty() ? "no page" : request.page_address));
    return std::nullopt;
  }
  const fs::path folder = services_.folder();
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string name = safe_download_name(request.suggested_name);
  if (error) {
    services_.write_error_line(std::string(diagnostic_prefix) + "cannot download " + name + ": cannot make " +
                               folder.string() + ": " + error.message());
    return std::nullopt;
  }
  for (unsigned number = 0; number < max_number; ++number) {
    const fs::path final_path = folder / numbered_name(name, number);
    const fs::path partial = final_path.string() + std::string(partial_download_suffix);
    if (taken(final_path)) continue;
    // Created here and now, so that two downloads of one name never share a
    // file; the platform then writes over it.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      services_.write_error_line(std::string(diagnostic_prefix) + "cannot download " + name + ": " +
                                 partial.string() + ": " + support::os_error_text(errno));
      return std::nullopt;
    }
    ::close(fd);
    running_[partial.string()] = Running{folder, name, number};
    return partial.string();
  }
  services_.write_error_line(std::string(diagnostic_prefix) + "cannot download " + name + ": no free name in " +
                             folder.string());
  return std::nullopt;
}

void Downloads::end(const platform::DownloadEnd& end) {
  const auto it = running_.find(end.path);
  if (it == running_.end()) return;
  const Running running = std::move(it->second);
  running_.erase(it);

  const auto failed = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove(end.path, ignored);
    services_.write_error_line(std::string(diagnostic_prefix) + "download of " + running.name + " failed: " + reason);
    notify(download_failed_title(running.name), reason, {});
  };
  if (!end.complete) return failed(end.reason);

  for (unsigned number = running.number; number < max_number; ++number) {
    const fs::path final_path = running.folder / numbered_name(running.name, number);
    int error_number = 0;
    switch (move_without_replacing(end.path, final_path, &error_number)) {
      case Moved::taken:
        continue;
      case Moved::failed:
        return failed(final_path.string() + ": " + support::os_error_text(error_number));
      case Moved::done:
        notify(downloaded_title(final_path.filename().string()), "",
               [weak = weak_from_this(), final_path, folder = running.folder] {
                 if (auto self = weak.lock()) self->show_in_folder(final_path, folder);
               });
        return;
    }
  }
  failed("no free name in " + running.folder.string());
}

void Downloads::notify(std::string title, std::string body, std::function<void()> on_click) {
  const auto identifier = support::random_uuid();
  if (!identifier) return;  // no entropy: no notification, the file is there all the same
  notices_->deliver_own(
      platform::PostedNotification{
          .identifier = *identifier,
          .title = std::move(title),
          .body = std::move(body),
          .sound = {},
          .application = services_.application,
      },
      std::move(on_click));
}

void Downloads::show_in_folder(const fs::path& file, const fs::path& folder) {
  // Called on the notification centre's thread; the file manager may take
  // its time to answer.
  clicks_.post([services = services_, file, folder] {
    if (services.reveal_items && services.reveal_items({file.string()})) return;
    if (auto opened = services.open_address(file_address(folder)); !opened) {
      services.write_error_line(std::string(diagnostic_prefix) + "cannot show " + file.string() + ": " +
                                opened.error());
    }
  });
}

platform::DownloadHooks Downloads::hooks(const std::shared_ptr<Downloads>& downloads) {
  return platform::DownloadHooks{
      .begin = [downloads](const platform::DownloadRequest& request) { return downloads->begin(request); },
      .end = [downloads](const platform::DownloadEnd& end) { downloads->end(end); },
  };
}

}  // namespace veltrano
