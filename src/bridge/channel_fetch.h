#pragma once
// The built-in plug-in that lets the page pull large channel messages:
// "plugin:__SHELL_CHANNEL__|fetch" with the data id in the Shell-Channel-Id
// header.
#include "bridge/channel_data_queue.h"
#include "bridge/header_map.h"
#include "bridge/plugin_registry.h"

namespace veltrano::bridge {

// Takes the entry named by the Shell-Channel-Id header out of `queue`, if it
// is there for the web view `asker`: bytes as a byte success, JSON as a JSON
// success.
BridgeResult fetch_channel_data(ChannelDataQueue& queue, const HeaderMap& headers,
                                const std::weak_ptr<platform::WebView>& asker);

// The plug-in; `queue` must outlive it.
Plugin channel_fetch_plugin(ChannelDataQueue& queue);

}  // namespace veltrano::bridge
