#pragma once
// Downloads from the web application's pages: each one is written inside a
// private folder of its own in the user's download folder, comes out under a
// safe name that nothing else holds once it is complete, and a desktop
// notification tells how it ended. A click on "Downloaded <name>" shows the
// file in the file manager. None of this is reachable from the page bridge.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloads/download_limits.h"
#include "notifications/shared_notification_center.h"
#include "platform/downloads.h"
#include "support/worker_pool.h"

namespace veltrano {

// "Downloaded report.csv"
std::string downloaded_title(std::string_view name);
// "Couldn't download report.csv"
std::string download_failed_title(std::string_view name);

// The file: address of an absolute path.
std::string file_address(const std::filesystem::path& path);

struct DownloadServices {
  // True for the address of a page that may download: the shell's rule for
  // the application's own pages.
  std::function<bool(std::string_view page_address)> is_home_page;
  // The user's download folder; made when it does not exist yet.
  std::function<std::filesystem::path()> folder;
  std::function<void(std::string_view)> write_error_line;
  // Shows files selected in the desktop's file manager; the error is a
  // display text.
  std::function<std::expected<void, std::string>(const std::vector<std::string>&)> reveal_items;
  // The system opener, for the folder when there is no file manager.
  std::function<std::expected<void, std::string>(std::string_view)> open_address;
  // The installed application notifications are attributed to, if any.
  std::optional<std::string> application;
};

class Downloads : public std::enable_shared_from_this<Downloads> {
 public:
  Downloads(DownloadServices services, std::shared_ptr<SharedNotificationCenter> notices);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Where a download is written while it runs: its safe name inside a new
  // private folder (see download_files.h). None for a download that is
  // refused (not from a home-domain page, or one too many without a user
  // action), with a line on standard error; or that has nowhere to go, which
  // a notification says too.
  std::optional<std::string> begin(const platform::DownloadRequest& request);

  // A complete download takes its final name, the first of "name",
  // "name (1)", ... that is free at that moment; an incomplete one is
  // removed. Either way a notification says so, and the private folder goes.
  void end(const platform::DownloadEnd& end);

  // Removes the files of every download still running, which are never
  // heard of again: for when the shell ends.
  void abandon_running();

  // The platform's hooks, which keep this object alive.
  static platform::DownloadHooks hooks(const std::shared_ptr<Downloads>& downloads);

 private:
  struct Running {
    std::filesystem::path folder;      // where it goes when complete
    std::filesystem::path own_folder;  // the private one it is written in
    std::string name;                  // the safe name, before numbering
  };

  // A line and a notification for a download that ends without a file.
  void say_failed(const std::string& name, const std::string& reason);
  void notify(std::string title, std::string body, std::function<void()> on_click);
  void show_in_folder(const std::filesystem::path& file, const std::filesystem::path& folder);

  DownloadServices services_;
  std::shared_ptr<SharedNotificationCenter> notices_;
  std::map<std::string, Running> running_;  // by the path it is written to; main thread only
  DownloadLimits limits_;
  // Clicks wait on the file manager, so they run here, one at a time, not on
  // the notification centre's thread. Last: joined before the members above go.
  support::WorkerPool clicks_{1};
};

}  // namespace veltrano
