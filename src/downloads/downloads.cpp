/*
 * Follows each download from the platform's request to the notification that tells how it ended.
 * begin() filters the request by page and by rate, makes a private folder and returns the path to
 * write to, which is also the key in running_; end() needs that same path to find the entry again.
 * Notification clicks arrive on another thread and go on to clicks_, without touching running_,
 * which has no lock.
 */
#include "downloads/downloads.h"

#include <utility>

#include "downloads/download_files.h"
#include "downloads/download_names.h"
#include "support/diagnostics.h"
#include "support/os_error.h"
#include "support/uuid.h"
#include "url/percent.h"
#include "url/url.h"

namespace veltrano {

using support::diagnostic_prefix;

namespace fs = std::filesystem;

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

Downloads::~Downloads() { abandon_running(); }

std::optional<std::string> Downloads::begin(const platform::DownloadRequest& request) {
  // Checked before the limit, so that requests from other pages do not use up the starts counted
  // there.
  if (!services_.is_home_page(request.page_address)) {
    services_.write_error_line(std::string(diagnostic_prefix) + "refused a download of " + request.source_address +
                               " from " + (request.page_address.empty() ? "no page" : request.page_address));
    return std::nullopt;
  }
  switch (limits_.admit(request.user_action)) {
    case DownloadLimits::Admit::start:
      break;
    case DownloadLimits::Admit::drop_and_say:
      services_.write_error_line(downloads_dropped_line);
      return std::nullopt;
    case DownloadLimits::Admit::drop:
      return std::nullopt;
  }
  const std::string name = safe_download_name(request.suggested_name);
  const fs::path folder = services_.folder();
  auto own_folder = make_private_download_folder(folder);
  if (!own_folder) {
    say_failed(name, own_folder.error());
    return std::nullopt;
  }
  // Built while own_folder still holds its path; the next statement moves it away.
  const fs::path file = *own_folder / name;
  // The target folder is stored with the entry, so the file goes to the folder that was current at
  // the start, even if services_.folder() answers differently by the end.
  running_[file.string()] = Running{.folder = folder, .own_folder = std::move(*own_folder), .name = name};
  return file.string();
}

void Downloads::end(const platform::DownloadEnd& end) {
  const auto it = running_.find(end.path);
  // A path without an entry is ignored: a second end for the same download, or one that comes
  // after abandon_running().
  if (it == running_.end()) return;
  // Moved out first, because erase() destroys the entry that `it` points to.
  const Running running = std::move(it->second);
  running_.erase(it);

  if (!end.complete) {
    remove_private_download_folder(running.own_folder);
    return say_failed(running.name, end.reason);
  }
  // Placing has to come before the removal, which deletes whatever is still in the private folder.
  // The name is numbered only now, so two downloads of "report.csv" may run at once and end as
  // "report.csv" and "report (1).csv".
  const auto placed = place_without_replacing(end.path, running.folder, running.name);
  remove_private_download_folder(running.own_folder);
  if (!placed) return say_failed(running.name, placed.error());
  // The title shows the name the file really got, number included. The click holds a weak pointer,
  // so a waiting notification does not keep this object alive, and a click after its end does
  // nothing.
  notify(downloaded_title(placed->filename().string()), "",
         [weak = weak_from_this(), file = *placed, folder = running.folder] {
           if (auto self = weak.lock()) self->show_in_folder(file, folder);
         });
}

void Downloads::abandon_running() {
  for (const auto& [path, running] : running_) remove_private_download_folder(running.own_folder);
  running_.clear();
}

void Downloads::say_failed(const std::string& name, const std::string& reason) {
  services_.write_error_line(std::string(diagnostic_prefix) + "download of " + name + " failed: " + reason);
  notify(download_failed_title(name), reason, {});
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
    // A missing reveal_items or an error from it falls through to opening the folder; an error
    // line is written only when that fails too.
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
