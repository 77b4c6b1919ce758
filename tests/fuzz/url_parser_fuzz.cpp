// Fuzzes the URL parser and the URL API's setters. An input is
//   INPUT "\n" BASE "\n" (SETTER "=" VALUE "\n")*
// where an empty BASE means none and SETTER names a setter ("pathname",
// "href", ...). Whatever parses, and whatever each setter makes of it, must
// serialise to an href that parses back to the very same record and that
// the getters put together again.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "../unit/url/wpt_data.h"
#include "fuzz_target.h"
#include "input_lines.h"
#include "url/errors.h"
#include "url/url.h"

namespace veltrano::fuzz {
namespace {

using Setter = void (*)(url::Url&, std::string_view);
struct NamedSetter {
  std::string_view name;
  Setter set;
};
const NamedSetter setters[] = {
    {"href", [](url::Url& u, std::string_view v) { (void)u.set_href(v); }},
    {"protocol", [](url::Url& u, std::string_view v) { u.set_protocol(v); }},
    {"username", [](url::Url& u, std::string_view v) { u.set_username(v); }},
    {"password", [](url::Url& u, std::string_view v) { u.set_password(v); }},
    {"host", [](url::Url& u, std::string_view v) { u.set_host(v); }},
    {"hostname", [](url::Url& u, std::string_view v) { u.set_hostname(v); }},
    {"port", [](url::Url& u, std::string_view v) { u.set_port(v); }},
    {"pathname", [](url::Url& u, std::string_view v) { u.set_pathname(v); }},
    {"search", [](url::Url& u, std::string_view v) { u.set_search(v); }},
    {"hash", [](url::Url& u, std::string_view v) { u.set_hash(v); }},
};

constexpr std::array<std::string_view, 9> failure_texts = {
    url::errors::relative_without_base, url::errors::relative_with_opaque_base, url::errors::empty_host,
    url::errors::invalid_port,          url::errors::invalid_ipv4,             url::errors::invalid_ipv6,
    url::errors::forbidden_host_code_point, url::errors::invalid_domain,     url::errors::too_long};

// The href as the getters spell it out.
std::string from_getters(const url::Url& u) {
  std::string href = u.protocol();
  if (u.has_host()) {
    href += "//";
    if (!u.username().empty() || !u.password().empty()) {
      href += u.username();
      if (!u.password().empty()) href += ":" + u.password();
      href += "@";
    }
    href += u.host();
  } else if (!u.has_opaque_path() && u.pathname().starts_with("//")) {
    href += "/.";
  }
  href += u.pathname();
  // The getters give "" for an empty query or fragment; the views tell it
  // from a null one.
  if (const auto query = u.query_view()) href += "?" + std::string(*query);
  if (const auto fragment = u.fragment_view()) href += "#" + std::string(*fragment);
  return href;
}

void check_record(const url::Url& u) {
  const std::string href = u.href();
  // Every code point outside printable ASCII is percent-encoded (or, in a
  // domain, turned into its ASCII form).
  check(std::all_of(href.begin(), href.end(), [](char c) { return c >= 0x20 && c <= 0x7e; }));
  const auto again = url::parse(href);
  check(again.has_value() && *again == u);
  check(from_getters(u) == href);
  check(u.search() == (u.query_view() && !u.query_view()->empty() ? "?" + std::string(*u.query_view()) : ""));
  check(u.hash() == (u.fragment_view() && !u.fragment_view()->empty() ? "#" + std::string(*u.fragment_view()) : ""));
  check(u.port() == (u.port_number() ? std::to_string(*u.port_number()) : ""));
  check(!u.has_opaque_path() || !u.has_host());
}

}  // namespace

std::vector<std::string> seeds() {
  std::vector<std::string> out = {
      "https://user:pw@veltrano.com:8443/a/./b/../c?q=1#f\n",
      "../x?y#z\nhttps://veltrano.com/app/page\npathname=/p q\nsearch=a b\nhash=\n",
      "http://[::ffff:192.168.0.1]/\n\nhost=[1:2::3]:81\n",
      "http://0x7f.1/\n\nhostname=xn--nxasmq6b.com\n",
      "file:///C:/dir/../file\n\nhref=file://host/share\nprotocol=https\n",
      "sc:opaque path ?q#f\n\nprotocol=http\nusername=u\n",
      "sc://h/x\n\nhost=\npathname=//double\n",
      "blob:https://veltrano.com/uuid\n",
      "//\xc3\xa9xample.com/\xe2\x82\xac\nhttps://a/\nport=99999\n",
  };
  const auto urls = url::testing::load_wpt_json("urltestdata.json");
  for (const auto& entry : urls) {
    if (!entry.is_object()) continue;  // comments
    out.push_back(entry["input"].get<std::string>() + "\n" +
                  (entry["base"].is_string() ? entry["base"].get<std::string>() : std::string()) + "\n");
  }
  const auto setter_cases = url::testing::load_wpt_json("setters_tests.json");
  for (const auto& [setter, cases] : setter_cases.items()) {
    if (!cases.is_array()) continue;
    for (const auto& entry : cases) {
      if (!entry.is_object()) continue;  // comments
      out.push_back(entry["href"].get<std::string>() + "\n\n" + setter + "=" + entry["new_value"].get<std::string>() +
                    "\n");
    }
  }
  return out;
}

std::vector<std::string> dictionary() {
  return {"http:", "https:", "file:", "ws:", "sc:", "blob:", "//", "\\", "/./", "/../", "%2e", "%2E.", "%00", "@",
          ":", "[", "]", "::", "0x", "0.0.0.0", "255.255.255.255", "4294967296", "65535", "65536", "xn--", "\xc3\x9f",
          "\xef\xbc\x8e", "\xe2\x80\x8d", "C:", "C|", "localhost", "\t", "\n", " ", "?", "#", "pathname=", "href=",
          "protocol=", "host=", "hostname=", "port=", "search=", "hash=", "username=", "password="};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Exactly sized copies, so that a read past the end of a value is caught.
  const url::testing::ExactBuffer input(fuzz::take_line(text));
  const url::testing::ExactBuffer base_text(fuzz::take_line(text));

  std::optional<url::Url> base;
  if (!base_text.view().empty()) {
    auto parsed = url::parse(base_text.view());
    if (!parsed) return 0;
    fuzz::check_record(*parsed);
    base = std::move(*parsed);
  }
  auto parsed = url::parse(input.view(), base ? &*base : nullptr);
  if (!parsed) {
    fuzz::check(std::ranges::find(fuzz::failure_texts, parsed.error().message) != fuzz::failure_texts.end());
    return 0;
  }
  fuzz::check_record(*parsed);

  while (!text.empty()) {
    const std::string_view line = fuzz::take_line(text);
    const std::size_t equals = line.find('=');
    if (equals == line.npos) continue;
    const auto setter = std::ranges::find(fuzz::setters, line.substr(0, equals), &fuzz::NamedSetter::name);
    if (setter == std::end(fuzz::setters)) continue;
    const url::testing::ExactBuffer value(line.substr(equals + 1));
    setter->set(*parsed, value.view());
    fuzz::check_record(*parsed);
  }
  return 0;
}
