// Run-time choice of the vector forms of the pixel kernels.
//
// A kernel with an AVX2 form keeps its plain loop as the reference and the
// fallback; the AVX2 form is taken where the machine has AVX2 and the plain
// forms are not asked for (tests run both and compare them).
#pragma once

namespace vx {

// Whether the AVX2 forms may run: the machine has AVX2 (checked once) and
// SetPlainKernelsOnly(true) is not in force.
bool UseAvx2();

// Holds every kernel to its plain form (true) or lets the AVX2 forms run
// again (false, the default).  Meant for tests; takes effect for the calls
// that start after it.
void SetPlainKernelsOnly(bool plain);

}  // namespace vx
