/*
 * Runs the shell's start-up against a fake platform and checks what it leaves behind: the exit
 * status, the error lines, the windows and the calls the platform saw. Harness supplies the
 * effects that would otherwise touch the real process, recording them or, for an exit, throwing
 * ProcessEnded. Each test sets up a Harness and a FakePlatform, lets run_shell go through the
 * thread, the context, the loop and the set-up step, and then inspects both. The page load test
 * goes one step further and calls the hook that start-up attached to the window.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "shell/main_window.h"
#include "shell/page_scripts.h"
#include "shell/startup.h"
#include "platform/testing/fake_platform.h"

namespace veltrano {
namespace {

using platform::testing::FakePlatform;
using platform::testing::FakeWebView;

// Thrown by the test seam where the product would end the process.
struct ProcessEnded : std::runtime_error {
  // Carried out of run_shell by the exception, so that a test can check the code the process would
  // have ended with.
  int status;
  explicit ProcessEnded(int s) : std::runtime_error("process ended"), status(s) {}
};

// The effects write into these fields through a captured this, so a Harness must stay in place and
// outlive both run_shell and any hook start-up leaves behind.
struct Harness {
  std::vector<std::string> errors;
  std::vector<std::string> opened;
  std::size_t thread_stack = 0;
  int thread_error = 0;

  Effects effects() {
    return Effects{
        .write_error_line = [this](std::string_view l) { errors.emplace_back(l); },
        .open_address = [this](std::string_view a) -> std::expected<void, std::string> {
          opened.emplace_back(a);
          return {};
        },
        .exit_now = [](int status) { throw ProcessEnded(status); },
        .run_on_thread =
            [this](std::size_t stack, std::function<void()> body) {
              thread_stack = stack;
              // A non-zero code is returned without running the body, as when a thread cannot be
              // created. Otherwise the body runs on the calling thread and has finished before
              // this returns, so the tests need no waiting.
              if (thread_error) return thread_error;
              body();
              return 0;
            },
    };
  }
};

TEST(Startup, BuildsContextOnLargeStackThenCreatesMainWindowOnce) {
  Harness h;
  FakePlatform platform;
  platform.ready_twice = true;  // a second ready moment must not make a second window
  EXPECT_EQ(run_shell(platform, h.effects(), std::nullopt), 0);
  // This is 8388608 bytes, the same 8MiB that the thread failure message below names.
  EXPECT_EQ(h.thread_stack, 8u * 1024 * 1024);
  // Both ready moments report a successful set-up, so the second is accepted quietly; the window
  // count below shows that it created nothing.
  EXPECT_EQ(platform.journal, (std::vector<std::string>{"run", "ready", "setup ok", "ready", "setup ok"}));
  ASSERT_EQ(platform.app.windows.size(), 1u);
  const auto& window = platform.app.windows[0].window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "https://veltrano.com/app");
  EXPECT_EQ(window.title, "Veltrano");
  EXPECT_TRUE(h.errors.empty());
}

TEST(Startup, ExitStatusIsTheOneTheLoopEndedWith) {
  Harness h;
  FakePlatform platform;
  platform.exit_code = 0;
  platform.app.exit_code = 0;
  EXPECT_EQ(run_shell(platform, h.effects(), std::nullopt), 0);
}

TEST(Startup, FailuresBeforeTheLoopEndWith101AndOneLine) {
  // Each row breaks one stage and leaves the others working. The field runs tells how far start-up
  // got: 0 when the thread or the context fails, since the platform is never run, and 1 when the
  // loop itself reports the error.
  struct Case {
    const char* name;
    int thread_error;
    bool context_fails;
    std::optional<std::string> run_error;
    std::string line;
    int runs;
  };
  // EAGAIN is error 11 on Linux, which is where the system text and the number in the first
  // expected line come from.
  const Case cases[] = {
      {"thread", EAGAIN, false, std::nullopt,
       "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)", 0},
      {"context", 0, true, std::nullopt,
       "veltrano: creating the generated application context failed during creation: bad start URL", 0},
      {"run", 0, false, std::string("no event loop"), "error while running Veltrano desktop shell: no event loop", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.thread_error = c.thread_error;
    FakePlatform platform;
    platform.run_error = c.run_error;
    ContextBuilder build = [&]() -> std::expected<ApplicationContext, std::string> {
      if (c.context_fails) return std::unexpected(std::string("bad start URL"));
      return build_context();
    };
    EXPECT_EQ(run_shell(platform, h.effects(), std::nullopt, build), 101);
    // Comparing the whole vector also proves that nothing else was printed.
    EXPECT_EQ(h.errors, std::vector<std::string>{c.line});
    EXPECT_EQ(platform.runs, c.runs);
    EXPECT_TRUE(platform.app.windows.empty());
  }
}

TEST(Startup, FailingSetupEndsTheProcessAtOnceAndLeavesNoWindow) {
  // The field windows_left counts the windows the platform made by itself before the set-up step
  // failed.
  struct Case {
    const char* name;
    std::function<void(config::ApplicationConfig&)> change;
    std::string line;
    std::size_t windows_left;
  };
  const Case cases[] = {
      {"no window entry", [](config::ApplicationConfig& c) { c.windows.clear(); },
       "Failed to setup app: error encountered during setup hook: the main window configuration is missing", 0},
      // The platform creates windows marked for creation before the set-up
      // step, which then finds "main" taken.
      {"main already exists", [](config::ApplicationConfig& c) { c.windows[0].create = true; },
       "Failed to setup app: error encountered during setup hook: a window with label `main` already exists", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    FakePlatform platform;
    ContextBuilder build = [&]() -> std::expected<ApplicationContext, std::string> {
      auto config = config::application_config();
      auto built = build_context(config, config::package_info());
      // The configuration is changed only after build_context has accepted it, so the fault is
      // first met in the set-up step and not while the context is being built.
      if (built) c.change(built->config);
      return built;
    };
    // exit_now throws here, which unwinds run_shell in place of ending the test program; reaching
    // the line after the call means that the process would have carried on.
    try {
      run_shell(platform, h.effects(), std::nullopt, build);
      ADD_FAILURE() << "the process should have ended";
    } catch (const ProcessEnded& ended) {
      EXPECT_NE(ended.status, 0);
    }
    EXPECT_EQ(h.errors, std::vector<std::string>{c.line});
    // Only the platform's own window (if any): the set-up step made none.
    EXPECT_EQ(platform.app.windows.size(), c.windows_left);
  }
}

TEST(PageLoadHook, EvaluatesTheLinkHandlerOnlyWhenFinished) {
  Harness h;
  FakePlatform platform;
  run_shell(platform, h.effects(), std::nullopt);
  // A reference into the fake's window list, so platform has to stay alive while the hook is
  // called, and h too, since the hook reports errors to it.
  auto& hook = platform.app.windows.at(0).page_load_hook;
  FakeWebView view;
  auto address = url::parse("https://veltrano.com/app");
  ASSERT_TRUE(address);
  hook(view, {*address, platform::PageLoadPhase::started});
  EXPECT_TRUE(view.evaluated.empty());
  hook(view, {*address, platform::PageLoadPhase::finished});
  hook(view, {*address, platform::PageLoadPhase::finished});
  // Three calls were made and two scripts ran: the started phase adds none, and each finished
  // phase adds one, even for the same address.
  ASSERT_EQ(view.evaluated.size(), 2u);
  EXPECT_EQ(view.evaluated[0], link_handler_script());
  EXPECT_EQ(link_handler_script().find("__TEMPLATE_HOME_DOMAIN__"), std::string::npos);

  // From here on the view refuses to evaluate. The hook must turn that into a single error line
  // and return normally.
  view.fail_with = "the web view is gone";
  hook(view, {*address, platform::PageLoadPhase::finished});
  EXPECT_EQ(h.errors, std::vector<std::string>{"veltrano: failed to inject link handler: the web view is gone"});
}

}  // namespace
}  // namespace veltrano
