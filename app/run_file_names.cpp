/*
 * Refuses an output path that is also a file the run reads or makes itself: the input's companion
 * files, or a split run's piece files in the working directory. Each check prints its error line
 * only when it returns true.
 */
#include "app/run_file_names.h"

#include "util/path.h"

#include <filesystem>
#include <iostream>

namespace {

// True when name is intercon<i> for some 1 <= i <= pieces.
bool is_piece_file_name(const std::string& name, int pieces) {
  const std::string prefix = "intercon";
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t end = prefix.size();
  long long number = 0;
  // Digits stop being added once the number passes the count, so a long digit run cannot overflow:
  // "intercon123" with 5 pieces stops at 12 and is refused.
  while (end < name.size() && name[end] >= '0' && name[end] <= '9' && number <= pieces) {
    number = 10 * number + (name[end] - '0');
    ++end;
  }
  // int_to_string writes no leading zero.
  if (end == prefix.size() || name[prefix.size()] == '0' || number < 1 || number > pieces) return false;
  return end == name.size();
}

}  // namespace

bool output_is_companion_file(const std::string& output, const std::string& stem) {
  for (const char* suffix : {".info", ".int"}) {
    if (same_file(output, stem + suffix)) {
      std::cout << "** Error: the output file " << output
                << " is one of the files that the tool keeps beside the input (" << stem
                << ".info, .int); choose another with -o" << std::endl;
      return true;
    }
  }
  return false;
}

bool output_is_piece_file(const std::string& output, int pieces) {
  std::error_code ec;
  const std::string resolved = std::filesystem::weakly_canonical(follow_links(output), ec).string();
  // The path is tested as given and as resolved, which catches a link to a piece file; if
  // resolving fails, the given path is tested twice.
  for (const std::string& candidate : {output, ec ? output : resolved}) {
    std::string dir, name;
    split_path(candidate, dir, name);
    if (is_piece_file_name(name, pieces) && same_file(dir, ".")) {
      std::cout << "** Error: the output file " << output
                << " is one of the files that a split run makes and deletes in the working directory (intercon1 "
                   "to intercon"
                << pieces << "); choose another with -o" << std::endl;
      return true;
    }
  }
  return false;
}
