// Exact, fast conversion between doubles or integers and their text, for files
// of millions of numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends value in the form of printf's "%.16e" (one digit, a point, sixteen
// digits, "e", a sign and at least two exponent digits): 17 significant digits,
// which read back as the same double. "inf" / "nan" (with their sign) for
// values that are not finite.
void append_scientific16(std::string& out, double value);

// Appends the decimal text of value.
void append_decimal(std::string& out, int64_t value);

// The same two forms written at out, for lines composed in a local array:
// return one past the last character written. out needs room for 32
// characters (scientific) or 20 (decimal).
char* write_scientific16(char* out, double value);
char* write_decimal(char* out, int64_t value);

// Reads the whole of text as a decimal integer (an optional "-", digits).
// False, leaving value alone, when text is anything else or out of range.
bool parse_integer(std::string_view text, int64_t& value);

// Reads the whole of text as a double (decimal or scientific; also "inf" and
// "nan", which callers that need finite values test themselves). False,
// leaving value alone, when text is anything else or beyond the range of
// double.
bool parse_double(std::string_view text, double& value);
