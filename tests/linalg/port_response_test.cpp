// Port responses of small models and the per-entry measure that compares
// them: against a response worked out by hand and entries set by hand.
#include "linalg/port_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

// A current-source port at node 1 of R1 = 2 ohm to node 2, R2 = 3 ohm and
// C = 1 F from node 2 to ground: Z(s) = 2 + 3 / (1 + 3 s).
TEST(PortResponse, EqualsTheImpedanceWorkedOutByHand) {
  const itpp::mat G("0.5 -0.5; -0.5 0.8333333333333334");
  const itpp::mat C("0 0; 0 1");
  const itpp::mat B("-1; 0");
  for (const std::complex<double> s : {std::complex<double>(0.0, 0.0), std::complex<double>(0.0, 0.7)}) {
    itpp::cmat H;
    ASSERT_TRUE(port_response(G, C, B, s, H));
    const std::complex<double> z = 2.0 + 3.0 / (1.0 + 3.0 * s);
    EXPECT_LT(std::abs(H(0, 0) - z), 1e-14 * std::abs(z));
  }
  itpp::cmat H;
  EXPECT_FALSE(port_response(itpp::mat("1 -1; -1 1"), itpp::mat("0 0; 0 0"), B, 0.0, H));
}

// Per entry: a coupling that is 1e-3 of the diagonals but wrong by itself is
// found, where a norm of the whole matrix would hide it; a vanishing diagonal
// is measured against its kind's largest.
TEST(PerEntryError, FindsASmallEntryThatIsFarOff) {
  itpp::cmat reference(2, 2), got(2, 2);
  reference(0, 0) = 100.0;  // ohm
  reference(1, 1) = 0.01;   // siemens
  reference(0, 1) = reference(1, 0) = 1e-3;
  got = reference;
  got(0, 1) = 2e-3;
  const EntryError e = per_entry_error({reference}, {got}, 1);
  EXPECT_NEAR(e.error, 1e-3 / std::sqrt(100.0 * 0.01), 1e-15);
  EXPECT_EQ(e.row, 0);
  EXPECT_EQ(e.col, 1);

  // A voltage port open at one frequency: its scale is 1e-9 of its largest.
  itpp::cmat open = reference, open_got = reference;
  open(1, 1) = 0.0;
  open(0, 1) = open(1, 0) = 0.0;
  open_got = open;
  open_got(1, 1) = 1e-13;
  const EntryError floor = per_entry_error({reference, open}, {reference, open_got}, 1);
  EXPECT_EQ(floor.point, 1);
  EXPECT_NEAR(floor.error, 1e-13 / (1e-9 * 0.01), 1e-9);
}

}  // namespace
