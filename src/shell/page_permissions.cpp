/*
 * Decides the page's permission requests by combining a fixed table of kinds with the answers the
 * user gave before. decide_permission first turns away pages that may not ask, then settles what
 * it can from the remembered answers, and builds a question only for the kinds left over.
 * remember_answer writes the map that decide_permission and permission_state read, so later
 * requests and queries follow the answer. The map belongs to the caller; nothing here keeps state
 * of its own.
 */
#include "shell/page_permissions.h"

#include <algorithm>
#include <array>
#include <vector>

#include "shell/navigation_policy.h"
#include "url/url.h"

namespace veltrano {
namespace {

using platform::PermissionState;
using platform::PermissionVerdict;

// The order of the rows is the order in which kinds_in lists kinds. An empty string switches a use
// off, and the functions below test for it.
constexpr std::array<PermissionKindInfo, 8> kinds{{
    {Permission::camera, "camera", "camera", "use your camera"},
    {Permission::microphone, "microphone", "microphone", "use your microphone"},
    {Permission::screen, "screen", "display-capture", "share your screen"},
    {Permission::location, "location", "geolocation", "know your location"},
    {Permission::clipboard, "clipboard", "clipboard-read", "read what you copied to the clipboard"},
    {Permission::pointer_lock, "pointer-lock", "pointer-lock", "hide and lock your pointer"},
    {Permission::website_data, "website-data", "storage-access", "use its cookies and website data"},
    {Permission::device_info, "", "", ""},
}};

// Questions about several kinds at once that read better as one phrase
// than as a list. getUserMedia asks for these two together.
struct CombinedWants {
  PermissionSet kinds;
  std::string_view wants;
};
constexpr std::array<CombinedWants, 1> combined{{
    {PermissionSet{Permission::camera, Permission::microphone}, "use your camera and microphone"},
}};

// Each kind returned has a row in the table, which is why callers use permission_kind_info on the
// results without a null check.
std::vector<Permission> kinds_in(PermissionSet set) {
  std::vector<Permission> found;
  for (const auto& info : kinds) {
    if (set.has(info.kind)) found.push_back(info.kind);
  }
  return found;
}

}  // namespace

// The pointer leads into the static table, so it stays valid; null means the kind has no row.
const PermissionKindInfo* permission_kind_info(Permission kind) {
  const auto it = std::ranges::find(kinds, kind, &PermissionKindInfo::kind);
  return it == kinds.end() ? nullptr : &*it;
}

std::optional<Permission> permission_by_key(std::string_view key) {
  // Without this check an empty key would match the device_info row, whose key is empty.
  if (key.empty()) return std::nullopt;
  const auto it = std::ranges::find(kinds, key, &PermissionKindInfo::key);
  if (it == kinds.end()) return std::nullopt;
  return it->kind;
}

// The scheme is tested separately because is_internal also accepts http, about:, blob: and data:
// addresses.
bool may_ask_permission(std::string_view address, std::string_view home_domain) {
  auto parsed = url::parse(address);
  return parsed && parsed->scheme() == "https" && is_internal(*parsed, home_domain);
}

std::string permission_question(PermissionSet set, std::string_view home_domain) {
  std::string_view wants;
  // The combined phrase needs an exact match of the set. Camera with microphone finds it, camera
  // alone gets its own phrase, and camera with location finds neither, so the question is empty.
  if (const auto it = std::ranges::find(combined, set, &CombinedWants::kinds); it != combined.end()) {
    wants = it->wants;
  } else if (const auto found = kinds_in(set); found.size() == 1) {
    wants = permission_kind_info(found.front())->wants;
  }
  if (wants.empty()) return {};
  return std::string(home_domain) + " wants to " + std::string(wants) + ".";
}

PermissionVerdict decide_permission(const platform::PermissionRequest& request,
                                    const RememberedPermissions& remembered, std::string_view home_domain) {
  const PermissionVerdict block{.action = PermissionVerdict::Action::block};
  const PermissionVerdict allow{.action = PermissionVerdict::Action::allow};
  if (request.kinds.empty() || !may_ask_permission(request.page_address, home_domain)) return block;
  // Only the engine names a requesting site apart from the page: a frame
  // of it asking. Frames never ask.
  if (request.requesting_site && *request.requesting_site != home_domain) return block;
  // Keeps "not answered yet" apart from "blocked", since only the former may lead to a question.
  const auto answer = [&](Permission kind) -> std::optional<PermissionAnswer> {
    const auto it = remembered.find(kind);
    if (it == remembered.end()) return std::nullopt;
    return it->second;
  };

  // Device names are settled only when requested alone; mixed with another kind they block the
  // whole request.
  if (request.kinds.has(Permission::device_info)) {
    if (request.kinds != PermissionSet{Permission::device_info}) return block;
    // One of the two allowed is enough, even if the other was blocked.
    const bool allowed = answer(Permission::camera) == PermissionAnswer::allow ||
                         answer(Permission::microphone) == PermissionAnswer::allow;
    return allowed ? allow : block;
  }

  PermissionSet unanswered;
  for (Permission kind : kinds_in(request.kinds)) {
    const auto given = answer(kind);
    // One blocked kind ends the request at once, even when others are allowed or still open.
    if (given == PermissionAnswer::block) return block;
    if (!given) unanswered.add(kind);
  }
  if (unanswered.empty()) return allow;
  // Only the open kinds are named: with the camera already allowed, a request for camera and
  // microphone asks just to "use your microphone".
  std::string question = permission_question(unanswered, home_domain);
  // A combination no question is written for is not asked about.
  if (question.empty()) return block;
  return PermissionVerdict{.action = PermissionVerdict::Action::ask, .asked = unanswered, .question = question};
}

std::optional<PermissionState> permission_state(std::string_view name, std::string_view origin,
                                                const RememberedPermissions& remembered,
                                                std::string_view home_domain) {
  if (name.empty()) return std::nullopt;
  const auto info = std::ranges::find(kinds, name, &PermissionKindInfo::query_name);
  if (info == kinds.end()) return std::nullopt;
  // Comes before the lookup, so a remembered answer never shows through to a page that may not
  // ask.
  if (!may_ask_permission(origin, home_domain)) return PermissionState::denied;
  const auto it = remembered.find(info->kind);
  if (it == remembered.end()) return PermissionState::prompt;
  return it->second == PermissionAnswer::allow ? PermissionState::granted : PermissionState::denied;
}

void remember_answer(RememberedPermissions& remembered, PermissionSet set, PermissionAnswer answer) {
  for (Permission kind : kinds_in(set)) {
    // Kinds without a key are skipped; for the others a new answer replaces the old one.
    if (!permission_kind_info(kind)->key.empty()) remembered[kind] = answer;
  }
}

}  // namespace veltrano
