#pragma once
// Downloads on WebKitGTK: the web context's download-started, and each
// download's decide-destination, failed and finished, turned into the
// window's download hooks. A download whose view has no hooks is cancelled.
#include <webkit2/webkit2.h>

#include "platform/downloads.h"

namespace veltrano::platform::gtk {

// Gives `view` its download hooks, and makes a main-frame response the view
// cannot show (an archive, say) a download instead of nothing at all.
void install_downloads(WebKitWebView* view, WebKitWebContext* context, const DownloadHooks& hooks);

}  // namespace veltrano::platform::gtk
