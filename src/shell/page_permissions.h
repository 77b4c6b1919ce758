#pragma once
// Which of the page's permission requests the user is asked about, what the
// question says, and what navigator.permissions.query reports. Only the
// home domain's pages ever get a question; the user's answers are kept per
// kind of permission (permission_memory.h).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/permissions.h"

namespace veltrano {

using platform::Permission;
using platform::PermissionSet;

enum class PermissionAnswer { allow, block };
using RememberedPermissions = std::map<Permission, PermissionAnswer>;

// How each kind is named: its key in the file of answers, its name for
// navigator.permissions.query, and what the question says the page wants.
// Device names have no key, name or question of their own: they follow the
// camera and microphone (decide_permission).
struct PermissionKindInfo {
  Permission kind;
  std::string_view key;         // empty: never remembered
  std::string_view query_name;  // empty: not queried
  std::string_view wants;       // "use your camera"; empty: never asked
};
const PermissionKindInfo* permission_kind_info(Permission kind);
std::optional<Permission> permission_by_key(std::string_view key);

inline constexpr std::string_view permission_block_label = "Block";
inline constexpr std::string_view permission_allow_label = "Allow";

// Whether a page at `address` may ask at all: an https page of the home
// domain (or one of its subdomains), as the bridge's commands are granted.
bool may_ask_permission(std::string_view address, std::string_view home_domain);

// The question for `kinds`: "veltrano.com wants to use your camera and
// microphone." Empty when `kinds` cannot be asked about.
std::string permission_question(PermissionSet kinds, std::string_view home_domain);

// Decides one request against the answers remembered so far:
// - pages outside the home domain, a frame's website data and requests of
//   no known kind are blocked without a question;
// - the device names are given exactly when the camera or the microphone
//   was allowed, and never asked about: knowing there is "a camera" tells a
//   page little, and the names come with the answer the user gave for it;
// - one kind blocked before blocks the request; all allowed before allows
//   it; otherwise the user is asked about the kinds not answered yet.
platform::PermissionVerdict decide_permission(const platform::PermissionRequest& request,
                                              const RememberedPermissions& remembered, std::string_view home_domain);

// What navigator.permissions.query reports for `name` on a page of `origin`
// ("https://veltrano.com"): the remembered answer on the home domain, denied
// elsewhere (such pages are never asked), prompt before any answer. Nothing
// for names the shell does not answer for (WebKit keeps its own).
std::optional<platform::PermissionState> permission_state(std::string_view name, std::string_view origin,
                                                          const RememberedPermissions& remembered,
                                                          std::string_view home_domain);

// Keeps the user's answer for every kind in `kinds`.
void remember_answer(RememberedPermissions& remembered, PermissionSet kinds, PermissionAnswer answer);

}  // namespace veltrano
