// The histogram of the tone tools (counts of one image's channel values and
// the picture of one channel) and the colour bar painter of the curves and
// levels panels, with the few drawing primitives the panels need.
//
// Channels: 0 value, 1 red, 2 green, 3 blue, 4 alpha; 5 stands for the sum of
// red, green and blue when counting a range.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Bitmap32.h"

namespace vx {

enum TGimpHistogramScale { GIMP_HISTOGRAM_SCALE_LINEAR, GIMP_HISTOGRAM_SCALE_LOGARITHMIC };
enum TGtkOrientation { GTK_ORIENTATION_HORIZONTAL, GTK_ORIENTATION_VERTICAL };

class TGimpHistogram32 {
 public:
  static constexpr int kMaxChannels = 5;

  TGimpHistogram32();
  TGimpHistogram32(const TGimpHistogram32&) = delete;
  TGimpHistogram32& operator=(const TGimpHistogram32&) = delete;

  // Counts the whole image: channel 0 the value (306 R + 601 G + 117 B +
  // 512) >> 10, channels 1..3 red, green, blue; four channels counted.
  void gimp_histogram_calculate(const TBitmap32& a_region);
  // The count of one bin; 0 outside the counted channels or 0..255.
  double gimp_histogram_get_value(int a_channel, int a_bin) const;
  // Sum of the bins a_start..a_end (clamped to 0..255).  With three channels
  // counted channel 4 reads channel 1; channel 5 sums channels 1..3; no
  // counts, a_end < a_start or a channel not counted give 0.
  double gimp_histogram_get_count(int a_channel, int a_start, int a_end) const;
  // Draws the channel into the picture (prty_HistogramMap).
  void gimp_histogram_view_expose(int a_channel);

  TBitmap32& prty_HistogramMap() { return f_HistogramMap; }
  const TBitmap32& prty_HistogramMap() const { return f_HistogramMap; }
  TColor32 prty_LineColor() const { return f_LineColor; }
  void prty_LineColor(TColor32 c) { f_LineColor = c; }
  TColor32 prty_BackgroundColor() const { return f_BackgroundColor; }
  void prty_BackgroundColor(TColor32 c) { f_BackgroundColor = c; }
  TGimpHistogramScale prty_scale() const { return f_scale; }
  void prty_scale(TGimpHistogramScale s) { f_scale = s; }
  int n_channels() const { return f_n_channels; }
  double px_sum() const { return f_px_sum; }

 private:
  TBitmap32 f_HistogramMap;
  TColor32 f_LineColor = 0xFFBFBFBFu;
  TColor32 f_BackgroundColor = 0xFFFFFFFFu;
  TGimpHistogramScale f_scale = GIMP_HISTOGRAM_SCALE_LINEAR;
  std::array<std::array<double, 256>, kMaxChannels> f_values{};
  int f_n_channels = 0;
  double f_px_sum = 0;
};

class TGimpColorBar32 {
 public:
  TGimpColorBar32();

  bool prty_Half_Process() const { return f_Half_Process; }
  void prty_Half_Process(bool v) { f_Half_Process = v; }
  int prty_Channel() const { return f_Channel; }
  // Loads the ramp i * (r, g, b): white for channel 0 and any unknown
  // channel, red, green, blue for 1, 2, 3.
  void prty_Channel(int a_channel);
  TGtkOrientation prty_orientation() const { return f_orientation; }
  void prty_orientation(TGtkOrientation o) { f_orientation = o; }

  void gimp_color_bar_set_buffers(const uint8_t* a_red, const uint8_t* a_green, const uint8_t* a_blue);
  // Paints the ramp into a_dest (alpha of the painted pixels kept).
  // Horizontal: column k shows entry k * 256 div width, on every row, or
  // only on the upper half once a horizontal painting has been made.
  // Vertical: row k shows entry 255 - (k * 256 div height).
  void gimp_color_bar_expose(TBitmap32& a_dest);

  // Entry i as red, green, blue.
  const std::array<std::array<uint8_t, 3>, 256>& buffer() const { return f_buf; }

 private:
  bool f_Half_Process = false;
  int f_Channel = 0;
  TGtkOrientation f_orientation = GTK_ORIENTATION_HORIZONTAL;
  std::array<std::array<uint8_t, 3>, 256> f_buf{};
};

// Drawing primitives of the panels, clipped to the bitmap's clip rectangle;
// colours are written as they are (no blending).
namespace gimpdraw {
void SetPixel(TBitmap32& b, int x, int y, TColor32 c);
// Both end points included.
void Line(TBitmap32& b, int x1, int y1, int x2, int y2, TColor32 c);
// The ellipse inscribed in the box (x, y, w, h); extent in 1/64 degree from
// the start angle (23040 is the whole turn); filled draws the inside too.
void Arc(TBitmap32& b, bool filled, int x, int y, int w, int h, int start64, int extent64, TColor32 c);
}  // namespace gimpdraw

}  // namespace vx
