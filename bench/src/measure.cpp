/*
 * Linux measurement helpers: steady-clock milliseconds, a median, handing unused heap back to the
 * system, and the resident size, peak and page faults read from the process's own records. The
 * runner releases free memory and resets the peak before an Execute, reads ResidentMb, the fault
 * count and an InstructionCounter, runs it, then reads them all again. PeakResidentMb only covers
 * the time since the last ResetPeakResident.
 */
#include "measure.h"

#include <linux/perf_event.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace vendrel::bench {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes its own copy, so sorting leaves the caller's vector as it was. An even count averages the
// two middle values: {3, 1, 4, 2} sorts to {1, 2, 3, 4}, giving (2 + 3) / 2 = 2.5; an empty vector
// gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void ReleaseFreeMemory() { ::malloc_trim(0); }

void ResetPeakResident() {
  // Writing 5 resets the peak resident size to the current one.
  std::ofstream("/proc/self/clear_refs") << "5";
}

namespace {
double StatusMb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // Uses the first line that begins with the key; std::stod skips the spaces after it. A key
    // that is not found gives 0.
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;  // the line counts kB
  }
  return 0;
}
}  // namespace

double PeakResidentMb() { return StatusMb("VmHWM:"); }
double ResidentMb() { return StatusMb("VmRSS:"); }

double PageFaults() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  // Minor and major faults together, so pages mapped without disk reads count as well.
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

InstructionCounter::InstructionCounter() {
  perf_event_attr attr{};
  attr.type = PERF_TYPE_HARDWARE;
  attr.size = sizeof attr;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.exclude_hv = 1;
  // Pid 0 with cpu -1 counts the calling thread on any CPU. disabled is left at 0, so counting
  // starts at once. If the call fails, fd_ is -1 and Read returns nullopt.
  fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

InstructionCounter::~InstructionCounter() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<uint64_t> InstructionCounter::Read() const {
  uint64_t count = 0;
  if (fd_ < 0 || ::read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return std::nullopt;
  return count;
}

}  // namespace vendrel::bench
