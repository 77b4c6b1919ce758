// The driver's home-domain server over real loopback sockets: plain proxy
// requests, CONNECT tunnels with TLS, redirects, refusals, and clients that
// stall.
#include "home_server.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "http_client.h"

namespace veltrano::tools {
namespace {

namespace fs = std::filesystem;
using testing::HttpClient;
using testing::HttpResponse;

// Runs a real HomeServer on a scratch site folder and talks to it through HttpClient, with request
// text mostly written out by hand so that malformed and half-sent input can be tried too. The
// fixture's tests share one prepared site and an observer that collects reports under a mutex; the
// other tests build their own folder because they need different start options or control files.
// Site and control files are written before HomeServer::start, whose result holds either the
// server or an error text. Clients then connect to the address from proxy_url(), and several tests
// reuse one connection on purpose, so a badly framed answer spoils the next one.
constexpr std::string_view index_html = "<!doctype html><title>home</title>";
constexpr std::string_view data_json = R"({"n":1})";
constexpr std::string_view html_type = "text/html; charset=utf-8";
constexpr std::string_view text_type = "text/plain; charset=utf-8";

using Report = std::tuple<std::string, std::string, int>;

// The parent folders come first because an ofstream does not create them. Binary mode keeps NUL
// bytes and "\r\n" as given, and opening truncates, so a later call replaces a control file
// instead of adding to it.
void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string get(std::string_view target, std::string_view extra_headers = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\n" + std::string(extra_headers) + "\r\n";
}

// A scratch folder: the served site lives in "site", with a file beside it
// that no request may reach.
class ScratchFolder {
 public:
  // GLib replaces the X's, creates the folder and hands over a string that the caller must free;
  // `base_` takes its copy first. The "site" folder is not made here: it appears with the first
  // write_file() or create_directories() below it.
  ScratchFolder() {
    gchar* path = g_dir_make_tmp("home-server-test-XXXXXX", nullptr);
    base_ = path;
    g_free(path);
  }
  // remove_all deletes symbolic links without following them, so a link back to the base folder,
  // as the fixture plants, causes no loop.
  ~ScratchFolder() { fs::remove_all(base_); }
  const fs::path& base() const { return base_; }
  fs::path site() const { return base_ / "site"; }

 private:
  fs::path base_;
};

class HomeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path site = folder_.site();
    write_file(site / "index.html", index_html);
    write_file(site / "nested" / "data.json", data_json);
    write_file(site / "nested" / "index.html", "nested index");
    write_file(site / "nested" / "with space.txt", "spaced");
    // The explicit length keeps the NUL at index 2; a view made from the bare literal would end
    // after two bytes.
    write_file(site / "blob.bin", std::string_view("\x01\x02\x00\x03", 4));
    // The comment, the empty line, the double space and the tab are deliberate: /away and /moved
    // only work if the parser skips the first two and accepts any run of blanks between fields.
    write_file(site / "_redirects", "# moved pages\n\n/away 302 https://example.org/landing\n/moved  301\t/\n");
    write_file(folder_.base() / "secret.txt", "secret");
    // Through this link /escape/secret.txt does exist on disk, but it resolves to a file outside
    // the root, so a check of the request path's text alone would let it through. The alias below
    // resolves inside the root and must still be served.
    fs::create_directory_symlink(folder_.base(), site / "escape");
    fs::create_symlink(site / "index.html", site / "alias.html");

    auto started = HomeServer::start({.root = site.string(), .home_domain = "veltrano.com"});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    // Set before any client connects, so no answer goes unreported. The calls can come from
    // connection threads while the test reads `reports_`, hence the lock.
    server_->set_observer([this](const std::string& method, const std::string& url, int status) {
      std::lock_guard lock(mutex_);
      reports_.emplace_back(method, url, status);
      reported_.notify_all();
    });
  }

  // The first `count` reports, once they have arrived (or what came within
  // ten seconds).
  std::vector<Report> wait_for_reports(std::size_t count) {
    // The predicate covers reports that came before the wait began as well as spurious wake-ups.
    // After a timeout the shorter list is returned, so the caller's comparison fails and shows
    // what did arrive. The copy is made while the lock is held.
    std::unique_lock lock(mutex_);
    reported_.wait_for(lock, std::chrono::seconds(10), [&] { return reports_.size() >= count; });
    return reports_;
  }

  // Declared first and so destroyed last: the site stays on disk until the server is gone.
  ScratchFolder folder_;
  std::mutex mutex_;
  std::condition_variable reported_;
  std::vector<Report> reports_;
  // Last, so it stops before the observer's state goes away.
  std::unique_ptr<HomeServer> server_;
};

TEST_F(HomeServerTest, ProxyUrlIsLoopbackWithAPort) {
  const std::string url = server_->proxy_url();
  ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  EXPECT_GT(std::stoi(url.substr(17)), 0);
}

TEST_F(HomeServerTest, ServesTheFolderToPlainProxyRequests) {
  struct Case {
    std::string target;
    int status;
    std::string_view type;
    std::string body;
  };
  // The host rows probe the matching: case, a final dot, a port and deeper subdomains make no
  // difference. "notveltrano.com" ends in the home domain without a dot before it, and
  // "veltrano.com.evil.com" merely begins with it, so a plain suffix or prefix test would wrongly
  // accept one of them. A foreign host gets 502, an unknown path on a home host 404.
  const std::vector<Case> cases = {
      {"http://veltrano.com/", 200, html_type, std::string(index_html)},
      {"http://veltrano.com/index.html", 200, html_type, std::string(index_html)},
      {"http://VelTrano.COM./nested/data.json?x=1", 200, "application/json", std::string(data_json)},
      {"http://app.veltrano.com:8080/nested", 200, html_type, "nested index"},
      {"http://a.b.veltrano.com/nested/", 200, html_type, "nested index"},
      {"http://veltrano.com/nested/with%20space.txt", 200, text_type, "spaced"},
      {"http://veltrano.com/blob.bin", 200, "application/octet-stream", std::string("\x01\x02\x00\x03", 4)},
      {"http://veltrano.com/alias.html", 200, html_type, std::string(index_html)},
      {"http://veltrano.com/missing.html", 404, text_type, "404 Not Found: /missing.html\n"},
      {"http://veltrano.com/escape/secret.txt", 404, text_type, "404 Not Found: /escape/secret.txt\n"},
      {"http://evil.com/index.html", 502, text_type, "502 Bad Gateway: evil.com is not served here\n"},
      {"http://notveltrano.com/", 502, text_type, "502 Bad Gateway: notveltrano.com is not served here\n"},
      {"http://veltrano.com.evil.com/", 502, text_type, "502 Bad Gateway: veltrano.com.evil.com is not served here\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    HttpClient client(server_->proxy_url());
    ASSERT_TRUE(client.send(get(c.target)));
    const auto response = client.read_response();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->header("content-type"), c.type);
    EXPECT_EQ(response->body, c.body);
    // Checked for the error answers too: they announce their exact length and forbid caching just
    // as files do.
    EXPECT_EQ(response->header("content-length"), std::to_string(c.body.size()));
    EXPECT_EQ(response->header("cache-control"), "no-store");
  }

  // Paths that climb out of the folder are refused (400) or name nothing
  // inside it (404); either way the file beside it stays out of reach.
  for (const std::string target : {"http://veltrano.com/../secret.txt", "http://veltrano.com/%2e%2e/secret.txt",
                                   "http://veltrano.com/nested/..%2F..%2Fsecret.txt",
                                   "http://veltrano.com/index.html%00.txt"}) {
    // Below nested, "..%2F..%2Fsecret.txt" decodes to two steps up, which is exactly where the
    // secret lies. "%00" decodes to a NUL, where a C-string file call would stop and open
    // index.html; a 200 for it fails the status check.
    SCOPED_TRACE(target);
    HttpClient client(server_->proxy_url());
    ASSERT_TRUE(client.send(get(target)));
    const auto response = client.read_response();
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->status == 400 || response->status == 404) << response->status;
    EXPECT_NE(response->body, "secret");
  }
}

TEST_F(HomeServerTest, AnswersRedirectsFromTheTable) {
  struct Case {
    std::string method;
    std::string target;
    int status;
    std::string location;
  };
  const std::vector<Case> cases = {
      {"GET", "http://veltrano.com/away", 302, "https://example.org/landing"},
      {"GET", "http://app.veltrano.com/away?from=menu", 302, "https://example.org/landing"},
      {"HEAD", "http://veltrano.com/moved", 301, "/"},
      {"GET", "http://veltrano.com/away/", 404, "<none>"},
  };
  // One connection serves all the rows, so a redirect must leave it open and correctly framed for
  // the next request.
  HttpClient client(server_->proxy_url());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    ASSERT_TRUE(client.send(c.method + " " + c.target + " HTTP/1.1\r\n\r\n"));
    // A HEAD answer has no body even when it announces a length, so the client is told not to wait
    // for one.
    const auto response = client.read_response(c.method == "HEAD");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->header("location"), c.location);
    if (c.status != 404) {
      EXPECT_EQ(response->header("content-length"), "0");
      EXPECT_EQ(response->body, "");
    }
  }
}

// HEAD must not send the body it announces, and a POST body must be read
// past: either fault would make the next answer on the connection garbage.
TEST_F(HomeServerTest, HeadAndPostLeaveTheConnectionReadyForTheNextRequest) {
  HttpClient client(server_->proxy_url());
  ASSERT_TRUE(client.send("HEAD http://veltrano.com/index.html HTTP/1.1\r\n\r\n"));
  const auto head = client.read_response(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // The length is that of the page a GET would return, 34 bytes, although none of them follow.
  EXPECT_EQ(head->header("content-length"), std::to_string(index_html.size()));

  // The body is 11 bytes, 6 for "a=1&b=" and 5 for "GET /". Left unread, it would run into the
  // next request line as "a=1&b=GET /DELETE ...". The POST itself is answered with the file, as a
  // GET would be.
  ASSERT_TRUE(client.send("POST http://veltrano.com/nested/data.json HTTP/1.1\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 11\r\n\r\n"
                          "a=1&b=GET /"));
  const auto post = client.read_response();
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
  EXPECT_EQ(post->body, data_json);

  // A refused method is no reason to close: the same connection carries the next request, which
  // also shows that index.html is still there.
  ASSERT_TRUE(client.send("DELETE http://veltrano.com/index.html HTTP/1.1\r\n\r\n"));
  const auto removed = client.read_response();
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 405);
  EXPECT_EQ(removed->header("allow"), "GET, HEAD, POST");

  ASSERT_TRUE(client.send(get("http://veltrano.com/")));
  const auto next = client.read_response();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(next->body, index_html);
}

TEST_F(HomeServerTest, RefusesBadRequestsAndClosesTheConnection) {
  struct Case {
    std::string name;
    std::string request;
    int status;
    bool says_close;  // the answer names the end of the connection
  };
  // The connection must close in every row; `says_close` only adds a check that the answer
  // announces it. In the last row "close" wins over "keep-alive" in the same list. "/index.html"
  // without a Host field gives the server no host to look up, hence 400.
  const std::vector<Case> cases = {
      {"garbage", "GARBAGE\r\n\r\n", 400, false},
      {"HTTP/2 request line", "GET http://veltrano.com/ HTTP/2.0\r\n\r\n", 505, false},
      {"no host anywhere", get("/index.html"), 400, false},
      {"malformed Host", get("/index.html", "Host: veltrano.com:http\r\n"), 400, false},
      {"bad Content-Length", "POST http://veltrano.com/ HTTP/1.1\r\nContent-Length: ten\r\n\r\n", 400, false},
      {"CONNECT to another host", "CONNECT evil.com:443 HTTP/1.1\r\nHost: evil.com:443\r\n\r\n", 502, true},
      {"HTTP/1.0 keeps nothing alive", "GET http://veltrano.com/ HTTP/1.0\r\n\r\n", 200, true},
      {"Connection: close", get("http://veltrano.com/", "Connection: keep-alive, close\r\n"), 200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpClient client(server_->proxy_url());
    ASSERT_TRUE(client.send(c.request));
    const auto response = client.read_response();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    if (c.says_close) EXPECT_EQ(response->header("connection"), "close");
    EXPECT_TRUE(client.sees_close());
  }
  // Addresses of another scheme are refused, and the connection stays usable.
  HttpClient other_scheme(server_->proxy_url());
  // Unlike the rows above, this request is well formed and only its scheme is wrong.
  ASSERT_TRUE(other_scheme.send(get("ftp://veltrano.com/")));
  const auto refused = other_scheme.read_response();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  // The server is still there for well-behaved clients.
  HttpClient after(server_->proxy_url());
  ASSERT_TRUE(after.send(get("http://veltrano.com/")));
  const auto response = after.read_response();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
}

TEST_F(HomeServerTest, TunnelsHttpsToTheFolderWithKeepAlive) {
  // Both hosts are needed: a wildcard name in a certificate covers app.veltrano.com but not the
  // bare domain, so the certificate has to name each kind.
  for (const std::string host : {"veltrano.com", "app.veltrano.com"}) {
    SCOPED_TRACE(host);
    HttpClient client(server_->proxy_url());
    ASSERT_TRUE(client.open_tunnel(host));
    // Self-signed, so the issuer is unknown; but it names every home host.
    EXPECT_TRUE(client.certificate_errors() & G_TLS_CERTIFICATE_UNKNOWN_CA);
    EXPECT_FALSE(client.certificate_errors() & G_TLS_CERTIFICATE_BAD_IDENTITY);

    // Inside the tunnel the target is only a path, so the host is taken from the Host field.
    ASSERT_TRUE(client.send(get("/nested/data.json?x=1", "Host: " + host + "\r\n")));
    const auto first = client.read_response();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->header("content-type"), "application/json");
    EXPECT_EQ(first->body, data_json);

    // Second request on the same TLS connection.
    ASSERT_TRUE(client.send(get("/away", "Host: " + host + "\r\nConnection: close\r\n")));
    const auto second = client.read_response();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 302);
    EXPECT_EQ(second->header("location"), "https://example.org/landing");
    EXPECT_TRUE(client.sees_close());
  }
}

TEST_F(HomeServerTest, ReportsEveryAnswerToTheObserver) {
  HttpClient plain(server_->proxy_url());
  ASSERT_TRUE(plain.send(get("http://veltrano.com/nested/data.json?x=1")));
  ASSERT_TRUE(plain.read_response());
  // Sent on the connection that has just answered a GET: a kept-alive connection may still ask for
  // a tunnel.
  ASSERT_TRUE(plain.send("CONNECT evil.com:443 HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(plain.read_response());
  // Answers on different connections may be reported in either order.
  ASSERT_EQ(wait_for_reports(2).size(), 2u);

  HttpClient tunnel(server_->proxy_url());
  // With a port other than 443, the reported address has to carry it.
  ASSERT_TRUE(tunnel.open_tunnel("veltrano.com", 8443));
  ASSERT_TRUE(tunnel.send(get("/missing?q", "Host: veltrano.com:8443\r\n")));
  ASSERT_TRUE(tunnel.read_response());

  // Plain requests are reported with their target as sent, query included, and CONNECT with just
  // host and port. For the tunnelled request the server has to put the https address together
  // itself. The tunnel opens only after the first two reports are in, so the order is fixed.
  const std::vector<Report> expected = {
      {"GET", "http://veltrano.com/nested/data.json?x=1", 200},
      {"CONNECT", "evil.com:443", 502},
      {"CONNECT", "veltrano.com:8443", 200},
      {"GET", "https://veltrano.com:8443/missing?q", 404},
  };
  EXPECT_EQ(wait_for_reports(expected.size()), expected);
}

// Every connection has its own thread: one that stalls halfway through a
// request holds up nobody, and stopping the server cuts it off.
TEST_F(HomeServerTest, AStalledClientHoldsUpNeitherOthersNorShutdown) {
  HttpClient stalled(server_->proxy_url());
  // Breaks off inside a field name, so the server is left waiting for the rest of the head.
  ASSERT_TRUE(stalled.send("GET http://veltrano.com/ HTTP/1.1\r\nHo"));
  HttpClient silent_tunnel(server_->proxy_url());
  ASSERT_TRUE(silent_tunnel.send("CONNECT veltrano.com:443 HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(silent_tunnel.read_response(true));  // and never starts TLS

  HttpClient other(server_->proxy_url());
  ASSERT_TRUE(other.send(get("http://veltrano.com/")));
  const auto response = other.read_response();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);

  // Destroyed while both clients are still connected and waiting. A shutdown that waited for them
  // to finish would hang here, as neither sends anything more.
  server_.reset();
  EXPECT_TRUE(stalled.sees_close());
  EXPECT_TRUE(silent_tunnel.sees_close());
}

TEST(HomeServerIdleTimeout, ClosesConnectionsThatGoQuiet) {
  ScratchFolder folder;
  write_file(folder.site() / "index.html", index_html);
  auto started = HomeServer::start({.root = folder.site().string(), .home_domain = "veltrano.com",
                                    .idle_timeout_seconds = 1});
  ASSERT_TRUE(started) << started.error();
  const auto& server = *started;

  // Connects and sends nothing, so the one-second limit has to cover the wait for a first request
  // too.
  HttpClient idle(server->proxy_url());
  ASSERT_TRUE(idle.connected());
  EXPECT_TRUE(idle.sees_close());

  // Inside a tunnel, after one answer, the TLS connection is closed too.
  HttpClient tunnel(server->proxy_url());
  ASSERT_TRUE(tunnel.open_tunnel("veltrano.com"));
  ASSERT_TRUE(tunnel.send(get("/", "Host: veltrano.com\r\n")));
  ASSERT_TRUE(tunnel.read_response());
  EXPECT_TRUE(tunnel.sees_close());
}

// Pages served isolated carry both isolation fields; redirects and errors
// carry neither.
TEST(HomeServerFileHeaders, GoWithFilesOnly) {
  ScratchFolder folder;
  write_file(folder.site() / "index.html", index_html);
  write_file(folder.site() / "_redirects", "/away 302 /\n");
  auto started = HomeServer::start({.root = folder.site().string(), .home_domain = "veltrano.com",
                                    .file_headers = cross_origin_isolation_headers});
  ASSERT_TRUE(started) << started.error();
  HttpClient client((*started)->proxy_url());
  for (const auto& [target, isolated] : {std::pair{"http://veltrano.com/", true},
                                         std::pair{"http://veltrano.com/away", false},
                                         std::pair{"http://veltrano.com/missing", false}}) {
    SCOPED_TRACE(target);
    // The three answers share a connection and the isolated file comes first, so fields carried
    // over from one answer to the next would show up in the two after it.
    ASSERT_TRUE(client.send(get(target)));
    const auto response = client.read_response();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->header("cross-origin-opener-policy"), isolated ? "same-origin" : "<none>");
    EXPECT_EQ(response->header("cross-origin-embedder-policy"), isolated ? "require-corp" : "<none>");
  }
}

// A file's own fields from _headers, and a file from _break_off that stops
// half-way while its full length was announced.
TEST(HomeServerControlFiles, ExtraFieldsAndABreakOff) {
  ScratchFolder folder;
  write_file(folder.site() / "export", "0123456789");
  write_file(folder.site() / "big.bin", std::string(1000, 'b'));
  // Two lines for one path add up instead of the second replacing the first. Blanks before a value
  // are dropped, those inside it stay: "  two  words" arrives as "two  words".
  write_file(folder.site() / "_headers",
             "# per file\n/export Content-Disposition: attachment; filename=\"data.txt\"\n"
             "/export X-Extra:  two  words\n");
  // The "\r" must be stripped along with the line end; kept, the entry would read "/big.bin\r" and
  // match no request.
  write_file(folder.site() / "_break_off", "/big.bin\r\n");
  auto started = HomeServer::start({.root = folder.site().string(), .home_domain = "veltrano.com"});
  ASSERT_TRUE(started) << started.error();

  HttpClient client((*started)->proxy_url());
  ASSERT_TRUE(client.send(get("http://veltrano.com/export")));
  const auto exported = client.read_response();
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->header("content-disposition"), "attachment; filename=\"data.txt\"");
  EXPECT_EQ(exported->header("x-extra"), "two  words");
  EXPECT_EQ(exported->body, "0123456789");

  ASSERT_TRUE(client.send(get("http://veltrano.com/big.bin")));
  // An answer whose body ends before its announced length counts as no response at all for the
  // client.
  EXPECT_FALSE(client.read_response()) << "the body must end short of its length";
}

TEST(HomeServerControlFiles, AMalformedHeaderLineIsRefused) {
  ScratchFolder folder;
  fs::create_directories(folder.site());
  for (const auto& [text, message] :
       {std::pair{"/a no-colon-here\n", "_headers line 1: expected \"PATH NAME: VALUE\""},
        std::pair{"\nrelative X: y\n", "_headers line 2: the path must start with \"/\""}}) {
    write_file(folder.site() / "_headers", text);
    const auto started = HomeServer::start({.root = folder.site().string(), .home_domain = "veltrano.com"});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), message);
  }
}

// Down, the port refuses connections and stays the server's; up, it serves;
// down again, open connections are cut.
TEST(HomeServerAccepting, RefusesWhileDownAndServesOnceUpOnTheSamePort) {
  ScratchFolder folder;
  write_file(folder.site() / "index.html", index_html);
  auto started = HomeServer::start(
      {.root = folder.site().string(), .home_domain = "veltrano.com", .refuse_connections = true});
  ASSERT_TRUE(started) << started.error();
  HomeServer& server = **started;
  // Taken while the server is down: the port is already settled, and the later checks rely on this
  // same address.
  const std::string address = server.proxy_url();
  EXPECT_FALSE(HttpClient(address).connected());

  ASSERT_TRUE(server.set_accepting(true));
  EXPECT_EQ(server.proxy_url(), address);
  HttpClient kept(address);
  ASSERT_TRUE(kept.send(get("http://veltrano.com/")));
  // Reading the whole answer first leaves the connection open and idle, so the close seen later
  // comes from set_accepting(false) and not from an unfinished request.
  const auto response = kept.read_response();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, index_html);

  ASSERT_TRUE(server.set_accepting(false));
  EXPECT_TRUE(kept.sees_close()) << "a kept-alive connection is cut";
  EXPECT_FALSE(HttpClient(address).connected());
  // A second round, to show that going down does not use up the port or the ability to serve.
  ASSERT_TRUE(server.set_accepting(true));
  HttpClient again(address);
  ASSERT_TRUE(again.send(get("http://veltrano.com/")));
  EXPECT_TRUE(again.read_response());
}

TEST(HomeServerStart, RefusesWhatItCannotServe) {
  ScratchFolder folder;
  const std::string site = folder.site().string();
  fs::create_directories(site);
  struct Case {
    std::string name;
    std::string redirects;  // empty: no _redirects file
    std::string root;
    std::string domain;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"two fields", "/ok 302 /\n/broken 302\n", site, "veltrano.com",
       "_redirects line 2: expected \"PATH STATUS LOCATION\""},
      {"four fields", "/a 302 /b extra", site, "veltrano.com", "_redirects line 1: expected \"PATH STATUS LOCATION\""},
      {"not a redirect status", "# note\n\n/a 200 /b\n", site, "veltrano.com",
       "_redirects line 3: the status must be 301, 302, 303, 307 or 308, not \"200\""},
      {"status not a number", "/a 30x /b\r\n", site, "veltrano.com",
       "_redirects line 1: the status must be 301, 302, 303, 307 or 308, not \"30x\""},
      {"relative path", "away 302 /b", site, "veltrano.com", "_redirects line 1: the path must start with \"/\""},
      {"path twice", "/a 302 /b\n/a 301 /c\n", site, "veltrano.com", "_redirects line 2: \"/a\" is redirected twice"},
      {"no such folder", "", site + "/missing", "veltrano.com", "\"" + site + "/missing\" is not a folder"},
      {"upper-case domain", "", site, "Veltrano.com", "\"Veltrano.com\" is not a lower-case host name"},
      {"domain with a port", "", site, "veltrano.com:443", "\"veltrano.com:443\" is not a lower-case host name"},
      {"no domain", "", site, "", "\"\" is not a lower-case host name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one site folder, so the table of the row before has to go; otherwise its
    // error could hide the one expected from the folder or the domain. Removing a file that is not
    // there is no error.
    fs::remove(fs::path(site) / "_redirects");
    if (!c.redirects.empty()) write_file(fs::path(site) / "_redirects", c.redirects);
    const auto started = HomeServer::start({.root = c.root, .home_domain = c.domain});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.message);
  }
}

}  // namespace
}  // namespace veltrano::tools
