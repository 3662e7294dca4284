// Small text and number routines: case mapping and allocated copies of
// zero-terminated strings, the value of a SPICE number with a scale suffix,
// splitting a text at delimiter characters, and integers to decimal text and
// back. No state is kept between calls.
#pragma once

#include <string>
#include <vector>

// Maps A..Z to a..z in place, up to the ending zero byte; other bytes stay.
// Returns s (null for null).
char* lower_string(char* s);

// Maps a..z to A..Z in place, up to the ending zero byte; other bytes stay.
// Returns s (null for null).
char* upper_string(char* s);

// A new array holding a followed by b and a zero byte, sized exactly; the
// caller releases it with delete[]. Null, with nothing allocated, when a or b
// is null.
char* concat_string(const char* a, const char* b);

// A new array holding a copy of s and its zero byte, sized exactly; the caller
// releases it with delete[]. Null for null.
char* copy_string(const char* s);

// The value of a SPICE number with a scale suffix: the leading run of digits,
// ".", "+", "-", "e", "E" is the number, and the first character after it
// chooses the factor (F 1e-15, P 1e-12, N 1e-9, U 1e-6, M 1e-3, MEG 1e6,
// MIL 2.54e-5, K 1e3, G 1e9, T 1e12, in either case; anything else 1). Letters
// after the scale are not looked at, so "10pF" is 1e-11.
// Null: prints "** Error: NULL pointer is passed for trans_value" and returns
// 0.0. An empty string: prints the fatal line "fatal error in file
// ../util/utility.cpp at line 133, Value number" and returns 0.0; the caller
// decides what follows. A number part that cannot be read (no digits) gives
// 0.0, as atof does. read, when given, tells whether a number was read: false
// for null, the empty string and a number part without digits.
double trans_value(const char* s, bool* read = nullptr);

// Replaces tokens by the maximal runs of text's characters that are not in
// delimiters, in text order (never an empty token). Nothing is trimmed: tab,
// carriage return and line feed are ordinary characters unless delimiters hold
// them.
void split_string(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens);

// The decimal text of value ("-" for negatives, no fill, no grouping).
std::string long_to_string(long value);
std::string int_to_string(int value);

// Reads a long the way formatted stream input does (leading white space, an
// optional sign, digits up to the first other character). Prints
// "number_string: <text>" and "buffer: <stream state as a pointer>" first.
// The result of a failed read (no number, out of range) is 0.
long string_to_long(const std::string& text);

// Reads an int the way formatted stream input does; prints nothing. The result
// of a failed read (no number) is 0; a value out of the int range gives the
// nearest limit, as the stream does.
int string_to_int(const std::string& text);
