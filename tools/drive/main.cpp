// veltrano-drive: runs the real shell (configuration, hooks, page scripts,
// bridge) on a local page as if it were served from a home-domain address,
// and prints what the shell did, one JSON object a line.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <string_view>
#include <vector>
#include <chrono>

#include "home_server.h"
#include "event_log.h"
#include "logged_notification_center.h"
#include "shell/build_config.h"
#include "shell/startup.h"
#include "platform/freedesktop/glib_ptr.h"
#include "platform/freedesktop/launcher_entry.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/freedesktop/file_manager.h"
#include "platform/gtk/gtk_notifications.h"
#include "platform/gtk/gtk_web_view.h"

namespace veltrano::tools {
namespace {

using platform::GCharPtr;
using OptionContextPtr = platform::Owner<GOptionContext, g_option_context_free>;

// Goes to standard error whenever parse_arguments returns nothing. The option table there carries
// no descriptions of its own, so a new flag has to be added in both places.
constexpr const char* usage =
    "usage: veltrano-drive --url URL [--page FILE] [--serve[-isolated] DIR] [--script FILE] [--timeout SECONDS]\n"
    "                      [--after-load N] [--until EVENT]... [--then-script FILE] [--opener-fails MESSAGE]\n"
    "                      [--load ADDRESS] [--serve-down] [--strict-tls] [--retry-pauses MS[,MS...]]\n"
    "                      [--count-loads-of PREFIX] [--memory-limit MB] [--control] [--mock-capture]\n"
    "                      [--single-instance] [--argument ARG]...\n"
    "\n"
    "  --url URL           the home-domain address the page believes it was loaded from\n"
    "  --page FILE         HTML shown at URL (without it, URL is fetched, which needs --serve)\n"
    "  --serve DIR         answer every home-domain address from DIR (DIR/_redirects: PATH STATUS LOCATION)\n"
    "  --serve-isolated DIR  the same, and every file served makes its page cross-origin isolated\n"
    "  --script FILE       body of an async function run after the first finished load; its value is\n"
    "                      printed and the driver ends\n"
    "  --after-load N      run --script after the Nth finished load instead of the first\n"
    "  --count-loads-of P  count only finished loads of addresses that start with P for --after-load\n"
    "  --until EVENT       after the script, keep running until an event of this kind has been\n"
    "                      printed (repeatable: each kind once)\n"
    "  --then-script FILE  run this script once the --until events were seen, print its value, end\n"
    "  --timeout SECONDS   end after this long (default: 30 with --script, otherwise never)\n"
    "  --opener-fails MSG  the system opener reports MSG as its error instead of succeeding\n"
    "  --load ADDRESS      after the first finished load, have the web view load ADDRESS exactly as given, even\n"
    "                      text that is no address, to see what the shell decides about it\n"
    "  --serve-down        the --serve server starts refusing connections, as a site that is down\n"
    "  --strict-tls        refuse the --serve server's throw-away certificate, as the shell would\n"
    "  --retry-pauses MS   the pauses in milliseconds between retries of an unreachable page\n"
    "  --memory-limit MB   end the page's web content process when it uses this much memory\n"
    "  --mock-capture      fake cameras and microphones instead of the machine's (WebKit's test devices)\n"
    "  --single-instance   be the application's one instance on the session bus, as the shell is, so\n"
    "                      that a launch of the shell hands over to this run\n"
    "  --argument ARG      give the shell ARG as if on its command line (repeatable, in order)\n"
    "  --control           read commands from standard input, one a line, and end only on \"quit\"\n"
    "                      (or the timeout): \"serve up\", \"serve down\", \"network-changed\" (the\n"
    "                      system's network monitor reports the network back), \"script FILE\" (run it\n"
    "                      as --script runs, print its value), \"press LABEL\" (click the window's button\n"
    "                      of that label, such as a permission question's), \"minimize\" (the window),\n"
    "                      \"quit\"\n"
    "\n"
    "Events: load, navigation, open, notification, reveal, permission (a question shown), find (the find bar's\n"
    "status), context-menu (the labels of a right-click menu as shown, \"\" for a separator), badge, control,\n"
    "stderr, result, error, exit (always last).\n";

// The command line after checking. An empty optional means that its flag was absent, and later
// code depends on that: without a timeout no timer is set, without `serve` no server is started.
struct Arguments {
  std::string url;
  std::optional<std::string> page, serve, script, then_script, opener_error, counted_loads, load;
  std::optional<unsigned> timeout, memory_limit_mb;
  // Counted from 1, so the default runs the script after the first finished load.
  unsigned after_load = 1;
  // A set, because a kind has to be seen only once: naming the same kind twice asks for nothing
  // more.
  std::set<std::string> until;
  bool isolated = false;
  bool serve_down = false;
  bool strict_tls = false;
  bool control = false;
  bool mock_capture = false;
  bool single_instance = false;
  std::vector<std::string> shell_arguments;
  std::optional<std::vector<std::chrono::milliseconds>> retry_pauses;
};

// "100,250,1000"
std::optional<std::vector<std::chrono::milliseconds>> parse_pauses(const std::string& text) {
  std::vector<std::chrono::milliseconds> pauses;
  std::istringstream in(text);
  // Splits at commas, so "100,250,1000" gives three pauses. An empty item, as in "100,,250", makes
  // stoul throw, and the whole text is refused.
  for (std::string item; std::getline(in, item, ',');) {
    try {
      std::size_t used = 0;
      const unsigned long ms = std::stoul(item, &used);
      // stoul stops at the first character that is no digit: "250ms" reads as 250 with 3 of 5
      // characters used. Comparing the lengths refuses it.
      if (used != item.size()) return std::nullopt;
      pauses.emplace_back(ms);
    } catch (...) {
      return std::nullopt;
    }
  }
  // Empty text runs the loop zero times. It is refused here, so a caller that gets a list can
  // count on at least one pause.
  if (pauses.empty()) return std::nullopt;
  return pauses;
}

// Returns the bytes unchanged. A file that cannot be opened gives nothing while an empty file
// gives an empty string, so callers can tell the two apart.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A whole decimal number, as the counting flags take.
std::optional<unsigned> parse_count(const char* text) {
  // Trailing text is refused by the length test: "30s" uses 2 of 3 characters. Text without a
  // leading number makes stoul throw, which also ends as nothing.
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used);
    if (used != std::strlen(text)) return std::nullopt;
    return static_cast<unsigned>(value);
  } catch (...) {
    return std::nullopt;
  }
}

// GOption first fills plain C variables. They are all turned into owned values before the first
// return, so a refused command line frees its texts too. Only then are the numbers converted and
// the combinations of flags checked.
std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments a;
  // Where GOption stores each flag's text; owned here once parsing is done.
  gchar *url = nullptr, *page = nullptr, *script = nullptr, *then_script = nullptr, *opener_error = nullptr,
        *counted_loads = nullptr, *load = nullptr, *after_load = nullptr, *timeout = nullptr, *pauses = nullptr,
        *memory_limit = nullptr;
  gchar **until = nullptr, **shell_arguments = nullptr;
  // GOption writes through gboolean pointers, and gboolean is an int, so the bool members of
  // Arguments cannot be handed to it directly.
  gboolean serve_down = FALSE, strict_tls = FALSE, control = FALSE, single_instance = FALSE, mock_capture = FALSE;
  // --serve and --serve-isolated name the same folder; the last one given wins.
  const GOptionArgFunc serve = [](const gchar* name, const gchar* value, gpointer data, GError**) -> gboolean {
    // This is the `&a` given to g_option_group_new below.
    auto* arguments = static_cast<Arguments*>(data);
    arguments->serve = value;
    // GOption passes the flag's name with its dashes. Both members are written on each call, so
    // "--serve-isolated A --serve B" ends with folder B and no isolation.
    arguments->isolated = std::string_view(name) == "--serve-isolated";
    return TRUE;
  };
  // Counts and pauses are taken as text: parse_count and parse_pauses then decide what is valid,
  // and a null pointer still tells an absent flag from a zero.
  const GOptionEntry entries[] = {
      {"url", 0, 0, G_OPTION_ARG_STRING, &url, nullptr, nullptr},
      {"page", 0, 0, G_OPTION_ARG_STRING, &page, nullptr, nullptr},
      {"serve", 0, 0, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(serve), nullptr, nullptr},
      {"serve-isolated", 0, 0, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(serve), nullptr, nullptr},
      {"script", 0, 0, G_OPTION_ARG_STRING, &script, nullptr, nullptr},
      {"then-script", 0, 0, G_OPTION_ARG_STRING, &then_script, nullptr, nullptr},
      {"until", 0, 0, G_OPTION_ARG_STRING_ARRAY, &until, nullptr, nullptr},
      {"after-load", 0, 0, G_OPTION_ARG_STRING, &after_load, nullptr, nullptr},
      {"load", 0, 0, G_OPTION_ARG_STRING, &load, nullptr, nullptr},
      {"opener-fails", 0, 0, G_OPTION_ARG_STRING, &opener_error, nullptr, nullptr},
      {"count-loads-of", 0, 0, G_OPTION_ARG_STRING, &counted_loads, nullptr, nullptr},
      {"retry-pauses", 0, 0, G_OPTION_ARG_STRING, &pauses, nullptr, nullptr},
      {"timeout", 0, 0, G_OPTION_ARG_STRING, &timeout, nullptr, nullptr},
      {"memory-limit", 0, 0, G_OPTION_ARG_STRING, &memory_limit, nullptr, nullptr},
      {"argument", 0, 0, G_OPTION_ARG_STRING_ARRAY, &shell_arguments, nullptr, nullptr},
      {"serve-down", 0, 0, G_OPTION_ARG_NONE, &serve_down, nullptr, nullptr},
      {"strict-tls", 0, 0, G_OPTION_ARG_NONE, &strict_tls, nullptr, nullptr},
      {"control", 0, 0, G_OPTION_ARG_NONE, &control, nullptr, nullptr},
      {"single-instance", 0, 0, G_OPTION_ARG_NONE, &single_instance, nullptr, nullptr},
      {"mock-capture", 0, 0, G_OPTION_ARG_NONE, &mock_capture, nullptr, nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  OptionContextPtr context(g_option_context_new(nullptr));
  // Any fault, a request for help included, answers with the usage text.
  g_option_context_set_help_enabled(context.get(), FALSE);
  // The entries sit in a group of their own because the serve callback needs `&a` as its user
  // data, which g_option_context_add_main_entries has no parameter for. The context takes
  // ownership of the group, so it is not freed here.
  GOptionGroup* group = g_option_group_new(nullptr, nullptr, nullptr, &a, nullptr);
  g_option_group_add_entries(group, entries);
  g_option_context_set_main_group(context.get(), group);
  // Removes the flags it recognises from the local argc and argv. Just the program name should
  // remain, which is what the `argc != 1` test below relies on. The error text is not asked for,
  // since any fault prints the usage.
  const bool parsed = g_option_context_parse(context.get(), &argc, &argv, nullptr);

  // Takes over the C string and frees it on return. Null becomes nothing, while an empty text
  // stays an empty string.
  const auto take = [](gchar* text) -> std::optional<std::string> {
    GCharPtr owned(text);
    if (!owned) return std::nullopt;
    return std::string(owned.get());
  };
  a.url = take(url).value_or("");
  a.page = take(page);
  a.script = take(script);
  a.then_script = take(then_script);
  a.opener_error = take(opener_error);
  a.counted_loads = take(counted_loads);
  a.load = take(load);
  const auto after_load_text = take(after_load), timeout_text = take(timeout), pauses_text = take(pauses),
             memory_limit_text = take(memory_limit);
  // The array is null when the flag was not given, otherwise it ends with a null entry. g_strfreev
  // accepts both.
  for (gchar** kind = until; kind && *kind; ++kind) a.until.insert(*kind);
  g_strfreev(until);
  // In the order given.
  for (gchar** argument = shell_arguments; argument && *argument; ++argument) a.shell_arguments.push_back(*argument);
  g_strfreev(shell_arguments);
  a.serve_down = serve_down;
  a.strict_tls = strict_tls;
  a.control = control;
  a.single_instance = single_instance;
  a.mock_capture = mock_capture;
  // Everything must be a flag the driver knows.
  if (!parsed || argc != 1) return std::nullopt;

  if (after_load_text) {
    const auto count = parse_count(after_load_text->c_str());
    if (!count) return std::nullopt;
    a.after_load = *count;
  }
  // A text that is no number has to be refused here: the empty optional would otherwise look like
  // an absent flag, and the run would have no time limit.
  if (timeout_text) {
    a.timeout = parse_count(timeout_text->c_str());
    if (!a.timeout) return std::nullopt;
  }
  if (memory_limit_text) {
    a.memory_limit_mb = parse_count(memory_limit_text->c_str());
    if (!a.memory_limit_mb) return std::nullopt;
  }
  if (pauses_text) {
    a.retry_pauses = parse_pauses(*pauses_text);
    if (!a.retry_pauses) return std::nullopt;
  }
  // The address is required in each case, and its content has to come from somewhere: a page file
  // or a served folder.
  if (a.url.empty() || (!a.page && !a.serve)) return std::nullopt;
  if (a.serve_down && !a.serve) return std::nullopt;
  // Set after the explicit value was read, so a given --timeout wins. The default keeps a script
  // whose promise never settles from holding up the run for good.
  if (a.script && !a.timeout) a.timeout = 30;
  return a;
}

// Runs the scripts at their moments and ends the run after the last one.
struct Driver {
  EventLog log;
  Arguments args;
  // Filled by drive() before the shell starts, so that an unreadable script file ends the run
  // before there is a window.
  std::string script_body, then_script_body;
  // Counts just the loads that pass the --count-loads-of filter, and stops counting once the
  // script has started.
  unsigned finished_loads = 0;
  bool script_started = false;
  bool waiting = false;        // between the script's result and the --until events
  std::set<std::string> seen;  // event kinds printed since the script started
  // Null until the platform reports its web view, so code that uses it tests it first.
  WebKitWebView* view = nullptr;

  // Prints the event, then notes its kind if the script has started. Earlier events are printed
  // but cannot satisfy --until. The load that starts the script is one of these, as its event is
  // written before page_finished is called: "--until load" waits for another one.
  void write(const nlohmann::json& event) {
    log.write(event);
    if (!script_started) return;
    seen.insert(event.value("event", ""));
    maybe_continue();
  }

  void maybe_continue() {
    if (waiting && until_satisfied()) {
      // Cleared before the idle call is queued, so that further events arriving before it runs do
      // not queue the then-script a second time.
      waiting = false;
      // Not from inside the event's own handler: let it finish first.
      g_idle_add(
          [](gpointer self) -> gboolean {
            static_cast<Driver*>(self)->run_then_script();
            return G_SOURCE_REMOVE;
          },
          this);
    }
  }

  // True for an empty set, so --then-script without --until runs right after the first script's
  // result.
  bool until_satisfied() const {
    for (const auto& kind : args.until) {
      if (!seen.contains(kind)) return false;
    }
    return true;
  }

  // What follows a script's result: the end of the run, the wait for the
  // --until events (then the then-script), or nothing (--control ends it).
  enum class Then { quit, wait_for_until, stay };

  // The lambdas capture nothing, as they must convert to a C callback; the driver travels as the
  // user data instead. It therefore has to outlive the call, which it does as a local of drive().
  static void evaluate(WebKitWebView* view, const std::string& body, Driver* self, Then then) {
    GAsyncReadyCallback done = nullptr;
    switch (then) {
      case Then::quit:
        // Printing comes first, because quitting ends the main loop that the run lives on. A
        // failed script ends the run in the same way, after an error event.
        done = [](GObject* source, GAsyncResult* result, gpointer d) {
          static_cast<Driver*>(d)->print_result(WEBKIT_WEB_VIEW(source), result);
          g_application_quit(g_application_get_default());
        };
        break;
      case Then::wait_for_until:
        done = [](GObject* source, GAsyncResult* result, gpointer d) {
          auto* driver = static_cast<Driver*>(d);
          driver->print_result(WEBKIT_WEB_VIEW(source), result);
          // Set only after the result is written. The direct call below is then needed for the
          // case where the awaited events already came while the script was running: no further
          // event might arrive to trigger the check.
          driver->waiting = true;
          driver->maybe_continue();
        };
        break;
      case Then::stay:
        done = [](GObject* source, GAsyncResult* result, gpointer d) {
          static_cast<Driver*>(d)->print_result(WEBKIT_WEB_VIEW(source), result);
        };
        break;
    }
    // The nulls after the length mean no arguments and the page's own script world, so the script
    // sees the page's globals.
    webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), nullptr,
                                                   nullptr, nullptr, nullptr, done, self);
  }

  // Writes exactly one event for a finished script: "result" with its value, or "error" when it
  // threw, its promise was rejected or the call itself failed.
  void print_result(WebKitWebView* source, GAsyncResult* result) {
    platform::GErrorPtr error;
    platform::GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(source, result, platform::out_ptr(error)));
    if (!value) {
      write({{"event", "error"}, {"message", error ? error->message : "unknown error"}});
      return;
    }
    // Stays null for a script that returns undefined and for a value that has no JSON form.
    nlohmann::json printed = nullptr;
    if (!jsc_value_is_undefined(value.get())) {
      if (platform::GCharPtr json(jsc_value_to_json(value.get(), 0)); json) {
        // Parsed again so that the value is nested in the event as JSON and not as a quoted
        // string: a script returning 42 prints "value":42. The last argument turns exceptions off.
        printed = nlohmann::json::parse(json.get(), nullptr, false);
      }
    }
    write({{"event", "result"}, {"value", printed}});
  }

  void page_finished(const std::string& uri) {
    // Happens on the first finished load, whether or not the filter below counts it. Clearing the
    // address makes it a single load; without that, the load it causes would start the next one,
    // and so on.
    if (args.load && view) {
      webkit_web_view_load_uri(view, args.load->c_str());
      args.load.reset();
    }
    if (args.counted_loads && !uri.starts_with(*args.counted_loads)) return;
    // The order of the tests matters, as the counter goes up only while a script is still waiting
    // to start. With --after-load 3, the first two loads count to 1 and 2 and return; the third
    // makes 3 < 3 false and goes on.
    if (script_started || !args.script || ++finished_loads < args.after_load || !view) return;
    // Set before the script is launched, so that a load finishing meanwhile does not start it
    // again and events the script causes count for --until.
    script_started = true;
    const bool more = !args.until.empty() || args.then_script;
    // --until and --then-script come before --control here: the wait takes place first, and
    // run_then_script then looks at --control to decide whether the run ends.
    evaluate(view, script_body, this, more ? Then::wait_for_until : args.control ? Then::stay : Then::quit);
  }

  void run_then_script() {
    // The body is empty when only --until was given. The events have been seen by then, so nothing
    // is left but to quit, unless --control keeps the run open.
    if (!then_script_body.empty() && view) {
      evaluate(view, then_script_body, this, args.control ? Then::stay : Then::quit);
    } else if (!args.control) {
      g_application_quit(g_application_get_default());
    }
  }

  // Reports an event that happened on another thread, from the main loop,
  // where the driver watches for --until events.
  void write_from_any_thread(nlohmann::json event) {
    // The event is captured by value, since the calling thread may be long gone from here when the
    // main loop gets to it.
    platform::gtk::run_on_main_loop([this, event = std::move(event)] { write(event); });
  }

  // Borrowed from drive(), which owns the server; null without --serve.
  HomeServer* server = nullptr;

  // One line of --control input.
  void command(const std::string& line) {
    // Echoed once the command has been carried out. When it fails, an error event is printed in
    // its place, so a reader gets one or the other for each line.
    nlohmann::json event{{"event", "control"}, {"command", line}};
    if (line == "serve up" || line == "serve down") {
      if (!server) {
        write({{"event", "error"}, {"message", "no --serve server to control"}});
        return;
      }
      if (auto changed = server->set_accepting(line == "serve up"); !changed) {
        write({{"event", "error"}, {"message", changed.error()}});
        return;
      }
    } else if (line == "network-changed") {
      // Exactly what the system's monitor emits when a network comes up.
      g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", TRUE);
    } else if (line.starts_with("script ")) {
      // "script " is 7 characters long, so "script a.js" reads the file a.js. The file is read
      // anew for each command and may change between two of them.
      auto body = read_file(line.substr(7));
      if (!body || !view) {
        write({{"event", "error"}, {"message", "cannot run " + line.substr(7)}});
        return;
      }
      // Written before the script is launched, so that the control event precedes the script's
      // result.
      write(event);
      evaluate(view, *body, this, Then::stay);
      return;
    } else if (line.starts_with("press ")) {
      // The search begins at the top-level window that holds the web view; a button in a separate
      // window is not found.
      if (!view || !press_button(gtk_widget_get_toplevel(GTK_WIDGET(view)), line.substr(6))) {
        write({{"event", "error"}, {"message", "no button " + line.substr(6)}});
        return;
      }
    } else if (line == "minimize") {
      // As the user would from the window's title bar.
      if (view) gtk_window_iconify(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
    } else if (line == "quit") {
      write(event);
      g_application_quit(g_application_get_default());
      return;
    } else {
      write({{"event", "error"}, {"message", "unknown command: " + line}});
      return;
    }
    write(event);
  }

  // The first visible button labelled `label` inside `widget`.
  static GtkWidget* find_button(GtkWidget* widget, const std::string& label) {
    // The label has to match exactly as it was set, including an underscore that marks a mnemonic.
    // gtk_widget_is_visible also looks at the parents, so a button in a hidden box does not match.
    if (GTK_IS_BUTTON(widget)) {
      const char* text = gtk_button_get_label(GTK_BUTTON(widget));
      if (text && label == text && gtk_widget_is_visible(widget)) return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    struct Search {
      const std::string& label;
      GtkWidget* found = nullptr;
    } search{label};
    // gtk_container_forall also visits a container's internal children, which
    // gtk_container_foreach leaves out. It cannot be stopped early, so the test of `found` keeps
    // the first match and skips the remaining children.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          auto* s = static_cast<Search*>(data);
          if (!s->found) s->found = find_button(child, s->label);
        },
        &search);
    return search.found;
  }

  // Clicks it as the user would, once the search is over: what the click
  // does may take the button and its neighbours away.
  static bool press_button(GtkWidget* window, const std::string& label) {
    GtkWidget* button = find_button(window, label);
    if (!button) return false;
    // The extra reference keeps the widget object valid until gtk_button_clicked returns, even if
    // a handler destroys the button.
    platform::GObjectPtr<GtkWidget> held(GTK_WIDGET(g_object_ref(button)));
    gtk_button_clicked(GTK_BUTTON(button));
    return true;
  }

  // Called by the main loop whenever standard input has something to read or was closed. The
  // return value decides whether the watch stays. End of input removes just the watch: the run
  // goes on until something else ends it.
  static gboolean read_command(GIOChannel* channel, GIOCondition, gpointer self) {
    GCharPtr line;
    gchar* raw = nullptr;
    const GIOStatus status = g_io_channel_read_line(channel, &raw, nullptr, nullptr, nullptr);
    // Handed over right after the read, so that each return below frees the line.
    line.reset(raw);
    if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
    if (status != G_IO_STATUS_NORMAL || !line) return G_SOURCE_REMOVE;  // end of input
    std::string text = line.get();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Blank lines are skipped without an event.
    if (!text.empty()) static_cast<Driver*>(self)->command(text);
    return G_SOURCE_CONTINUE;
  }
};

// Sets up the run in order: arguments, files, server, callbacks, then the shell, whose status it
// returns. Problems found before the shell starts go to standard error as plain text with status
// 2, not as events.
int drive(int argc, char** argv) {
  auto parsed = parse_arguments(argc, argv);
  if (!parsed) {
    std::cerr << usage;
    return 2;
  }
  // Declared ahead of the server, the options and the platform, and so destroyed after them: their
  // callbacks keep references or pointers to it.
  Driver driver;
  driver.args = *parsed;
  Driver& log = driver;  // every event goes through the driver, which watches for --until

  platform::gtk::GtkOptions options;
  // Drivers run side by side, each on its own HOME, unless asked to stand
  // for the one instance.
  options.single_instance = driver.args.single_instance;
  options.web_memory_limit_mb = driver.args.memory_limit_mb;
  if (driver.args.page) {
    auto html = read_file(*driver.args.page);
    if (!html) {
      std::cerr << "veltrano-drive: cannot read " << *driver.args.page << "\n";
      return 2;
    }
    options.initial_html = std::move(*html);
  }
  // Pairs each file name with the member its text goes to, so one loop serves both. A flag that
  // was not given leaves its body empty, which run_then_script takes to mean that there is no
  // second script.
  for (auto [path, body] : {std::pair{&driver.args.script, &driver.script_body},
                             std::pair{&driver.args.then_script, &driver.then_script_body}}) {
    if (!*path) continue;
    auto text = read_file(**path);
    if (!text) {
      std::cerr << "veltrano-drive: cannot read " << **path << "\n";
      return 2;
    }
    *body = std::move(*text);
  }
  // Has to live until drive() returns: the web view uses it as its proxy throughout the run, and
  // the driver holds a plain pointer to it.
  std::unique_ptr<HomeServer> server;
  if (driver.args.serve) {
    auto started = HomeServer::start({
        .root = *driver.args.serve,
        .home_domain = std::string(build::home_domain),
        .file_headers = driver.args.isolated ? cross_origin_isolation_headers : HeaderList{},
        .refuse_connections = driver.args.serve_down,
    });
    if (!started) {
      std::cerr << "veltrano-drive: " << started.error() << "\n";
      return 2;
    }
    server = std::move(*started);
    // The page's addresses stay as they are; requests reach the local server because it is set as
    // the proxy.
    options.proxy = server->proxy_url();
    // The local server's certificate is a throw-away one; only the driver
    // accepts it.
    options.ignore_tls_errors = !driver.args.strict_tls;
    driver.server = server.get();
  }

  // Commands come in on standard input while the shell runs.
  g_autoptr(GIOChannel) commands = nullptr;
  if (driver.args.control) {
    commands = g_io_channel_unix_new(STDIN_FILENO);
    // G_IO_HUP and G_IO_ERR are watched as well, so that a closed input reaches read_command,
    // which then removes the watch.
    g_io_add_watch(commands, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), Driver::read_command, &driver);
  }

  options.on_web_view_created = [&](WebKitWebView* created) { driver.view = created; };
  options.mock_capture_devices = driver.args.mock_capture;
  options.on_permission_question = [&](const std::string& question) {
    log.write({{"event", "permission"}, {"text", question}});
  };
  options.on_navigation = [&](const std::string& uri, bool allowed) {
    log.write({{"event", "navigation"}, {"url", uri}, {"allowed", allowed}});
  };
  options.on_find_status = [&](const std::string& status) { log.write({{"event", "find"}, {"status", status}}); };
  options.on_context_menu = [&](const std::vector<std::string>& labels) {
    log.write({{"event", "context-menu"}, {"items", labels}});
  };
  // The event is written before page_finished, so the load that starts a script is printed ahead
  // of all that the script causes.
  options.on_page_load = [&](const std::string& uri, platform::PageLoadPhase phase) {
    log.write({{"event", "load"},
               {"phase", phase == platform::PageLoadPhase::started ? "started" : "finished"},
               {"url", uri}});
    if (phase == platform::PageLoadPhase::finished) driver.page_finished(uri);
  };

  // Starts from the real effects and replaces three of them; any others stay as the system
  // provides them.
  Effects effects = system_effects();
  effects.write_error_line = [&](std::string_view line) { log.write({{"event", "stderr"}, {"line", line}}); };
  // Nothing is really opened. The address is reported, and the shell is told of success or, with
  // --opener-fails, of the given message as the opener's error.
  effects.open_address = [&](std::string_view address) -> std::expected<void, std::string> {
    log.write({{"event", "open"}, {"address", address}});
    if (driver.args.opener_error) return std::unexpected(*driver.args.opener_error);
    return {};
  };
  // _exit neither flushes C streams nor runs destructors, hence the fflush. Control does not come
  // back to the end of drive(), so the exit event has to be written here.
  effects.exit_now = [&](int status) {
    log.write({{"event", "exit"}, {"status", status}});
    std::fflush(nullptr);
    _exit(status);
  };
  // Copied while `effects` is still whole: it is moved into run_shell further down.
  options.write_error_line = effects.write_error_line;

  if (driver.args.timeout) {
    g_timeout_add_seconds(
        *driver.args.timeout,
        [](gpointer self) -> gboolean {
          auto* d = static_cast<Driver*>(self);
          // Goes straight to the event log and past Driver::write, so that the timeout does not
          // count as an "error" event awaited by --until.
          d->log.write({{"event", "error"}, {"message", "timed out after " + std::to_string(*d->args.timeout) + " s"}});
          // There may be no default application when the timer fires, so the pointer is tested
          // before quitting.
          if (GApplication* app = g_application_get_default()) g_application_quit(app);
          return G_SOURCE_REMOVE;
        },
        &driver);
  }

  // The page believes it lives at --url: the main window starts there.
  ContextBuilder build = [&]() -> std::expected<ApplicationContext, std::string> {
    auto config = config::application_config();
    // Needs at least one configured window: at() throws when there is none. The rest of the
    // configuration is passed on as it is.
    config.windows.at(0).window.url = driver.args.url;
    auto context = build_context(std::move(config), config::package_info());
    // Without --retry-pauses, the pauses that build_context set remain in place.
    if (context && driver.args.retry_pauses) context->recovery.retry_pauses = *driver.args.retry_pauses;
    return context;
  };
  // Each notification handed to the desktop is reported too. The hand-over
  // happens on worker threads; the report joins the main loop, where the
  // driver watches for --until events.
  NativeParts native{
      .notification_center = std::make_shared<LoggedNotificationCenter>(
          platform::gtk::make_notification_center(config::product_name),
          [&driver](const nlohmann::json& event) { driver.write_from_any_thread(event); }),
      // Files shown in the file manager are reported too, then really shown.
      .reveal_items = [&driver](const std::vector<std::string>& paths) {
        driver.write_from_any_thread({{"event", "reveal"}, {"paths", paths}});
        return platform::freedesktop::reveal_in_file_manager(paths);
      },
      .downloads_folder = platform::freedesktop::downloads_folder,
      .show_badge = {},
  };
  // Badge counts are reported too, then really sent to the desktop.
  auto badge = std::make_shared<platform::freedesktop::LauncherEntry>(
      config::application_identifier(build::home_domain));
  // The lambda holds its own share of the launcher entry, which thus lives as long as the callback
  // does. An absent count is printed as null.
  native.show_badge = [&driver, badge](notifications::BadgeCount count) {
    driver.write_from_any_thread({{"event", "badge"}, {"count", count ? nlohmann::json(*count) : nlohmann::json()}});
    badge->show(count);
  };
  // The options are moved away here, so callbacks and settings have to be in place before this
  // line.
  platform::gtk::GtkPlatform platform(std::move(options));
  const int status = run_shell(platform, std::move(effects), std::move(native), build, driver.args.shell_arguments);
  // Covers the runs in which run_shell returns; exit_now above writes the same event for those
  // that end inside the shell.
  log.write({{"event", "exit"}, {"status", status}});
  return status;
}

}  // namespace
}  // namespace veltrano::tools

int main(int argc, char** argv) { return veltrano::tools::drive(argc, argv); }
