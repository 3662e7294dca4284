// Runs that stop part of the way (a signal from the user, a fatal netlist
// error) and runs that go at once: each leaves the files as they were before
// it or whole, never a mixture, and the same command then simply runs again.
// The signals are real ones sent to a real process.
#include "rc_mesh.h"
#include "tool_process.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kEarlier = "* an earlier model\nI1 a 0 0\nR1 a 0 1\n.end\n";

// A split netlist of three meshes beside an earlier output.
void put_split_netlist(const std::string& dir) {
  const std::string divider = "**qurel_intercon_divide**\n";
  write_file(dir + "/net.int", rc_mesh(70, 70, 1) + divider + rc_mesh(70, 70, 1) + divider + rc_mesh(70, 70, 1));
  write_file(dir + "/net.info", "0 3\n");
  write_file(dir + "/out.sp", kEarlier);
}

void put_single_netlist(const std::string& dir) {
  write_file(dir + "/net.sp", rc_mesh(100, 100, 1));
  write_file(dir + "/out.sp", kEarlier);
}

bool any_name_starts_with(const std::string& dir, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

bool stands(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// A moment in the middle of the run: the file `made` of the run stands (a
// piece file, the fresh output) while the exchange files of `stem` do not;
// those are noted and removed by the code that writes them, and this test is
// about the run's own files and its output.
bool in_the_middle(const std::string& dir, const std::string& made, const std::string& stem) {
  if (!any_name_starts_with(dir, made)) return false;
  for (const char* suffix : {".data", ".dataG", ".dataC", ".dataB"})
    if (stands(dir + "/" + stem + suffix)) return false;
  return true;
}

// Sends `signal_number` to the tool at a moment when the run is in the
// middle: the process is stopped, the files looked at, and the signal sent
// only if they show that moment (the handler runs as the process goes on,
// before it takes another step). False when the run ended first.
bool interrupt_in_the_middle(pid_t pid, int signal_number, const std::string& dir, const std::string& made,
                             const std::string& stem) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (any_name_starts_with(dir, made)) {
      if (kill(pid, SIGSTOP) != 0) return false;
      int status = 0;
      if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return false;
      const bool middle = in_the_middle(dir, made, stem);
      if (middle) kill(pid, signal_number);
      kill(pid, SIGCONT);
      if (middle) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

struct SignalCase {
  const char* name;
  int signal_number;
  bool split;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class StopSignals : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    for (std::string* dir : {&dir_, &reference_}) {
      *dir = make_scratch_dir();
      ASSERT_FALSE(dir->empty());
    }
  }
  void TearDown() override {
    remove_scratch_dir(dir_);
    remove_scratch_dir(reference_);
  }
  std::string dir_, reference_;
};

// The run stopped by the signal removes what it made, puts the output back and
// ends with 128 + the signal's number; the same command then runs as if
// nothing had happened, and writes what an uninterrupted run writes.
TEST_P(StopSignals, UndoTheRunAndTheCommandRunsAgain) {
  const SignalCase& c = GetParam();
  const std::string args = "-i net.sp -o out.sp -q 2";
  if (c.split) {
    put_split_netlist(dir_);
    put_split_netlist(reference_);
  } else {
    put_single_netlist(dir_);
    put_single_netlist(reference_);
  }
  const Tree before = snapshot(dir_);

  int out_fd = -1, err_fd = -1;
  const pid_t pid = start_tool(dir_, args, Limits(), out_fd, err_fd);
  ASSERT_GT(pid, 0);
  const bool sent = c.split ? interrupt_in_the_middle(pid, c.signal_number, dir_, "intercon2", "intercon2")
                            : interrupt_in_the_middle(pid, c.signal_number, dir_, "out.sp.", "net");
  const ToolRun stopped = finish_tool(pid, out_fd, err_fd);
  ASSERT_TRUE(sent) << "the run ended before it could be caught in the middle\n" << stopped.out.substr(0, 3000);
  EXPECT_EQ(stopped.exit_status, 128 + c.signal_number) << stopped.err;
  EXPECT_NE(stopped.err.find("** Error: the run stops at signal " + std::to_string(c.signal_number) +
                             "; the files it made are removed, and its output is as it was before the run\n"),
            std::string::npos)
      << stopped.err;
  const Tree after = snapshot(dir_);
  EXPECT_TRUE(after == before) << "left:\n" << describe(after) << "before:\n" << describe(before);

  const ToolRun again = run_tool(dir_, args);
  const ToolRun reference = run_tool(reference_, args);
  EXPECT_EQ(again.exit_status, 0) << again.out.substr(0, 3000);
  EXPECT_EQ(reference.exit_status, 0) << reference.out.substr(0, 3000);
  EXPECT_EQ(mask_run_dependent(again.out), mask_run_dependent(reference.out));
  EXPECT_EQ(mask_run_dependent(read_file(dir_ + "/out.sp")), mask_run_dependent(read_file(reference_ + "/out.sp")));
  const Tree done = snapshot(dir_);
  const Tree reference_done = snapshot(reference_);
  EXPECT_EQ(done.size(), reference_done.size()) << describe(done);
}

INSTANTIATE_TEST_SUITE_P(Runs, StopSignals,
                         ::testing::Values(SignalCase{"split_sigint", SIGINT, true},
                                           SignalCase{"split_sigterm", SIGTERM, true},
                                           SignalCase{"split_sighup", SIGHUP, true},
                                           SignalCase{"single_sigint", SIGINT, false},
                                           SignalCase{"single_sigterm", SIGTERM, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A split run stopped by a nonlinear device in its second piece leaves
// nothing of its own, so the same command meets the device again rather than
// a piece file it left behind.
TEST(FatalNetlistError, TheSameCommandRunsAgainAndMeetsTheSameError) {
  const std::string dir = make_scratch_dir();
  ASSERT_FALSE(dir.empty());
  write_file(dir + "/net.int", rc_mesh(5, 5, 1) + "**qurel_intercon_divide**\n" + rc_mesh(5, 5, 1) + "Q1 c b e npn\n");
  write_file(dir + "/net.info", "0 2\n");
  write_file(dir + "/out.sp", kEarlier);
  const Tree before = snapshot(dir);
  for (int run_number = 1; run_number <= 2; ++run_number) {
    SCOPED_TRACE("run " + std::to_string(run_number));
    const ToolRun run = run_tool(dir, "-i net.sp -o out.sp");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("Error: None-linear element detected"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("** Error: the run stops at intercon2"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("does not replace"), std::string::npos) << run.out;
    const Tree after = snapshot(dir);
    EXPECT_TRUE(after == before) << describe(after);
  }
  remove_scratch_dir(dir);
}

// Four single-netlist runs at once, all into out.sp: each writes its output
// under a fresh name and renames it into place, so out.sp is exactly the
// output of one of them, whole, and no fresh file is left.
TEST(RunsIntoOneOutput, TheLastRunWinsAndNoFileMixesRuns) {
  const std::string dir = make_scratch_dir();
  ASSERT_FALSE(dir.empty());
  const int runs = 4;
  std::vector<std::string> alone(runs);
  for (int k = 0; k < runs; ++k) {
    const std::string netlist = "net" + std::to_string(k) + ".sp";
    // Large enough that the four runs overlap.
    write_file(dir + "/" + netlist, rc_mesh(80 + 5 * k, 80, 1));
    // What the run writes when it is the only one.
    const std::string solo = dir + "/solo" + std::to_string(k) + ".sp";
    ASSERT_EQ(run_tool(dir, "-i " + netlist + " -o " + solo + " -q 2").exit_status, 0);
    alone[k] = mask_run_dependent(read_file(solo));
    fs::remove(solo);
  }
  struct Started {
    pid_t pid;
    int out_fd, err_fd;
  };
  std::vector<Started> started;
  for (int k = 0; k < runs; ++k) {
    Started s;
    s.pid = start_tool(dir, "-i net" + std::to_string(k) + ".sp -o out.sp -q 2", Limits(), s.out_fd, s.err_fd);
    ASSERT_GT(s.pid, 0);
    started.push_back(s);
  }
  for (const Started& s : started) {
    const ToolRun run = finish_tool(s.pid, s.out_fd, s.err_fd);
    EXPECT_EQ(run.exit_status, 0) << run.out.substr(0, 3000);
  }
  const std::string out = mask_run_dependent(read_file(dir + "/out.sp"));
  int matches = 0;
  for (const std::string& one : alone) matches += out == one ? 1 : 0;
  EXPECT_EQ(matches, 1) << out.substr(0, 2000);
  // The netlists and out.sp: no fresh file is left.
  const Tree left = snapshot(dir);
  EXPECT_EQ(left.size(), static_cast<size_t>(runs + 1)) << describe(left);
  remove_scratch_dir(dir);
}

}  // namespace
