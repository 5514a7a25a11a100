// Runs the flat effect primitives with hostile rectangles, sizes and
// factors on small bitmaps: nothing outside a bitmap may be read or
// written, and none of them may raise.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "nox/NoxFlatEffect.h"

namespace {

// Decodes the input front to back. Once the bytes run out, further reads yield zeros instead of
// failing, so even an empty input selects an operation and gives it a full set of arguments.
struct TReader {
  const uint8_t* p;
  size_t n;
  template <class T>
  T Take() {
    T v{};
    // A short tail fills only the leading bytes: a four-byte read with one byte left copies that
    // byte and keeps three zeros.
    size_t k = n < sizeof v ? n : sizeof v;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
  int Small() { return int(Take<int16_t>()); }
  float Factor() {
    float f = Take<float>();
    // Finite values fold into the open range -64 to 64; NaN and infinities pass through unchanged
    // so the primitives meet them too.
    return std::isfinite(f) ? std::fmod(f, 64.0f) : f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReader r{data, size};
  const int w = 1 + (r.Take<uint8_t>() & 31), h = 1 + (r.Take<uint8_t>() & 31);
  vx::TBitmap32 b(w, h);
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = uint32_t(i * 2654435761u);
  const uint8_t op = r.Take<uint8_t>();
  // Braced initialisers evaluate left to right, so the four coordinates consume the input in field
  // order.
  auto rect = [&] { return nox::TRect{r.Small(), r.Small(), r.Small(), r.Small()}; };
  switch (op % 8) {
    case 0: {
      nox::TRect outer = rect(), inner = rect();
      nox::FlatExtendEdges(b, outer, inner);
      break;
    }
    case 1: {
      nox::TRect rr = rect();
      float s = r.Factor(), f = r.Factor(), d = r.Factor() * 8, g = r.Factor() * 8;
      nox::FlatReflectRows(b, rr, s, f, d, g);
      break;
    }
    case 2: {
      float g = r.Factor(), d = r.Factor(), f = r.Factor(), s = r.Factor();
      // fmod turns an infinity into NaN, so g and d arrive either below 4 in magnitude or as NaN.
      nox::FlatReflection(b, std::fmod(g, 4.0f), std::fmod(d, 4.0f), f, s);
      break;
    }
    case 3: {
      nox::TRect inner = rect(), widths = rect();
      nox::FlatFrameBorder(b, inner, widths, r.Small(), r.Take<uint32_t>());
      break;
    }
    case 4: {
      nox::TFloatRect m{r.Factor(), r.Factor(), r.Factor(), r.Factor()};
      nox::FlatShrinkIntoFrame(b, m, r.Take<uint32_t>(), r.Small());
      break;
    }
    case 5: {
      nox::TFloatPoint off{std::fmod(r.Factor(), 8.0f), std::fmod(r.Factor(), 8.0f)};
      bool rel = r.Take<uint8_t>() & 1;
      float t = r.Factor(), rad = std::fmod(std::fabs(r.Factor()), 4.0f);
      // Relative values are scaled down to fractions: an offset of 6 becomes 0.75, and a finite
      // radius ends below 0.5.
      if (rel) {
        off.X /= 8;
        off.Y /= 8;
        rad /= 8;
      }
      nox::FlatSoftShadow(b, r.Take<uint32_t>(), off, rel, t, rad);
      break;
    }
    case 6: {
      nox::TFloatPoint off{std::fmod(r.Factor(), 8.0f), std::fmod(r.Factor(), 8.0f)};
      nox::FlatInnerShadow(b, r.Take<uint32_t>(), off, false, std::fmod(std::fabs(r.Factor()), 4.0f));
      break;
    }
    default: {
      // The remainder is -3 to 3, so the widths can differ, and w = 1 can ask for a width of -2.
      vx::TIEBitmap ie(w + r.Small() % 4, h);
      nox::FlatBitmap32ToIE(ie, b);
      nox::FlatIEToBitmap32(b, ie);
      break;
    }
  }
  return 0;
}
