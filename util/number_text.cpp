/*
 * Converts doubles and 64-bit integers to and from text with std::to_chars and std::from_chars,
 * which use no locale and allocate nothing.
 */
#include "util/number_text.h"

#include <charconv>

char* write_scientific16(char* out, double value) {
  // The longest result, "-1.2345678901234567e-308", has 24 characters.
  return std::to_chars(out, out + 32, value, std::chars_format::scientific, 16).ptr;
}

char* write_decimal(char* out, int64_t value) {
  // The longest result, "-9223372036854775808", has 20 characters.
  return std::to_chars(out, out + 20, value).ptr;
}

void append_decimal(std::string& out, int64_t value) {
  // Twenty bytes hold the longest int64_t text, minus sign included.
  char text[20];
  out.append(text, write_decimal(text, value));
}

bool parse_integer(std::string_view text, int64_t& value) {
  int64_t x = 0;
  const char* last = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), last, x);
  // Checking r.ptr rejects trailing text such as "12abc"; from_chars also rejects a leading blank
  // or plus sign, and on failure value is left unchanged.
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
