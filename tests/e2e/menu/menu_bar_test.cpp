// The default menu bar as a GTK window shows it: the installed model, the
// accelerators, and the menu bar widget of an application window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "shell/config.h"
#include "menu/default_menu.h"
#include "platform/gtk/gtk_menu.h"

namespace veltrano::platform::gtk {
namespace {

// Builds the default menu once, installs it on a registered GtkApplication and checks it from
// three sides: the menu model, the actions with their accelerators, and the widgets of a shown
// window. All tests share that one application, so each only reads its menu and releases what it
// creates. For the model, string_attribute and flatten turn items into plain strings; for the
// window, descendants finds the menu bar and menu_labels reads it. Whole menus can then be
// compared as lists, order and separators included.
std::string string_attribute(GMenuModel* model, int index, const char* name) {
  gchar* value = nullptr;
  if (!g_menu_model_get_item_attribute(model, index, name, "s", &value)) return "";
  std::string text = value;
  g_free(value);
  return text;
}

// The items of a submenu model, sections flattened, a separator between
// sections written as "-"; each item as "label -> action".
std::vector<std::string> flatten(GMenuModel* model) {
  std::vector<std::string> items;
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
      // Only a section that follows earlier entries gets a separator: sections {About} and {Hide}
      // give About, "-", Hide, with none in front. An empty section after the first entry would
      // still leave its "-" and so fail the comparison.
      if (!items.empty()) items.push_back("-");
      for (auto& item : flatten(section)) items.push_back(item);
      // Links come back as new references, so each one is released here, unlike the borrowed menu
      // bar from bar().
      g_object_unref(section);
      continue;
    }
    std::string item = string_attribute(model, i, G_MENU_ATTRIBUTE_LABEL);
    if (GMenuModel* submenu = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
      // A nested submenu is written as its item count only; its contents are not descended into.
      item += " -> submenu of " + std::to_string(g_menu_model_get_n_items(submenu));
      g_object_unref(submenu);
    } else {
      item += " -> " + string_attribute(model, i, G_MENU_ATTRIBUTE_ACTION);
    }
    items.push_back(item);
  }
  return items;
}

class InstalledMenuBar : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    GError* error = nullptr;
    // GTK takes a menu bar only after registration, so this comes before install_menu_bar. The
    // message is streamed only on failure, when error has been set.
    ASSERT_TRUE(g_application_register(G_APPLICATION(app_), nullptr, &error)) << error->message;
    const auto package = config::package_info();
    auto bar = menu::build_default_menu({.name = package.name, .version = package.version}, package.name);
    ASSERT_TRUE(bar) << bar.error().message;
    install_menu_bar(app_, *bar);
  }
  static void TearDownTestSuite() { g_clear_object(&app_); }

  static GMenuModel* bar() { return gtk_application_get_menubar(app_); }

  static inline GtkApplication* app_ = nullptr;
};

// Services and Help, which only the system would fill, are left out.
TEST_F(InstalledMenuBar, HasItsSubmenusWithTheirItemsInOrderAndNoneEmpty) {
  ASSERT_NE(bar(), nullptr);
  struct Expected {
    std::string title;
    std::vector<std::string> items;
  };
  const std::vector<Expected> expected{
      {"Veltrano",
       {"About Veltrano -> app.about", "-", "Hide Veltrano -> app.hide", "-", "Quit Veltrano -> app.quit"}},
      {"File", {"Close Window -> app.close_window"}},
      {"Edit",
       {"Undo -> app.undo", "Redo -> app.redo", "-", "Cut -> app.cut", "Copy -> app.copy", "Paste -> app.paste",
        "Select All -> app.select_all"}},
      {"View", {"Toggle Full Screen -> app.toggle_fullscreen"}},
      {"Window", {"Minimize -> app.minimize", "Zoom -> app.zoom", "-", "Close Window -> app.close_window"}},
  };
  // Fatal on a mismatch, because the loop runs to the model's count and indexes expected with it.
  ASSERT_EQ(g_menu_model_get_n_items(bar()), static_cast<int>(expected.size()));
  for (int i = 0; i < g_menu_model_get_n_items(bar()); ++i) {
    EXPECT_EQ(string_attribute(bar(), i, G_MENU_ATTRIBUTE_LABEL), expected[i].title);
    GMenuModel* submenu = g_menu_model_get_item_link(bar(), i, G_MENU_LINK_SUBMENU);
    ASSERT_NE(submenu, nullptr) << expected[i].title;
    EXPECT_EQ(flatten(submenu), expected[i].items) << expected[i].title;
    g_object_unref(submenu);
  }
}

TEST_F(InstalledMenuBar, EveryItemHasItsActionAndLinuxAccelerator) {
  struct Case {
    const char* action;
    std::vector<std::string> accels;
  };
  const Case cases[] = {
      {"about", {}},
      {"hide", {}},  // Ctrl+H and Ctrl+M are the page's
      {"quit", {"<Primary>q"}},
      {"close_window", {"<Primary>w"}},
      {"undo", {"<Primary>z"}},
      {"redo", {"<Primary><Shift>z"}},
      {"cut", {"<Primary>x"}},
      {"copy", {"<Primary>c"}},
      {"paste", {"<Primary>v"}},
      {"select_all", {"<Primary>a"}},
      {"toggle_fullscreen", {"F11"}},
      {"minimize", {}},
      {"zoom", {}},
  };
  for (const auto& c : cases) {
    // The action group knows bare names, while accelerators are looked up with the "app." prefix:
    // "quit" here, "app.quit" below.
    EXPECT_TRUE(g_action_group_has_action(G_ACTION_GROUP(app_), c.action)) << c.action;
    gchar** accels = gtk_application_get_accels_for_action(app_, (std::string("app.") + c.action).c_str());
    std::vector<std::string> got;
    // The array ends in a null pointer; an action without accelerators leaves got empty, which
    // matches the {} rows.
    for (gchar** a = accels; a && *a; ++a) got.emplace_back(*a);
    g_strfreev(accels);
    EXPECT_EQ(got, c.accels) << c.action;
  }
  // Rows with no Linux meaning get no action at all.
  for (const char* absent : {"hide_others", "show_all", "services", "bring_all_to_front"})
    EXPECT_FALSE(g_action_group_has_action(G_ACTION_GROUP(app_), absent)) << absent;
}

std::vector<GtkWidget*> descendants(GtkWidget* widget) {
  std::vector<GtkWidget*> found{widget};
  if (GTK_IS_CONTAINER(widget)) {
    // Unlike gtk_container_foreach, forall also visits internal children, and an application
    // window keeps its menu bar as one. The C callback cannot capture, so the vector travels
    // through the data pointer.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer out) {
          for (GtkWidget* w : descendants(child)) static_cast<std::vector<GtkWidget*>*>(out)->push_back(w);
        },
        &found);
  }
  return found;
}

std::vector<std::string> menu_labels(GtkWidget* shell) {
  std::vector<std::string> labels;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* c = children; c; c = c->next) {
    // This reads the widget's own visible flag, not whether it is on screen, so the items of an
    // unopened menu count too.
    if (!GTK_IS_MENU_ITEM(c->data) || !gtk_widget_get_visible(GTK_WIDGET(c->data))) continue;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
    // A separator is also a menu item but has no text, so it becomes "-", as in flatten.
    labels.emplace_back(label && *label ? label : "-");
  }
  // Only the list is ours to free; the widgets still belong to their container.
  g_list_free(children);
  return labels;
}

TEST_F(InstalledMenuBar, AnApplicationWindowShowsItAsItsMenuBar) {
  GtkWidget* window = gtk_application_window_new(app_);
  gtk_widget_show_all(window);
  GtkWidget* menubar = nullptr;
  for (GtkWidget* w : descendants(window))
    if (GTK_IS_MENU_BAR(w)) menubar = w;
  ASSERT_NE(menubar, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(menubar));
  EXPECT_EQ(menu_labels(menubar),
            (std::vector<std::string>{"Veltrano", "File", "Edit", "View", "Window"}));

  // The Window menu as the user opens it: both items and the close item.
  GList* children = gtk_container_get_children(GTK_CONTAINER(menubar));
  // Index 4 is the fifth title, "Window", in the labels compared above.
  GtkWidget* window_menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(g_list_nth_data(children, 4)));
  g_list_free(children);
  ASSERT_NE(window_menu, nullptr);
  EXPECT_EQ(menu_labels(window_menu), (std::vector<std::string>{"Minimize", "Zoom", "-", "Close Window"}));
  // GTK holds its own reference to a toplevel window, so it must be destroyed rather than
  // unreferenced.
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace veltrano::platform::gtk
