/*
 * Turns stored text values into a window placement that fits the present monitors, and a window
 * snapshot back into such values. On the way in, restore starts from the configured size and hands
 * the values to placement_for, which reads and checks the fields before it chooses a monitor, then
 * fits the size and last the position. The first bad field rejects the whole set, so a half-valid
 * state is not applied. On the way out, remember writes under the same keys, in the forms the
 * readers expect.
 */
#include "shell/window_state.h"

#include <algorithm>
#include <charconv>
#include <expected>

namespace veltrano::window_state {
namespace {

using platform::ScreenArea;
using platform::StoredValues;

std::string quoted(std::string_view key, std::string_view value) {
  return std::string(key) + " \"" + std::string(value) + "\"";
}

// The pointer leads into `values` and holds only while that map keeps the entry; null means the
// key is absent.
const std::string* find(const StoredValues& values, std::string_view key) {
  auto it = values.find(std::string(key));
  return it == values.end() ? nullptr : &it->second;
}

// There are three outcomes: an empty optional for a missing key, a number, or an error. The caller
// decides whether a missing key is allowed.
std::expected<std::optional<int>, std::string> read_int(const StoredValues& values, std::string_view key, int low,
                                                        int high) {
  const std::string* text = find(values, key);
  if (!text) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses
  // "800px"; a number too large for an int sets the error.
  if (error != std::errc{} || end != text->data() + text->size() || value < low || value > high)
    return std::unexpected("invalid " + quoted(key, *text));
  return value;
}

std::expected<bool, std::string> read_flag(const StoredValues& values, std::string_view key) {
  const std::string* text = find(values, key);
  if (!text || *text == "false") return false;
  if (*text == "true") return true;
  return std::unexpected("invalid " + quoted(key, *text));
}

std::expected<double, std::string> read_zoom(const StoredValues& values) {
  const std::string* text = find(values, zoom_key);
  if (!text) return 1.0;
  double value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars also reads "nan", which fails both comparisons; the negated range test refuses it,
  // where `value < smallest_zoom || value > largest_zoom` would let it pass.
  if (error != std::errc{} || end != text->data() + text->size() || !(value >= smallest_zoom && value <= largest_zoom))
    return std::unexpected("invalid " + quoted(zoom_key, *text));
  return value;
}

long overlap(const ScreenArea& a, int x, int y, int width, int height) {
  const long w = std::min<long>(a.x + a.width, x + width) - std::max(a.x, x);
  const long h = std::min<long>(a.y + a.height, y + height) - std::max(a.y, y);
  // Both sides are checked before multiplying, because two negative gaps would give a positive
  // area.
  return w > 0 && h > 0 ? w * h : 0;
}

// The monitor the window mostly lies on, if it lies on any.
const ScreenArea* monitor_under(const std::vector<ScreenArea>& monitors, int x, int y, int width, int height) {
  const ScreenArea* best = nullptr;
  long most = 0;
  for (const auto& area : monitors) {
    // The comparison is strict, so equal shares go to the earlier monitor and a window that
    // overlaps none leaves the result null.
    if (const long o = overlap(area, x, y, width, height); o > most) {
      most = o;
      best = &area;
    }
  }
  return best;
}

// Within [low, high]; `low` wins when the range is empty.
int fit(int value, int low, int high) { return std::max(low, std::min(value, high)); }

std::expected<platform::WindowPlacement, std::string> placement_for(const StoredValues& values,
                                                                    const std::vector<ScreenArea>& monitors,
                                                                    bool can_place, const Defaults& defaults) {
  auto width = read_int(values, width_key, 1, largest_side);
  if (!width) return std::unexpected(width.error());
  auto height = read_int(values, height_key, 1, largest_side);
  if (!height) return std::unexpected(height.error());
  if (!*width || !*height) return std::unexpected("no size");
  auto x = read_int(values, x_key, -largest_side, largest_side);
  if (!x) return std::unexpected(x.error());
  auto y = read_int(values, y_key, -largest_side, largest_side);
  if (!y) return std::unexpected(y.error());
  if (x->has_value() != y->has_value()) return std::unexpected("a place needs both x and y");
  auto maximized = read_flag(values, maximized_key);
  if (!maximized) return std::unexpected(maximized.error());
  auto fullscreen = read_flag(values, fullscreen_key);
  if (!fullscreen) return std::unexpected(fullscreen.error());
  auto zoom = read_zoom(values);
  if (!zoom) return std::unexpected(zoom.error());

  platform::WindowPlacement placement{
      .width = **width, .height = **height, .maximized = *maximized, .fullscreen = *fullscreen, .zoom = *zoom};
  const ScreenArea* area = nullptr;
  if (can_place && x->has_value()) {
    area = monitor_under(monitors, **x, **y, placement.width, placement.height);
    if (area) {
      placement.x = **x;
      placement.y = **y;
    }
  }
  // With no monitor under the stored place, the first one only limits the size; x and y stay
  // unset.
  if (!area && !monitors.empty()) area = &monitors.front();
  if (area) {
    placement.width = fit(placement.width, defaults.min_width, area->width);
    placement.height = fit(placement.height, defaults.min_height, area->height);
  } else {
    placement.width = std::max(placement.width, defaults.min_width);
    placement.height = std::max(placement.height, defaults.min_height);
  }
  if (placement.x && area) {
    // Comes after the size is fitted, since the upper bound uses the fitted width: x 1800 with
    // width 800 on an area from 0 to 1920 becomes 1120. If the minimum width exceeds the area, the
    // window starts at the area's left edge.
    placement.x = fit(*placement.x, area->x, area->x + area->width - placement.width);
    placement.y = fit(*placement.y, area->y, area->y + area->height - placement.height);
  }
  return placement;
}

std::string number(double value) {
  char text[32];
  // to_chars writes the shortest text that reads back as the same double, whatever the locale, so
  // read_zoom gets the exact value again.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? std::string(text, end) : "1";
}

}  // namespace

Restored restore(const platform::StoredState& stored, const std::vector<ScreenArea>& monitors, bool can_place,
                 const Defaults& defaults) {
  Restored result{.placement = {.width = defaults.width, .height = defaults.height}};
  switch (stored.kind) {
    case platform::StoredState::Kind::missing:
      return result;
    case platform::StoredState::Kind::unreadable:
      result.problem = stored.problem;
      return result;
    case platform::StoredState::Kind::read:
      break;
  }
  auto placement = placement_for(stored.values, monitors, can_place, defaults);
  if (!placement) {
    result.problem = placement.error();
    return result;
  }
  result.placement = *placement;
  return result;
}

StoredValues remember(const platform::WindowSnapshot& window) {
  StoredValues values{
      {std::string(width_key), std::to_string(window.width)},
      {std::string(height_key), std::to_string(window.height)},
      {std::string(maximized_key), window.maximized ? "true" : "false"},
      {std::string(fullscreen_key), window.fullscreen ? "true" : "false"},
      {std::string(zoom_key), number(window.zoom)},
  };
  // x and y are written together or not at all, as placement_for refuses one without the other.
  if (window.x && window.y) {
    values[std::string(x_key)] = std::to_string(*window.x);
    values[std::string(y_key)] = std::to_string(*window.y);
  }
  return values;
}

}  // namespace veltrano::window_state
