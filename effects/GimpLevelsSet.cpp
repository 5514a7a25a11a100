/*
 * Keeps a copyable set of levels and applies it through a temporary levels tool, and separately
 * stretches contrast from an intensity histogram. Both ways end in three lookup tables, so alpha
 * is untouched. The stretch counts intensities, derives one table from them and maps all three
 * colours with it; the plain version shares the table step and differs in how it loops.
 */
#include "effects/GimpLevelsSet.h"

#include <algorithm>
#include <vector>

#include "effects/GimpLut.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

void TGimpLevels::Clear() {
  ActiveChannel = 0;
  InputMinValues.fill(0);
  InputMaxValues.fill(255);
  OutputMinValues.fill(0);
  OutputMaxValues.fill(255);
  InputGammaValues.fill(1.0);
}

void TGimpLevels::Assign(const TGimpLevels& Levels) {
  if (&Levels != this) *this = Levels;
}

void TGimpLevels::Assign(const TGimpLevelsTool32& Levels) {
  ActiveChannel = Levels.prty_Channel();
  const TLevels& l = Levels.Levels();
  // The set has four entries while the tool has five channels, so the loop must stop before the
  // tool's channel 4.
  for (size_t c = 0; c < 4; ++c) {
    InputMinValues[c] = l.f_low_input[c];
    InputMaxValues[c] = l.f_high_input[c];
    OutputMinValues[c] = l.f_low_output[c];
    OutputMaxValues[c] = l.f_high_output[c];
    InputGammaValues[c] = l.f_gamma[c];
  }
}

void TGimpLevels::PasteTo(TGimpLevelsTool32& Levels) const {
  Levels.prty_Channel(ActiveChannel);
  TLevels& l = Levels.Levels();
  for (size_t c = 0; c < 4; ++c) {
    l.f_low_input[c] = InputMinValues[c];
    l.f_high_input[c] = InputMaxValues[c];
    l.f_low_output[c] = OutputMinValues[c];
    l.f_high_output[c] = OutputMaxValues[c];
    l.f_gamma[c] = InputGammaValues[c];
  }
}

bool TGimpLevels::IsActive() const {
  for (size_t c = 0; c < 4; ++c)
    if (InputMinValues[c] != 0 || InputMaxValues[c] != 255 || OutputMinValues[c] != 0 || OutputMaxValues[c] != 255 ||
        InputGammaValues[c] != 1.0)
      return true;
  return false;
}

void TGimpLevels::ApplyToBitmap(TBitmap32* Bitmap32) const {
  // Neutral levels would map each colour to itself, so the copy of the bitmap and the table pass
  // are spared.
  if (!Bitmap32 || !IsActive()) return;
  // The tool keeps its own copy of the source, so it maps straight back
  // into the bitmap.
  TGimpLevelsTool32 tool(*Bitmap32);
  PasteTo(tool);
  tool.gimp_levels_tool_map(*Bitmap32);
}

// ---------------------------------------------------------------------------
// AutoLevelsClip32

namespace {

inline int Intensity(TColor32 c) {
  // The weights add up to 256, so white gives exactly 255 and the result is a valid histogram
  // index.
  return int((61 * ((c >> 16) & 0xFF) + 174 * ((c >> 8) & 0xFF) + 21 * (c & 0xFF)) >> 8);
}

// The stretch table from the histogram; false when the image stays as it is.
bool StretchTable(const std::array<uint64_t, 256>& hist, uint64_t n, std::array<uint8_t, 256>& t) {
  // 1000 pixels give 5.5, rounded to 6, so an end stops at the level where the running count
  // reaches 7.
  const int64_t clip = RoundHalfEven64(double(n) / 200.0 + 0.5);
  int low = 255, high = 0;
  int64_t s = 0;
  for (int k = 0; k < 256; ++k) {
    s += int64_t(hist[size_t(k)]);
    if (s > clip) {
      low = k;
      break;
    }
  }
  s = 0;
  for (int k = 255; k >= 0; --k) {
    s += int64_t(hist[size_t(k)]);
    if (s > clip) {
      high = k;
      break;
    }
  }
  // Also catches tiny images: two pixels give a clip of 1, so low lands on the brighter and high
  // on the darker. If neither scan stops, the starting values 255 and 0 end here too.
  if (low >= high) return false;
  for (int i = 0; i < 256; ++i)
    t[size_t(i)] = uint8_t(std::clamp(RoundHalfEven(double(i - low) * 255.0 / double(high - low)), 0, 255));
  return true;
}

}  // namespace

void AutoLevelsClip32(TBitmap32& Bitmap) {
  if (Bitmap.Empty()) return;
  const int w = Bitmap.Width(), h = Bitmap.Height();
  const int bands = RowBandCount(h, w);
  // Each band counts into its own histogram, so the threads share no counters; the sums are formed
  // after all bands are done.
  std::vector<std::array<uint64_t, 256>> parts(static_cast<size_t>(bands));
  for (auto& p : parts) p.fill(0);
  ForEachCountedRowBand(0, h, bands, [&](int band, int y0, int y1) {
    auto& cnt = parts[size_t(band)];
    for (int y = y0; y < y1; ++y) {
      const TColor32* row = Bitmap.ScanLine(y);
      for (int x = 0; x < w; ++x) ++cnt[size_t(Intensity(row[x]))];
    }
  });
  std::array<uint64_t, 256> hist{};
  for (const auto& p : parts)
    for (size_t i = 0; i < 256; ++i) hist[i] += p[i];
  std::array<uint8_t, 256> t{};
  if (!StretchTable(hist, uint64_t(w) * uint64_t(h), t)) return;
  TGimpLut lut;
  GimpLutSetup(lut, 3);
  // One table for all three colours, so equal components stay equal and greys stay grey.
  lut.luts[0] = lut.luts[1] = lut.luts[2] = t;
  GimpLutApply32(lut, Bitmap, Bitmap);
}

void AutoLevelsClip32Reference(TBitmap32& Bitmap) {
  std::array<uint64_t, 256> hist{};
  for (int y = 0; y < Bitmap.Height(); ++y)
    for (int x = 0; x < Bitmap.Width(); ++x) ++hist[size_t(Intensity(Bitmap.Pixel(x, y)))];
  std::array<uint8_t, 256> t{};
  // An empty bitmap needs no early exit: nothing is counted, no level exceeds the clip and
  // StretchTable returns false.
  if (!StretchTable(hist, uint64_t(Bitmap.Width()) * uint64_t(std::max(0, Bitmap.Height())), t)) return;
  for (int y = 0; y < Bitmap.Height(); ++y)
    for (int x = 0; x < Bitmap.Width(); ++x) {
      TColor32& p = Bitmap.Pixel(x, y);
      p = Color32(t[RedComponent(p)], t[GreenComponent(p)], t[BlueComponent(p)], AlphaComponent(p));
    }
}

}  // namespace vx
