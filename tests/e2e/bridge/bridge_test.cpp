// The page bridge as a page in the real web view meets it: the scripts at
// document start, both transports, the grants, frames and drag regions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/support/driver.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

// Drives a real web view through drive(): a test supplies a page or a served directory plus an
// async page script, and compares the JSON the script returns, in some tests also the stderr
// events, with expected literals. The shared prelude goes in front of every driver script, so a
// refused call comes back as an {error} value instead of ending the script. Its warning and
// violation counters then show which transport carried a call: zero means the custom scheme, one
// means the single failed attempt before post-message. Inside a script the order of calls matters,
// because blocking the scheme affects all later calls of that document.
const std::string blank_page = "<!doctype html><title>Bridge</title><body><p>hello</p></body>";

// Shared by the page scripts below: `settle` turns a promise into
// {value} or {error}; `useMessageTransport` makes the next scheme request
// fail at the network level (a content-security rule), after which the
// document's calls travel by post-message. The page cannot watch that
// transport (see KeyTest below); a call that settles while the scheme is
// blocked, with one violation only, went that way. `refusedUnhandled` lists
// rejections nobody handled, as the page scripts' own calls leave them.
const std::string prelude = R"(
const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
const warnings = [];
const realWarn = console.warn;
console.warn = (...args) => { warnings.push(args.map(String).join(' | ')); realWarn.apply(console, args); };
let violations = 0;
document.addEventListener('securitypolicyviolation', () => { violations++; });
const refusedUnhandled = [];
window.addEventListener('unhandledrejection', (e) => { refusedUnhandled.push(String(e.reason)); });
function blockScheme() {
  const meta = document.createElement('meta');
  meta.httpEquiv = 'Content-Security-Policy';
  meta.content = "connect-src 'self'";
  document.head.appendChild(meta);
}
async function useMessageTransport() {
  blockScheme();
  await settle(__SHELL_INTERNALS__.invoke('plugin:window|is_visible'));
  warnings.length = 0;
}
)";

// Builds the exact rejection text for a command refused by the grants. The name goes in as the
// bridge received it, plugin prefix included: refused("plugin:foo|bar") gives "Command
// plugin:foo|bar not allowed by ACL". The text for a granted but unimplemented command differs,
// naming just the part after the bar, as in "Command batch not found".
std::string refused(const std::string& command) { return "Command " + command + " not allowed by ACL"; }

// Turns a table of calls into one generated script, so all rows run in the same document, one
// after another. A command that exists nowhere, such as plugin:foo|bar, gets the refusal text and
// not "not found", so the grants are consulted before the command is looked up.
TEST(Bridge, CallsFromAHomeDomainPageSettleWithTheTextOfTheirFate) {
  // The first half of a row is a JavaScript expression pasted into the script unchanged, so it
  // must evaluate to a promise. The second half is what settle makes of it; the doubled braces
  // build the JSON object {"error": text}, not an array. The wrapper rows also pin the name
  // translation: openUrl must arrive as open_url.
  const std::vector<std::pair<std::string, json>> rows{
      {"__SHELL_INTERNALS__.invoke('plugin:foo|bar')", {{"error", refused("plugin:foo|bar")}}},
      {"__SHELL_INTERNALS__.invoke('plugin:event|listen', { event: 'x' })", {{"error", refused("plugin:event|listen")}}},
      {"__SHELL_INTERNALS__.invoke('no_prefix')", {{"error", refused("no_prefix")}}},
      // Granted to home-domain pages, but not implemented.
      {"__SHELL_INTERNALS__.invoke('plugin:notification|batch')", {{"error", "Command batch not found"}}},
      {"__SHELL_INTERNALS__.invoke('plugin:notification|batch', new Uint8Array([1, 2]))",
       {{"error", "Command batch not found"}}},
      {"__SHELL_INTERNALS__.invoke('plugin:notification|listChannels')",
       {{"error", refused("plugin:notification|listChannels")}}},
      // The channel fetch command is never refused; the caller's headers reach it.
      {"__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, { headers: { 'Shell-Channel-Id': '7' } })",
       {{"error", "data not found"}}},
      {"window.print()", {{"error", refused("plugin:webview|print")}}},
      {"__SHELL__.opener.openUrl('https://example.org/')", {{"error", refused("plugin:opener|open_url")}}},
      {"__SHELL__.window.close()", {{"error", refused("plugin:window|close")}}},
      {"__SHELL__.core.checkPermissions('window')", {{"error", refused("plugin:window|check_permissions")}}},
      // register_listener is granted but missing, so the camel-case name is
      // tried next, which is not granted.
      {"__SHELL__.core.addPluginListener('notification', 'actionPerformed', () => {})",
       {{"error", refused("plugin:notification|registerListener")}}},
  };
  // The script collects into one array in row order, so results[i] belongs to rows[i].
  std::string script = prelude + "const results = [];\n";
  json expected = json::array();
  for (const auto& [call, outcome] : rows) {
    // Awaiting inside the push keeps the calls strictly sequential, and settle keeps a rejection
    // from ending the script at the first refused row. The third row becomes results.push(await
    // settle(__SHELL_INTERNALS__.invoke('no_prefix')));
    script += "results.push(await settle(" + call + "));\n";
    expected.push_back(outcome);
  }
  // The last element tells the bridge's print from the native one, which returns undefined. This
  // extra print call is refused too, but nothing handles its promise and it does not enter
  // results.
  script += "return [results, warnings, violations, window.print() instanceof Promise];";
  auto run = drive({.page = blank_page, .script = script});
  const auto result = run.result();
  // A script that failed yields no array, and indexing a const non-array value below would throw;
  // stopping here prints the whole run instead.
  ASSERT_TRUE(result.is_array()) << run.dump();
  // Comparing row by row, with the call as the message, names the expression that went wrong
  // rather than dumping two long arrays.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(result[0][i], expected[i]) << rows[i].first;
  }
  // Everything went over the custom scheme.
  EXPECT_EQ(result[1], json::array());
  // A content-security violation would mean that a scheme request was blocked on the way.
  EXPECT_EQ(result[2], 0);
  EXPECT_EQ(result[3], true);
  // Refusals by the grants are reported to the page alone. Stderr lines belong to wrong invoke
  // keys, which the frame and wrong-key tests below check.
  EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
}

// The page's inline script attacks the globals first; the driver's script then inspects what is
// left and makes a real call to show that the bridge still works.
TEST(Bridge, PageScriptsCannotReplaceTheBridgeGlobals) {
  // Object.defineProperty throws a TypeError on a property that cannot be redefined, so it is
  // caught and recorded per target; a success would be recorded as 'redefined ' plus the name. The
  // plain assignments and the delete after the loop fail silently in non-strict code, so their
  // effect can be seen only by reading the globals afterwards. The record hangs on window, where
  // the driver's script can reach it.
  const std::string page = R"(<!doctype html><title>Bridge</title><script>
window.attempts = [];
const targets = [[window, '__SHELL_INTERNALS__'], [window, 'ipc'], [window, 'isShell'],
                 [window.__SHELL_INTERNALS__, 'invoke'], [window.__SHELL_INTERNALS__, 'postMessage'],
                 [window.__SHELL_INTERNALS__, 'runCallback']];
for (const [target, name] of targets) {
  try {
    Object.defineProperty(target, name, { value: 'replaced' });
    attempts.push('redefined ' + name);
  } catch (e) {
    attempts.push(e.constructor.name);
  }
}
window.__SHELL_INTERNALS__ = { fake: true };
window.ipc = { postMessage() {} };
delete window.ipc;
window.isShell = false;
</script><body></body>)";
  // The fake check covers the assignment to the internals object, typeof and isFrozen cover ipc
  // after its assignment and delete, and isShell must still be true after being set to false.
  auto run = drive({.page = page,
                    .script = prelude + R"(
return [attempts, __SHELL_INTERNALS__.fake === undefined, typeof ipc.postMessage, Object.isFrozen(ipc), isShell,
        __SHELL_INTERNALS__.metadata, await settle(__SHELL_INTERNALS__.invoke('plugin:foo|bar'))];)"});
  // The six TypeErrors are three targets on window and three on the internals object, in the order
  // of the page's list.
  EXPECT_EQ(run.result(),
            json::parse(R"([["TypeError", "TypeError", "TypeError", "TypeError", "TypeError", "TypeError"], true,
                            "function", true, true,
                            {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}},
                            {"error": "Command plugin:foo|bar not allowed by ACL"}])"))
      << run.dump();
}

// Checks two things in both kinds of frame: that no bridge name is present, and that a hand-made
// scheme request without a key is answered with status 500. The same-origin frame is examined from
// the parent through contentWindow. The opaque one cannot be reached that way, so it runs its own
// script and posts its findings up.
TEST(Bridge, FramesGetNoBridgeAndTheirCallsNeverSucceed) {
  // One frame shares the page's origin, the other is sandboxed into an
  // opaque one; the latter reports what it sees by message.
  const std::string page = R"(<!doctype html><title>Frames</title><body>
<script>
window.opaqueReport = new Promise((resolve) => window.addEventListener('message', (e) => {
  if (e.data && e.data.frame) resolve(e.data.frame);
}));
</script>
<iframe id="same" srcdoc="<p>same origin</p>"></iframe>
<iframe id="opaque" sandbox="allow-scripts" srcdoc="<script>
  const names = ['__SHELL_INTERNALS__', 'ipc', 'isShell', '__SHELL__'].filter((n) => n in window);
  fetch('ipc://localhost/plugin%3Afoo%7Cbar', { method: 'POST', body: '{}',
        headers: { 'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2' } })
    .then(async (r) => [r.status, await r.text()], (e) => ['failed', String(e)])
    .then((call) => parent.postMessage({ frame: { names, call } }, '*'));
</script>"></iframe></body>)";
  // The keyless request is awaited because it is answered. The one with a guessed key must not be
  // awaited, since its promise stays pending and the script would hang; its callbacks just record
  // whether anything came back. The top page's own call is made after it and completes a full
  // round trip, so the guess has had time to be handled when its state is read. The native print
  // check shows that the frame did not get the bridge's replacement.
  const std::string script = prelude + R"(
const frame = document.getElementById('same').contentWindow;
const names = ['__SHELL_INTERNALS__', 'ipc', 'isShell', '__SHELL__', '__SHELL_EVENT_PLUGIN_INTERNALS__',
               '__internal_unstable_listeners_function_id__'].filter((n) => n in frame);
const request = (key) => frame.fetch('ipc://localhost/plugin%3Anotification%7Cnotify', {
  method: 'POST', body: '{"title":"from a frame"}',
  headers: Object.assign({ 'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2' },
                         key ? { 'Shell-Invoke-Key': key } : {}) });
const withoutKey = await request(null).then(async (r) => [r.status, await r.text()]);
// A guessed key gets no answer at all.
let guessed = 'pending';
request('0123456789abcdefghij').then(() => { guessed = 'answered'; }, () => { guessed = 'failed'; });
const own = await settle(__SHELL_INTERNALS__.invoke('plugin:foo|bar'));
return [names, String(frame.print).includes('[native code]'), withoutKey, await opaqueReport, own, guessed];
)";
  auto run = drive({.page = page, .script = script});
  // In order: names found in the same-origin frame, its print still native, its keyless answer,
  // the opaque frame's report, the top page's own refusal, and the state of the guessed call.
  EXPECT_EQ(run.result(), json::parse(R"([[], true, [500, "missing Shell-Invoke-Key header"],
                                          {"names": [], "call": [500, "missing Shell-Invoke-Key header"]},
                                          {"error": "Command plugin:foo|bar not allowed by ACL"}, "pending"])"))
      << run.dump();
  auto lines = run.of("stderr");
  // Three requests came from frames, but just the one with a wrong key is logged; the two without
  // a key leave no line. The assertion also guards the access to lines[0].
  ASSERT_EQ(lines.size(), 1u) << run.dump();
  EXPECT_EQ(lines[0]["line"], "veltrano: refused a bridge call with a wrong invoke key");
}

// Follows one document across the switch: a call before the block, the call that hits it, and one
// after it. The counters are sampled between the calls, so that each warning and violation can be
// pinned to the call that caused it.
TEST(Bridge, ANetworkFailureMovesTheDocumentToPostMessage) {
  // The first call succeeds in reaching the shell although window.fetch now rejects, so the bridge
  // must hold a reference taken before page scripts ran. afterFirst copies the warnings with
  // slice() because the same array could grow during the second call; violations is a number and
  // is copied anyway.
  const std::string script = prelude + R"(
// The page's own fetch is not what the bridge uses: replacing it changes nothing.
window.fetch = () => Promise.reject(new TypeError('page fetch'));
const before = await settle(__SHELL_INTERNALS__.invoke('plugin:foo|before'));
const quiet = [warnings.length, violations];
blockScheme();
const first = await settle(__SHELL_INTERNALS__.invoke('plugin:foo|first', { n: 1 }));
const afterFirst = { warnings: warnings.slice(), violations };
const second = await settle(__SHELL_INTERNALS__.invoke('plugin:notification|batch'));
return [before, quiet, first, afterFirst, second, violations, warnings.length];
)";
  auto run = drive({.page = blank_page, .script = script});
  const auto result = run.result();
  // Seven is the length of the array the script returns; adding a sample there means changing this
  // number and the indices below.
  ASSERT_TRUE(result.is_array() && result.size() == 7) << run.dump();
  EXPECT_EQ(result[0], json({{"error", refused("plugin:foo|before")}}));
  // No warning and no violation before the block, so the first call went over the scheme.
  EXPECT_EQ(result[1], json::parse("[0, 0]"));
  // Answered although the scheme is blocked: by post-message.
  EXPECT_EQ(result[2], json({{"error", refused("plugin:foo|first")}}));
  const auto& after_first = result[3];
  ASSERT_EQ(after_first["warnings"].size(), 1u) << run.dump();
  // rfind with position 0 looks for the text at the start only and returns 0 on a match, which
  // makes it a prefix test. The " | " comes from the prelude, which joins the arguments of
  // console.warn. Whatever follows "TypeError" is the web engine's own wording and is left
  // unchecked.
  EXPECT_EQ(after_first["warnings"][0].get<std::string>().rfind(
                "IPC custom protocol failed, Shell will now use the postMessage interface instead | TypeError", 0),
            0u)
      << after_first;
  EXPECT_EQ(after_first["violations"], 1);
  // The next call goes straight to post-message: no second blocked request,
  // no second warning.
  EXPECT_EQ(result[4], json({{"error", "Command batch not found"}}));
  // These last two values are totals for the document, so they must still equal the counts taken
  // after the first blocked call.
  EXPECT_EQ(result[5], 1);
  EXPECT_EQ(result[6], 1);
}

TEST(Bridge, APageThatReplacesOrWatchesWhatTheBridgeUsesNeverSeesTheKey) {
  // Page scripts hook, before any call, what the shell's scripts could use
  // on the way: serialisation, headers, the getters the web platform's
  // option readers and the serialiser ask for, instanceof, calling and
  // binding functions, string and array methods, promises, events, and the
  // window's "message" events. Each hook notes a value that carries the
  // invoke key's header or member name.
  const std::string page = R"(<!doctype html><title>Key</title><body><script>
window.seen = [];
window.hookCalls = 0;
(() => {
  const apply = Reflect.apply, ownKeys = Reflect.ownKeys, describe = Object.getOwnPropertyDescriptor;
  const hasOwn = Object.hasOwn, defineProperty = Object.defineProperty;
  const includes = String.prototype.includes, lower = String.prototype.toLowerCase;
  const HeadersType = Headers, headerEntries = Headers.prototype.entries, objectPrototype = Object.prototype;
  const markers = ['__shell_invoke_key__', 'shell-invoke-key'];
  const holds = (value, depth) => {
    if (typeof value === 'string') {
      const text = apply(lower, value, []);
      return markers.some((m) => apply(includes, text, [m]));
    }
    if (value === null || (typeof value !== 'object' && typeof value !== 'function') || depth > 3) return false;
    // The hooks below put the marked names there themselves.
    if (value === objectPrototype) return false;
    if (value instanceof HeadersType) {
      for (const [name, v] of apply(headerEntries, value, [])) if (holds(name, 0) || holds(v, 0)) return true;
      return false;
    }
    return ownKeys(value).some((name) => {
      if (typeof name === 'string' && holds(name, 0)) return true;
      const d = describe(value, name);
      return d !== undefined && hasOwn(d, 'value') && holds(d.value, depth + 1);
    });
  };
  const note = (where, values) => {
    window.hookCalls++;
    if (values.some((v) => holds(v, 0))) window.seen.push(where);
  };
  const hook = (owner, name, where) => {
    const original = owner[name];
    defineProperty(owner, name, { __proto__: null, configurable: true, writable: true, value: function (...args) {
      note(where, [this, ...args]);
      const result = apply(original, this, args);
      note(where + ' result', [result]);
      return result;
    } });
  };
  const hookGetter = (owner, name, where) => {
    const original = describe(owner, name).get;
    defineProperty(owner, name, { __proto__: null, configurable: true, get() {
      const value = apply(original, this, []);
      note(where, [this, value]);
      return value;
    } });
  };
  hook(JSON, 'stringify', 'JSON.stringify');
  hook(JSON, 'parse', 'JSON.parse');
  hook(Object, 'assign', 'Object.assign');
  hook(Array, 'from', 'Array.from');
  for (const name of ['set', 'append', 'get', 'has', 'forEach']) hook(Headers.prototype, name, 'Headers.' + name);
  for (const name of ['slice', 'concat', 'split', 'toLowerCase', 'replace', 'indexOf', 'includes'])
    hook(String.prototype, name, 'String.' + name);
  for (const name of ['join', 'push']) hook(Array.prototype, name, 'Array.' + name);
  hook(Promise.prototype, 'then', 'Promise.then');
  hook(EventTarget.prototype, 'dispatchEvent', 'dispatchEvent');
  hook(EventTarget.prototype, 'addEventListener', 'addEventListener');
  hook(window, 'postMessage', 'window.postMessage');
  hookGetter(CustomEvent.prototype, 'detail', 'CustomEvent.detail');
  hookGetter(MessageEvent.prototype, 'data', 'MessageEvent.data');
  for (const type of [Map, Uint8Array, ArrayBuffer]) {
    const original = type[Symbol.hasInstance];
    defineProperty(type, Symbol.hasInstance, { __proto__: null, configurable: true, value(v) {
      note(type.name + ' instanceof', [v]);
      return apply(original, type, [v]);
    } });
  }
  for (const phase of [true, false]) {
    window.addEventListener('message', (e) => note('message event', [e.data]), phase);
  }
  for (const name of ['toJSON', 'method', 'body', 'headers', 'cache', 'credentials', 'integrity', 'keepalive', 'mode',
                      'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'duplex', 'detail', 'bubbles',
                      'cancelable', 'composed', 'relatedTarget', 'content-type', 'shell-invoke-key',
                      'Shell-Invoke-Key', '__SHELL_INVOKE_KEY__']) {
    defineProperty(Object.prototype, name, { __proto__: null, configurable: true, get() {
      note('Object.prototype.' + name, [this]);
      return undefined;
    } });
  }
  hook(Function.prototype, 'call', 'Function.call');
  hook(Function.prototype, 'apply', 'Function.apply');
  hook(Function.prototype, 'bind', 'Function.bind');
})();
</script></body>)";
  // Three calls take different routes past the hooks. The first goes over the scheme with a Map to
  // serialise and a caller's header to merge. The second carries a raw buffer, hits the block and
  // is resent by post-message. The third goes by post-message from the start. hookCalls shows that
  // the hooks were in place, without which an empty seen list would prove nothing.
  const std::string script = prelude + R"(
const byScheme = await settle(__SHELL_INTERNALS__.invoke('plugin:foo|scheme', { m: new Map([['k', 1]]) },
                                                         { headers: { 'X-Own': 'mine' } }));
blockScheme();
const byMessage = await settle(__SHELL_INTERNALS__.invoke('plugin:foo|message', new Uint8Array([1]).buffer));
const direct = await settle(__SHELL_INTERNALS__.invoke('plugin:notification|batch', { n: 1 }));
return { seen: window.seen, calls: window.hookCalls > 0, byScheme, byMessage, direct, violations };
)";
  auto run = drive({.page = page, .script = script});
  // The single violation confirms the routes: one blocked request for the second call, none for
  // the third. All three answers are the ordinary ones, so the hooks did not disturb the calls
  // either.
  EXPECT_EQ(run.result(), json::parse(R"({"seen": [], "calls": true,
      "byScheme": {"error": "Command plugin:foo|scheme not allowed by ACL"},
      "byMessage": {"error": "Command plugin:foo|message not allowed by ACL"},
      "direct": {"error": "Command batch not found"}, "violations": 1})"))
      << run.dump();
  EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
}

// The forged messages have the full shape of a bridge call and differ from a real one in the key.
// The script does not wait for them, as they get no answer, and uses a genuine call at the end as
// the marker that all of them have been processed.
TEST(Bridge, AThousandWrongKeyCallsWriteAFewLinesAndTheirCount) {
  // Over post-message, which delivers in order: the last call's answer
  // comes after every wrong-key call has been refused.
  const std::string script = prelude + R"(
await useMessageTransport();
const forged = JSON.stringify({ cmd: 'plugin:foo|bar', callback: 1, error: 2, payload: {},
                                __SHELL_INVOKE_KEY__: 'aaaaaaaaaaaaaaaaaaaa' });
for (let i = 0; i < 1000; i++) window.ipc.postMessage(forged);
return await settle(__SHELL_INTERNALS__.invoke('plugin:foo|last'));
)";
  auto run = drive({.page = blank_page, .script = script});
  EXPECT_EQ(run.result(), json({{"error", refused("plugin:foo|last")}})) << run.dump();
  const std::string line = "veltrano: refused a bridge call with a wrong invoke key";
  // lines counts what was written, refusals counts the calls those lines stand for; a summary line
  // adds one to the first and its number to the second.
  std::size_t lines = 0, refusals = 0;
  for (const auto& event : run.of("stderr")) {
    const auto text = event["line"].get<std::string>();
    ++lines;
    if (text == line) {
      ++refusals;
    } else if (text.starts_with(line + " (") && text.ends_with(" more like this)")) {
      // Skips the fixed text and the two characters " (", so that the number comes first;
      // std::stoul stops at the space after it. A line ending in " (996 more like this)" adds 996,
      // and together with four plain lines makes 1000.
      refusals += std::stoul(text.substr(line.size() + 2));
    } else {
      // An unknown line fails the test but does not end the loop, so the totals below are still
      // checked.
      ADD_FAILURE() << text;
    }
  }
  // Equality catches both a refusal lost between summaries and one counted twice, as a plain line
  // and again in a summary.
  EXPECT_EQ(refusals, 1000u) << run.dump();
  // A few a second and a count at the end of each: the run takes a few
  // seconds at most on the slowest machine.
  EXPECT_LE(lines, 24u) << run.dump();
}

// The fallback to post-message must last for one document and not for the whole window. The
// blocking meta element disappears with the first document, so the second is free to use the
// scheme if the bridge tries it.
TEST(Bridge, AReloadTriesTheCustomSchemeAgain) {
  // The first document falls back and reloads (after its load, so the
  // driver counts two finished loads); session storage carries its findings
  // to the second, where the driver's script runs.
  TempDir site;
  std::filesystem::create_directories(site.path() / "app");
  // The check for 'first' ends the cycle: the second document finds the stored value and returns,
  // where otherwise it would block and reload again without end. Session storage holds strings, so
  // the findings are stored as JSON and parsed later. They must be stored before reload(), which
  // discards the page's variables.
  site.write("app/index.html", "<!doctype html><title>Reload</title><body><script>" + prelude + R"(
window.addEventListener('load', async () => {
  if (sessionStorage.getItem('first')) return;
  blockScheme();
  const outcome = await settle(__SHELL_INTERNALS__.invoke('plugin:foo|first'));
  sessionStorage.setItem('first', JSON.stringify({ outcome, violations, warnings: warnings.length }));
  location.reload();
});
</script></body>)");
  // The prelude runs in the page and again here. The driver's script has its own counters,
  // starting from zero in the second document, so they cover this call alone.
  auto run = drive({.script = prelude + R"(
const outcome = await settle(__SHELL_INTERNALS__.invoke('plugin:foo|second'));
return { first: JSON.parse(sessionStorage.getItem('first')), second: { outcome, violations, warnings: warnings.length } };
)",
                    .after_load = 2,
                    .serve = site.path()});
  // One warning and one violation in the first document show the fallback; zeros in the second
  // show that its call went over the scheme.
  EXPECT_EQ(run.result(), json::parse(R"({
    "first": {"outcome": {"error": "Command plugin:foo|first not allowed by ACL"}, "violations": 1, "warnings": 1},
    "second": {"outcome": {"error": "Command plugin:foo|second not allowed by ACL"}, "violations": 0, "warnings": 0}})"))
      << run.dump();
}

// Presses many elements with synthetic mouse events and observes whether the shell's listener
// consumed each one. The page's own listeners on document and window act as probes for how far an
// event travelled.
TEST(Bridge, DragRegionsTakePrimaryPressesByTheMarkOfTheInnermostDecidingElement) {
  // A bare mark covers the element itself, so its child is left alone. "deep" covers descendants
  // too, until something closer decides: an interactive element or a "false" mark declines the
  // press, while a button with its own mark accepts it. Being interactive depends on values:
  // tabindex 0 declines but -1 does not, and role "button" declines but "presentation" does not.
  const std::string page = R"(<!doctype html><title>Drag</title><body>
<div id="marked" data-shell-drag-region><span id="marked-child">child</span></div>
<div id="marked-true" data-shell-drag-region="true"></div>
<div data-shell-drag-region="deep">
  <span id="deep-child">text</span>
  <button id="button">b</button>
  <button id="marked-button" data-shell-drag-region>b</button>
  <div data-shell-drag-region="false"><span id="off">off</span></div>
  <span id="tab" tabindex="0">t</span>
  <span id="tab-minus" tabindex="-1">t</span>
  <span id="editable" contenteditable>e</span>
  <span id="not-editable" contenteditable="false">e</span>
  <span id="role-button" role="button">r</span>
  <span id="role-none" role="presentation">r</span>
  <a id="link" href="#">l</a>
  <div id="host"></div>
</div>
<div id="plain">plain</div>
</body>)";
  // The probes compare counters before and after one dispatch, which works because dispatchEvent
  // runs the listeners synchronously. composed lets the press inside the shadow tree reach the
  // document at all. The second argument of press() overrides the defaults, so { button: 2 } turns
  // a first primary press into a right-button one.
  const std::string script = prelude + R"(
const host = document.getElementById('host');
host.attachShadow({ mode: 'open' }).innerHTML = '<span id="shadowed">in a shadow tree</span>';
let lateDocument = 0, onWindow = 0;
document.addEventListener('mousedown', () => { lateDocument++; });
window.addEventListener('mousedown', () => { onWindow++; });
function press(target, init) {
  const before = [lateDocument, onWindow];
  const event = new MouseEvent('mousedown', Object.assign({ bubbles: true, cancelable: true, composed: true,
                                                             button: 0, detail: 1 }, init));
  target.dispatchEvent(event);
  return [event.defaultPrevented, lateDocument > before[0], onWindow > before[1]];
}
const byId = (id) => document.getElementById(id);
const ids = ['marked', 'marked-child', 'marked-true', 'deep-child', 'button', 'marked-button', 'off', 'tab',
             'tab-minus', 'editable', 'not-editable', 'role-button', 'role-none', 'link', 'plain'];
const results = {};
for (const id of ids) results[id] = press(byId(id));
results['shadowed'] = press(host.shadowRoot.getElementById('shadowed'));
results['right button'] = press(byId('marked'), { button: 2 });
results['second press'] = press(byId('marked'), { detail: 2 });
results['third press'] = press(byId('marked'), { detail: 3 });
return results;
)";
  auto run = drive({.page = page, .script = script});
  // The values are default prevented, seen by the later document listener, seen on window. A taken
  // press is cancelled and stopped at the shell's listener, so neither probe runs.
  const json taken = json::parse("[true, false, false]");
  const json left = json::parse("[false, true, true]");
  // The names must match the keys the script stores, including the last four, which are not
  // element ids. Second and third presses are left to the page at mousedown; the next test shows
  // what a double click does on release.
  const std::vector<std::pair<std::string, bool>> rows{
      {"marked", true},     {"marked-child", false}, {"marked-true", true},   {"deep-child", true},
      {"button", false},    {"marked-button", true}, {"off", false},         {"tab", false},
      {"tab-minus", true},  {"editable", false},     {"not-editable", true}, {"role-button", false},
      {"role-none", true},  {"link", false},         {"plain", false},       {"shadowed", true},
      {"right button", false}, {"second press", false}, {"third press", false},
  };
  const auto result = run.result();
  // Reading an absent key from a const JSON object is undefined behaviour, so the result must be
  // an object before the loop looks up its targets.
  ASSERT_TRUE(result.is_object()) << run.dump();
  for (const auto& [target, is_taken] : rows) {
    EXPECT_EQ(result[target], is_taken ? taken : left) << target;
  }
}

// Reads the commands behind the gestures from their refusals, so the window neither moves nor
// changes size during the test.
TEST(Bridge, DragRegionPressesAskToMoveAndDoubleClicksToMaximise) {
  // The script's calls are refused and left unhandled: the page sees each
  // refusal as an unhandled rejection naming the command.
  const std::string page = R"(<!doctype html><title>Drag</title><body>
<div id="bar" data-shell-drag-region style="height: 40px"></div></body>)";
  // record() makes its own call through settle, which handles the rejection, so plugin:sync names
  // do not enter the list. The pattern cuts a reason down to its command name. The list is emptied
  // after each step so that commands are not carried into the next one. The third gesture is a
  // double click whose release is at x 9 after a press at x 5.
  const std::string script = prelude + R"(
const bar = document.getElementById('bar');
const fire = (type, detail, x) => bar.dispatchEvent(new MouseEvent(type, {
  bubbles: true, cancelable: true, button: 0, detail, clientX: x, clientY: 10 }));
const steps = [];
const record = async (name) => {
  // A round trip of our own comes back after the script's call was
  // answered; a turn of the event loop later its rejection has been reported.
  await settle(__SHELL_INTERNALS__.invoke('plugin:sync|' + name));
  await new Promise((resolve) => setTimeout(resolve, 0));
  steps.push([name, refusedUnhandled.map((reason) => reason.replace(/^Command (.*) not allowed by ACL$/, '$1'))]);
  refusedUnhandled.length = 0;
};
fire('mousedown', 1, 5); fire('mouseup', 1, 5);
await record('single');
fire('mousedown', 2, 5); fire('mouseup', 2, 5);
await record('double');
fire('mousedown', 2, 5); fire('mouseup', 2, 9);
await record('moved');
return steps;
)";
  auto run = drive({.page = page, .script = script});
  // A single press asks to drag and its release adds nothing. A double click asks to toggle
  // maximising once, with no second drag request, and moving four pixels before the release
  // cancels it.
  EXPECT_EQ(run.result(), json::parse(R"([["single", ["plugin:window|start_dragging"]],
                                          ["double", ["plugin:window|internal_toggle_maximize"]],
                                          ["moved", []]])"))
      << run.dump();
}

}  // namespace
}  // namespace veltrano::e2e
