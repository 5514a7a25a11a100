/*
 * Checks a preset's display name and finds a free file name for it, starting from a clock value.
 */
#include "shell/UserPresetsRules.h"

#include <chrono>

#include "platform/Paths.h"

namespace vx {

bool IsPresetNameBlank(const std::string& name) { return Trim(name).empty(); }

int32_t SystemTickCount() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  // Going through uint32_t keeps the low 32 bits: 3000000000 ms becomes -1294967296.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms.count())));
}

std::string UserPresetFileName(const std::string& folder, const std::string& serial, int32_t tick,
                               const std::function<bool(const std::string&)>& exists) {
  // Counted unsigned because signed overflow is undefined; after 2147483647 the name continues
  // with -2147483648, minus sign included.
  uint32_t count = static_cast<uint32_t>(tick);
  for (int tries = 0; tries < 1000000; ++tries, ++count) {
    const std::string name = folder + serial + std::to_string(static_cast<int32_t>(count)) + ".eff";
    if (!exists || !exists(name)) return name;
  }
  return std::string();
}

}  // namespace vx
