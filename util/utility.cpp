/*
 * Implements the helpers declared in util/utility.h and keeps no state between calls. The case and
 * copy routines work on zero-terminated arrays, and the copies are allocated with new[] for the
 * caller to release. trans_value takes the number's length and scale factor from
 * util/spice_value.h and reads only that run with sscanf. split_string walks the text with
 * find_first_not_of and find_first_of, and the integer conversions go through string streams.
 */
#include "util/utility.h"

#include "util/spice_value.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string_view>

char* lower_string(char* s) {
  if (s == nullptr) return nullptr;
  // Through unsigned char: bytes above 127 are valid arguments of tolower that
  // way, and the C locale leaves them unchanged.
  for (char* p = s; *p != '\0'; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return s;
}

char* upper_string(char* s) {
  if (s == nullptr) return nullptr;
  for (char* p = s; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return s;
}

char* concat_string(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  char* result = new char[std::strlen(a) + std::strlen(b) + 1];
  std::strcpy(result, a);
  std::strcat(result, b);
  return result;
}

char* copy_string(const char* s) {
  if (s == nullptr) return nullptr;
  const size_t length = std::strlen(s);
  char* result = new char[length + 1];
  std::memcpy(result, s, length);
  result[length] = '\0';
  return result;
}

// For "10pF" the number run is "10" and the scale letter at index 2 is p, so the result is 1e-12
// times 10, that is 1e-11.
double trans_value(const char* s, bool* read) {
  if (read != nullptr) *read = false;
  if (s == nullptr) {
    std::puts("** Error: NULL pointer is passed for trans_value");
    return 0.0;
  }
  if (s[0] == '\0') {
    std::printf("fatal error in file %s at line %d, %s\n", "../util/utility.cpp", 133, "Value number");
    std::fflush(stdout);
    return 0.0;
  }
  const std::string_view text(s);
  const size_t end = spice_number_length(text);
  const double factor = spice_scale_factor(text, end);
  std::string number(s, end);
  double value = 0.0;  // stays 0.0 when nothing can be read, as with atof
  // Only the copied run reaches sscanf, so scale letters and units never do; a run without digits,
  // such as "-", fails and leaves value at 0.0.
  const bool got = std::sscanf(number.c_str(), "%lg", &value) == 1;
  if (read != nullptr) *read = got;
  return factor * value;
}

void split_string(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens) {
  tokens.clear();
  size_t pos = 0;
  // Each pass skips a run of delimiters and takes what follows up to the next one, so "a,,b" split
  // at "," gives "a" and "b" and no empty token.
  while ((pos = text.find_first_not_of(delimiters, pos)) != std::string::npos) {
    const size_t stop = text.find_first_of(delimiters, pos);
    tokens.push_back(text.substr(pos, stop == std::string::npos ? std::string::npos : stop - pos));
    if (stop == std::string::npos) break;
    pos = stop;
  }
}

std::string long_to_string(long value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string int_to_string(int value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

long string_to_long(const std::string& text) {
  std::cout << "number_string: " << text << std::endl;
  std::istringstream in(text);
  // What the stream's old conversion to void* showed: its own address while it
  // is usable, null after a failed read.
  const void* state = in ? static_cast<const void*>(static_cast<const std::ios*>(&in)) : nullptr;
  std::cout << "buffer: " << state << std::endl;
  long value = 0;
  in >> value;
  return value;
}

int string_to_int(const std::string& text) {
  std::istringstream in(text);
  int value = 0;
  in >> value;
  return value;
}
