#include "TestApp.h"

#include <gtest/gtest.h>

// The font library keeps a small cache for the life of the process that no
// call of Qt's releases; it is not ours to free.  (ctest passes the same
// rule through tests/lsan.supp; this covers a test program run by hand.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace vx::testsupport {
namespace {

TVelvixApplication* g_app = nullptr;

class AppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete g_app;
    g_app = nullptr;
  }
};
[[maybe_unused]] ::testing::Environment* const g_appEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

TVelvixApplication& OwnedTestApp(bool styled) {
  static int argc = 1;
  static char name[] = "velvix_shell_test";
  static char* argv[] = {name, nullptr};
  if (!g_app) {
    // The tests never need a display, whoever runs them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new TVelvixApplication(argc, argv);
    if (styled) SetupApplication(*g_app);
  }
  return *g_app;
}

}  // namespace vx::testsupport
