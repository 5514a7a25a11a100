// The curves tool: per-channel tone curves through control points
// (Catmull-Rom segments) or drawn freely, lookup tables through the channel
// curve and then the value curve, the mapping of an image, and the panel
// drawing (curve graph over the histogram, two colour bars).
//
// Channels 0 value, 1 red, 2 green, 3 blue, 4 alpha.  Curve types 0 smooth,
// 1 free.  Control points are (x, y) in 0..255, x = -1 marking an empty
// slot; values outside that range (from a preset file) never index outside
// a curve: the computation clamps them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effects/GimpHistogram.h"
#include "effects/GimpLut.h"
#include "platform/Bitmap32.h"

namespace vx {

inline constexpr int kCurveChannels = 5;
inline constexpr int kCurvePoints = 17;
inline constexpr int GIMP_CURVE_SMOOTH = 0;
inline constexpr int GIMP_CURVE_FREE = 1;

struct TCurves {
  int32_t curve_type[kCurveChannels];
  int32_t points[kCurveChannels][kCurvePoints][2];
  uint8_t curve[kCurveChannels][256];
};

// The whole record copied.
void CopyCurvesData(const TCurves& source, TCurves& target);
bool SameCurves(const TCurves& a, const TCurves& b);

// All channels smooth and reset.
void curves_init(TCurves& c);
// curve[i] = i; slot 0 (0, 0), slot 16 (255, 255), the others empty.  The
// type is kept.  Out-of-range channels are ignored.
void curves_channel_reset(TCurves& c, int a_channel);
// Recomputes the curve of a smooth channel from its control points; free
// channels are left alone.
void curves_calculate_curve(TCurves& c, int a_channel);
// One Catmull-Rom segment from p2 to p3 (p1 and p4 its outer neighbours)
// into curve a_channel: the segment at t = 0, 1/1000, ..., 1, each point
// rounded (halves to even, in exact integer arithmetic, so no evaluation
// order can move a tie) and clamped to 0..255, written as curve[x] = y
// whenever it differs from the point before.
void curves_plot_curve(TCurves& c, int a_channel, const int64_t p1[2], const int64_t p2[2], const int64_t p3[2],
                       const int64_t p4[2]);
// The two-pass lookup of a value 0..1 for channel a_channel of an image of
// a_n_channels channels.
double curves_lut_func(const TCurves& c, int a_n_channels, int a_channel, double a_value);

using TGimpMatrix4 = std::array<std::array<double, 4>, 4>;
// a x b.
TGimpMatrix4 gimp_curves_matrix_compose(const TGimpMatrix4& a, const TGimpMatrix4& b);

// Clamps of the unit.
inline int gimp_clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double gimp_clamp_double(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
int gimp_round_clamp(double v, int lo, int hi);  // halves to even, then clamped; NaN gives lo
inline int gimp_clamp0255(int v) { return gimp_clamp_int(v, 0, 255); }

class TGimpCurvesTool32 {
 public:
  explicit TGimpCurvesTool32(const TBitmap32& a_Source);
  TGimpCurvesTool32(const TGimpCurvesTool32&) = delete;
  TGimpCurvesTool32& operator=(const TGimpCurvesTool32&) = delete;

  int prty_Channel() const { return f_channel; }
  void prty_Channel(int a_channel);
  TGimpHistogramScale prty_Scale() const { return f_Scale; }
  void prty_Scale(TGimpHistogramScale s);
  int prty_CurveType() const { return f_CurveType; }
  void prty_CurveType(int t);
  const TBitmap32& prty_SourceBmp() const { return f_SourceBmp; }
  bool prty_Color() const { return f_color; }

  // Bit flags: 4 graph, 1 horizontal bar, 2 vertical bar.
  void curves_update(int a_update, TBitmap32* a_graph, TBitmap32* a_xrange, TBitmap32* a_yrange);
  // Tables for three channels from the curves, the source copy mapped into a_dest.
  void gimp_curves_tool_map(TBitmap32& a_dest);
  void Curves_Current_Channel_Reset();
  void Curves_All_Channel_Reset();

  TCurves& Curves() { return f_curves; }
  const TCurves& Curves() const { return f_curves; }
  const TGimpLut& Lut() const { return f_lut; }
  TGimpHistogram32& Histogram() { return *f_hist; }

  int f_grab_point = -1;
  int f_last = 0;
  int f_leftmost = 0, f_rightmost = 0;

 private:
  bool ChannelOk() const { return f_channel >= 0 && f_channel < kCurveChannels; }

  TGimpLut f_lut;
  bool f_color = true;
  int f_channel = 0;
  std::unique_ptr<TGimpHistogram32> f_hist;
  std::unique_ptr<TGimpColorBar32> f_colorbar;
  TBitmap32 f_XRange, f_YRange;
  TBitmap32 f_SourceBmp;
  TGimpHistogramScale f_Scale = GIMP_HISTOGRAM_SCALE_LINEAR;
  int f_CurveType = GIMP_CURVE_SMOOTH;
  TCurves f_curves{};
};

}  // namespace vx
