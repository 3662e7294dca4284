// Accuracy of the "analog" mode end to end: qurel_cmd reduces an RC line, a
// 2-D RC mesh and two coupled RLC lines with the methods "by_order" and
// "adaptive", and ngspice compares the port responses of each reduced netlist
// with those of the original over the band the model was built for (AC
// analysis) and at DC (operating point).
#include "circuit_truth.h"
#include "netlist_truth.h"
#include "spice_run.h"
#include "scratch_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Largest relative port-response error a reduced model may show over its band.
// Sensible models of these fixtures stay below 1e-4; a model that misses the
// band or has too low an order lands above 1e-2 (see the control cases below).
const double kBandBound = 1e-3;
// The zero-frequency columns of "by_order" make its DC response exact up to
// rounding (1e-10 at worst here; models without them are off by 3e-7 and more
// at DC when sampled away from it).
const double kDcBound = 1e-8;

// The three fixtures and the bands they are reduced and checked over.
struct Fixture {
  const char* file;
  double fmin, fmax;       // hertz
  int points_per_decade;   // of the ngspice sweep
};
// 40 segments of 10 ohm and 0.1 pF between a 50 ohm source and a 1 kohm load.
const Fixture kRcLine = {"analog_rc_line.sp", 1e6, 1e10, 10};
// 12 x 12 nodes, 20 ohm and 20 fF, four ports inside, 100 ohm at the corners.
const Fixture kRcMesh = {"analog_rc_mesh.sp", 1e7, 1e11, 10};
// Two 30-segment RLC lines with 50 ohm sources and 1 kohm loads, coupled by
// capacitors and leakage resistors; 184 MNA unknowns. The lines are a quarter
// wave long near 6.6 GHz: the first band holds one resonance, the second
// several, which two samples at its ends do not describe.
const Fixture kRlcCoupled = {"analog_rlc_coupled.sp", 1e6, 1e10, 20};
const Fixture kRlcWide = {"analog_rlc_coupled.sp", 1e6, 3e10, 20};

std::string number(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

std::string sweep_of(const Fixture& f) {
  return "dec " + std::to_string(f.points_per_decade) + " " + number(f.fmin) + " " +
         number(f.fmax);
}

double worst(const std::vector<double>& e) {
  if (e.empty()) return INFINITY;
  double w = 0.0;
  for (double v : e) w = std::max(w, std::isnan(v) ? INFINITY : v);
  return w;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The text after label on its line of the console output, or "?".
std::string console_value(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return "?";
  const size_t from = at + label.size();
  return out.substr(from, out.find('\n', from) - from);
}

// A test name made of the letters and digits of a case's label.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* ch = info.param.label; *ch != '\0'; ++ch)
    if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
  return name;
}

class AnalogAccuracy : public ScratchTest {
 protected:
  // Reduces the fixture in analog mode over band (the tool's --fmin/--fmax)
  // with the method options, leaving reduced.sp; the run's console output is
  // kept in run_.
  bool reduce(const Fixture& fixture, const Fixture& band, const std::string& method) {
    copy_fixture(fixture.file, dir_);
    run_ = run_tool(dir_, std::string("-i ") + fixture.file + " -o reduced.sp -m analog --fmin " +
                              number(band.fmin) + " --fmax " + number(band.fmax) + " " + method);
    EXPECT_EQ(run_.exit_status, 0);
    const bool done = run_.out.find("** done") != std::string::npos;
    EXPECT_TRUE(done) << run_.out;
    return done;
  }

  // ngspice responses of the original fixture, simulated once per sweep.
  const SpiceResponses* original(const Fixture& fixture, const std::string& sweep, bool at_dc) {
    static std::map<std::string, SpiceResponses> cache;
    const std::string key = std::string(fixture.file) + (at_dc ? " op" : " ac " + sweep);
    auto it = cache.find(key);
    if (it != cache.end()) return &it->second;
    copy_fixture(fixture.file, dir_, "original.sp");
    SpiceResponses r;
    std::string why;
    const std::vector<std::string> ports = source_names(path("original.sp"), true);
    const bool ok = at_dc ? simulate_ports_dc(dir_, path("original.sp"), ports, r, why)
                          : simulate_ports(dir_, path("original.sp"), ports, sweep, r, why);
    if (!ok) {
      ADD_FAILURE() << why;
      return nullptr;
    }
    return &(cache[key] = r);
  }

  // Relative error of reduced.sp against the original, per frequency of the
  // fixture's sweep over band, or at DC (one value).
  std::vector<double> errors(const Fixture& fixture, const Fixture& band, bool at_dc) {
    const std::string sweep = sweep_of(band);
    const SpiceResponses* reference = original(fixture, sweep, at_dc);
    if (reference == nullptr) return std::vector<double>();
    const std::vector<std::string> ports = source_names(path(fixture.file), true);
    SpiceResponses reduced;
    std::string why;
    const bool ok = at_dc ? simulate_ports_dc(dir_, path("reduced.sp"), ports, reduced, why)
                          : simulate_ports(dir_, path("reduced.sp"), ports, sweep, reduced, why);
    if (!ok) {
      ADD_FAILURE() << why;
      return std::vector<double>();
    }
    const std::vector<double> e = relative_errors(reduced, *reference);
    EXPECT_FALSE(e.empty()) << "the sweeps of the original and the reduced netlist differ";
    return e;
  }

  ToolRun run_;
};

// The fixtures read the same in ngspice as in the MNA form: the simulator's
// port responses of each original equal B^T (G + sC)^-1 B, computed densely
// from the netlist. This pins the harness's port conventions, on which every
// comparison below rests.
TEST_F(AnalogAccuracy, SimulatorAgreesWithTheMnaResponseOfEachFixture) {
  for (const Fixture& f : {kRcLine, kRcMesh, kRlcCoupled}) {
    SCOPED_TRACE(f.file);
    copy_fixture(f.file, dir_);
    const std::vector<std::string> ports = source_names(path(f.file), true);
    TextCircuit circuit;
    std::string why;
    ASSERT_TRUE(read_text_circuit(path(f.file), ports, circuit, why)) << why;
    const SpiceResponses* ac = original(f, sweep_of(f), false);
    const SpiceResponses* dc = original(f, "", true);
    ASSERT_TRUE(ac != nullptr && dc != nullptr);
    ASSERT_FALSE(ac->H.empty());
    double w = 0.0;
    for (size_t k = 0; k < ac->H.size(); ++k)
      w = std::max(w, truth::relative_difference(ac->H[k], response_at(circuit, ac->frequencies[k])));
    EXPECT_LT(w, 1e-9);
    EXPECT_LT(truth::relative_difference(dc->H[0], response_at(circuit, 0.0)), 1e-9);
  }
}

struct AccuracyCase {
  const char* label;
  Fixture fixture;
  const char* method;  // options after -m analog and the band
  bool dc_exact;       // "by_order" (but see the disabled test on -d below)
};

void PrintTo(const AccuracyCase& c, std::ostream* os) { *os << c.label; }

class AnalogMethod : public AnalogAccuracy, public ::testing::WithParamInterface<AccuracyCase> {};

// Each method, with a sensible order or threshold, tracks the original's port
// responses over the band; "by_order" is exact at DC as well, and "adaptive"
// converges well before its iteration limit.
TEST_P(AnalogMethod, ReducedNetlistTracksTheOriginalInTheSimulator) {
  const AccuracyCase& c = GetParam();
  ASSERT_TRUE(reduce(c.fixture, c.fixture, c.method));
  const double band = worst(errors(c.fixture, c.fixture, false));
  const double dc = worst(errors(c.fixture, c.fixture, true));
  std::printf("%s: reduced size %s, worst relative error %.2e over [%g, %g] Hz, at DC %.2e\n",
              c.label, console_value(run_.out, "** the final reduced circuit size (order): ").c_str(),
              band, c.fixture.fmin, c.fixture.fmax, dc);
  EXPECT_LT(band, kBandBound);
  if (c.dc_exact) {
    EXPECT_LT(dc, kDcBound);
  }

  if (std::string(c.method).find("adaptive") != std::string::npos) {
    const size_t iterations = occurrences(run_.out, "** the sample points are: ");
    std::printf("%s: %zu refining iterations, %s frequencies sampled\n", c.label, iterations,
                console_value(run_.out, "** total number of samplings: ").c_str());
    EXPECT_LT(iterations, 100u) << "the adaptive loop ran into its iteration limit";
    EXPECT_EQ(run_.out.find("** error: the matrix size is wrong!"), std::string::npos);
    EXPECT_NE(run_.out.find("** adaptive sampling finished!"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AnalogMethod,
    ::testing::Values(
        AccuracyCase{"rc_line by_order -q 8", kRcLine, "-q 8", true},
        AccuracyCase{"rc_line adaptive -e 0.01", kRcLine, "--alg adaptive -e 0.01", false},
        AccuracyCase{"rc_mesh by_order -q 12", kRcMesh, "-q 12", true},
        AccuracyCase{"rc_mesh adaptive -e 1e-3", kRcMesh, "--alg adaptive -e 1e-3", false},
        // RLC models are realised with inductors from nodes to ground; each
        // port of the fixture touches a resistor and no inductor.
        AccuracyCase{"rlc_coupled by_order -q 16", kRlcCoupled, "-q 16", true},
        AccuracyCase{"rlc_coupled by_order -q 16 -d", kRlcCoupled, "-q 16 -d", false},
        AccuracyCase{"rlc_coupled adaptive -e 0.1", kRlcCoupled, "--alg adaptive -e 0.1", false},
        AccuracyCase{"rlc_coupled adaptive -e 0.1 -d", kRlcCoupled, "--alg adaptive -e 0.1 -d",
                     false},
        AccuracyCase{"rlc_coupled to 30 GHz by_order -q 40 -n 20", kRlcWide, "-q 40 -n 20", true},
        AccuracyCase{"rlc_coupled to 30 GHz adaptive -e 0.01", kRlcWide, "--alg adaptive -e 0.01",
                     false}),
    case_name<AccuracyCase>);

// The DC exactness of "by_order" comes from its zero-frequency columns, not
// from samples near DC: a model sampled only between 1 and 10 GHz still has
// the original's DC response (the "adaptive" models of that band, which have
// no such columns, are off at DC by 2e-5 on the RC line and 3e-7 on the RLC
// lines).
TEST_F(AnalogAccuracy, ByOrderIsExactAtDcWhenSampledFarAboveIt) {
  for (const Fixture& f : {kRcLine, kRlcCoupled}) {
    SCOPED_TRACE(f.file);
    const Fixture high_band = {f.file, 1e9, 1e10, 10};
    ASSERT_TRUE(reduce(f, high_band, "-q 4"));
    const double dc = worst(errors(f, high_band, true));
    std::printf("%s by_order -q 4 over [1e9, 1e10] Hz: DC %.2e\n", f.file, dc);
    EXPECT_LT(dc, kDcBound);
  }
}

// Controls: models that are too coarse, built for too narrow a band, or from
// the two end samples alone (a threshold no residual reaches), miss the bound
// over the fixture's band, so the comparison above can fail.
struct ControlCase {
  const char* label;
  Fixture fixture;
  double fmax;  // upper end of the band the model is built for
  const char* method;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.label; }

class CoarseModel : public AnalogAccuracy, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(CoarseModel, MissesTheBound) {
  const ControlCase& c = GetParam();
  const Fixture built_for = {c.fixture.file, c.fixture.fmin, c.fmax, c.fixture.points_per_decade};
  ASSERT_TRUE(reduce(c.fixture, built_for, c.method));
  const double band = worst(errors(c.fixture, c.fixture, false));
  std::printf("%s: worst relative error %.2e over [%g, %g] Hz\n", c.label, band, c.fixture.fmin,
              c.fixture.fmax);
  EXPECT_GT(band, 10 * kBandBound);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CoarseModel,
    ::testing::Values(
        ControlCase{"rc_line by_order -q 2", kRcLine, kRcLine.fmax, "-q 2"},
        ControlCase{"rc_mesh by_order -q 2", kRcMesh, kRcMesh.fmax, "-q 2"},
        ControlCase{"rlc_coupled by_order -q 6", kRlcCoupled, kRlcCoupled.fmax, "-q 6"},
        ControlCase{"rlc_coupled adaptive built up to 10 MHz", kRlcCoupled, 1e7,
                    "--alg adaptive -e 0.1"},
        ControlCase{"rlc_coupled to 30 GHz adaptive without refinement", kRlcWide, kRlcWide.fmax,
                    "--alg adaptive -e 1e6"}),
    case_name<ControlCase>);

// With -d the writer diagonalises the reciprocal-inductance block by a
// congruence that keeps every internal diagonal entry. That block is singular
// for an RLC line (its inductors join nodes, none runs to ground), and the
// rounding noise of its null space would become inductors of megahenries, some
// negative, from internal nodes to ground: open over the band, but shorts at
// DC, which put the operating point of the reduced netlist off by about 100 %.
TEST_F(AnalogAccuracy, RlcModelWithOptimisationKeepsTheDcResponse) {
  ASSERT_TRUE(reduce(kRlcCoupled, kRlcCoupled, "-q 16 -d"));
  const double dc = worst(errors(kRlcCoupled, kRlcCoupled, true));
  std::printf("rlc_coupled by_order -q 16 -d: DC %.2e\n", dc);
  EXPECT_LT(dc, kDcBound);
}

}  // namespace
