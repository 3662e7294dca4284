#include "util/spice_value.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace {

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

}  // namespace

size_t spice_number_length(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && is_number_char(text[end])) ++end;
  return end;
}

double spice_scale_factor(std::string_view text, size_t at) {
  if (at >= text.size()) return 1.0;
  const char next = at + 1 < text.size() ? text[at + 1] : '\0';
  switch (text[at]) {
    case 'F': case 'f': return 1e-15;
    case 'P': case 'p': return 1e-12;
    case 'N': case 'n': return 1e-9;
    case 'U': case 'u': return 1e-6;
    case 'M': case 'm':
      if (next == 'E' || next == 'e') return 1e6;
      if (next == 'I' || next == 'i') return 2.54e-5;
      return 1e-3;
    case 'K': case 'k': return 1e3;
    case 'G': case 'g': return 1e9;
    case 'T': case 't': return 1e12;
    default: return 1.0;
  }
}

bool spice_value(std::string_view text, double& value) {
  const size_t end = spice_number_length(text);
  std::string_view number = text.substr(0, end);
  // from_chars takes no "+"; strtod takes one, but not one before another sign.
  if (number.size() >= 2 && number[0] == '+' && number[1] != '+' && number[1] != '-') number.remove_prefix(1);
  double x = 0.0;
  const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), x);
  if (read.ec == std::errc::invalid_argument) return false;
  if (read.ec == std::errc::result_out_of_range) {
    // from_chars leaves x alone here; strtod gives the infinity or the
    // underflowed value that the C library's readers agree on.
    const std::string copy(number);
    x = std::strtod(copy.c_str(), nullptr);
  }
  value = spice_scale_factor(text, end) * x;
  return true;
}
