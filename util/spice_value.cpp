#include "util/spice_value.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

// Reads number (a run of number characters) as strtod reads it; used
// receives how many of its characters the number takes. False when it holds
// no number.
bool read_number(std::string_view number, double& x, size_t& used) {
  // from_chars takes no "+"; strtod takes one, but not one before another sign.
  size_t plus = 0;
  if (number.size() >= 2 && number[0] == '+' && number[1] != '+' && number[1] != '-') {
    plus = 1;
    number.remove_prefix(1);
  }
  x = 0.0;
  const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), x);
  if (read.ec == std::errc::invalid_argument) return false;
  if (read.ec == std::errc::result_out_of_range) {
    // from_chars leaves x alone here; strtod gives the infinity or the
    // underflowed value that the C library's readers agree on.
    const std::string copy(number);
    x = std::strtod(copy.c_str(), nullptr);
  }
  used = plus + static_cast<size_t>(read.ptr - number.data());
  return true;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
  double x = 0.0;
  size_t used = 0;
  if (!read_number(text.substr(0, end), x, used)) return false;
  value = spice_scale_factor(text, end) * x;
  return true;
}

bool spice_value_whole(std::string_view text, double& value) {
  const size_t end = spice_number_length(text);
  double x = 0.0;
  size_t used = 0;
  if (!read_number(text.substr(0, end), x, used) || used != end) return false;
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), is_letter)) return false;
  value = spice_scale_factor(text, end) * x;
  return true;
}
