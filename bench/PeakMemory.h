// Peak resident memory of the benchmark process over a stretch of work: the
// kernel's high-water mark is brought down to the present size at the start
// (/proc/self/clear_refs, "5") and read at the end, so the figure is the
// most the work added to what was resident when it began.
#pragma once

#include <fstream>
#include <string>

namespace vxbench {

class PeakMemory {
 public:
  PeakMemory() { Restart(); }
  void Restart() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = Field("VmRSS:");
  }
  // The most resident above the start, in MiB.
  double AddedMiB() const { return double(Field("VmHWM:") - start_) / 1024.0; }
  // Resident at the start, in MiB.
  double StartMiB() const { return double(start_) / 1024.0; }
  // The process's own peak resident memory since it started (or since the
  // last Restart), in MiB.
  static double ProcessPeakMiB() { return double(Field("VmHWM:")) / 1024.0; }

 private:
  // A field of /proc/self/status in KiB.
  static long Field(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
      if (key == name) {
        in >> value;
        return value;
      }
      in.ignore(1 << 12, '\n');
    }
    return 0;
  }
  long start_ = 0;
};

}  // namespace vxbench
