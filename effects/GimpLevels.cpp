/*
 * Turns input range, gamma and output range per channel into byte tables for an image and into
 * slider marks. The stored levels change through a histogram stretch, a picked colour or the
 * property setters, and levels_lut_func evaluates them for one value. Mapping rebuilds three
 * tables from the current levels first, so it needs no setup call before it. Drawing the marks
 * also stores their positions, which stay as last drawn when the levels change.
 */
#include "effects/GimpLevels.h"

#include <algorithm>
#include <cmath>

#include "platform/Rounding.h"

namespace vx {

int GimpColorChannelValue(TColor32 color, int channel) {
  const int r = RedComponent(color), g = GreenComponent(color), b = BlueComponent(color);
  switch (channel) {
    case 0: return std::max({r, g, b});
    case 1: return r;
    case 2: return g;
    case 3: return b;
    case 4: return AlphaComponent(color);
    case 5: return std::min({r, g, b});
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// TLevels

void TLevels::levels_init() {
  for (int c = 0; c < kChannels; ++c) levels_channel_reset(c);
}

void TLevels::levels_channel_reset(int a_channel) {
  if (a_channel < 0 || a_channel >= kChannels) return;
  const size_t c = size_t(a_channel);
  f_gamma[c] = 1.0;
  f_low_input[c] = 0;
  f_high_input[c] = 255;
  f_low_output[c] = 0;
  f_high_output[c] = 255;
}

void TLevels::levels_stretch(const TGimpHistogram32* a_hist, bool a_is_color) {
  if (!a_hist) return;
  if (a_is_color) {
    // Channel 0 is applied on top of each colour channel, so old value levels would distort the
    // stretch of 1 to 3.
    levels_channel_reset(0);
    for (int c = 1; c <= 3; ++c) levels_channel_stretch(*a_hist, c);
  } else {
    levels_channel_stretch(*a_hist, 0);
  }
}

void TLevels::levels_channel_stretch(const TGimpHistogram32& h, int a_channel) {
  if (a_channel < 0 || a_channel >= kChannels) return;
  const size_t c = size_t(a_channel);
  f_gamma[c] = 1.0;
  f_low_output[c] = 0;
  f_high_output[c] = 255;
  const double count = h.gimp_histogram_get_count(a_channel, 0, 255);
  // Stops the divisions by count below. The equal ends make levels_lut_func skip its range
  // division.
  if (count == 0.0) {
    f_low_input[c] = 0;
    f_high_input[c] = 0;
    return;
  }
  // Finds the bin where the running share comes closest to 0.006. With 1000 pixels and bins of 2,
  // 3 and 10, the share goes 0.002, 0.005, 0.015; 0.005 is nearer than 0.015, so bins 0 and 1 are
  // cut and the low input becomes 2. The strict comparison walks on over empty bins.
  constexpr double kClip = 0.006;
  double s = 0;
  for (int i = 0; i < 255; ++i) {
    s += h.gimp_histogram_get_value(a_channel, i);
    const double next = h.gimp_histogram_get_value(a_channel, i + 1);
    if (std::fabs(s / count - kClip) < std::fabs((s + next) / count - kClip)) {
      f_low_input[c] = i + 1;
      break;
    }
  }
  s = 0;
  // The same search from the bright end; i - 1 is the first bin that is not cut.
  for (int i = 255; i > 0; --i) {
    s += h.gimp_histogram_get_value(a_channel, i);
    const double next = h.gimp_histogram_get_value(a_channel, i - 1);
    if (std::fabs(s / count - kClip) < std::fabs((s + next) / count - kClip)) {
      f_high_input[c] = i - 1;
      break;
    }
  }
}

void TLevels::levels_adjust_by_colors(int a_channel, TLevelsActivePicker a_ActivePicker, TColor32 a_color) {
  if (a_channel < 0 || a_channel >= kChannels) return;
  const size_t c = size_t(a_channel);
  const int value = GimpColorChannelValue(a_color, a_channel);
  switch (a_ActivePicker) {
    case lapBlack:
      f_low_input[c] = value;
      break;
    case lapWhite:
      f_high_input[c] = value;
      break;
    // Solves in ^ (1 / gamma) = out for gamma, so that the picked value lands on the colour's
    // lightness. With inputs 0 and 255, value 64 and lightness 128 give log(0.251) / log(0.502),
    // about 2.0.
    case lapGray: {
      const int lightness = std::clamp(RoundHalfEven(0.30 * RedComponent(a_color) + 0.59 * GreenComponent(a_color) +
                                                     0.11 * BlueComponent(a_color)),
                                       0, 255);
      const double input = double(value) - f_low_input[c];
      const double range = double(f_high_input[c]) - f_low_input[c];
      // A value below the low input has no logarithm, and an empty or inverted range cannot be
      // divided by; gamma then stays as it was.
      if (range < 1 || input < 0) return;
      const double out = lightness / range, in = input / range;
      // An out of 1 has logarithm 0 and would divide by zero.
      if (out > 0 && in > 0 && std::log(out) != 0) f_gamma[c] = std::log(in) / std::log(out);
      break;
    }
    case lapNone:
      break;
  }
}

// Fills f_input from the input range and gamma alone; the output range is left out, and
// levels_lut_func does not read these tables.
void TLevels::levels_calculate_transfers() {
  for (size_t c = 0; c < size_t(kChannels); ++c) {
    const double lo = f_low_input[c], hi = f_high_input[c], gamma = f_gamma[c];
    for (int j = 0; j < 256; ++j) {
      double t = j - lo;
      if (hi != lo) t /= (hi - lo);
      t = std::clamp(t, 0.0, 1.0);
      if (t > 0 && gamma != 0) t = std::pow(t, 1.0 / gamma);
      f_input[c][size_t(j)] = GimpLutEntry(t);
    }
  }
}

// With more than two channels, j visits the channel's own levels at a_channel + 1 and then steps
// straight to 0, the value levels: channel 2 visits 3, then 0. With one or two channels it visits
// a_channel alone. The result is not clamped here; GimpLutEntry does that.
double TLevels::levels_lut_func(int a_n_channels, int a_channel, double a_value) const {
  double v = a_value;
  const int step = a_channel + 1;
  if (step <= 0) return v;  // no such channel: the value passes unchanged
  for (int j = a_n_channels > 2 ? a_channel + 1 : a_channel; j >= 0; j -= step) {
    // The last of four channels is alpha, which must not pass through the value levels.
    if (j == 0 && (a_n_channels == 2 || a_n_channels == 4) && a_channel == a_n_channels - 1) continue;
    if (j >= kChannels) continue;
    const size_t k = size_t(j);
    const double lo = f_low_input[k], hi = f_high_input[k];
    v = 255.0 * v - lo;
    if (hi != lo) v /= (hi - lo);
    const double g = f_gamma[k];
    // A value below the low input is negative here, and pow of a negative base with a fractional
    // exponent is not a number, so the curve is mirrored around 0.
    if (g != 0) {
      if (v > 0)
        v = std::pow(v, 1.0 / g);
      else if (v < 0)
        v = -std::pow(-v, 1.0 / g);
    }
    const double olo = f_low_output[k], ohi = f_high_output[k];
    // Output ends may be swapped: low 255 and high 0 turn 0 into 255 and 1 into 0, which inverts
    // the tones.
    if (ohi >= olo)
      v = v * (ohi - olo) + olo;
    else
      v = olo - v * (olo - ohi);
    v /= 255.0;
  }
  return v;
}

// ---------------------------------------------------------------------------
// TGimpLevelsTool32

TGimpLevelsTool32::TGimpLevelsTool32(const TBitmap32& a_Source) : f_SourceBmp(a_Source) {}

void TGimpLevelsTool32::Gimp_Levels_Tool_LUT_Setup(int a_nchannels) {
  GimpLutSetup(f_lut, a_nchannels);
  // GimpLutSetup clamps the count, so the loop runs to the stored nchannels and not to the
  // argument.
  for (int c = 0; c < f_lut.nchannels; ++c)
    for (int i = 0; i < 256; ++i)
      f_lut.luts[size_t(c)][size_t(i)] = GimpLutEntry(f_Levels.levels_lut_func(a_nchannels, c, i / 255.0));
}

void TGimpLevelsTool32::gimp_levels_tool_map(TBitmap32& a_dest) {
  Gimp_Levels_Tool_LUT_Setup(3);
  // Reads the tool's own copy of the source, so repeated calls with changed levels do not build on
  // each other.
  GimpLutApply32(f_lut, f_SourceBmp, a_dest);
}

void TGimpLevelsTool32::gimp_levels_tool_color_picked(TColor32 a_color) {
  // The value levels act after the colour channels, so the one setting being picked is made
  // neutral there before channels 1 to 3 take it.
  switch (f_active_picker) {
    case lapBlack: f_Levels.f_low_input[0] = 0; break;
    case lapGray: f_Levels.f_gamma[0] = 1.0; break;
    case lapWhite: f_Levels.f_high_input[0] = 255; break;
    case lapNone: break;
  }
  for (int c = 1; c <= 3; ++c) f_Levels.levels_adjust_by_colors(c, f_active_picker, a_color);
}

// prty_Channel stores any number unchecked, so this accessor and those below test ChannelOk before
// indexing the arrays.
double TGimpLevelsTool32::prty_Levels_Gamma() const { return ChannelOk() ? f_Levels.f_gamma[size_t(f_channel)] : 1.0; }
void TGimpLevelsTool32::prty_Levels_Gamma(double v) {
  if (ChannelOk()) f_Levels.f_gamma[size_t(f_channel)] = v;
}
int TGimpLevelsTool32::prty_Levels_Low_Input() const { return ChannelOk() ? f_Levels.f_low_input[size_t(f_channel)] : 0; }
void TGimpLevelsTool32::prty_Levels_Low_Input(int v) {
  if (ChannelOk()) f_Levels.f_low_input[size_t(f_channel)] = v;
}
int TGimpLevelsTool32::prty_Levels_High_Input() const {
  return ChannelOk() ? f_Levels.f_high_input[size_t(f_channel)] : 255;
}
void TGimpLevelsTool32::prty_Levels_High_Input(int v) {
  if (ChannelOk()) f_Levels.f_high_input[size_t(f_channel)] = v;
}
int TGimpLevelsTool32::prty_Levels_Low_Output() const {
  return ChannelOk() ? f_Levels.f_low_output[size_t(f_channel)] : 0;
}
void TGimpLevelsTool32::prty_Levels_Low_Output(int v) {
  if (ChannelOk()) f_Levels.f_low_output[size_t(f_channel)] = v;
}
int TGimpLevelsTool32::prty_Levels_High_Output() const {
  return ChannelOk() ? f_Levels.f_high_output[size_t(f_channel)] : 255;
}
void TGimpLevelsTool32::prty_Levels_High_Output(int v) {
  if (ChannelOk()) f_Levels.f_high_output[size_t(f_channel)] = v;
}

void GimpLevelsDrawMark(TBitmap32& canvas, int x, TColor32 color) {
  if (x < -16 || x > canvas.Width() + 16) return;  // off the canvas (and no overflow below)
  // The half-width i / 2 grows 0, 0, 1, 1, 2, 2, 3, 3 over rows 12 to 19. The black outline comes
  // afterwards so that the fill does not cover it.
  for (int i = 0; i < 8; ++i) gimpdraw::Line(canvas, x - i / 2, 12 + i, x + i / 2, 12 + i, color);
  gimpdraw::Line(canvas, x, 12, x - 3, 19, clBlack32);
  gimpdraw::Line(canvas, x, 12, x + 3, 19, clBlack32);
  gimpdraw::Line(canvas, x - 3, 19, x + 4, 19, clBlack32);
}

namespace {
// Spreads 256 levels over the width between the borders: with W 276 and border 10, value 128 lands
// at 138.
int MarkPos(int border, double value, int W) {
  return border + RoundHalfEven(value * (double(W) - 2.0 * border) / 256.0);
}
}  // namespace

void TGimpLevelsTool32::levels_input_area_expose(TBitmap32& a_Canvas, int a_Border) {
  if (!ChannelOk()) return;
  const size_t c = size_t(f_channel);
  const int W = a_Canvas.ClipRect().Width();
  const int low = MarkPos(a_Border, f_Levels.f_low_input[c], W);
  const int high = MarkPos(a_Border, f_Levels.f_high_input[c], W);
  const double delta = (double(high) - low) / 2.0, mid = low + delta;
  const double g = f_Levels.f_gamma[c];
  // Gamma 1 gives 0 and the midpoint, 0.1 gives 1 and the high mark, 10 gives -1 and the low mark.
  // A gamma of 0 or less has no usable logarithm and is drawn at the high mark.
  const double t = g <= 0 ? 1.0 : std::log10(1.0 / g);
  const int gpos = RoundHalfEven(t * delta + mid);
  f_slider_pos[0] = low;
  f_slider_pos[1] = gpos;
  f_slider_pos[2] = high;
  GimpLevelsDrawMark(a_Canvas, low, clBlack32);
  GimpLevelsDrawMark(a_Canvas, gpos, 0xFF7F7F7Fu);
  GimpLevelsDrawMark(a_Canvas, high, clWhite32);
}

void TGimpLevelsTool32::levels_output_area_expose(TBitmap32& a_Canvas, int a_Border) {
  if (!ChannelOk()) return;
  const size_t c = size_t(f_channel);
  const int W = a_Canvas.ClipRect().Width();
  f_slider_pos[3] = MarkPos(a_Border, f_Levels.f_low_output[c], W);
  f_slider_pos[4] = MarkPos(a_Border, f_Levels.f_high_output[c], W);
  GimpLevelsDrawMark(a_Canvas, f_slider_pos[3], clBlack32);
  GimpLevelsDrawMark(a_Canvas, f_slider_pos[4], clWhite32);
}

}  // namespace vx
