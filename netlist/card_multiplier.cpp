#include "netlist/card_multiplier.h"

#include "util/message_text.h"
#include "util/spice_value.h"

#include <algorithm>
#include <cmath>

namespace {

// The card's fields up to its inline comment.
struct CardText {
  const std::vector<std::string_view>& fields;
  size_t count = 0;        // fields before the comment
  size_t last_length = 0;  // what the last of them keeps: a ; or // may begin inside it
};

// ngspice ends a card at ; and at // wherever they stand, and at $ only where
// a field begins ("2$" is a value with a unit).
CardText card_text_before_comment(const std::vector<std::string_view>& fields) {
  CardText text{fields};
  for (size_t k = 0; k < fields.size(); ++k) {
    const std::string_view f = fields[k];
    if (f[0] == '$') break;
    const size_t cut = std::min(f.find(';'), f.find("//"));
    if (cut == 0) break;
    text.count = k + 1;
    text.last_length = std::min(cut, f.size());
    if (cut != std::string_view::npos) break;
  }
  return text;
}

std::string_view field_at(const CardText& text, size_t k) {
  return k + 1 == text.count ? text.fields[k].substr(0, text.last_length) : text.fields[k];
}

bool is_m(char c) { return c == 'm' || c == 'M'; }

// The value's field of the m that begins at field k, whose "=" has been
// passed when `rest` is not empty; k moves to the last field it takes. False
// when the card ends first.
bool value_field(const CardText& text, std::string_view rest, size_t& k, std::string_view& value) {
  if (!rest.empty()) {
    value = rest;
    return true;
  }
  if (k + 1 >= text.count) return false;
  value = field_at(text, ++k);
  return true;
}

}  // namespace

bool read_card_multiplier(const std::vector<std::string_view>& fields, size_t first, CardMultiplier& result,
                          std::string& why) {
  const CardText text = card_text_before_comment(fields);
  CardMultiplier m;
  for (size_t k = first; k < text.count; ++k) {
    const std::string_view f = field_at(text, k);
    std::string_view value;
    if (f.size() >= 2 && is_m(f[0]) && f[1] == '=') {
      if (!value_field(text, f.substr(2), k, value)) {
        why = "m= has no value";
        return false;
      }
    } else if (f.size() == 1 && is_m(f[0])) {
      // m =2 and m = 2: the "=" stands in the next field.
      if (k + 1 >= text.count || field_at(text, k + 1)[0] != '=') {
        why = "the field \"" + std::string(f) + "\" has no \"=\" after it (a multiplier is written m=<value>)";
        return false;
      }
      const std::string_view equals = field_at(text, ++k);
      if (!value_field(text, equals.substr(1), k, value)) {
        why = "m= has no value";
        return false;
      }
    } else {
      continue;
    }
    double v = 0.0;
    if (!spice_value_whole(value, v) || !(v > 0.0) || !std::isfinite(v)) {
      why = "the value \"" + message_excerpt(value) + "\" of m is not a positive finite number";
      return false;
    }
    m.value = v;
    m.spelling = value;
  }
  result = m;
  return true;
}
