// The benchmark program runs end to end on small data: both sides agree on
// every workload and each reports its line. No timing is checked here.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

// Holds the exit status, or -1 if the program could not start or did not exit normally, and the
// lines of standard output.
struct Outcome {
  int exitCode = -1;
  std::vector<std::string> lines;
};

Outcome RunBench(const std::string& arguments) {
  Outcome out;
  // Runs the program through the shell with standard error discarded, so only standard output is
  // collected.
  const std::string command = std::string(VDL_BENCH_PROGRAM) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::string line;
  // Lines are split at each newline; text after the last newline is not kept.
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      out.lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  const int status = ::pclose(pipe);
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(BenchProgram, ASmallRunReportsEveryWorkloadWithAgreeingResults) {
  const Outcome out = RunBench("--rows 2000 --runs 1");
  ASSERT_EQ(out.exitCode, 0);
  // Each workload's result line must match the regex in full. Names are collected in output order,
  // so a missing, repeated or reordered workload fails the check.
  const std::regex workloadLine(
      R"re(\{"workload":"(W[0-9]+)","rows":2000,"execute_ms":[0-9.]+,"baseline_ms":[0-9.]+,"ratio":[0-9.]+,"peak_rss_mb":[0-9.]+\})re");
  std::vector<std::string> seen;
  for (const std::string& line : out.lines) {
    std::smatch m;
    if (std::regex_match(line, m, workloadLine)) seen.push_back(m[1]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9", "W10", "W11", "W12",
                                             "W13", "W14", "W15", "W16"}));
  // The kept-result target is reported at any size.
  bool speedup = false;
  for (const std::string& line : out.lines) speedup = speedup || line.find(R"("target":"kept_speedup")") != std::string::npos;
  EXPECT_TRUE(speedup);
}

TEST(BenchProgram, ExecuteOnlyRunsAStatementOverAWorkloadsInputs) {
  // W6's customer numbers start at 0, so this statement returns no rows but must still run and
  // report.
  const Outcome out = RunBench("--rows 2000 --runs 1 --workload W6 --execute-only --statement "
                               "\"SELECT rs2.REGION FROM rs2 WHERE rs2.CUSTID < 0\"");
  ASSERT_EQ(out.exitCode, 0);
  ASSERT_EQ(out.lines.size(), 2u);  // the setting and the workload
  EXPECT_TRUE(std::regex_match(out.lines[1], std::regex(R"re(\{"workload":"W6","rows":2000,"execute_ms":[0-9.]+,"execute_page_faults":[0-9]+,.*)re")))
      << out.lines[1];
  // A statement the driver refuses fails the run.
  EXPECT_EQ(RunBench("--rows 2000 --runs 1 --workload W6 --execute-only --statement \"SELECT nothing FROM rs1\"").exitCode, 1);
}

TEST(BenchProgram, AnUnknownOptionPrintsTheUsageAndFails) {
  // Usage text goes to standard error, which RunBench discards. A refused option therefore shows
  // as exit code 2 with no output lines.
  for (const char* arguments : {"--fast", "--workload W99", "--statement \"SELECT 1\""}) {
    const Outcome out = RunBench(arguments);
    EXPECT_EQ(out.exitCode, 2) << arguments;
    EXPECT_TRUE(out.lines.empty()) << arguments;
  }
  const Outcome version = RunBench("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.lines, std::vector<std::string>{"vdl-bench " VDL_VERSION " (Vendrel 1.2)"});
}

}  // namespace
