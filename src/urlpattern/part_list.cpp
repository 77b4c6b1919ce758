#include "urlpattern/part_list.h"

#include "urlpattern/regex_unicode.h"

namespace veltrano::urlpattern {

namespace {

std::string_view modifier_to_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::kZeroOrMore: return "*";
    case PartModifier::kOptional: return "?";
    case PartModifier::kOneOrMore: return "+";
    case PartModifier::kNone: break;
  }
  return "";
}

std::string backslash_escape(std::string_view input, std::string_view special) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (special.find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the name was given by the author (":id") rather than numbered.
bool has_custom_name(const Part& part) { return !part.name.empty() && !is_ascii_digit(part.name[0]); }

bool starts_with_identifier_part(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  return regex::is_identifier_part(regex::next_code_point(text, pos));
}

bool ends_with(std::string_view text, std::string_view tail) {
  return !tail.empty() && text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string generate_segment_wildcard_regexp(const Options& options) {
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

RegularExpressionAndNames generate_regular_expression_and_name_list(const PartList& parts,
                                                                    const Options& options) {
  RegularExpressionAndNames result{"^", {}};
  std::string& out = result.regular_expression;
  const std::string segment_wildcard = generate_segment_wildcard_regexp(options);

  for (const Part& part : parts) {
    // 1. Fixed text is matched literally; with a modifier it becomes a
    //    non-capturing group.
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        out += escape_regexp_string(part.value);
      } else {
        out += "(?:" + escape_regexp_string(part.value) + ")";
        out += modifier_to_string(part.modifier);
      }
      continue;
    }

    // 2. Every other part is one capturing group, named in the side list.
    result.names.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::kSegmentWildcard) {
      regexp_value = segment_wildcard;
    } else if (part.type == PartType::kFullWildcard) {
      regexp_value = kFullWildcardRegexpValue;
    }

    // 3. Without prefix or suffix: "(value)modifier", or for repeats
    //    "((?:value)modifier)" so the group holds every repetition.
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == PartModifier::kNone || part.modifier == PartModifier::kOptional) {
        out += "(" + regexp_value + ")";
        out += modifier_to_string(part.modifier);
      } else {
        out += "((?:" + regexp_value + ")";
        out += modifier_to_string(part.modifier);
        out += ")";
      }
      continue;
    }

    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    // 4. A single optional group takes its prefix and suffix along.
    if (part.modifier == PartModifier::kNone || part.modifier == PartModifier::kOptional) {
      out += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")";
      out += modifier_to_string(part.modifier);
      continue;
    }

    // 5. A repeated group with a prefix or suffix: the prefix before the
    //    first and the suffix after the last repetition stay outside the
    //    capture, those in between inside it.
    out += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" + regexp_value +
           "))*)" + suffix + ")";
    if (part.modifier == PartModifier::kZeroOrMore) out += "?";
  }
  out += "$";
  return result;
}

std::string generate_pattern_string(const PartList& parts, const Options& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;

    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}";
        result += modifier_to_string(part.modifier);
      }
      continue;
    }

    const bool custom_name = has_custom_name(part);
    // 1. Braces are needed when the part carries text that would not be
    //    read back as its prefix or suffix.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);

    // 2. ":name" directly followed by something that would extend the name
    //    (an identifier character, or an unnamed group written as
    //    "(...)") must be closed off with braces.
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == PartModifier::kNone && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::kFixedText) {
        needs_grouping = starts_with_identifier_part(next->value);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }

    // 3. A group without prefix after text ending in the prefix code point
    //    would otherwise take that code point as its prefix when re-read.
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::kFixedText &&
        ends_with(previous->value, options.prefix_code_point)) {
      needs_grouping = true;
    }

    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;

    if (part.type == PartType::kRegexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      result += "(" + generate_segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::kFullWildcard) {
      // 4. "*" stands alone only where it cannot be read as a modifier of
      //    what comes before it.
      if (!custom_name && (previous == nullptr || previous->type == PartType::kFixedText ||
                           previous->modifier != PartModifier::kNone || needs_grouping ||
                           !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcardRegexpValue) + ")";
      }
    }

    // 5. A suffix that would extend the name is escaped.
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
        starts_with_identifier_part(part.suffix)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_to_string(part.modifier);
  }
  return result;
}

std::string escape_regexp_string(std::string_view input) { return backslash_escape(input, ".+*?^${}()[]|/\\"); }

std::string escape_pattern_string(std::string_view input) { return backslash_escape(input, "+*?:{}()\\"); }

}  // namespace veltrano::urlpattern
