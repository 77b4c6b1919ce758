// What the page may ask the user for, through the page driver with WebKit's
// fake cameras and microphones: the question in the window, the answer
// kept for the next start (same HOME) until its file is deleted, frames
// never asking, and calls between two peer connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "e2e/support/driver.h"
#include "e2e/support/process.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

const std::string page = "<!doctype html><title>App</title><p>the app</p>";
const std::string media_question = "veltrano.com wants to use your camera and microphone.";

// Asks for the camera and microphone and reports what came of it, with
// what navigator.permissions.query says before and after.
const std::string ask_for_media = R"(
  const state = async (name) => (await navigator.permissions.query({name})).state;
  const before = [await state('camera'), await state('microphone')];
  let outcome;
  try {
    const stream = await navigator.mediaDevices.getUserMedia({video: true, audio: true});
    outcome = stream.getTracks().map(t => t.kind + ':' + t.readyState).sort();
    stream.getTracks().forEach(t => t.stop());
  } catch (e) {
    outcome = e.name;
  }
  const devices = await navigator.mediaDevices.enumerateDevices();
  return {before, outcome, after: [await state('camera'), await state('microphone')],
          labelled: devices.some(d => d.label !== '')};)";

const json live_tracks = json::array({"audio:live", "video:live"});

class Permissions : public ::testing::Test {
 protected:
  TempDir home;

  std::filesystem::path answers_file() const {
    return home.path() / ".local/state/veltrano-desktop/permissions.ini";
  }
  std::string answers() const {
    std::ostringstream text;
    text << std::ifstream(answers_file()).rdbuf();
    return text.str();
  }

  DriveRequest request(const std::string& script) const {
    return {.page = page,
            .script = script,
            .home = home.path(),
            .extra_args = {"--mock-capture"},
            .timeout_seconds = 120,
            .control = true};
  }

  // A run whose page asks once; `press` answers `question` when it shows
  // ("" when none is expected). Returns the script's value.
  json ask(const std::string& press, const std::string& script = ask_for_media,
           const std::string& question = media_question) {
    DriveSession run(request(script));
    if (!press.empty()) {
      const json shown = run.wait_for(is_event("permission"), std::chrono::seconds(60));
      EXPECT_EQ(shown.value("text", ""), question) << run.so_far().dump();
      run.send("press " + press);
    }
    EXPECT_TRUE(run.wait_for(is_event("result"), std::chrono::seconds(60)) != nullptr) << run.so_far().dump();
    const DriveResult result = run.finish();
    EXPECT_EQ(result.status, 0) << result.dump();
    EXPECT_EQ(result.of("permission").size(), press.empty() ? 0u : 1u) << result.dump();
    EXPECT_TRUE(result.of("error").empty()) << result.dump();
    return result.of("result").empty() ? json() : result.of("result").front()["value"];
  }
};

TEST_F(Permissions, AllowGivesLiveTracksAndIsRememberedUntilTheFileIsDeleted) {
  const json first = ask("Allow");
  EXPECT_EQ(first["before"], json::array({"prompt", "prompt"}));
  EXPECT_EQ(first["outcome"], live_tracks);
  EXPECT_EQ(first["after"], json::array({"granted", "granted"}));
  // Device names follow the camera's answer, without a question of their own.
  EXPECT_EQ(first["labelled"], true);
  EXPECT_NE(answers().find("camera=allow\nmicrophone=allow\n"), std::string::npos) << answers();

  const json second = ask("");
  EXPECT_EQ(second["before"], json::array({"granted", "granted"}));
  EXPECT_EQ(second["outcome"], live_tracks);

  // What --forget-permissions does: the file goes, and the question is back.
  ASSERT_TRUE(std::filesystem::remove(answers_file()));
  const json third = ask("Block");
  EXPECT_EQ(third["before"], json::array({"prompt", "prompt"}));
  EXPECT_EQ(third["outcome"], "NotAllowedError");
}

TEST_F(Permissions, BlockGivesNotAllowedErrorAndIsRemembered) {
  const json first = ask("Block");
  EXPECT_EQ(first["outcome"], "NotAllowedError");
  EXPECT_EQ(first["after"], json::array({"denied", "denied"}));
  EXPECT_EQ(first["labelled"], false);
  EXPECT_NE(answers().find("camera=block\nmicrophone=block\n"), std::string::npos) << answers();

  const json second = ask("");
  // The shell answers the query with the remembered refusal, but WebKit
  // shows a page "denied" for the camera and microphone only once the page
  // has been refused in this run: before that it says "prompt", so that a
  // page cannot tell a refusal from a new user.
  EXPECT_EQ(second["before"], json::array({"prompt", "prompt"}));
  EXPECT_EQ(second["outcome"], "NotAllowedError");
  EXPECT_EQ(second["after"], json::array({"denied", "denied"}));
}

TEST_F(Permissions, RepeatedRequestsShareOneQuestionAndItsAnswer) {
  const std::string three_at_once = R"(
    const ask = () => navigator.mediaDevices.getUserMedia({video: true, audio: true})
        .then(s => { s.getTracks().forEach(t => t.stop()); return 'stream'; }, e => e.name);
    return await Promise.all([ask(), ask(), ask()]);)";
  DriveSession run(request(three_at_once));
  ASSERT_TRUE(run.wait_for(is_event("permission"), std::chrono::seconds(60)) != nullptr) << run.so_far().dump();
  run.send("press Allow");
  ASSERT_TRUE(run.wait_for(is_event("result"), std::chrono::seconds(60)) != nullptr) << run.so_far().dump();
  const DriveResult result = run.finish();
  EXPECT_EQ(result.of("permission").size(), 1u) << result.dump();
  EXPECT_EQ(result.of("result").front()["value"], json::array({"stream", "stream", "stream"})) << result.dump();
}

TEST_F(Permissions, AQuestionLeftUnansweredGoesWithThePage) {
  const std::string ask_microphone = "navigator.mediaDevices.getUserMedia({audio: true}).catch(() => {}); return 'asked';";
  const TempDir scripts;
  TempDir site;
  site.write("app/index.html", page);
  DriveRequest served = request(ask_microphone);
  served.url = "https://veltrano.com/app/";
  served.page.reset();
  served.serve = site.path();
  DriveSession run(served);
  const json question = run.wait_for(is_event("permission"), std::chrono::seconds(60));
  EXPECT_EQ(question.value("text", ""), "veltrano.com wants to use your microphone.") << run.so_far().dump();
  run.send("script " + scripts.write("reload.js", "setTimeout(() => location.reload(), 0); return 'reloading';").string());
  ASSERT_TRUE(run.wait_for(finished_load("https://veltrano.com/app"), std::chrono::seconds(60)) != nullptr)
      << run.so_far().dump();
  // The question went with the page that asked, unanswered.
  run.send("press Allow");
  EXPECT_EQ(run.wait_for(is_event("error"))["message"], "no button Allow") << run.so_far().dump();
  EXPECT_FALSE(std::filesystem::exists(answers_file()));
  // The new page asking again gets a new question.
  run.send("script " + scripts.write("ask.js", ask_microphone).string());
  EXPECT_TRUE(run.wait_for(is_event("permission"), std::chrono::seconds(60)) != nullptr) << run.so_far().dump();
  const DriveResult result = run.finish();
  EXPECT_EQ(result.of("permission").size(), 2u) << result.dump();
}

TEST_F(Permissions, FramesNeverAsk) {
  // A frame of the page's own origin and one of another (a subdomain) ask
  // for the camera and report what they got. The main frame asks last: its
  // question is the only one the run shows.
  const std::string frame = R"(<!doctype html><script>
    navigator.mediaDevices.getUserMedia({video: true})
        .then(() => 'stream', e => e.name).then(r => parent.postMessage(r, '*'));
  </script>)";
  const std::string frames = R"(
    const inFrame = (set) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      window.addEventListener('message', (e) => { if (e.source === frame.contentWindow) resolve(e.data); });
      set(frame);
      document.body.append(frame);
    });
    const body = await (await fetch('/frame.html')).text();
    return {
      sameOrigin: await inFrame(f => f.srcdoc = body),
      otherOrigin: await inFrame(f => f.src = 'https://media.veltrano.com/frame.html'),
      main: await navigator.mediaDevices.getUserMedia({video: true}).then(() => 'stream', e => e.name),
    };)";
  TempDir site;
  site.write("app/index.html", page);
  site.write("frame.html", frame);
  DriveRequest run = request(frames);
  run.url = "https://veltrano.com/app/";
  run.page.reset();
  run.serve = site.path();
  DriveSession session(run);
  const json shown = session.wait_for(is_event("permission"), std::chrono::seconds(60));
  EXPECT_EQ(shown.value("text", ""), "veltrano.com wants to use your camera.") << session.so_far().dump();
  session.send("press Block");
  ASSERT_TRUE(session.wait_for(is_event("result"), std::chrono::seconds(60)) != nullptr) << session.so_far().dump();
  const DriveResult result = session.finish();
  EXPECT_EQ(result.of("permission").size(), 1u) << result.dump();
  EXPECT_EQ(result.of("result").front()["value"],
            json({{"sameOrigin", "NotAllowedError"}, {"otherOrigin", "NotAllowedError"}, {"main", "NotAllowedError"}}))
      << result.dump();
}

TEST_F(Permissions, TwoPeerConnectionsInOnePageConnectOverLoopback) {
  const std::string loopback = R"(
    if (typeof RTCPeerConnection !== 'function') return 'no RTCPeerConnection';
    const a = new RTCPeerConnection(), b = new RTCPeerConnection();
    const candidates = [];
    a.onicecandidate = e => { if (e.candidate) { candidates.push(e.candidate.candidate); b.addIceCandidate(e.candidate); } };
    b.onicecandidate = e => { if (e.candidate) a.addIceCandidate(e.candidate); };
    const channel = a.createDataChannel('chat');
    const received = new Promise(resolve => {
      b.ondatachannel = e => { e.channel.onmessage = m => resolve(m.data); };
    });
    const opened = new Promise((resolve, reject) => {
      channel.onopen = () => resolve('open');
      setTimeout(() => reject(new Error('not open after 30 s: ' + candidates.join(' | '))), 30000);
    });
    await a.setLocalDescription(await a.createOffer());
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription(await b.createAnswer());
    await a.setRemoteDescription(b.localDescription);
    const state = await opened;
    channel.send('hello');
    return [state, await received];)";
  const json result = ask("", loopback);
  // The shell switches WebRTC on; Debian 12's WebKitGTK (2.50.6) is built
  // without it, and its pages have no RTCPeerConnection whatever the
  // setting says.
  if (result == "no RTCPeerConnection") GTEST_SKIP() << "this WebKitGTK is built without WebRTC";
  EXPECT_EQ(result, json::array({"open", "hello"}));
}

}  // namespace
}  // namespace veltrano::e2e
