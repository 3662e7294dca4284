// Exact, fast conversion between doubles or integers and their text, for files
// of millions of numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes value at out in the form of printf's "%.16e" (one digit, a point,
// sixteen digits, "e", a sign and at least two exponent digits): 17
// significant digits, which read back as the same double. "inf" / "nan" (with
// their sign) for values that are not finite. out needs room for 32
// characters; returns one past the last character written.
char* write_scientific16(char* out, double value);

// Writes the decimal text of value at out (room for 20 characters); returns
// one past the last character written.
char* write_decimal(char* out, int64_t value);

// Appends the decimal text of value.
void append_decimal(std::string& out, int64_t value);

// Reads the whole of text as a decimal integer (an optional "-", digits).
// False, leaving value alone, when text is anything else or out of range.
bool parse_integer(std::string_view text, int64_t& value);

// Reads the whole of text as a double (decimal or scientific; also "inf" and
// "nan", which callers that need finite values test themselves). False,
// leaving value alone, when text is anything else or beyond the range of
// double.
bool parse_double(std::string_view text, double& value);
