#include "util/number_text.h"

#include <charconv>

void append_scientific16(std::string& out, double value) {
  // The longest result, "-1.2345678901234567e-308", has 24 characters.
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 16);
  out.append(text, r.ptr);
}

void append_decimal(std::string& out, int64_t value) {
  char text[24];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

bool parse_integer(std::string_view text, int64_t& value) {
  int64_t x = 0;
  const char* last = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), last, x);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = x;
  return true;
}

bool parse_double(std::string_view text, double& value) {
  double x = 0.0;
  const char* last = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), last, x);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = x;
  return true;
}
