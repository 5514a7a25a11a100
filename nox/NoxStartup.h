// The library's start-up and finalization.  startup() runs the units'
// start-up steps once, in their fixed order: the CRC-32 table, the class
// registrations, the global folder manager, the failed-image list, the two
// clipboard formats, the language object and the font family list.
// shutdown() runs the finalizations of the steps that ran, in the reverse
// order.  Both run on the main thread before any other thread exists (and
// after the others have ended); neither touches a file, a setting or the
// network.
#pragma once

#include <string>
#include <vector>

namespace nox {

void startup();
void shutdown();

// The units whose steps have run, in order (for diagnostics and tests).
std::vector<std::string> StartedUnits();

}  // namespace nox
