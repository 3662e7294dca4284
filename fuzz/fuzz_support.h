// What the fuzz targets share: a private scratch directory, a silenced
// console, and the check that fails a run loudly.
//
// The library never ends the process (a nonlinear device card, a source of
// unknown kind and a port error come back as statuses), so libFuzzer counts
// every exit of the target (a LAPACK argument check, an IT++ assertion) as a
// finding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A directory of this process's own, made on first use (under /dev/shm when it
// exists, else under TMPDIR or /tmp) and removed at exit. Ends in no "/".
const std::string& fuzz_scratch_dir();

// Sends std::cout and the C standard output to /dev/null: the tool's console
// output is large and only slows the fuzzer down. libFuzzer reports on
// standard error, which stays.
void silence_console();

// Writes text to path (created or emptied). False when it cannot be written.
bool write_text(const std::string& path, std::string_view text);

// The whole file, or "" when it cannot be read.
std::string read_text(const std::string& path);

// The names of the entries of the scratch directory, in no order.
std::vector<std::string> scratch_entries();

// Removes every entry of the scratch directory.
void clear_scratch_dir();

// Reports a broken promise of the tool on standard error and aborts, which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] void fuzz_fail(const std::string& what);
