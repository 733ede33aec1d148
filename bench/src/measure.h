#pragma once
// Clocks, medians and the process's resident memory.

#include <cstdint>
#include <optional>
#include <vector>

namespace vendrel::bench {

// Milliseconds on a steady clock.
double NowMs();
double Median(std::vector<double> values);

// Returns memory that the allocator holds but no longer uses to the system,
// so that one side's freed memory does not count against the other.
void ReleaseFreeMemory();
// Starts a new peak: from now on PeakResidentMb() reports the largest
// resident size since this call (at least the current one).
void ResetPeakResident();
// The largest resident size, in MiB, since the last reset (or the start).
double PeakResidentMb();
double ResidentMb();

// The page faults of the process so far: each is a page of new memory (or of
// a file) that the kernel had to map, which costs more than most of the work
// done on it.
double PageFaults();

// The instructions this thread has executed since the counter was made, in
// user and kernel mode, where the machine counts them (a virtual machine
// often does not).
class InstructionCounter {
 public:
  InstructionCounter();
  ~InstructionCounter();
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;
  std::optional<uint64_t> Read() const;

 private:
  int fd_ = -1;
};

}  // namespace vendrel::bench
