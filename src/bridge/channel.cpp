/*
 * Numbers the messages of a channel and delivers them to the page as scripts. A send claims the
 * next index, then either writes the message into the script or stores it in the queue and sends a
 * script naming its data id. Copies of a Channel share one State, whose destructor sends the end
 * marker. The State refers to the queue without owning it, so the queue must outlive any sending.
 */
#include "bridge/channel.h"

#include "bridge/result_script.h"
#include "bridge/wire_text.h"

namespace veltrano::bridge {
namespace {

std::string indexed(std::string_view open, std::string_view message, std::string_view close, std::uint64_t index) {
  std::string out;
  // The spare 32 bytes cover the index, at most 20 digits, and the closing two characters.
  out.reserve(open.size() + message.size() + close.size() + 32);
  out += open;
  out += message;
  out += close;
  out += std::to_string(index);
  out += " }";
  return out;
}

}  // namespace

std::expected<std::uint32_t, std::string> parse_channel_id(std::string_view text) {
  if (text.size() < channel_prefix.size() || !text.starts_with(channel_prefix)) {
    return std::unexpected(std::string(channel_text::invalid_string));
  }
  auto id = parse_u32_decimal(text.substr(channel_prefix.size()));
  if (!id) return std::unexpected(std::string(channel_text::invalid_id));
  return *id;
}

std::string channel_fetch_script(std::uint32_t data_id, std::uint32_t callback, std::uint64_t index) {
  // A number's decimal text is its JSON literal.
  std::string out(fetch_channel_data_function);
  out += '(' + std::to_string(data_id) + ", " + std::to_string(callback) + ", " + std::to_string(index) + ')';
  return out;
}

Channel::Channel(std::uint32_t callback, std::weak_ptr<platform::WebView> view, ChannelDataQueue& queue)
    : state_(std::make_shared<State>(callback, std::move(view), queue)) {}

void Channel::State::evaluate(const std::string& script) const {
  // Delivery failures are not reported back to the command.
  if (auto target = view.lock()) (void)target->evaluate_script(script);
}

Channel::State::~State() {
  // After messages 0, 1 and 2 the marker carries index 3, which tells the page how many messages
  // came before the end.
  evaluate(callback_script(callback, "{ end: true, index: " + std::to_string(next_index.load()) + " }"));
}

void Channel::send_json(std::string json_text) {
  // fetch_add returns the old value, so the first message gets 0 and concurrent senders never
  // share an index.
  const std::uint64_t index = state_->next_index.fetch_add(1);
  // A text of 8191 bytes still travels in the script; one of 8192 is queued.
  if (json_text.size() < channel_json_fetch_bytes) {
    state_->evaluate(callback_script(state_->callback, indexed("{ message: ", json_text, ", index: ", index)));
    return;
  }
  if (state_->view.expired()) return;  // nobody would ever fetch it
  // Without an id the message is lost, as it is for a view that is gone.
  const auto data_id = state_->queue.push(JsonText{std::move(json_text)}, state_->view);
  if (data_id) state_->evaluate(channel_fetch_script(*data_id, state_->callback, index));
}

void Channel::send_bytes(std::string bytes) {
  const std::uint64_t index = state_->next_index.fetch_add(1);
  // The limit counts raw bytes, before they are written out as a longer array text.
  if (bytes.size() < channel_bytes_fetch_bytes) {
    const std::string message =
        indexed("{ message: new Uint8Array(", bytes_as_json_array(bytes), ").buffer, index: ", index);
    state_->evaluate(callback_script(state_->callback, message));
    return;
  }
  if (state_->view.expired()) return;
  const auto data_id = state_->queue.push(RawBytes{std::move(bytes)}, state_->view);
  if (data_id) state_->evaluate(channel_fetch_script(*data_id, state_->callback, index));
}

}  // namespace veltrano::bridge
