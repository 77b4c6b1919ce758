/*
 * Builds the opener's errors and turns them into the text shown for them. The factories take their
 * strings by value and move them in, so an error owns its text, and they leave the optional fields
 * empty where a kind has no use for them. message() reads kind first to decide which fields
 * matter.
 */
#include "opener/opener_error.h"

#include <utility>

#include "support/os_error.h"

namespace veltrano::opener {

OpenerError OpenerError::framework(std::string text) { return {Kind::framework, std::move(text)}; }

// The number is kept rather than its text; message() looks the text up later, and prefers a set
// os_error over subject, which stays empty here.
OpenerError OpenerError::io_system(int error_number) {
  return {Kind::io, std::string(), std::nullopt, error_number};
}

OpenerError OpenerError::io_other(std::string text) { return {Kind::io, std::move(text)}; }

OpenerError OpenerError::json(std::string text) { return {Kind::json, std::move(text)}; }

OpenerError OpenerError::program(std::string name) { return {Kind::program, std::move(name)}; }

OpenerError OpenerError::forbidden_path(std::string path, std::optional<std::string> application) {
  return {Kind::forbidden_path, std::move(path), std::move(application)};
}

OpenerError OpenerError::forbidden_url(std::string address, std::optional<std::string> application) {
  return {Kind::forbidden_url, std::move(address), std::move(application)};
}

OpenerError OpenerError::unsupported_platform() { return {Kind::unsupported_platform, std::string()}; }

OpenerError OpenerError::no_parent(std::string path) { return {Kind::no_parent, std::move(path)}; }

OpenerError OpenerError::file_url() { return {Kind::file_url, std::string()}; }

std::string OpenerError::message() const {
  // Works on its own copy of the text. Subject "/a" and application "viewer" give "Not allowed to
  // open path /a with viewer"; with no application the suffix is left out.
  const auto with_application = [this](std::string text) {
    if (application) text += " with " + *application;
    return text;
  };
  switch (kind) {
    case Kind::framework:
    case Kind::json:
      return subject;
    case Kind::io:
      return os_error ? support::os_error_text(*os_error) : subject;
    case Kind::program:
      return "unknown program " + subject;
    case Kind::forbidden_path:
      return with_application("Not allowed to open path " + subject);
    case Kind::forbidden_url:
      return with_application("Not allowed to open url " + subject);
    case Kind::unsupported_platform:
      return "API not supported on the current platform";
    case Kind::no_parent:
      return "Path doesn't have a parent: " + subject;
    case Kind::file_url:
      return "Failed to convert path to file:// url";
  }
  return subject;
}

}  // namespace veltrano::opener
