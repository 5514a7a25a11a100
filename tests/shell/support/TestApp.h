// The application object of a shell test program.
#pragma once

#include "shell/Application.h"

namespace vx::testsupport {

// One application for the whole test program, made on first use on the
// offscreen platform (unless the caller chose another), with the program's
// style and palette when `styled`, and deleted after the last test so that
// the sanitizer build sees everything released.
TVelvixApplication& OwnedTestApp(bool styled = false);

}  // namespace vx::testsupport
