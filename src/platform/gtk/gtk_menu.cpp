#include "platform/gtk/gtk_menu.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/gtk/linux_menu_map.h"

// Every item is a GAction "app.<id>" of the application, so it serves
// whichever window is active and nothing of it ever reaches the page. What
// each action does here, and its key, is the table in linux_menu_map.h.
// The About dialog is not modal and not one of the application's windows,
// so it never keeps the application alive.

namespace veltrano::platform::gtk {

namespace {

constexpr std::string_view action_prefix = "app.";

// GMenu labels read "_" as a mnemonic marker; titles are shown as they are.
std::string menu_label(std::string_view title) {
  std::string label;
  for (char c : title) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

bool has_linux_meaning(const MenuItem& item) {
  return linux_item(item.action).role != LinuxRole::not_applicable;
}

void append_item(GMenu* section, const MenuItem& item) {
  if (!has_linux_meaning(item)) return;
  const std::string action = std::string(action_prefix) + item.id;
  g_menu_append(section, menu_label(item.title).c_str(), action.c_str());
}

GObjectPtr<GMenu> submenu_model(const Submenu& submenu) {
  GObjectPtr<GMenu> model(g_menu_new());
  GObjectPtr<GMenu> section(g_menu_new());
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
      g_menu_append_section(model.get(), nullptr, G_MENU_MODEL(section.get()));
    section.reset(g_menu_new());
  };
  for (const auto& entry : submenu.entries) {
    if (std::holds_alternative<Separator>(entry)) {
      close_section();
    } else {
      append_item(section.get(), std::get<MenuItem>(entry));
    }
  }
  close_section();
  return model;
}

// ---- What the actions do ----

WebKitWebView* find_web_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  GListPtr children(gtk_container_get_children(GTK_CONTAINER(widget)));
  for (GList* c = children.get(); c && !found; c = c->next) found = find_web_view(GTK_WIDGET(c->data));
  return found;
}

// The web view that has the keyboard focus, or else the active window's.
WebKitWebView* focused_web_view(GtkWindow* window) {
  if (GtkWidget* focus = gtk_window_get_focus(window); focus && WEBKIT_IS_WEB_VIEW(focus))
    return WEBKIT_WEB_VIEW(focus);
  return find_web_view(GTK_WIDGET(window));
}

bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk && (gdk_window_get_state(gdk) & state);
}

void show_about(GtkWindow* parent, const AboutPanelInfo& about) {
  auto text = [](const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; };
  std::vector<const char*> authors;
  if (about.authors) {
    for (const auto& author : *about.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
  }
  const std::optional<std::string>& version = about.version ? about.version : about.short_version;
  // One dialog per parent, presented again on later calls. Not modal: the
  // panel is not one of the shell's windows, and closing the main window
  // while it is open must still end the application (a modal dialog would
  // hold the close back).
  if (parent) {
    if (auto* open = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(parent), "veltrano-about"))) {
      gtk_window_present(open);
      return;
    }
  }
  GtkWidget* dialog = gtk_about_dialog_new();
  g_object_set(dialog, "program-name", text(about.name), "version", text(version), "authors",
               authors.empty() ? nullptr : authors.data(), "copyright", text(about.copyright), "comments",
               text(about.comments), "license", text(about.license), "website", text(about.website),
               "website-label", text(about.website_label), "logo-icon-name", text(about.icon), nullptr);
  if (parent) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    g_object_set_data(G_OBJECT(parent), "veltrano-about", dialog);
    g_signal_connect_object(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer owner) {
                              g_object_set_data(G_OBJECT(owner), "veltrano-about", nullptr);
                            }),
                            parent, static_cast<GConnectFlags>(0));
  }
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

struct ItemAction {
  GtkApplication* app;
  MenuItem item;
  LinuxItem row;
};

// Quit asks each window as its close button does, so a page can keep what
// was typed in it; the application ends when the last window has gone.
void close_every_window(GtkApplication* app) {
  if (!gtk_application_get_windows(app)) {
    g_application_quit(G_APPLICATION(app));
    return;
  }
  GListPtr windows(g_list_copy(gtk_application_get_windows(app)));
  for (GList* w = windows.get(); w; w = w->next) gtk_window_close(GTK_WINDOW(w->data));
}

void perform(const ItemAction& action) {
  GtkApplication* app = action.app;
  if (action.row.role == LinuxRole::quit) {
    close_every_window(app);
    return;
  }
  GtkWindow* window = gtk_application_get_active_window(app);
  if (!window) return;
  switch (action.row.role) {
    case LinuxRole::about_dialog:
      show_about(window, action.item.about.value_or(AboutPanelInfo{}));
      break;
    case LinuxRole::minimize_window:
      gtk_window_iconify(window);
      break;
    case LinuxRole::toggle_maximize:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      break;
    case LinuxRole::toggle_fullscreen:
      if (has_state(window, GDK_WINDOW_STATE_FULLSCREEN)) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      break;
    case LinuxRole::close_window:
      gtk_window_close(window);
      break;
    case LinuxRole::editing_command:
      if (WebKitWebView* view = focused_web_view(window)) {
        webkit_web_view_execute_editing_command(view, std::string(action.row.editing_command).c_str());
      }
      break;
    case LinuxRole::quit:
    case LinuxRole::not_applicable:
      break;
  }
}

void add_action(GtkApplication* app, const MenuItem& item) {
  const std::string& name = item.id;
  GObjectPtr<GSimpleAction> action(g_simple_action_new(name.c_str(), nullptr));
  g_signal_connect_data(
      action.get(), "activate",
      G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) { perform(*static_cast<ItemAction*>(data)); }),
      std::make_unique<ItemAction>(app, item, linux_item(item.action)).release(), delete_closure_data<ItemAction>,
      GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
  // check_linux_menu has refused a menu with an item that has no accelerator.
  if (auto accel = linux_accelerator(item); accel && *accel) {
    const std::string detailed = std::string(action_prefix) + name;
    const char* accels[] = {(*accel)->c_str(), nullptr};
    gtk_application_set_accels_for_action(app, detailed.c_str(), accels);
  }
}

}  // namespace

GObjectPtr<GMenu> menu_model(const MenuBar& bar) {
  GObjectPtr<GMenu> model(g_menu_new());
  for (const auto& submenu : bar.submenus) {
    auto content = submenu_model(submenu);
    // What the system fills elsewhere stays empty here: left out.
    if (g_menu_model_get_n_items(G_MENU_MODEL(content.get())) == 0) continue;
    g_menu_append_submenu(model.get(), menu_label(submenu.title).c_str(), G_MENU_MODEL(content.get()));
  }
  return model;
}

SignalConnection hide_menu_bar_in_full_screen(GtkWindow* window) {
  if (!GTK_IS_APPLICATION_WINDOW(window)) return {};
  return SignalConnection(window, "window-state-event",
                          G_CALLBACK(+[](GtkWidget* widget, GdkEventWindowState* event, gpointer) -> gboolean {
                            if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
                              const bool full = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
                              gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(widget), !full);
                            }
                            return FALSE;
                          }),
                          nullptr);
}

void install_menu_bar(GtkApplication* app, const MenuBar& bar) {
  std::set<MenuAction> added;
  for (const auto& submenu : bar.submenus) {
    for (const auto& entry : submenu.entries) {
      const auto* item = std::get_if<MenuItem>(&entry);
      if (item && has_linux_meaning(*item) && added.insert(item->action).second) add_action(app, *item);
    }
  }
  auto model = menu_model(bar);
  gtk_application_set_menubar(app, G_MENU_MODEL(model.get()));
}

}  // namespace veltrano::platform::gtk
