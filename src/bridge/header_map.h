#pragma once
// The headers of one bridge call, in arrival order. Names compare without
// regard to ASCII case, as HTTP header names do.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web_view.h"

namespace veltrano::bridge {

class HeaderMap {
 public:
  HeaderMap() = default;
  explicit HeaderMap(std::vector<platform::Header> entries) : entries_(std::move(entries)) {}
  HeaderMap(std::initializer_list<platform::Header> entries) : entries_(entries) {}

  void append(std::string name, std::string value);
  // Removes every header called `name`, then appends this one.
  void set(std::string name, std::string value);
  // The value of the first header called `name`.
  std::optional<std::string_view> find(std::string_view name) const;

  const std::vector<platform::Header>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  friend bool operator==(const HeaderMap&, const HeaderMap&) = default;

 private:
  std::vector<platform::Header> entries_;
};

bool header_name_equals(std::string_view a, std::string_view b);

}  // namespace veltrano::bridge
