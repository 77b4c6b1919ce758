/*
 * Checks the built-in permission tables and the scope derived from them. Permissions are looked up
 * by identifier and compared with the commands and address patterns they should carry. The default
 * set is then turned into a scope by scope_of, and that scope is tried on sample addresses and a
 * path.
 */
#include "opener/permissions.h"

#include <gtest/gtest.h>


namespace veltrano::opener {
namespace {

// Copies the views into owned strings so that a span can be compared with a vector, which a
// failing check can also print.
std::vector<std::string> texts(std::span<const std::string_view> views) {
  return {views.begin(), views.end()};
}

TEST(OpenerPermissions, EachCommandHasAnAllowAndADenyPermission) {
  struct Case {
    std::string_view allow, deny, command;
  };
  const Case cases[] = {
      {"allow-open-url", "deny-open-url", "open_url"},
      {"allow-open-path", "deny-open-path", "open_path"},
      {"allow-reveal-item-in-dir", "deny-reveal-item-in-dir", "reveal_item_in_dir"},
  };
  for (const auto& c : cases) {
    const auto allow = find_permission(c.allow);
    const auto deny = find_permission(c.deny);
    ASSERT_TRUE(allow && deny) << c.command;
    EXPECT_EQ(texts(allow->allow_commands), std::vector<std::string>{std::string(c.command)});
    EXPECT_TRUE(allow->deny_commands.empty());
    EXPECT_TRUE(deny->allow_commands.empty());
    EXPECT_EQ(texts(deny->deny_commands), std::vector<std::string>{std::string(c.command)});
  }
  // Three commands with an allow and a deny permission each make six, and allow-default-urls is
  // the seventh. Adding a permission means updating this count.
  EXPECT_EQ(std::size(permissions), 7u);
}

TEST(OpenerPermissions, DefaultSetAndDefaultUrls) {
  ASSERT_EQ(std::size(permission_sets), 1u);
  const auto& set = permission_sets[0];
  EXPECT_EQ(set.identifier, "default");
  EXPECT_EQ(texts(set.permissions),
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
  // A set refers to its permissions by identifier, so each one listed must resolve to an existing
  // permission.
  for (std::string_view id : set.permissions) EXPECT_TRUE(find_permission(id)) << id;

  const auto urls = find_permission("allow-default-urls");
  ASSERT_TRUE(urls);
  EXPECT_TRUE(urls->allow_commands.empty());
  EXPECT_EQ(texts(urls->allow_addresses), (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));

  // The four address patterns of allow-default-urls become four allow entries in the same order.
  // They carry no application rule, which limits them to the default handler.
  const Scope scope = scope_of(set);
  EXPECT_TRUE(scope.deny.empty());
  ASSERT_EQ(scope.allow.size(), 4u);
  EXPECT_EQ(scope.allow[0], (ScopeEntry{ScopeEntry::Target::address, "mailto:*", std::nullopt}));
}

TEST(OpenerPermissions, DefaultScopeAdmitsWebMailAndPhoneWithTheDefaultHandlerOnly) {
  const Scope scope = scope_of(permission_sets[0]);
  struct Case {
    std::string_view address;
    std::optional<std::string_view> application;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org/a", std::nullopt, true},
      {"http://example.org/", std::nullopt, true},
      {"mailto:someone@example.org", std::nullopt, true},
      {"tel:+15550100", std::nullopt, true},
      {"file:///etc/passwd", std::nullopt, false},
      {"javascript:alert(1)", std::nullopt, false},
      {"ftp://example.org/", std::nullopt, false},
      {"https://example.org/", "firefox", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_url_scope(scope, c.address, c.application).has_value(), c.allowed) << c.address;
  // The default scope holds address entries alone, and those do not match paths, so this path is
  // refused even without a named application.
  EXPECT_FALSE(check_path_scope(scope, "/tmp/x", std::nullopt).has_value());
}

}  // namespace
}  // namespace veltrano::opener
