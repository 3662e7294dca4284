#include "util/line_split.h"

#include <cstdint>

namespace {

// A set of bytes as 256 bits: built in a few instructions per call, tested in
// one per character (the parser splits millions of lines).
struct ByteSet {
  uint64_t bits[4] = {0, 0, 0, 0};
  explicit ByteSet(std::string_view members) {
    for (char c : members) add(c);
  }
  void add(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    bits[u >> 6] |= uint64_t(1) << (u & 63);
  }
  bool has(char c) const {
    const unsigned char u = static_cast<unsigned char>(c);
    return (bits[u >> 6] >> (u & 63)) & 1;
  }
};

}  // namespace

void split_line(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& tokens) {
  tokens.clear();
  const ByteSet delimiter(delimiters);
  // Trailing line ends and tabs go with the trailing delimiters, so a line
  // read with its CR LF, or one padded with tabs, gives no stray last token.
  ByteSet trim = delimiter;
  for (char c : {'\t', '\n', '\r'}) trim.add(c);
  size_t end = line.size();
  while (end > 0 && trim.has(line[end - 1])) --end;
  size_t pos = 0;
  for (;;) {
    while (pos < end && delimiter.has(line[pos])) ++pos;
    if (pos == end) return;
    size_t stop = pos + 1;
    while (stop < end && !delimiter.has(line[stop])) ++stop;
    tokens.push_back(line.substr(pos, stop - pos));
    pos = stop;
  }
}

std::vector<std::string> split_line(const std::string& line, const std::string& delimiters) {
  std::vector<std::string_view> views;
  split_line(std::string_view(line), std::string_view(delimiters), views);
  return std::vector<std::string>(views.begin(), views.end());
}

bool first_char_in(const std::string& set, const std::string& text) {
  return !text.empty() && set.find(text.front()) != std::string::npos;
}

bool last_char_in(const std::string& set, const std::string& text) {
  return !text.empty() && set.find(text.back()) != std::string::npos;
}

bool starts_with(const std::string& prefix, const std::string& text) {
  return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& suffix, const std::string& text) {
  return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool remove_chars(std::string& text, const std::string& set) {
  const size_t before = text.size();
  std::string kept;
  kept.reserve(before);
  for (char c : text)
    if (set.find(c) == std::string::npos) kept += c;
  text.swap(kept);
  return text.size() != before;
}
