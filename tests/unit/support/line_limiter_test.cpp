/*
 * Checks a limiter that passes a few copies of a line per time window, counts the rest and reports
 * the count in a summary. LineLimiter is handed its times by the caller, so its tests need no
 * sleeping: offer returns the lines to write now, expire the summaries of ended windows, and drain
 * whatever is still owed. LimitedLineWriter puts a clock and an output function around it, and its
 * tests collect the output in a Sink that other threads may fill.
 */
#include "support/line_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veltrano::support {
namespace {

using std::chrono::milliseconds;
using Lines = std::vector<std::string>;

constexpr LineAllowance three_a_second{3, milliseconds(1000)};
const SteadyTime start{};

SteadyTime at(int ms) { return start + milliseconds(ms); }

TEST(LineLimiter, AFewCopiesPassThenTheRestAreCountedAndSummedUpWhenTheWindowEnds) {
  LineLimiter limiter(three_a_second);
  Lines written;
  // Ten copies arrive from 0 to 90 ms: the first three fit the allowance and the other seven are
  // only counted. The window is measured from the first copy, so it ends at 1000.
  for (int i = 0; i < 10; ++i) {
    for (auto& line : limiter.offer("veltrano: again", at(i * 10))) written.push_back(line);
  }
  EXPECT_EQ(written, Lines(3, "veltrano: again"));
  EXPECT_EQ(limiter.next_summary(), at(1000));
  // The end belongs to the next window: at 999 nothing is due, at 1000 the summary is.
  EXPECT_EQ(limiter.expire(at(999)), Lines{});
  EXPECT_EQ(limiter.expire(at(1000)), Lines{"veltrano: again (7 more like this)"});
  EXPECT_EQ(limiter.next_summary(), std::nullopt);
  // A new window starts with the next copy.
  EXPECT_EQ(limiter.offer("veltrano: again", at(5000)), Lines{"veltrano: again"});
}

TEST(LineLimiter, EachDistinctLineHasAWindowOfItsOwn) {
  LineLimiter limiter({1, milliseconds(1000)});
  EXPECT_EQ(limiter.offer("a", at(0)), Lines{"a"});
  EXPECT_EQ(limiter.offer("b", at(0)), Lines{"b"});
  EXPECT_EQ(limiter.offer("a", at(10)), Lines{});
  EXPECT_EQ(limiter.offer("b", at(500)), Lines{});
  EXPECT_EQ(limiter.offer("b", at(600)), Lines{});
  // Copies do not extend a window. The last "b" came at 600, yet its window still ends at 1000
  // because it opened at 0.
  EXPECT_EQ(limiter.expire(at(1000)), (Lines{"a (1 more like this)", "b (2 more like this)"}));
}

TEST(LineLimiter, ACopyAfterItsWindowBringsTheSummaryFirst) {
  // Without anyone expiring windows, the next copy of the line does.
  LineLimiter limiter({1, milliseconds(1000)});
  limiter.offer("x", at(0));
  limiter.offer("x", at(1));
  EXPECT_EQ(limiter.offer("x", at(1500)), (Lines{"x (1 more like this)", "x"}));
  // The copy at 1500 was written in a new window and nothing has been withheld since, so no count
  // is owed.
  EXPECT_EQ(limiter.drain(), Lines{});
}

TEST(LineLimiter, LinesWithARuleFollowTheirOwnAllowance) {
  // The rule is matched by the line's text and replaces the general allowance. The 30 copies span
  // 0 to 2900 ms, which would touch three one-second windows and let nine copies through; under
  // the rule one passes and 29 are counted.
  LineLimiter limiter(three_a_second, {{"dropped", {1, milliseconds(10000)}}});
  Lines written;
  for (int i = 0; i < 30; ++i) {
    for (auto& line : limiter.offer("dropped", at(i * 100))) written.push_back(line);
  }
  EXPECT_EQ(written, Lines{"dropped"});
  EXPECT_EQ(limiter.expire(at(9999)), Lines{});
  EXPECT_EQ(limiter.expire(at(10000)), Lines{"dropped (29 more like this)"});
}

TEST(LineLimiter, DrainOwesEverySummaryAtOnce) {
  // With an allowance of zero even the first copy is withheld, so it is part of the count.
  LineLimiter limiter({0, milliseconds(1000)});
  limiter.offer("a", at(0));
  limiter.offer("a", at(1));
  limiter.offer("b", at(2));
  EXPECT_EQ(limiter.drain(), (Lines{"a (2 more like this)", "b (1 more like this)"}));
  EXPECT_EQ(limiter.drain(), Lines{});
}

TEST(LineLimiter, ManyDistinctLinesDoNotPileUp) {
  // Lines that came once each are forgotten as their windows end, even if
  // nobody calls expire: a newcomer sweeps them.
  LineLimiter limiter({1, milliseconds(10)});
  std::size_t most = 0;
  for (int i = 0; i < 10000; ++i) {
    limiter.offer("line " + std::to_string(i), at(i));
    most = std::max(most, limiter.open_windows());
  }
  // One new line per millisecond with windows of 10 ms leaves about ten open at a time. The looser
  // bound allows for ended windows that stay until a sweep, while still failing if lines pile up.
  EXPECT_LE(most, 300u);
}

TEST(LineLimiter, LongLinesAreCutAtACharacterAndKeyedByWhatIsLeft) {
  struct Case {
    std::string line;
    std::size_t most;
    std::string cut;
  };
  // The limit is in bytes and includes the ellipsis, which takes three in UTF-8. A limit of 10
  // thus leaves seven for text: "abcdef" uses six, and the two-byte "é" no longer fits, so it is
  // dropped whole and the result is nine bytes long.
  const Case cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"abcdefghijk", 10, "abcdefg\u2026"},
      // "é" is two bytes: never split.
      {"abcdef\u00e9ghij", 10, "abcdef\u2026"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 8, "\u00e9\u00e9\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_line(c.line, c.most), c.cut) << c.line;

  // A line of a megabyte is written cut, and its copies differ only past
  // the cut: they count as one line.
  LineLimiter limiter({1, milliseconds(1000)});
  const std::string huge(1 << 20, 'x');
  const auto written = limiter.offer("veltrano: cannot show " + huge + "1", at(0));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].size(), longest_line);
  EXPECT_TRUE(written[0].ends_with("x\u2026"));
  EXPECT_EQ(limiter.offer("veltrano: cannot show " + huge + "2", at(1)), Lines{});
}

TEST(LineLimiter, TheBudgetBoundsAllLinesTogetherAndSaysHowManyWereLeftOut) {
  // The third argument is a budget shared by all lines, here five per ten seconds, with the prefix
  // for its own summary. The 20 lines are distinct, so none exceeds its own allowance of three;
  // the budget alone holds back 15.
  LineLimiter limiter(three_a_second, {}, {{5, milliseconds(10000)}, "veltrano: "});
  Lines written;
  for (int i = 0; i < 20; ++i) {
    for (auto& line : limiter.offer("line " + std::to_string(i), at(i))) written.push_back(line);
  }
  EXPECT_EQ(written, (Lines{"line 0", "line 1", "line 2", "line 3", "line 4"}));
  EXPECT_EQ(limiter.next_summary(), at(10000));
  EXPECT_EQ(limiter.expire(at(9999)), Lines{});
  EXPECT_EQ(limiter.expire(at(10000)), Lines{"veltrano: 15 more lines not written"});
  // The next window starts with the next line.
  EXPECT_EQ(limiter.offer("line 20", at(10001)), Lines{"line 20"});
  for (int i = 0; i < 6; ++i) limiter.offer("again " + std::to_string(i), at(10002));
  EXPECT_EQ(limiter.drain(), Lines{"veltrano: 2 more lines not written"});
}

// Collects what the writer writes, from any thread.
struct Sink {
  std::mutex mutex;
  std::condition_variable arrived;
  Lines lines;
  // The returned function keeps a pointer to this Sink, so the Sink must be declared before the
  // writer that uses it and outlive it.
  LimitedLineWriter::Sink function() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
      arrived.notify_all();
    };
  }
  Lines wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // The time limit keeps a missing line from hanging the test: the caller then gets the lines
    // that did arrive, and its comparison fails showing them.
    arrived.wait_for(lock, std::chrono::seconds(10), [&] { return lines.size() >= count; });
    return lines;
  }
};

TEST(LimitedLineWriter, FinishingWritesWhatIsOwedAndLetsLaterLinesThrough) {
  Sink sink;
  // The clock stands still: everything falls in one window.
  LimitedLineWriter writer(sink.function(), LineLimiter(three_a_second), [] { return start; });
  for (int i = 0; i < 1000; ++i) writer.write("veltrano: refused");
  // Three of the thousand were written and 997 counted; finish has to put that count out before
  // the next line, which then passes although the clock has not moved.
  writer.finish();
  writer.write("veltrano: refused");
  EXPECT_EQ(sink.wait_for(5), (Lines{"veltrano: refused", "veltrano: refused", "veltrano: refused",
                                     "veltrano: refused (997 more like this)", "veltrano: refused"}));
}

TEST(LimitedLineWriter, WritesTheSummaryWhenTheWindowEndsWithoutAnotherLine) {
  Sink sink;
  {
    LimitedLineWriter writer(sink.function(), LineLimiter({1, milliseconds(20)}));
    writer.write("once");
    writer.write("once");
    writer.write("once");
    // Its own thread writes the count; no further line, no finish.
    EXPECT_EQ(sink.wait_for(2), (Lines{"once", "once (2 more like this)"}));
  }
  // Looked at after the writer is gone, so an extra summary written during its destruction would
  // be noticed.
  EXPECT_EQ(sink.lines.size(), 2u) << "nothing owed at the end";
}

}  // namespace
}  // namespace veltrano::support
