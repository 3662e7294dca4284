#include "util/line_split.h"

void split_line(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& tokens) {
  tokens.clear();
  // Trailing line ends and tabs go with the trailing delimiters, so a line
  // read with its CR LF, or one padded with tabs, gives no stray last token.
  std::string trim(delimiters);
  trim += "\t\n\r";
  const size_t last = line.find_last_not_of(trim);
  if (last == std::string_view::npos) return;
  line = line.substr(0, last + 1);
  size_t pos = 0;
  while ((pos = line.find_first_not_of(delimiters, pos)) != std::string_view::npos) {
    const size_t stop = line.find_first_of(delimiters, pos);
    if (stop == std::string_view::npos) {
      tokens.push_back(line.substr(pos));
      break;
    }
    tokens.push_back(line.substr(pos, stop - pos));
    pos = stop + 1;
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
