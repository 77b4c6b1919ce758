// Fuzzes the custom-scheme request decoder with whole requests written as
//   METHOD "\n" PATH "\n" (NAME ":" VALUE "\n")* "\n" BODY
// and checks that a media type reads back the same after serialising it.
#include <string_view>

#include "bridge/media_type.h"
#include "bridge/scheme_request_decoding.h"
#include "fuzz_target.h"
#include "input_lines.h"

namespace veltrano::fuzz {
namespace {

// Each take_line shortens the local view, so the parts must be read in this order.
// "POST\n/x\nA:b\n\nhi" gives method "POST", address "/x", one header "A" with value "b", and body
// "hi".
platform::SchemeRequest read_request(std::string_view text) {
  platform::SchemeRequest request;
  request.method = take_line(text);
  request.uri = take_line(text);
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    // The empty line is already consumed here, so what remains is the body. Without one, the loop
    // runs to the end of the input and the body is empty.
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    request.headers.push_back({std::string(line.substr(0, colon)),
                               colon == line.npos ? std::string() : std::string(line.substr(colon + 1))});
  }
  request.body = text;
  return request;
}

}  // namespace

std::vector<std::string> seeds() {
  // Ends with a line feed, so the "\n" each seed adds after it forms the empty line before the
  // body.
  const std::string headers =
      "Shell-Invoke-Key:abcdefghij0123456789\nOrigin:https://veltrano.com\nShell-Callback:1\nShell-Error:2\n";
  return {
      "POST\n/plugin%3Anotification%7Cnotify\nContent-Type:application/json\n" + headers + "\n{\"options\":{}}",
      "POST\nipc://localhost/plugin:a|b\nContent-Type:application/octet-stream\n" + headers + "\n\x01\x02",
      "POST\n/x\nContent-Type:application/json; charset=\"utf-8\"\n" + headers + "\n",
      "POST\n/x\nContent-Type:text/xml\n" + headers + "\n<a/>",
      "POST\n/%FF%E2%80%A8\n" + headers + "\n[[[]]]",
  };
}

std::vector<std::string> dictionary() {
  return {"Content-Type:", "Shell-Callback:", "Shell-Error:", "Origin:", "Shell-Invoke-Key:", "application/json",
          "application/octet-stream", ";", "=", "\"", "\\", "+", "-", "4294967296", "4294967295", "%", "%3A",
          "\t", "\x7f", "\xc3\xa9", "{", "}", "[", "]", "\n"};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::SchemeRequest request = fuzz::read_request(text);

  // Tries every value whatever the header's name. This has to come before the request is moved
  // into the decoder.
  for (const auto& header : request.headers) {
    if (auto media = bridge::parse_media_type(header.value)) {
      const std::string serialised = media->serialise();
      auto again = bridge::parse_media_type(serialised);
      // Compares the written forms, so the first writing may tidy the text but a second must
      // change nothing.
      fuzz::check(again.has_value() && again->serialise() == serialised);
    }
  }

  auto decoded = bridge::decode_scheme_request(std::move(request));
  if (decoded) fuzz::check(decoded->headers.find(bridge::header::invoke_key).has_value());
  return 0;
}
