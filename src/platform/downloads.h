#pragma once
// Files the page downloads. The platform asks the shell where each one is
// written while it runs, and tells it how it ended; the shell picks names,
// moves finished files into place and tells the user.
#include <functional>
#include <optional>
#include <string>

namespace veltrano::platform {

struct DownloadRequest {
  std::string page_address;    // the main frame's address when the download started
  std::string source_address;  // what is downloaded
  std::string suggested_name;  // by the server or the page: untrusted, may be anything
  bool user_action = false;    // started by a click or a key of the user's, not by a script alone
};

struct DownloadEnd {
  std::string path;  // as the shell chose it when the download began
  bool complete = false;
  std::string reason;  // why it did not complete, in the platform's words
};

struct DownloadHooks {
  // The file (an absolute path) the download is written to while it runs;
  // the platform may replace it. None: the download is cancelled.
  std::function<std::optional<std::string>(const DownloadRequest&)> begin;
  // Once per download that began, whether it completed or not.
  std::function<void(const DownloadEnd&)> end;
};

}  // namespace veltrano::platform
