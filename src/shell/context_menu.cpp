/*
 * Builds the menu group by group from what was clicked: link, image, then editable text or a
 * selection, and the page's own items when none of these apply. MenuBuilder collects the entries,
 * mixing items the web view offered, referred to by index, with items the shell labels itself. The
 * order of calls in single_app_context_menu is the order shown, and each group is closed with
 * end_group() before the next begins.
 */
#include "shell/context_menu.h"

#include <algorithm>
#include <optional>
#include <string>

#include "shell/navigation_policy.h"
#include "url/url.h"

namespace veltrano {
namespace {

using platform::ContextAction;
using platform::ContextMenuEntry;

// Keeps a reference to the offered list, so that list must outlive the builder. An entry with an
// index stands for the web view's item at that place; one with nullopt is the shell's own and
// carries its label.
class MenuBuilder {
 public:
  explicit MenuBuilder(const std::vector<ContextAction>& offered) : offered_(offered) {}

  // The web view's own item for `action`, when it offered one.
  void offered(ContextAction action) {
    const auto found = std::find(offered_.begin(), offered_.end(), action);
    // The index counts from the start of the offered list: with {back, reload}, asking for reload
    // stores 1. An action that was not offered adds nothing, and the group stays as it was.
    if (found != offered_.end()) add({action, static_cast<std::size_t>(found - offered_.begin()), ""});
  }
  // Every item it offered for `action`, in its order (the spelling guesses).
  void every_offered(ContextAction action) {
    for (std::size_t i = 0; i < offered_.size(); ++i) {
      if (offered_[i] == action) add({action, i, ""});
    }
  }
  void own(ContextAction action, std::string_view label) { add({action, std::nullopt, std::string(label)}); }
  // Groups are set apart by one separator, never at either end.
  void end_group() { group_open_ = false; }

  std::vector<ContextMenuEntry> take() { return std::move(entries_); }

 private:
  void add(ContextMenuEntry entry) {
    // The separator waits until the next group really gets an entry. A group whose items were not
    // offered therefore leaves no trace, and two end_group() calls in a row still give one
    // separator.
    if (!group_open_ && !entries_.empty()) entries_.push_back({ContextAction::separator, std::nullopt, ""});
    group_open_ = true;
    entries_.push_back(std::move(entry));
  }

  const std::vector<ContextAction>& offered_;
  std::vector<ContextMenuEntry> entries_;
  bool group_open_ = false;
};

// An address that does not parse counts as foreign, so such a link gets the shell's browser item.
bool is_home_link(const std::string& address) {
  const auto parsed = url::parse(address);
  return parsed && is_internal(*parsed);
}

}  // namespace

std::vector<ContextMenuEntry> single_app_context_menu(const platform::ContextMenuTarget& target,
                                                      const std::vector<ContextAction>& offered) {
  MenuBuilder menu(offered);
  if (!target.link.empty()) {
    if (is_home_link(target.link)) {
      menu.offered(ContextAction::open_link);
    } else {
      menu.own(ContextAction::open_link_in_browser, open_link_in_browser_label);
    }
    menu.own(ContextAction::copy_link_address, copy_link_address_label);
    menu.end_group();
  }
  if (!target.image.empty()) {
    menu.offered(ContextAction::copy_image);
    menu.own(ContextAction::save_image, save_image_label);
    menu.end_group();
  }
  if (target.editable) {
    // For an offered list {spelling_guess, spelling_guess, cut}, the editable branch gives guesses
    // 0 and 1, a separator, undo and redo, a separator, then cut (index 2) and the shell's
    // plain-text paste.
    menu.every_offered(ContextAction::spelling_guess);
    menu.offered(ContextAction::no_guesses_found);
    menu.end_group();
    menu.offered(ContextAction::ignore_spelling);
    menu.offered(ContextAction::learn_spelling);
    menu.end_group();
    // The web view offers no undo or redo of its own in this menu.
    menu.own(ContextAction::undo, undo_label);
    menu.own(ContextAction::redo, redo_label);
    menu.end_group();
    menu.offered(ContextAction::cut);
    menu.offered(ContextAction::copy);
    menu.offered(ContextAction::paste);
    menu.own(ContextAction::paste_as_plain_text, paste_as_plain_text_label);
    menu.end_group();
    menu.offered(ContextAction::select_all);
    menu.end_group();
  } else if (target.selection) {
    menu.offered(ContextAction::copy);
    menu.end_group();
  }
  // The page's own items only where nothing more particular was clicked.
  if (target.link.empty() && target.image.empty() && !target.editable && !target.selection) {
    menu.offered(ContextAction::back);
    menu.offered(ContextAction::forward);
    menu.offered(ContextAction::reload);
  }
  return menu.take();
}

}  // namespace veltrano
