/*
 * Checks which addresses and paths a scope admits, and for which application. Each table row holds
 * a scope, a text, an optional application and the expected verdict, and goes through
 * check_url_scope or check_path_scope. A request needs a matching allow entry and no matching deny
 * entry, where a match covers the target kind, the pattern and the application rule together. A
 * refusal must also carry the error that names the text and the application.
 */
#include "opener/scope.h"

#include <gtest/gtest.h>

namespace veltrano::opener {
namespace {

using Target = ScopeEntry::Target;

// Leaving out the rule is not the same as false: an absent rule still admits the default handler,
// while false admits nothing.
ScopeEntry address(std::string pattern, std::optional<ApplicationRule> app = std::nullopt) {
  return {Target::address, std::move(pattern), std::move(app)};
}
ScopeEntry path(std::string pattern, std::optional<ApplicationRule> app = std::nullopt) {
  return {Target::path, std::move(pattern), std::move(app)};
}

// Shared by both tests. The views point at string literals, which live as long as the program, so
// the rows can be kept without copying.
struct Case {
  std::string_view what;
  Scope scope;
  std::string_view text;
  std::optional<std::string_view> application;
  bool allowed;
};

TEST(OpenerScope, AddressChecks) {
  // Deny entries obey application rules too. With https allowed under true and denied for curl, a
  // request naming curl matches both lists and is refused, while one naming another application
  // misses the deny entry and passes. The name is compared exactly, including case, and a text
  // rule does not cover a request that names no application.
  const Case cases[] = {
      {"no entries at all", {}, "https://a.org/", std::nullopt, false},
      {"allowed by a pattern", {{address("https://*")}, {}}, "https://a.org/x/y?q#f", std::nullopt, true},
      {"* runs across slashes", {{address("https://a.org/*/end")}, {}}, "https://a.org/x/y/end", std::nullopt, true},
      {"the whole text must match", {{address("https://a.org")}, {}}, "https://a.org/", std::nullopt, false},
      {"matching is case-sensitive", {{address("https://*")}, {}}, "HTTPS://a.org/", std::nullopt, false},
      {"no allow entry matches", {{address("mailto:*"), address("tel:*")}, {}}, "https://a.org/", std::nullopt, false},
      {"deny before allow", {{address("https://*")}, {address("https://evil.org/*")}}, "https://evil.org/x", std::nullopt, false},
      {"deny elsewhere leaves allow", {{address("https://*")}, {address("https://evil.org/*")}}, "https://good.org/x", std::nullopt, true},
      {"deny alone refuses everything", {{}, {address("*")}}, "https://a.org/", std::nullopt, false},
      {"a path entry never matches an address", {{path("*")}, {}}, "https://a.org/", std::nullopt, false},
      {"a path deny entry does not refuse an address", {{address("*")}, {path("*")}}, "https://a.org/", std::nullopt, true},
      // Application rules.
      {"absent rule: default handler only", {{address("https://*")}, {}}, "https://a.org/", "firefox", false},
      {"true: a named application", {{address("https://*", true)}, {}}, "https://a.org/", "firefox", true},
      {"true: no application named", {{address("https://*", true)}, {}}, "https://a.org/", std::nullopt, true},
      {"false: nothing at all", {{address("https://*", false)}, {}}, "https://a.org/", std::nullopt, false},
      {"false: not even a named one", {{address("https://*", false)}, {}}, "https://a.org/", "firefox", false},
      {"text: exactly that name", {{address("https://*", std::string("firefox"))}, {}}, "https://a.org/", "firefox", true},
      {"text: another name", {{address("https://*", std::string("firefox"))}, {}}, "https://a.org/", "Firefox", false},
      {"text: no application named", {{address("https://*", std::string("firefox"))}, {}}, "https://a.org/", std::nullopt, false},
      {"deny for one application",
       {{address("https://*", true)}, {address("https://*", std::string("curl"))}}, "https://a.org/", "curl", false},
      {"deny for one application, another one",
       {{address("https://*", true)}, {address("https://*", std::string("curl"))}}, "https://a.org/", "firefox", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    const auto result = check_url_scope(c.scope, c.text, c.application);
    EXPECT_EQ(result.has_value(), c.allowed);
    if (!result) {
      // An optional string is not implicitly made from an optional view, so the application is
      // converted by hand; an absent one must stay absent in the error.
      EXPECT_EQ(result.error(), OpenerError::forbidden_url(std::string(c.text),
                                                           c.application ? std::optional<std::string>(*c.application)
                                                                         : std::nullopt));
    }
  }
}

TEST(OpenerScope, PathChecks) {
  // Since * also runs across slashes, /home/me/Downloads/../.ssh/id_rsa matches the Downloads
  // pattern as plain text. Parent components are therefore refused separately, even under the
  // pattern "*". Only a whole component ".." counts: "a..b" and "..." are ordinary names and pass.
  const Case cases[] = {
      {"allowed by a path entry", {{path("/home/me/Downloads/*")}, {}}, "/home/me/Downloads/a.pdf", std::nullopt, true},
      {"outside the pattern", {{path("/home/me/Downloads/*")}, {}}, "/etc/passwd", std::nullopt, false},
      {"an address entry never matches a path", {{address("*")}, {}}, "/etc/passwd", std::nullopt, false},
      {"deny before allow", {{path("/home/me/*")}, {path("/home/me/.ssh/*")}}, "/home/me/.ssh/id_rsa", std::nullopt, false},
      {"named application needs a rule", {{path("/tmp/*")}, {}}, "/tmp/a.txt", "gedit", false},
      {"named application by rule", {{path("/tmp/*", std::string("gedit"))}, {}}, "/tmp/a.txt", "gedit", true},
      {"a parent component is refused", {{path("/home/me/Downloads/*")}, {}}, "/home/me/Downloads/../.ssh/id_rsa", std::nullopt, false},
      {"a trailing parent component is refused", {{path("*")}, {}}, "/home/me/..", std::nullopt, false},
      {"dots inside a name are fine", {{path("/tmp/*")}, {}}, "/tmp/a..b/...", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    const auto result = check_path_scope(c.scope, c.text, c.application);
    EXPECT_EQ(result.has_value(), c.allowed);
    if (!result) {
      // Path refusals use their own error, which differs from the one for addresses, so this also
      // shows that the right check produced it.
      EXPECT_EQ(result.error(), OpenerError::forbidden_path(std::string(c.text),
                                                            c.application ? std::optional<std::string>(*c.application)
                                                                          : std::nullopt));
    }
  }
}

}  // namespace
}  // namespace veltrano::opener
