/*
 * Checks how a page's request for a permission is settled. decide_permission weighs the page's
 * address, the kinds asked for and the answers remembered so far, and allows, blocks or asks with
 * a sentence from permission_question. remember_answer updates the remembered answers, and
 * permission_state reads them to tell a page where it stands without asking the user. The home
 * domain is passed to the deciding functions as an argument, so the tests can swap it.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/page_permissions.h"

namespace veltrano {
namespace {

using platform::PermissionRequest;
using platform::PermissionState;
using platform::PermissionVerdict;
using Action = PermissionVerdict::Action;

constexpr std::string_view home = "veltrano.com";

TEST(PagePermissions, DecidesEachRequestFromThePageAndTheAnswersSoFar) {
  const PermissionSet camera_and_microphone{Permission::camera, Permission::microphone};
  // The what text is printed when a row fails, because several rows share the same address and
  // would be hard to tell apart.
  struct Case {
    const char* what;
    PermissionRequest request;
    RememberedPermissions remembered;
    PermissionVerdict expected;
  };
  // The asked set in the verdict holds just the kinds the user still has to answer, which can be
  // fewer than the request named.
  const auto ask = [](PermissionSet asked, const char* question) {
    return PermissionVerdict{.action = Action::ask, .asked = asked, .question = question};
  };
  const PermissionVerdict allow{.action = Action::allow};
  const PermissionVerdict block{.action = Action::block};
  // The page is judged before the answers: a foreign page, or the home domain over http, is
  // blocked even when the camera was allowed. Then one remembered block refuses the whole request,
  // and a request whose kinds are all allowed passes silently. Otherwise the rest is asked: camera
  // allowed plus microphone unanswered asks for the microphone alone. The sentence names the home
  // domain even for a subdomain page. Device names have no answer of their own; they follow an
  // allowed camera or microphone.
  const Case cases[] = {
      {"getUserMedia, nothing answered",
       {camera_and_microphone, "https://veltrano.com/app"},
       {},
       ask(camera_and_microphone, "veltrano.com wants to use your camera and microphone.")},
      {"a subdomain of the home domain asks too",
       {{Permission::location}, "https://app.veltrano.com:8443/x"},
       {},
       ask({Permission::location}, "veltrano.com wants to know your location.")},
      {"only what was not answered is asked",
       {camera_and_microphone, "https://veltrano.com/app"},
       {{Permission::camera, PermissionAnswer::allow}},
       ask({Permission::microphone}, "veltrano.com wants to use your microphone.")},
      {"all allowed before", {camera_and_microphone, "https://veltrano.com/app"},
       {{Permission::camera, PermissionAnswer::allow}, {Permission::microphone, PermissionAnswer::allow}}, allow},
      {"one blocked before blocks the lot", {camera_and_microphone, "https://veltrano.com/app"},
       {{Permission::camera, PermissionAnswer::allow}, {Permission::microphone, PermissionAnswer::block}}, block},
      {"another site", {{Permission::camera}, "https://example.org/"}, {}, block},
      {"a look-alike host", {{Permission::camera}, "https://xveltrano.com/"}, {}, block},
      {"the home domain over http", {{Permission::camera}, "http://veltrano.com/"}, {}, block},
      {"another site, even when allowed on the home domain", {{Permission::camera}, "https://example.org/"},
       {{Permission::camera, PermissionAnswer::allow}}, block},
      {"a blank page", {{Permission::location}, "about:blank"}, {}, block},
      {"no address", {{Permission::location}, ""}, {}, block},
      {"nothing asked", {{}, "https://veltrano.com/app"}, {}, block},
      {"a frame's website data", {{Permission::website_data}, "https://veltrano.com/app", "example.org"}, {}, block},
      {"website data of the home domain",
       {{Permission::website_data}, "https://veltrano.com/app", "veltrano.com"},
       {},
       ask({Permission::website_data}, "veltrano.com wants to use its cookies and website data.")},
      {"device names follow an allowed camera", {{Permission::device_info}, "https://veltrano.com/app"},
       {{Permission::camera, PermissionAnswer::allow}}, allow},
      {"or an allowed microphone", {{Permission::device_info}, "https://veltrano.com/app"},
       {{Permission::camera, PermissionAnswer::block}, {Permission::microphone, PermissionAnswer::allow}}, allow},
      {"device names before any answer: refused, never asked", {{Permission::device_info}, "https://veltrano.com/app"},
       {}, block},
      {"device names of another site", {{Permission::device_info}, "https://example.org/"},
       {{Permission::camera, PermissionAnswer::allow}}, block},
      {"screen", {{Permission::screen}, "https://veltrano.com/app"}, {},
       ask({Permission::screen}, "veltrano.com wants to share your screen.")},
      {"clipboard", {{Permission::clipboard}, "https://veltrano.com/app"}, {},
       ask({Permission::clipboard}, "veltrano.com wants to read what you copied to the clipboard.")},
      {"pointer lock", {{Permission::pointer_lock}, "https://veltrano.com/app"}, {},
       ask({Permission::pointer_lock}, "veltrano.com wants to hide and lock your pointer.")},
      {"pointer lock blocked before", {{Permission::pointer_lock}, "https://veltrano.com/app"},
       {{Permission::pointer_lock, PermissionAnswer::block}}, block},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_permission(c.request, c.remembered, home), c.expected) << c.what;
  }
}

TEST(PagePermissions, QuestionsNameTheConfiguredDomain) {
  // The domain in the sentence comes from the argument, so it is not fixed text.
  EXPECT_EQ(permission_question({Permission::location}, "example.co.uk"), "example.co.uk wants to know your location.");
  // A combination no sentence is written for is not asked about.
  EXPECT_EQ(permission_question({Permission::location, Permission::camera}, home), "");
  EXPECT_EQ(permission_question({Permission::device_info}, home), "");
  // An empty sentence must end in a block. Asking with it would show the user a prompt that does
  // not say what is being granted.
  EXPECT_EQ(decide_permission({{Permission::location, Permission::camera}, "https://veltrano.com/"}, {}, home),
            PermissionVerdict{.action = Action::block});
}

TEST(PagePermissions, QueryReportsWhatWasRemembered) {
  const RememberedPermissions remembered{{Permission::camera, PermissionAnswer::allow},
                                         {Permission::microphone, PermissionAnswer::block}};
  struct Case {
    const char* name;
    const char* origin;
    std::optional<PermissionState> expected;
  };
  // A remembered allow reads as granted, a block as denied and no answer as prompt. A foreign or
  // opaque origin gets denied for a known name, even where the camera is allowed at home, and so
  // learns nothing about the user's choices. A name outside the known kinds gives no state at all,
  // which differs from denied. The port does not matter, and a subdomain shares the answers of the
  // home domain.
  const Case cases[] = {
      {"camera", "https://veltrano.com", PermissionState::granted},
      {"microphone", "https://veltrano.com", PermissionState::denied},
      {"geolocation", "https://veltrano.com", PermissionState::prompt},
      {"camera", "https://app.veltrano.com:8443", PermissionState::granted},
      {"camera", "https://example.org", PermissionState::denied},
      {"geolocation", "null", PermissionState::denied},  // an opaque origin
      {"notifications", "https://veltrano.com", std::nullopt},
      {"", "https://veltrano.com", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permission_state(c.name, c.origin, remembered, home), c.expected) << c.name << " " << c.origin;
  }
}

TEST(PagePermissions, AnswersAreKeptPerKindAndReplaceEarlierOnes) {
  RememberedPermissions remembered;
  remember_answer(remembered, {Permission::camera, Permission::microphone}, PermissionAnswer::allow);
  // Replaces the microphone's answer and leaves the camera's alone, although both were stored by
  // one call.
  remember_answer(remembered, {Permission::microphone}, PermissionAnswer::block);
  remember_answer(remembered, {Permission::device_info}, PermissionAnswer::allow);  // has no key: not kept
  // Comparing the whole value also shows that the device_info answer left no entry behind.
  EXPECT_EQ(remembered, (RememberedPermissions{{Permission::camera, PermissionAnswer::allow},
                                               {Permission::microphone, PermissionAnswer::block}}));
}

}  // namespace
}  // namespace veltrano
