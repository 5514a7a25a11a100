// The levels tool: per-channel input and output levels with gamma
// (TLevels), and the tool that owns a copy of an image, builds lookup tables
// from its levels, maps the image and draws the slider marks of the levels
// panel (TGimpLevelsTool32).
//
// Channels 0 value, 1 red, 2 green, 3 blue, 4 alpha.  Values read from
// presets may be anything: equal input ends and a gamma of 0 are passed
// over as the mapping describes (no division by zero), and results that
// are not numbers end as table entry 0.
#pragma once

#include <array>
#include <cstdint>

#include "effects/GimpHistogram.h"
#include "effects/GimpLut.h"
#include "platform/Bitmap32.h"

namespace vx {

enum TLevelsActivePicker { lapNone, lapBlack, lapGray, lapWhite };

// The channel value of a colour as the pickers read it: 0 the largest of R,
// G, B; 1 R; 2 G; 3 B; 4 alpha; 5 the smallest of R, G, B; otherwise 0.
int GimpColorChannelValue(TColor32 color, int channel);

class TLevels {
 public:
  static constexpr int kChannels = 5;

  TLevels() { levels_init(); }

  std::array<double, kChannels> f_gamma{};
  std::array<int32_t, kChannels> f_low_input{};
  std::array<int32_t, kChannels> f_high_input{};
  std::array<int32_t, kChannels> f_low_output{};
  std::array<int32_t, kChannels> f_high_output{};
  std::array<std::array<uint8_t, 256>, kChannels> f_input{};

  void levels_init();
  // Out-of-range channels are ignored.
  void levels_channel_reset(int a_channel);
  // Without a histogram nothing; a colour image resets channel 0 and
  // stretches 1..3, otherwise channel 0 is stretched.
  void levels_stretch(const TGimpHistogram32* a_hist, bool a_is_color);
  // The automatic stretch of one channel (the 0.006 rule).
  void levels_channel_stretch(const TGimpHistogram32& a_hist, int a_channel);
  void levels_adjust_by_colors(int a_channel, TLevelsActivePicker a_ActivePicker, TColor32 a_color);
  void levels_calculate_transfers();
  // The levels mapping of a value 0..1 for channel a_channel of an image of
  // a_n_channels channels (a colour channel passes its own levels, then the
  // value levels).
  double levels_lut_func(int a_n_channels, int a_channel, double a_value) const;
};

class TGimpLevelsTool32 {
 public:
  explicit TGimpLevelsTool32(const TBitmap32& a_Source);
  TGimpLevelsTool32(const TGimpLevelsTool32&) = delete;
  TGimpLevelsTool32& operator=(const TGimpLevelsTool32&) = delete;

  // Tables for a_nchannels channels from the levels.
  void Gimp_Levels_Tool_LUT_Setup(int a_nchannels);
  // Tables for three channels, then the source copy mapped into a_dest.
  void gimp_levels_tool_map(TBitmap32& a_dest);
  void gimp_levels_tool_reset() { f_Levels.levels_init(); }
  void gimp_levels_channel_reset() { f_Levels.levels_channel_reset(f_channel); }
  void gimp_levels_calculate_transfers() { f_Levels.levels_calculate_transfers(); }
  void gimp_levels_stretch(const TGimpHistogram32* a_hist) { f_Levels.levels_stretch(a_hist, f_color); }
  void gimp_levels_tool_color_picked(TColor32 a_color);
  // Slider marks on the canvas: low input, gamma and high input (slider
  // positions 0..2), or low and high output (3 and 4).
  void levels_input_area_expose(TBitmap32& a_Canvas, int a_Border);
  void levels_output_area_expose(TBitmap32& a_Canvas, int a_Border);

  bool prty_Color() const { return f_color; }
  int prty_Channel() const { return f_channel; }
  void prty_Channel(int c) { f_channel = c; }
  int prty_Active_Slider() const { return f_active_slider; }
  void prty_Active_Slider(int s) { f_active_slider = s; }
  TLevelsActivePicker prty_Active_Picker() const { return f_active_picker; }
  void prty_Active_Picker(TLevelsActivePicker p) { f_active_picker = p; }

  // Values of the current channel (a channel outside 0..4 reads neutral
  // values and ignores writes).
  double prty_Levels_Gamma() const;
  void prty_Levels_Gamma(double v);
  int prty_Levels_Low_Input() const;
  void prty_Levels_Low_Input(int v);
  int prty_Levels_High_Input() const;
  void prty_Levels_High_Input(int v);
  int prty_Levels_Low_Output() const;
  void prty_Levels_Low_Output(int v);
  int prty_Levels_High_Output() const;
  void prty_Levels_High_Output(int v);

  TLevels& Levels() { return f_Levels; }
  const TLevels& Levels() const { return f_Levels; }
  const TGimpLut& Lut() const { return f_lut; }
  const TBitmap32& SourceBmp() const { return f_SourceBmp; }
  const std::array<int, 5>& SliderPos() const { return f_slider_pos; }

 private:
  bool ChannelOk() const { return f_channel >= 0 && f_channel < TLevels::kChannels; }

  TGimpLut f_lut;
  bool f_color = true;
  int f_channel = 0;
  TBitmap32 f_SourceBmp;
  int f_active_slider = 0;
  TLevelsActivePicker f_active_picker = lapNone;
  TLevels f_Levels;
  std::array<int, 5> f_slider_pos{};
};

// One slider mark at x: a small filled triangle below y = 12 in the colour,
// outlined in black.
void GimpLevelsDrawMark(TBitmap32& canvas, int x, TColor32 color);

}  // namespace vx
