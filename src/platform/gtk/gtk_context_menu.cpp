/*
 * Rebuilds WebKit's proposed context menu from the shell's choice each time the view emits
 * "context-menu". The handler copies what lies under the pointer into a target, translates
 * WebKit's items into actions, and hands both to the hook. The returned entries either point back
 * at one of WebKit's items by index or ask for an item made here. An item made here carries its
 * own data, because it is activated after the handler has returned and the target is gone.
 */
#include "platform/gtk/gtk_context_menu.h"

#include <array>
#include <memory>
#include <utility>

namespace veltrano::platform::gtk {
namespace {

struct StockName {
  WebKitContextMenuAction stock;
  ContextAction action;
};

// WebKit's items the shell can name; every other one is `other`, which the
// shell never keeps (new windows, downloads of links, the inspector, media
// and font items, input methods).
constexpr std::array<StockName, 17> stock_names{{
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, ContextAction::open_link},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, ContextAction::copy_link_address},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, ContextAction::copy_image},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, ContextAction::save_image},
    {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, ContextAction::spelling_guess},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, ContextAction::no_guesses_found},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, ContextAction::ignore_spelling},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, ContextAction::learn_spelling},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, ContextAction::cut},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, ContextAction::copy},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, ContextAction::paste},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, ContextAction::paste_as_plain_text},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, ContextAction::select_all},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, ContextAction::back},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, ContextAction::forward},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, ContextAction::reload},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, ContextAction::other},
}};

// Separators are sorted out first, since they carry no action to look up. The first matching row
// wins: GO_BACK gives back, while an action without a row, such as opening a link in a new window,
// falls through to other.
ContextAction name_of(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return ContextAction::separator;
  const WebKitContextMenuAction stock = webkit_context_menu_item_get_stock_action(item);
  for (const auto& name : stock_names) {
    if (name.stock == stock) return name.action;
  }
  return ContextAction::other;
}

// What one of the shell's own items works on. WebKit may keep the last
// menu as long as the view lives, so the view is held weakly.
struct OwnItem {
  OwnItem(WebKitWebView* v, ContextAction a, std::string addr) : view(v), action(a), address(std::move(addr)) {
    // GObject writes null through this address when the view goes, so the object has to stay where
    // it was built.
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  }
  ~OwnItem() {
    // A view still alive would later write into freed memory if the address stayed registered.
    // Once view is null there is nothing left to unregister.
    if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  }
  // A copy would hold a view pointer that was never registered at its own address.
  OwnItem(const OwnItem&) = delete;
  OwnItem& operator=(const OwnItem&) = delete;

  WebKitWebView* view;
  ContextAction action;
  std::string address;  // the link or the image
};

// Runs when the user picks an item of the shell's own; actions without a case do nothing.
void activate_own(GSimpleAction*, GVariant*, gpointer data) {
  const auto* item = static_cast<OwnItem*>(data);
  WebKitWebView* view = item->view;
  if (!view) return;
  switch (item->action) {
    case ContextAction::open_link_in_browser:
      // The navigation policy refuses it for the window and hands it to the
      // system opener, or drops it when it is nothing to open outside.
      webkit_web_view_load_uri(view, item->address.c_str());
      break;
    case ContextAction::copy_link_address:
      gtk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD),
                             item->address.c_str(), -1);
      break;
    case ContextAction::save_image: {
      // Through the window's downloads, into the Downloads folder.
      GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(view, item->address.c_str()));
      break;
    }
    case ContextAction::undo:
      webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case ContextAction::redo:
      webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
      break;
    case ContextAction::paste_as_plain_text:
      webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT);
      break;
    default:
      break;
  }
}

// The image address goes to save_image alone; every other action gets the link, which is empty
// when no link was hit. The closure takes over the data and frees it with the handler. The
// returned item keeps its own reference to the action, so the local one may go.
WebKitContextMenuItem* own_item(WebKitWebView* view, const ContextMenuEntry& entry, const ContextMenuTarget& target) {
  auto data = std::make_unique<OwnItem>(view, entry.action,
                                        entry.action == ContextAction::save_image ? target.image : target.link);
  GObjectPtr<GSimpleAction> action(g_simple_action_new("veltrano-item", nullptr));
  g_signal_connect_data(action.get(), "activate", G_CALLBACK(activate_own), data.release(),
                        delete_closure_data<OwnItem>, GConnectFlags{});
  return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), entry.label.c_str(), nullptr);
}

// The label as the user reads it, so "_Copy" becomes "Copy". A separator, or an item without an
// action or label, gives an empty string.
std::string label_of(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return "";
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkAction* action = webkit_context_menu_item_get_action(item);
  const char* label = action ? gtk_action_get_label(action) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::string text = label ? label : "";
  // Mnemonic marks are not part of what the user reads.
  std::erase(text, '_');
  return text;
}

// Holds references, not copies: a lambda passed straight to a std::function parameter would be a
// temporary, gone before the first menu opens.
struct Handler {
  const ContextMenuHook& hook;
  const std::function<void(const std::vector<std::string>&)>& on_shown;
};

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer data) {
  const auto* handler = static_cast<Handler*>(data);
  ContextMenuTarget target;
  if (webkit_hit_test_result_context_is_link(hit)) {
    if (const char* link = webkit_hit_test_result_get_link_uri(hit)) target.link = link;
  }
  if (webkit_hit_test_result_context_is_image(hit)) {
    if (const char* image = webkit_hit_test_result_get_image_uri(hit)) target.image = image;
  }
  target.editable = webkit_hit_test_result_context_is_editable(hit);
  target.selection = webkit_hit_test_result_context_is_selection(hit);

  // Both lists grow in step, so an index into offered is also the index of its item. The extra
  // reference keeps each item alive when the menu is emptied below, before the chosen ones are
  // appended again.
  std::vector<GObjectPtr<WebKitContextMenuItem>> items;
  std::vector<ContextAction> offered;
  for (GList* cell = webkit_context_menu_get_items(menu); cell; cell = cell->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(cell->data);
    items.emplace_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
    offered.push_back(name_of(item));
  }
  const auto entries = handler->hook(target, offered);

  webkit_context_menu_remove_all(menu);
  std::vector<std::string> labels;
  for (const auto& entry : entries) {
    if (entry.action == ContextAction::separator) {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
      labels.emplace_back();
    } else if (entry.offered && *entry.offered < items.size()) {
      // With three items, index 2 appends the last one. Index 3 fits neither this branch nor the
      // next, so that entry is dropped without a label.
      webkit_context_menu_append(menu, items[*entry.offered].get());
      labels.push_back(label_of(items[*entry.offered].get()));
    } else if (!entry.offered) {
      webkit_context_menu_append(menu, own_item(view, entry, target));
      labels.push_back(entry.label);
    }
  }
  // Labels match the appended items one for one, with an empty string for a separator. The
  // callback also runs when the list is empty.
  if (handler->on_shown) handler->on_shown(labels);
  // Nothing left to offer: no menu at all.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

SignalConnection install_context_menu(WebKitWebView* view, const ContextMenuHook& hook,
                                      const std::function<void(const std::vector<std::string>&)>& on_shown) {
  // Ownership passes to the signal closure, which deletes the handler on disconnection or when the
  // view goes.
  auto handler = std::make_unique<Handler>(Handler{hook, on_shown});
  return SignalConnection(view, g_signal_connect_data(view, "context-menu", G_CALLBACK(on_context_menu),
                                                      handler.release(), delete_closure_data<Handler>,
                                                      GConnectFlags{}));
}

}  // namespace veltrano::platform::gtk
