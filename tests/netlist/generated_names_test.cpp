// The suffix of generated names and the scan for the names it must avoid.
#include "netlist/generated_names.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(GeneratedNames, SuffixChangesOnlyWhenAMadeNameIsTaken) {
  struct Case {
    const char* what;
    int piece;
    ReservedNames reserved;
    const char* suffix;
  };
  // Nodes 1 .. 5 and the elements c0 .. c2, r0 .. r3, l0, g0 .. g1.
  const Case cases[] = {
      {"nothing reserved", 0, {}, "_intercon_0"},
      {"an internal node", 0, {"3_intercon_0"}, "_intercon_0_1"},
      {"the last internal node", 0, {"5_intercon_0"}, "_intercon_0_1"},
      {"a node beyond the model", 0, {"6_intercon_0"}, "_intercon_0"},
      {"a number with a leading zero", 0, {"03_intercon_0"}, "_intercon_0"},
      {"the suffix alone", 0, {"_intercon_0"}, "_intercon_0_1"},
      {"a resistor", 0, {"r3_intercon_0"}, "_intercon_0_1"},
      {"a resistor beyond the count", 0, {"r4_intercon_0"}, "_intercon_0"},
      {"a G card", 0, {"g1_intercon_0"}, "_intercon_0_1"},
      {"a letter the writer does not use", 0, {"x1_intercon_0"}, "_intercon_0"},
      {"another piece's name", 1, {"3_intercon_12", "3_intercon_0"}, "_intercon_1"},
      {"the first free one", 2, {"1_intercon_2", "c0_intercon_2_1", "_intercon_2_2"}, "_intercon_2_3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(generated_name_suffix(c.piece, c.reserved, 5, {{'c', 3}, {'r', 4}, {'l', 1}, {'g', 2}}), c.suffix);
  }
}

// Every field that holds "_intercon_" in any case, lower-cased: node and
// element names, comments alike; a carriage return is no part of a name.
TEST(GeneratedNames, ScanKeepsEveryFieldWithTheMark) {
  ScratchDir scratch;
  const std::string path = scratch.write(
      "net.sp", "* title 3_INTERCON_1\r\nR1 A_InterCon_0 b 1\r\nC1\tx_intercon_\t0 1\nR2 a b 1\nRintercon_0 a 0 1\n"
                "**qurel_intercon_divide**\n");
  ReservedNames names;
  ASSERT_TRUE(collect_reserved_names(path, names));
  EXPECT_EQ(names, (ReservedNames{"3_intercon_1", "a_intercon_0", "x_intercon_", "**qurel_intercon_divide**"}));
  EXPECT_FALSE(collect_reserved_names(scratch.path("missing.sp"), names));
}

}  // namespace
