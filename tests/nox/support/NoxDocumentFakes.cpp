/*
 * Starts the library, then adds the test classes to its registry once per process, so that
 * documents can create them by name.
 */
#include "nox/support/NoxDocumentFakes.h"

#include "nox/NoxStartup.h"

namespace noxtest {

void RegisterDocumentClasses() {
  nox::startup();
  static bool done = false;
  if (done) return;
  done = true;
  for (nox::TNoxClass c : {TTestLayer::StaticClass(), TLogEffect::StaticClass(), TLogBleed::StaticClass(),
                           TLogFilter::StaticClass()})
    nox::RegisterNoxClass(c);
}

}  // namespace noxtest
