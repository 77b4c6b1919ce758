// The floor for start-up and memory: the least a program can do to show a
// local page in a GTK window with a WebKit view. It prints one line when the
// page has first finished loading, then stays up until a line arrives on
// stdin (or a signal ends it), so its memory can be read at that moment.
// With --sandbox, its web process runs in the engine's sandbox, as the
// shell's does: the same engine configuration, without the shell.
// Usage: bench_startup_floor [--sandbox] PAGE.html
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Milliseconds since the kernel started this process, from its start time in
// /proc (clock ticks since boot) against the boot-time clock.
double milliseconds_since_process_start() {
  std::ifstream stat_file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  // The command name may hold spaces; the fields after it start past its ')'.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const double start_seconds = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - start_seconds) * 1000.0;
}

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer reported) {
  auto* done = static_cast<bool*>(reported);
  if (event != WEBKIT_LOAD_FINISHED || *done) return;
  *done = true;
  std::printf("{\"event\":\"load\",\"phase\":\"finished\",\"ms_since_start\":%.1f}\n",
              milliseconds_since_process_start());
  std::fflush(stdout);
}

// Any line on stdin, or its end, ends the program.
gboolean stdin_ready(GIOChannel*, GIOCondition, gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool sandbox = argc == 3 && std::string(argv[1]) == "--sandbox";
  if (argc != 2 && !sandbox) {
    std::fprintf(stderr, "usage: %s [--sandbox] PAGE.html\n", argv[0]);
    return 2;
  }
  g_autofree gchar* html = nullptr;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(argv[argc - 1], &html, nullptr, &error)) {
    std::fprintf(stderr, "%s\n", error->message);
    return 1;
  }

  // Before the first view, which starts the first web process.
  if (sandbox) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The shell's first window is this size: the engine's memory and painting
  // grow with the pixels shown, so both show the page on the same area.
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);

  bool reported = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), &reported);
  g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), stdin_ready, nullptr);
  g_io_channel_unref(input);

  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, "https://veltrano.com/app");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
