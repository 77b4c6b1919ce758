#pragma once
// The native side of the page bridge for one process: the invoke key, the
// grant table, the plug-ins, the worker threads the commands run on and the
// channel data queue, and the two transport handlers for the main window.
//
// Start-up makes the key first (no key, no start), registers the plug-ins,
// builds the grant table with the context, then creates the runtime and puts
// its handlers into the window request.
//
// A call goes one way: the transport reads it (a request that does not read
// is answered there and then), the runtime dispatches it, the command
// answers through its responder.
//
// Threads:
// - The main thread runs the event loop. Both handlers are called there. A
//   scheme request is read and dispatched there and then: the key, the
//   grants, the command lookup and the wrong-key line.
// - A posted message is only given a place in line there. A worker reads
//   it and runs the same checks, many messages at once, and what each one
//   leads to (its refusal, the wrong-key line, its command being queued)
//   then happens in the order the messages came, whichever worker finished
//   first: the page sees its refusals in the order of its calls, as if the
//   main thread had read them one by one, and the main thread, which also
//   carries every answer back, is not held up reading.
// - Commands run on the worker threads. A command may keep its worker busy,
//   but work that waits long (a notification's delivery) goes elsewhere, or
//   a few such waits would hold every worker.
// - Responders and channels may be used from any thread. The platform hands
//   a scheme answer, a message's reply and every script a channel message
//   becomes to the main loop.
// - Crossing between threads costs a wake-up of the thread on the other
//   side, the dearest step of a call, so each crossing wakes as little as
//   it can: a post wakes a sleeping worker only when no other is already on
//   its way to the queue (a woken worker wakes the next while work is
//   waiting), and answers wait in one queue that the main loop drains in one
//   go per wake-up.
//
// Locks: the key, the grant table, the front-end address and the plug-ins
// never change once create() returns, so neither the checks nor the
// commands lock them. The channel data queue's lock guards its entries,
// which commands push and the fetch command takes, each on its worker. The
// worker pool's lock guards its task queue, the message line's lock its
// places, and the main loop's queue has a lock of its own in the platform.
// A responder's "answered" flag and a channel's message counter are atomic:
// the first answer wins, and messages sent from several threads still get
// distinct indices.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/channel_data_queue.h"
#include "bridge/grant_table.h"
#include "bridge/invoke_key.h"
#include "bridge/plugin_registry.h"
#include "bridge/responder.h"
#include "platform/web_view.h"
#include "url/url.h"
#include "support/ordered_steps.h"
#include "support/worker_pool.h"

namespace veltrano::bridge {

// The line written to standard error when a call carries a wrong key. It
// says nothing about either key.
inline constexpr std::string_view wrong_key_line = "veltrano: refused a bridge call with a wrong invoke key";

// What the checks decided for one call: dropped for a wrong key (no answer,
// one line), refused with this result, or let through to its command.
struct WrongKey {};
struct AdmittedCall {
  const CommandHandler* handler;
  CommandCall call;
};
using Admission = std::variant<WrongKey, BridgeResult, AdmittedCall>;

struct BridgeSetup {
  InvokeKey key;
  GrantTable grants;
  PluginRegistry plugins;  // opener, then notification
  // The front-end address: pages with its scheme, host and port are local
  // content. Without one, the internal address.
  url::Url frontend;
  std::function<void(std::string_view)> write_error_line;
  std::size_t worker_threads = 4;
};

class BridgeRuntime : public std::enable_shared_from_this<BridgeRuntime> {
 public:
  static std::shared_ptr<BridgeRuntime> create(BridgeSetup setup);
  // Finishes the commands already started, then stops the workers.
  ~BridgeRuntime();

  // The same, for an owner whose plug-ins go away while a window may still
  // hold the handlers (and with them the runtime): afterwards no command
  // runs, a scheme request that passes the checks is left unanswered, and
  // so is every posted message. Idempotent; not to be called from a
  // command.
  void shutdown() { workers_.shutdown(); }
  BridgeRuntime(const BridgeRuntime&) = delete;
  BridgeRuntime& operator=(const BridgeRuntime&) = delete;

  const InvokeKey& key() const { return key_; }

  // The handlers for the window request. Each keeps the runtime alive.
  platform::SchemeHandler scheme_handler();
  platform::MessageHandler message_handler();

  // Checks one call, in this order: caller classification, invoke key,
  // grants, plug-in and command lookup. Any thread.
  Admission admit(BridgeRequest request, std::shared_ptr<platform::WebView> view);
  // Acts on the checks' outcome: a wrong key drops the responder and writes
  // one line, a refusal is answered, a command is queued for the workers.
  void carry_out(Admission admission, Responder respond);
  // Both at once.
  void dispatch(BridgeRequest request, std::shared_ptr<platform::WebView> view, Responder respond);

 private:
  explicit BridgeRuntime(BridgeSetup setup);

  InvokeKey key_;
  GrantTable grants_;
  url::Url frontend_;
  std::function<void(std::string_view)> write_error_line_;
  ChannelDataQueue channel_data_;
  PluginRegistry plugins_;
  // Posted messages' places in line, taken on the main thread as they come.
  support::OrderedSteps message_line_;
  // Last, so that it stops (and its tasks finish) before the rest goes.
  support::WorkerPool workers_;
};

// Splits "plugin:<name>|<command>" into the plug-in name and the command
// (empty without a "|"); nothing for a name without the prefix.
struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};
std::optional<PluginCommand> split_plugin_command(std::string_view command);

}  // namespace veltrano::bridge
