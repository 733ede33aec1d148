// vdl-bench: the component against a plain SQLite baseline.
//
//   vdl-bench [--rows N | --quick] [--runs K] [--workload W]...
//
// Prints the setting (the temporary folder and its file system), then one
// JSON line per workload and size: the timed runs on new data, every run over
// inputs of a seed of its own (with a detail line after it: the first, cold
// runs, one object over unchanged inputs, the memory and the result's rows),
// then one per target. Each
// workload and size runs in a process of its own, so that its peak memory is
// its own. Exits 1 when the two sides disagree on a result or a run fails.

#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner.h"
#include "workloads.h"
#include "vendrel/dataaccess/filesystem.h"

namespace {

using vendrel::bench::Figures;
using vendrel::bench::RunOptions;

// Printed to stderr on bad arguments (exit 2), and to stdout for --help (exit 0).
constexpr const char* kUsage =
    "usage: vdl-bench [--rows N | --quick] [--runs K] [--workload W]... [--execute-only [--statement SQL]]\n"
    "  --rows N        one size only (default: 10000, 100000 and 1000000)\n"
    "  --quick         10000 rows only\n"
    "  --runs K        timed runs after the warm-up (default 5)\n"
    "  --workload W    this workload only (W1 to W16); may be given more than once\n"
    "  --execute-only  only the Executes on new data, for a profiler: no baseline, no check\n"
    "  --statement SQL with --execute-only: this statement over the workload's inputs\n"
    "  --version       the program's version\n";

// Starts as every workload at all three sizes; --quick, --rows and --workload replace those lists.
struct Options {
  bool version = false;
  bool help = false;
  std::vector<size_t> sizes = {10000, 100000, 1000000};
  std::vector<std::string> workloads = vendrel::bench::WorkloadNames();
  int runs = 5;
  bool executeOnly = false;
  std::string statement;
};

// Returns nullopt on an unknown argument, a missing value, an out-of-range number or an unknown
// workload name; main then prints the usage. A later size option overrides an earlier one:
// "--quick --rows 500" runs only 500 rows.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances i past the value it takes, so the loop does not read that value again as an
    // argument.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    // Only flags are set here; the remaining arguments are still parsed, so "--help --bogus"
    // fails.
    if (arg == "--version" || arg == "--help") {
      (arg == "--version" ? options.version : options.help) = true;
    } else if (arg == "--quick") {
      options.sizes = {10000};
    } else if (arg == "--rows" || arg == "--runs") {
      const auto text = value();
      char* end = nullptr;
      const long long n = text ? std::strtoll(text->c_str(), &end, 10) : 0;
      // A value must parse completely: "12x" stops end at 'x' and is refused, and "0" fails n < 1.
      // Accepted values run from 1 to 100000000.
      if (!text || *end != '\0' || n < 1 || n > 100000000) return std::nullopt;
      if (arg == "--rows")
        options.sizes = {static_cast<size_t>(n)};
      else
        options.runs = static_cast<int>(n);
    } else if (arg == "--execute-only") {
      options.executeOnly = true;
    } else if (arg == "--statement") {
      const auto text = value();
      if (!text || text->empty()) return std::nullopt;
      options.statement = *text;
    } else if (arg == "--workload") {
      const auto text = value();
      const std::vector<std::string>& known = vendrel::bench::WorkloadNames();
      if (!text || std::find(known.begin(), known.end(), *text) == known.end()) return std::nullopt;
      chosen.push_back(*text);
    } else {
      return std::nullopt;
    }
  }
  // Names keep the order given. A repeated name runs again and replaces its earlier figures in
  // main's map.
  if (!chosen.empty()) options.workloads = chosen;
  // --statement is only accepted together with --execute-only.
  if (!options.statement.empty() && !options.executeOnly) return std::nullopt;
  return options;
}

// What a child process sends back: its figures, or why it failed.
struct Report {
  bool ok = false;
  Figures figures;
  // The whole Report crosses the pipe as raw bytes, so the message is a fixed array rather than a
  // std::string.
  char error[512] = {};
};

// Forks so that each workload's peak memory and heap start from the parent's state rather than
// from earlier workloads. The child writes one Report and leaves with _exit. The parent reads
// until it has the full size or reaches end of file, then reaps the child.
Report RunInChild(const std::string& workload, const RunOptions& options) {
  Report report;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    std::snprintf(report.error, sizeof report.error, "cannot make a pipe");
    return report;
  }
  // Flushes before forking so that buffered output is not copied into the child and printed twice.
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    Report mine;
    try {
      mine.figures = vendrel::bench::RunWorkload(workload, options);
      mine.ok = true;
    } catch (const std::exception& e) {
      std::snprintf(mine.error, sizeof mine.error, "%s", e.what());
    }
    // _exit skips stdio flushing and exit handlers in the child, so nothing inherited from the
    // parent is written a second time.
    const ssize_t written = ::write(pipeFds[1], &mine, sizeof mine);
    ::_exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  if (child < 0) {
    ::close(pipeFds[0]);
    std::snprintf(report.error, sizeof report.error, "cannot start a process");
    return report;
  }
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&report);
  // A pipe read may return fewer bytes than asked for; 0 means the child closed its end without
  // sending the rest.
  while (got < sizeof report) {
    const ssize_t n = ::read(pipeFds[0], bytes + got, sizeof report - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A short report means the child died, threw something other than std::exception, or failed to
  // write; the raw wait status is shown.
  if (got != sizeof report) {
    report = Report();
    std::snprintf(report.error, sizeof report.error, "the run ended without a report (status %d)", status);
  }
  return report;
}

// The folder the query folders are made in, and its kind of file system: the
// folders and files of each query cost far more on a disk than in memory.
void PrintSetting() {
  const std::string folder = vendrel::fs::TemporaryFolder();
  const char* kind = "other";
  struct statfs st;
  // If statfs fails, or the type is not one of those listed, the output says "other".
  if (::statfs(folder.c_str(), &st) == 0) {
    switch (static_cast<unsigned long>(st.f_type)) {
      case 0xEF53: kind = "ext4"; break;
      case 0x01021994: kind = "tmpfs"; break;
      case 0x58465342: kind = "xfs"; break;
      case 0x9123683E: kind = "btrfs"; break;
      case 0x794C7630: kind = "overlay"; break;
      default: break;
    }
  }
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    // Keeps the first figure of /proc/loadavg, the one-minute average, or 0 if it cannot be read.
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  std::printf("{\"setting\":\"vdl-bench\",\"temp_folder\":\"%s\",\"file_system\":\"%s\",\"load_average\":%.2f}\n",
              folder.c_str(), kind, load);
}

void PrintTarget(const char* target, const std::string& workload, size_t rows, const char* extra, double value,
                 double limit, bool atMost) {
  // For example, a ratio of 0.8 against an at-most limit of 1.0 is met. rows 0 leaves the rows
  // field out, and extra must be a JSON fragment that begins with a comma.
  const bool met = atMost ? value <= limit : value >= limit;
  std::printf("{\"target\":\"%s\",\"workload\":\"%s\"", target, workload.c_str());
  if (rows) std::printf(",\"rows\":%zu", rows);
  std::printf("%s,\"value\":%.3f,\"%s\":%g,\"met\":%s}\n", extra, value, atMost ? "at_most" : "at_least", limit,
              met ? "true" : "false");
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options->version || options->help) {
    std::fputs(options->version ? VDL_VERSION_LINE "\n" : kUsage, stdout);
    return 0;
  }
  PrintSetting();
  // Holds only runs that succeeded outside --execute-only. Map order sorts by name as text, then
  // by size, so "W10" prints before "W2".
  std::map<std::pair<std::string, size_t>, Figures> done;
  bool failed = false;
  for (const std::string& workload : options->workloads) {
    for (size_t rows : options->sizes) {
      RunOptions run;
      run.rows = rows;
      run.runs = options->runs;
      run.executeOnly = options->executeOnly;
      run.statement = options->statement;
      // A failed workload is reported and the loop goes on; the exit code records the failure.
      const Report report = RunInChild(workload, run);
      if (!report.ok) {
        std::fprintf(stderr, "vdl-bench: %s at %zu rows: %s\n", workload.c_str(), rows, report.error);
        failed = true;
        continue;
      }
      const Figures& f = report.figures;
      // Stays null when the median is -1, meaning the machine gave no count.
      char instructions[32] = "null";
      if (f.executeInstructionsM >= 0) std::snprintf(instructions, sizeof instructions, "%.1f", f.executeInstructionsM);
      // Execute-only runs print one line and are not stored, so they produce no targets.
      if (options->executeOnly) {
        std::printf("{\"workload\":\"%s\",\"rows\":%zu,\"execute_ms\":%.1f,\"execute_page_faults\":%.0f,"
                    "\"execute_instructions_m\":%s,\"peak_growth_mb\":%.1f}\n",
                    workload.c_str(), rows, f.executeMs, f.executePageFaults, instructions, f.peakGrowthMb);
        std::fflush(stdout);
        continue;
      }
      std::printf("{\"workload\":\"%s\",\"rows\":%zu,\"execute_ms\":%.1f,\"baseline_ms\":%.1f,\"ratio\":%.3f,"
                  "\"peak_rss_mb\":%.1f}\n",
                  workload.c_str(), rows, f.executeMs, f.baselineMs, f.executeMs / f.baselineMs, f.peakRssMb);
      std::printf("{\"detail\":\"%s\",\"rows\":%zu,\"first_execute_ms\":%.1f,\"first_baseline_ms\":%.1f,"
                  "\"unchanged_execute_ms\":%.1f,\"peak_growth_mb\":%.1f,\"input_text_mb\":%.1f,"
                  "\"retained_mb\":%.1f,\"result_rows\":%zu,\"execute_page_faults\":%.0f,"
                  "\"execute_instructions_m\":%s}\n",
                  workload.c_str(), rows, f.firstExecuteMs, f.firstBaselineMs, f.unchangedExecuteMs, f.peakGrowthMb,
                  f.inputTextMb, f.retainedMb, f.resultRows, f.executePageFaults, instructions);
      std::fflush(stdout);
      done[{workload, rows}] = f;
    }
  }

  // The targets, for the sizes that ran.
  char extra[160];
  for (const auto& [key, f] : done) {
    const auto& [workload, rows] = key;
    // Example: 90 ms against 100 ms gives 0.9, which is met.
    if (workload != "W4" && rows >= 100000) PrintTarget("ratio", workload, rows, "", f.executeMs / f.baselineMs, 1.0, true);
    if (workload == "W4") {
      std::snprintf(extra, sizeof extra, ",\"kept_ms\":%.1f,\"plain_ms\":%.1f", f.keptMs, f.plainMs);
      // The plain time divided by the kept time must reach 5: 500 ms against 80 ms gives 6.25.
      PrintTarget("kept_speedup", workload, rows, extra, f.plainMs / f.keptMs, 5.0, false);
    }
    if (rows >= 100000) {
      std::snprintf(extra, sizeof extra, ",\"peak_growth_mb\":%.1f,\"input_text_mb\":%.1f", f.peakGrowthMb,
                    f.inputTextMb);
      // The growth in memory may be at most three times the input's text: 30 MB over 12 MB gives
      // 2.5, which is met.
      PrintTarget("memory", workload, rows, extra, f.peakGrowthMb / f.inputTextMb, 3.0, true);
    }
    // Ten times the rows in at most eleven times the time.
    const auto smaller = done.find({workload, rows / 10});
    // Needs both sizes from this same invocation: 1200 ms at 1000000 rows against 100 ms at 100000
    // gives 12, which is not met.
    if (rows >= 1000000 && rows % 10 == 0 && smaller != done.end()) {
      std::snprintf(extra, sizeof extra, ",\"execute_ms_%zu\":%.1f,\"execute_ms_%zu\":%.1f", rows / 10,
                    smaller->second.executeMs, rows, f.executeMs);
      PrintTarget("growth", workload, rows, extra, f.executeMs / smaller->second.executeMs, 11.0, true);
    }
  }
  // 1 if any workload failed or disagreed with the baseline, otherwise 0; bad arguments returned 2
  // earlier.
  return failed ? 1 : 0;
}
