#pragma once
// Every way the system opener can fail, with the text shown for it. The
// opening itself only ever fails with `io`; the other kinds belong to the
// opener's page commands.
#include <optional>
#include <string>

namespace veltrano::opener {

struct OpenerError {
  // In the order of their tags.
  enum class Kind {
    framework,             // an error of the window shell
    io,                    // an operating-system error, or a launcher that failed
    json,                  // a JSON error
    program,               // an unknown program name
    forbidden_path,        // a path the scope does not allow
    forbidden_url,         // an address the scope does not allow
    unsupported_platform,  // nothing carried
    no_parent,             // a path without a parent
    file_url,              // nothing carried
  };

  Kind kind;
  // The carried text: the error's own text (framework, json, a non-system io
  // error), the program name, the path or the address.
  std::string subject;
  // The application named with a forbidden path or address.
  std::optional<std::string> application;
  // For io errors that come from a failed system call.
  std::optional<int> os_error;

  static OpenerError framework(std::string text);
  static OpenerError io_system(int error_number);
  static OpenerError io_other(std::string text);
  static OpenerError json(std::string text);
  static OpenerError program(std::string name);
  static OpenerError forbidden_path(std::string path, std::optional<std::string> application);
  static OpenerError forbidden_url(std::string address, std::optional<std::string> application);
  static OpenerError unsupported_platform();
  static OpenerError no_parent(std::string path);
  static OpenerError file_url();

  // The display text, as messages and page replies show it.
  std::string message() const;

  friend bool operator==(const OpenerError&, const OpenerError&) = default;
};

}  // namespace veltrano::opener
