/*
 * Answers a page's fetch of a stored channel message: the id comes from a header, the entry is
 * taken out of the queue, and its kind decides between a JSON and a byte answer. The plug-in's
 * command runs this with the call's own web view as the asker.
 */
#include "bridge/channel_fetch.h"

#include "bridge/wire_text.h"

namespace veltrano::bridge {

BridgeResult fetch_channel_data(ChannelDataQueue& queue, const HeaderMap& headers,
                                const std::weak_ptr<platform::WebView>& asker) {
  auto text = headers.find(header::channel_id);
  // A missing header and text that does not parse end in the same rejection, before the queue is
  // touched.
  auto id = text ? parse_u32_decimal(*text) : std::nullopt;
  if (!id) return BridgeResult::rejection(channel_text::missing_id_header);
  auto payload = queue.take(*id, asker);
  if (!payload) return BridgeResult::rejection(channel_text::data_not_found);
  if (auto* json = std::get_if<JsonText>(&*payload)) return BridgeResult::json(std::move(json->text));
  return BridgeResult::bytes(std::move(std::get<RawBytes>(*payload).data));
}

Plugin channel_fetch_plugin(ChannelDataQueue& queue) {
  Plugin plugin{std::string(channel_plugin_name), {}};
  plugin.commands.emplace("fetch", [&queue](CommandCall call, Responder respond) {
    respond(fetch_channel_data(queue, call.request.headers, call.web_view));
  });
  return plugin;
}

}  // namespace veltrano::bridge
