// Cutting lines into fields and testing the characters of fields.
// All routines work on bytes; case matters; no locale is involved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The maximal runs of characters not in delimiters, after trailing delimiters,
// tabs, line feeds and carriage returns are cut off the line. Never an empty
// token. A tab, line feed or carriage return elsewhere in the line is an
// ordinary character unless delimiters holds it.
std::vector<std::string> split_line(const std::string& line, const std::string& delimiters);

// The same tokens as views into line, written into tokens (its earlier
// contents are dropped). Allocates nothing once tokens has grown to the number
// of fields: for callers that split millions of lines.
void split_line(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& tokens);

// True when text is not empty and its first character is in set.
bool first_char_in(const std::string& set, const std::string& text);

// True when text is not empty and its last character is in set.
bool last_char_in(const std::string& set, const std::string& text);

// True when text begins with prefix (always for an empty prefix).
bool starts_with(const std::string& prefix, const std::string& text);

// True when text ends with suffix (always for an empty suffix).
bool ends_with(const std::string& suffix, const std::string& text);

// Erases every character of text that is in set; true when one was erased.
bool remove_chars(std::string& text, const std::string& set);
