/*
 * Makes a self-signed certificate for a domain by running the openssl command-line tool, and
 * returns it loaded together with its private key. Both pass through files in a temporary folder
 * owned by a local object, so the folder is removed on success and on failure alike. The
 * certificate therefore has to be loaded before the function returns. Errors come back as text.
 */
#include "throwaway_certificate.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace veltrano::tools {
namespace {

using platform::GCharPtr;
using platform::GErrorPtr;
using platform::GObjectPtr;
using platform::out_ptr;

std::string message_of(const GErrorPtr& error) { return error ? error->message : "unknown error"; }

// A private folder (mode 0700) removed with everything in it.
class TempDir {
 public:
  static std::expected<TempDir, std::string> create() {
    GErrorPtr error;
    GCharPtr path(g_dir_make_tmp("veltrano-drive-XXXXXX", out_ptr(error)));
    if (!path) return std::unexpected("cannot create a temporary folder: " + message_of(error));
    return TempDir(path.get());
  }
  // Empties the source's path, so that only the last owner deletes the folder when the object is
  // moved into the returned std::expected.
  TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempDir& operator=(TempDir&&) = delete;
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace

std::expected<GObjectPtr<GTlsCertificate>, std::string> make_throwaway_certificate(const std::string& domain) {
  auto dir = TempDir::create();
  if (!dir) return std::unexpected(dir.error());
  const std::string key = (dir->path() / "key.pem").string();
  const std::string cert = (dir->path() / "cert.pem").string();
  const std::string subject = "/CN=" + domain;
  // The wildcard stands for one label: for example.org it covers a.example.org but not
  // a.b.example.org.
  const std::string names = "subjectAltName=DNS:" + domain + ",DNS:*." + domain;
  const char* argv[] = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "30", "-subj", subject.c_str(), "-addext", names.c_str(),
                        "-keyout", key.c_str(), "-out", cert.c_str(), nullptr};

  GErrorPtr error;
  GCharPtr errors;
  gint wait_status = 0;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                                    nullptr, nullptr, nullptr, out_ptr(errors), &wait_status, out_ptr(error));
  if (!ran) return std::unexpected("cannot run openssl: " + message_of(error));
  // A successful spawn only means that openssl started; its exit status is checked here, and its
  // standard error becomes the message.
  if (!g_spawn_check_wait_status(wait_status, out_ptr(error))) {
    return std::unexpected("openssl could not make a certificate: " + std::string(errors ? errors.get() : ""));
  }
  GObjectPtr<GTlsCertificate> certificate(g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), out_ptr(error)));
  if (!certificate) return std::unexpected("cannot load the generated certificate: " + message_of(error));
  return certificate;
}

}  // namespace veltrano::tools
