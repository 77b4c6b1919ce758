#include "shell/navigation_policy.h"

#include <algorithm>
#include <string>

#include "shell/build_config.h"
#include "opener/outgoing_schemes.h"
#include "url/percent.h"

namespace veltrano {
namespace {

bool is_home_host(std::string_view host, std::string_view home_domain) {
  // The parser has already lower-cased the host and put international
  // names in ASCII form, so a byte comparison is enough. IP hosts never
  // match a domain; a trailing dot makes a different host.
  if (host == home_domain) return true;
  return host.size() > home_domain.size() && host.ends_with(home_domain) &&
         host[host.size() - home_domain.size() - 1] == '.';
}

bool is_outgoing(std::string_view scheme) {
  return std::ranges::find(opener::outgoing_schemes, scheme) != opener::outgoing_schemes.end();
}

// A mail program reads a field name the way it reads the rest of the
// address: percent-decoded, in any case.
bool is_attachment_field(std::string_view field) {
  std::string name = url::percent_decode(field.substr(0, field.find('=')));
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return name == "attach" || name == "attachment";
}

}  // namespace

bool is_internal(const url::Url& address) { return is_internal(address, build::home_domain); }

bool is_internal(const url::Url& address, std::string_view home_domain) {
  const std::string_view scheme = address.scheme();
  if (scheme.empty()) return false;
  if (scheme == "http" || scheme == "https") {
    return address.has_host() && is_home_host(address.hostname_view(), home_domain);
  }
  return scheme == "about" || scheme == "blob" || scheme == "data";
}

std::string without_attachments(const url::Url& address) {
  const auto query = address.query_view();
  if (!query) return address.href();
  std::string kept;
  std::string_view rest = *query;
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view field = rest.substr(0, amp);
    if (!is_attachment_field(field)) {
      if (!kept.empty()) kept += '&';
      kept += field;
    }
    if (amp == rest.npos) break;
    rest.remove_prefix(amp + 1);
  }
  url::Url stripped = address;
  // An empty search makes the query null: no "?" is left behind.
  stripped.set_search(kept.empty() ? kept : "?" + kept);
  return stripped.href();
}

bool is_home_page(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return false;
  return is_internal(*parsed);
}

NavigationDecision decide_navigation(const platform::NavigationRequest& request) {
  // The web view has already parsed what it asks about; one that our parser
  // refuses is a disagreement between the two, and the policy cannot vouch
  // for an address it cannot read.
  auto parsed = url::parse(request.address);
  if (!parsed) return {};
  const bool in_frame = request.frame == platform::NavigationFrame::sub;
  if (is_internal(*parsed)) {
    if (parsed->scheme() != "http") return {.allow = true};
    // The home domain is only ever shown over https. A frame cannot be
    // moved there from here, and mixed content would stop it anyway.
    if (in_frame) return {};
    parsed->set_protocol("https");
    return {.load = parsed->href()};
  }
  if (!is_outgoing(parsed->scheme())) return {};
  if (!request.user_gesture) {
    // A frame inside the page moving by itself is the page's doing (an
    // advertisement, an embedded site): nothing opens, nothing is said.
    if (in_frame) return {};
    // Another program starts only on the user's word. Where the platform
    // cannot tell the window's navigations from a frame's, a frame that the
    // document's own policy failed to hold (a kind of document that has no
    // such policy) comes here too, and opens nothing either.
    return {.unasked = parsed->scheme() == "mailto" ? without_attachments(*parsed) : parsed->href()};
  }
  if (parsed->scheme() == "mailto") return {.open = without_attachments(*parsed)};
  return {.open = parsed->href()};
}

platform::NavigationAnswer on_navigation(const platform::NavigationRequest& request, const Effects& effects,
                                         NavigationLimits& limits) {
  auto decision = decide_navigation(request);
  if (decision.open && limits.admit_hand_over(*decision.open)) {
    if (auto opened = effects.open_address(*decision.open); !opened) {
      effects.write_error_line(std::string(open_failure_prefix) + *decision.open + std::string(open_failure_infix) +
                                opened.error());
    }
  }
  if (decision.unasked) {
    effects.write_error_line(std::string(unasked_prefix) + *decision.unasked + std::string(unasked_suffix));
  }
  if (decision.load && !limits.admit_upgrade(*decision.load)) {
    effects.write_error_line(std::string(upgrade_loop_prefix) + *decision.load + std::string(upgrade_loop_suffix));
    decision.load.reset();
  }
  return {.allow = decision.allow, .load_instead = std::move(decision.load)};
}

std::vector<std::string> subframe_sources(std::string_view home_domain) {
  const std::string home(home_domain);
  // Any port, as is_internal; http is left out, as the home domain is only
  // shown over https.
  return {"https://" + home + ":*", "https://*." + home + ":*", "about:", "blob:", "data:"};
}

}  // namespace veltrano
