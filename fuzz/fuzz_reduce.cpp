// Fuzz target: the whole reduction of one netlist, as the tool runs it for a
// single netlist or a piece of a split netlist: parse, read back, arrange the
// ports, build the delay-mode basis of a small order, project, write.
//
// The input is the netlist (at most 4 KiB; longer inputs are skipped). The
// options follow from the input's length, so that the fuzzer meets all of
// them: order 1, 2 or 3, with and without model optimisation, single netlist
// or piece.
//
// What must hold: the output holds the header and then either a complete
// reduced model (well-formed element and source lines with finite values and,
// for a single netlist, the closing ".end"), or the unreduced copy of the
// netlist under its comment line, or nothing more; and no exchange file is
// left in the directory.
#include "fuzz_support.h"

#include "app/banner.h"
#include "app/driver.h"
#include "app/options.h"
#include "util/line_split.h"

#include <dirent.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const size_t kMaxInput = 4096;

// The lines of text as std::getline gives them.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool is_marker_line(const std::string& line) {
  const std::vector<std::string> fields = split_line(line, "_");
  return fields.size() >= 2 && fields[1] == "qurel";
}

// A ".end" card in any case: the copy of a piece ends before it.
bool is_end_card(const std::string& line) {
  const std::vector<std::string> fields = split_line(line, " \t");
  if (fields.empty() || fields[0].size() != 4) return false;
  std::string word = fields[0];
  for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return word == ".end";
}

// The copy of an unreduced netlist, as the driver appends it.
bool is_unreduced_copy(const std::string& rest, const std::string& netlist_path, const std::string& netlist,
                       bool single) {
  std::string body;
  for (const std::string& line : lines_of(netlist)) {
    if (!single && is_end_card(line)) break;
    if (!is_marker_line(line)) body += line + "\n";
  }
  body += "\n";
  for (const char* comment : {" is small and not reduced", " is not reduced"})
    if (rest == "* " + netlist_path + comment + "\n" + body) return true;
  return false;
}

bool is_finite_number(const std::string& field) {
  if (field.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  return end == field.c_str() + field.size() && std::isfinite(v);
}

std::vector<std::string> blank_fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t end = line.find(' ', at);
    fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return fields;
}

// Element lines, then source lines, then (single) an empty line and ".end".
void check_reduced_model(const std::string& rest, bool single, int piece) {
  if (rest.empty() || rest.back() != '\n') fuzz_fail("reduce: the model does not end with a line break");
  std::vector<std::string> lines = lines_of(rest);
  if (single) {
    if (lines.size() < 2 || lines[lines.size() - 2] != "" || lines.back() != ".end")
      fuzz_fail("reduce: a reduced single netlist does not end with an empty line and .end");
    lines.resize(lines.size() - 2);
  }
  // The generated names end in "_intercon_<piece>", or in
  // "_intercon_<piece>_<t>" where the netlist holds such a name already.
  const std::string suffix = "_intercon_" + std::to_string(piece);
  auto generated = [&](const std::string& name) {
    const size_t at = name.rfind(suffix);
    if (at == std::string::npos || at < 2) return false;
    const std::string tail = name.substr(at + suffix.size());
    return tail.empty() || (tail.size() > 1 && tail[0] == '_' &&
                            tail.find_first_not_of("0123456789", 1) == std::string::npos);
  };
  bool in_sources = false;
  size_t sources = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = blank_fields(line);
    for (const std::string& field : fields)
      if (field.empty()) fuzz_fail("reduce: a model line has an empty field: " + line);
    const char letter = line[0];
    // A G card (models whose conductance matrix is not symmetric): a
    // transconductance from a node to ground, controlled by a node.
    if (letter == 'G' && generated(fields[0]) && !in_sources) {
      if (fields.size() != 6 || fields[2] != "0" || fields[4] != "0")
        fuzz_fail("reduce: a G card is not from a node to ground: " + line);
      if (!is_finite_number(fields[5])) fuzz_fail("reduce: an element value is not a finite number: " + line);
      continue;
    }
    if (fields.size() != 4) fuzz_fail("reduce: a model line has not four fields: " + line);
    const bool element = (letter == 'C' || letter == 'R' || letter == 'L') && generated(fields[0]);
    if (element && !in_sources) {
      if (!is_finite_number(fields[3])) fuzz_fail("reduce: an element value is not a finite number: " + line);
      if (letter != 'C' && std::strtod(fields[3].c_str(), nullptr) == 0.0)
        fuzz_fail("reduce: a resistor or inductor of value 0: " + line);
      continue;
    }
    in_sources = true;
    ++sources;
    if (letter != 'V' && letter != 'v' && letter != 'I' && letter != 'i')
      fuzz_fail("reduce: a line that is neither an element nor a source: " + line);
    if (fields[3] != "0") fuzz_fail("reduce: a source line does not end in 0: " + line);
    if (fields[1] == fields[2]) fuzz_fail("reduce: a source between one node and itself: " + line);
  }
  // A reduced circuit has at least one port; a marker current source alone
  // has no line, so only a voltage source guarantees one. Count nothing more.
  (void) sources;
}

void check_no_stray_files(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) fuzz_fail("reduce: the scratch directory vanished");
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "net.sp" && name != "net_r.sp") {
      closedir(d);
      fuzz_fail("reduce: a file was left behind: " + name);
    }
  }
  closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silence_console();
  (void) fuzz_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string netlist(reinterpret_cast<const char*>(data), size);

  const std::string dir = fuzz_scratch_dir();
  const std::string path = dir + "/net.sp";
  const std::string output = dir + "/net_r.sp";
  if (!write_text(path, netlist)) fuzz_fail("cannot write " + path);

  ReductionOptions opts;
  opts.order = 1 + static_cast<int>(size % 3);
  opts.optimize = (size / 3) % 2 == 1;
  const bool single = (size / 6) % 2 == 0;
  const int piece = single ? 0 : 1 + static_cast<int>(size % 7);

  {
    std::ofstream out(output.c_str());
    write_netlist_header(out);
  }
  const std::string header = read_text(output);
  const int result = reduce_netlist(path, opts, output, piece, single);
  const std::string written = read_text(output);

  if (written.compare(0, header.size(), header) != 0) fuzz_fail("reduce: the header was overwritten");
  const std::string rest = written.substr(header.size());
  if (result == 0) {
    check_reduced_model(rest, single, piece);
  } else if (!(rest.empty() && (single || result == kNetlistFatal)) &&
             !is_unreduced_copy(rest, path, netlist, single)) {
    fuzz_fail("reduce: a netlist that was not reduced left a partial output");
  }
  check_no_stray_files(dir);
  clear_scratch_dir();
  return 0;
}
