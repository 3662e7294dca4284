// Quoting the user's text in console messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// text as it may stand inside a one-line message: bytes below 0x20 and 0x7f
// are written as \xHH (so binary input cannot break the line or drive the
// terminal), and a text longer than max_length bytes is cut there and ended
// with "... (<size> bytes)", so that a card of ten megabytes does not become a
// message of ten megabytes. Other bytes, UTF-8 included, stay as they are.
std::string message_excerpt(std::string_view text, size_t max_length = 80);
