// The multiplier m of an R, C, L or G card, read from the fields after the
// card's value as ngspice reads it. SPICE takes m elements in parallel: R/m,
// C*m, L/m and a transconductance G*m. The other parameters that may stand
// there (tc1=, ic=, ...) are left unread, as they are by the rest of the
// parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the parameters of one card say about m.
struct CardMultiplier {
  double value = 1.0;          // m; 1 when the card gives none
  std::string_view spelling;   // the value's field as written; empty when none
};

// Reads m from fields[first], fields[first + 1], ... (the fields after the
// value; fields are the card's fields, separated at blanks and tabs). The card
// ends where an inline comment begins: at a field that begins with $, and at
// the first ; or // anywhere on the card, the fields before `first` included.
// Spellings: m=2, m = 2, m =2 and m= 2, with m or M; when a card gives m more
// than once, the last counts. The value is a SPICE number followed by letters
// only (util/spice_value.h, spice_value_whole): 2, 0.5, 2k, 1Meg, 3x.
// Overwrites result and returns true; returns false with the reason in why
// (and result unchanged) when an m has no value, when its value is not a
// positive finite number, or when a field m stands without "=" after it (which
// ngspice reads as the name of a model).
bool read_card_multiplier(const std::vector<std::string_view>& fields, size_t first, CardMultiplier& result,
                          std::string& why);
