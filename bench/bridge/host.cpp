// Hosts the bench page in a window with the shell's real page bridge: the
// runtime with its key check, grants and worker threads, the page's
// initialisation scripts and the WebKitGTK transports. A "bench" plug-in
// answers the page's calls; the page times them and reports its figures
// with the "report" command, which this program prints as one JSON line.
//
// Usage: bench_bridge_host --page FILE [--transport scheme|message] [--timeout SECONDS]
// With "message" the ipc scheme is left out, so the page's first call fails
// at the network level and the document switches to the message handler.
#include <glib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "bridge/bridge_runtime.h"
#include "bridge/init_scripts.h"
#include "bridge/shell_grants.h"
#include "lib/build_config.h"
#include "lib/context.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/gtk_web_view.h"

namespace veltrano::bench {
namespace {

constexpr std::string_view bench_commands[] = {"plugin:bench|echo", "plugin:bench|large", "plugin:bench|report"};

struct Arguments {
  std::string page;
  bool scheme = true;
  unsigned timeout = 300;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--page") {
      a.page = value;
    } else if (flag == "--transport" && (value == "scheme" || value == "message")) {
      a.scheme = value == "scheme";
    } else if (flag == "--timeout") {
      a.timeout = static_cast<unsigned>(std::stoul(value));
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || a.page.empty()) return std::nullopt;
  return a;
}

// The records of the 10 MB answer; the page builds the same ones (keys in
// alphabetical order, as the JSON writer orders them) to time JSON.parse on
// the same text.
constexpr std::size_t large_records = 150000;

nlohmann::json records(std::size_t count) {
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back({{"flag", i % 2 == 0}, {"id", i}, {"name", "item " + std::to_string(i)},
                   {"tags", {"alpha", "beta"}}});
  }
  return out;
}

bridge::Plugin bench_plugin(std::function<void(const nlohmann::json&)> report) {
  bridge::Plugin plugin{"bench", {}};
  // Answers with what it was sent: JSON as JSON, bytes as bytes.
  plugin.commands.emplace("echo", [](bridge::CommandCall call, bridge::Responder respond) {
    if (auto* bytes = std::get_if<bridge::RawBytes>(&call.request.body)) return respond(bridge::BridgeResult::bytes(bytes->data));
    respond(bridge::BridgeResult::json_value(call.args()));
  });
  // Written once, up front: the bench times the bridge, not the JSON writer.
  auto large = std::make_shared<const std::string>(bridge::to_json_text(records(large_records)));
  plugin.commands.emplace("large", [large](bridge::CommandCall, bridge::Responder respond) {
    respond(bridge::BridgeResult::json(*large));
  });
  plugin.commands.emplace("report", bridge::json_command([report](const bridge::CommandCall& call) {
    report(call.args());
    return nlohmann::json(nullptr);
  }));
  return plugin;
}

int run(const Arguments& args) {
  std::ifstream in(args.page, std::ios::binary);
  if (!in) {
    std::cerr << "bench_bridge_host: cannot read " << args.page << "\n";
    return 2;
  }
  std::ostringstream html;
  html << in.rdbuf();

  auto key = bridge::InvokeKey::generate();
  auto config = config::application_config();
  config.windows.at(0).url = "https://" + std::string(build::home_domain) + "/bench";
  auto context = build_context(std::move(config), config::package_info());
  auto grants = bridge::build_grant_table(bench_commands, bridge::notification_grant, build::home_domain);
  if (!key || !context || !grants) {
    std::cerr << "bench_bridge_host: start-up failed\n";
    return 1;
  }

  platform::Application* application = nullptr;
  int status = 1;
  bridge::PluginRegistry plugins;
  plugins.add(bench_plugin([&](const nlohmann::json& figures) {
    std::cout << figures.dump() << std::endl;
    status = figures.contains("error") ? 1 : 0;
    platform::gtk::run_on_main_loop([&] { application->exit(status); });
  }));
  const auto init_scripts = bridge::init_scripts(*context, *key);
  auto runtime = bridge::BridgeRuntime::create({
      .key = std::move(*key),
      .grants = std::move(*grants),
      .plugins = std::move(plugins),
      .frontend = context->frontend_location,
      .write_error_line = [](std::string_view line) { std::cerr << line << "\n"; },
  });

  g_timeout_add_seconds(
      args.timeout,
      [](gpointer slot) -> gboolean {
        std::cout << R"({"error":"timed out"})" << std::endl;
        if (auto* app = *static_cast<platform::Application**>(slot)) app->exit(1);
        return G_SOURCE_REMOVE;
      },
      &application);

  platform::gtk::GtkPlatform platform({.initial_html = html.str()});
  auto ran = platform.run({
      .context = &*context,
      .setup = [&](platform::Application& app) -> std::expected<void, std::string> {
        application = &app;
        return app.create_window({
            .window = context->config.windows.at(0),
            .navigation_hook = [](const url::Url&) { return true; },
            .page_load_hook = {},
            .init_scripts = init_scripts,
            .ipc_scheme = args.scheme ? runtime->scheme_handler() : platform::SchemeHandler{},
            .ipc_message = runtime->message_handler(),
        });
      },
      .on_event = [](platform::AppEvent) {},
  });
  runtime->shutdown();
  if (!ran) {
    std::cerr << "bench_bridge_host: " << ran.error() << "\n";
    return 1;
  }
  return *ran;
}

}  // namespace
}  // namespace veltrano::bench

int main(int argc, char** argv) {
  auto args = veltrano::bench::parse_arguments(argc, argv);
  if (!args) {
    std::cerr << "usage: bench_bridge_host --page FILE [--transport scheme|message] [--timeout SECONDS]\n";
    return 2;
  }
  return veltrano::bench::run(*args);
}
