// Fuzzes the reading of the "notify" command's arguments, from the JSON text
// the page sends to the record delivery receives.
//
// Checked: a refusal is the full invalid-args text and says the same as
// reading the "options" value on its own; an accepted record keeps what
// delivery relies on (a title, absolute attachment addresses, a real date).
#include <string_view>

#include "fuzz_target.h"
#include "notifications/notification_commands.h"
#include "notifications/notification_data.h"
#include "support/json_decode.h"

namespace veltrano::fuzz {
namespace {

// The prefix expected in the entry point spells this name out again, so the two must change
// together.
constexpr std::string_view command = "notify";
constexpr std::string_view product_name = "Veltrano";

// Checks ranges only: the day may reach 31 whatever the month, and the offset is not looked at.
// The month's own length is checked in the date-time target.
void check_date(const datetime::DateTime& date) {
  check(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31);
  check(date.hour < 24 && date.minute < 60 && date.second < 60 && date.nanosecond < 1'000'000'000);
}

void check_record(const notifications::NotificationData& data) {
  for (const auto& attachment : data.attachments) {
    // No base is passed, so an address that only made sense relative to something else could not
    // be read back. The equality also shows that writing the address out loses nothing.
    const auto again = url::parse(attachment.url.href());
    check(again.has_value() && *again == attachment.url);
  }
  if (data.schedule) {
    // The pointer is null when the schedule holds another form, and such a schedule passes without
    // a check.
    if (const auto* at = std::get_if<notifications::Schedule::At>(&data.schedule->form)) check_date(at->date);
  }
  // Built for every accepted record, so the conversion itself is exercised even when both checks
  // below hold trivially.
  const auto posted = notifications::posted_notification(data, product_name);
  // Without a title of its own, a notification shows the product's name;
  // without a body, none.
  check(data.title.has_value() || posted.title == product_name);
  // Like the title check, this binds only when the field is missing; a body that is present may be
  // posted as anything.
  check(data.body.has_value() || posted.body.empty());
}

}  // namespace

// Neighbouring raw strings join into one seed and only a comma ends it, so a dropped comma would
// merge two inputs. The ids sit at the edges of a signed 32-bit integer: -2147483648 is its lowest
// value, 2147483648 one above its highest.
std::vector<std::string> seeds() {
  return {
      R"({"options":{}})",
      R"({"options":{"id":-2147483648,"channelId":"c","title":"T","body":"","largeBody":"L","summary":"S",)"
      R"("actionTypeId":"A","group":"G","groupSummary":true,"sound":"ping","inboxLines":["one","two"],)"
      R"("icon":"i.png","largeIcon":"l.png","iconColor":"#fff","attachments":[{"id":"a","url":)"
      R"("https://veltrano.com/a.png"},["b","file:///tmp/b"]],"extra":{"n":1,"deep":{"x":[null]}},)"
      R"("ongoing":true,"autoCancel":true,"silent":true,"schedule":{"every":{"interval":"TwoWeeks","count":255}},)"
      R"("tag":"t","data":{"any":1},"timestamp":5}})",
      R"({"options":{"title":null,"body":"b\ud800\u202e","schedule":{"at":{"date":"2024-05-01T12:34:56.789Z",)"
      R"("repeating":true,"allowWhileIdle":false}}}})",
      R"({"options":{"schedule":{"interval":{"interval":{"year":1,"month":2,"day":3,"weekday":4,"hour":8,)"
      R"("minute":null,"second":59},"allowWhileIdle":true}}}})",
      R"({"options":[1,"c","t","b",null,"lb","s","a","g",false,"snd",["l"],"i","li","#000",[],{},true,false,true]})",
      R"({"options":{"schedule":{"at":{"date":"+275760-09-13T00:00:00.000Z"}},"id":2147483648}})",
      R"({"options":{"schedule":"every"},"attachments":[{"id":"x","url":"relative/path"}]})",
      R"({"options":{"schedule":{"at":{"date":"2023-W01-1T24:00,5+14:00"}}}})",
  };
}

// Keys carry their quotes and colon, so that one splice can add a whole member name.
std::vector<std::string> dictionary() {
  return {"\"options\":", "\"title\":", "\"body\":", "\"id\":", "\"schedule\":", "\"at\":", "\"every\":",
          "\"interval\":", "\"date\":", "\"count\":", "\"attachments\":", "\"url\":", "\"extra\":",
          "\"inboxLines\":", "\"sound\":", "\"Year\"", "\"TwoWeeks\"", "null", "true", "false", "255", "256", "-1",
          "2147483647", "-2147483649", "1.0", "1e2", "\"\\ud800\"", "\"\\u202e\"", "\"2024-02-29T23:59:59Z\"", "[",
          "]", "{", "}", ","};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto body = json_decode::parse(text);
  if (!body) {
    fuzz::check(!body.error().empty());
    return 0;
  }
  // The whole body goes in, even when it is no object or lacks "options"; a refusal must carry the
  // prefix in those cases too.
  const auto decoded = notifications::decode_notification_args(*body, fuzz::command);
  const std::string prefix = "invalid args `options` for command `notify`: ";
  if (!decoded) fuzz::check(decoded.error().starts_with(prefix));

  // The type is tested first and then the key, because at() throws on a value that is no object or
  // has no such key. A body without "options" has nothing to read alone, so the comparison is
  // skipped.
  if (body->is_object() && body->contains("options")) {
    const auto alone = notifications::decode_notification_data(body->at("options"));
    fuzz::check(alone.has_value() == decoded.has_value());
    // Exact equality, not just a shared start: the command's refusal is the prefix followed by the
    // lone decoder's message, unchanged.
    if (!alone) fuzz::check(decoded.error() == prefix + alone.error());
  }
  if (decoded) fuzz::check_record(*decoded);
  return 0;
}
