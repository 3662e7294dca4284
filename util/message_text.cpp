/*
 * Escapes control bytes and cuts long text, so user input keeps a console message on one line.
 */
#include "util/message_text.h"

std::string message_excerpt(std::string_view text, size_t max_length) {
  static const char hex[] = "0123456789abcdef";
  const bool cut = text.size() > max_length;
  const std::string_view shown = cut ? text.substr(0, max_length) : text;
  std::string out;
  out.reserve(shown.size() + 24);
  for (const char ch : shown) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  // The size given is the full length, so "abc" with max_length 2 becomes "ab... (3 bytes)".
  if (cut) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}
