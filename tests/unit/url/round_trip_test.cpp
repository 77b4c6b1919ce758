// A property over many generated inputs: whatever parses, and whatever a
// setter then makes of it, serialises to an href that parses back to the
// very same record. Catches offsets that drift out of step with the buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "url/url.h"
#include "wpt_data.h"

namespace veltrano::url {
namespace {

// Fragments that steer the parser through its states, joined at random.
const std::string_view pieces[] = {
    "http:", "https:", "file:", "sc:", "blob:", "data:", "/", "//", "\\", "?", "#", ":", "@", "[", "]", ".", "..",
    "%2e", "%", "%41", "a", "B", "1", "0x1", "255", "::", "C:", "C|", " ", "\t", "\xC3\xA9", "\xE2\x80\x8D", "xn--",
    "localhost", "\xFF", "'", "\"", "<", "^", "|", "example.com", "8080", "00", "-", "+",
};

using Setter = void (*)(Url&, std::string_view);
const Setter setters[] = {
    [](Url& u, std::string_view v) { u.set_protocol(v); }, [](Url& u, std::string_view v) { u.set_username(v); },
    [](Url& u, std::string_view v) { u.set_password(v); }, [](Url& u, std::string_view v) { u.set_host(v); },
    [](Url& u, std::string_view v) { u.set_hostname(v); }, [](Url& u, std::string_view v) { u.set_port(v); },
    [](Url& u, std::string_view v) { u.set_pathname(v); }, [](Url& u, std::string_view v) { u.set_search(v); },
    [](Url& u, std::string_view v) { u.set_hash(v); },     [](Url& u, std::string_view v) { (void)u.set_href(v); },
};

TEST(UrlRoundTrip, RecordsSurviveSerialisation) {
  std::mt19937 random(20240601);  // fixed: a failure must be reproducible
  auto generate = [&](unsigned max_pieces) {
    std::string text;
    for (unsigned i = random() % max_pieces; i > 0; --i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  const Url bases[] = {*parse("http://user:pw@example.org:81/a/b/c?q#f"), *parse("file:///C:/dir/file"),
                       *parse("sc:opaque"), *parse("sc://h/x/y")};

  int parsed_count = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string input = generate(12);
    const std::size_t base_index = random() % (std::size(bases) + 1);
    const Url* base = base_index < std::size(bases) ? &bases[base_index] : nullptr;
    const testing::ExactBuffer buffer(input);
    auto url = parse(buffer.view(), base);
    if (!url) continue;
    ++parsed_count;
    const auto again = parse(url->href());
    ASSERT_TRUE(again && *again == *url) << "<" << input << "> gave " << url->href();

    const std::string value = generate(5);
    const testing::ExactBuffer value_buffer(value);
    setters[random() % std::size(setters)](*url, value_buffer.view());
    const auto after_setter = parse(url->href());
    ASSERT_TRUE(after_setter && *after_setter == *url) << "<" << input << "> then <" << value << "> gave " << url->href();
  }
  // The generator must reach the parser's successful paths, not only its failures.
  EXPECT_GT(parsed_count, 5000);
}

}  // namespace
}  // namespace veltrano::url
