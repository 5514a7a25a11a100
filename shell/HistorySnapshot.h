// The snapshot of the undo history: what one history entry holds of the
// main window (the effect string, the frame, every text and picture layer of
// the preview with its place and properties, the preview's size and the
// gallery position), as plain values, and its text form.
//
// The text form is an XML document of the preset container's tree (root
// "History"; booleans "-1"/"0", integers in decimal, reals in the
// container's notation) whose every "<" and ">" is then written "&#60;" and
// "&#62;".  Snapshots live in memory only.  Free texts (the effect string,
// paths, font names, the user's text) are stored so that they come back
// exactly, whatever they hold: a "&" is written "&#38;" and a text made of
// blanks only has each blank written as "&#N;", so no text can be taken for
// markup, for an entity of the tree or for the outer escaping, and no blank
// text is dropped by the tree's reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace vx {

class TTextLayer;
class TPicturesLayer;

// A text layer as recorded.  The member values are the reader's defaults
// for keys that are missing.
struct THistoryTextLayer {
  std::string OriginalText;
  int MasterAlpha = 255;
  double FontHeight = 10;
  bool Bold = false, Italic = false;
  std::string FontName = "Arial";
  int Cont = 0;            // outline length, rounded
  uint32_t ContColor = 0;  // Windows colour values: red in the low byte
  int PosFixa = 0;         // taCenter 0, taLeft 1, taRight 2, taNone 3
  std::string FillMode = "tfmSolid";
  uint32_t FontColor1 = 0, FontColor2 = 0;  // with "tfmGradient"
  int FillGradientStyle = 1;
  std::string FillTextureName;              // with "tfmTexture"
  uint32_t FontColor = 0;                   // with "tfmSolid"
  bool Shadow = false;
  std::string CoreHAlign = "tahLeft";
  int TextureScale = 0;
  int CoreAngle = 0;
  friend bool operator==(const THistoryTextLayer&, const THistoryTextLayer&) = default;
};

// A clipart layer as recorded; member values are the reader's defaults.
struct THistoryPictureLayer {
  bool IsCrop = false, IsGray = false, IsFlipH = false, IsFlipV = false, IsCat = false, IsProps = false;
  int MasterAlpha = 255;
  int Fixa = 0;
  std::string Image;
  std::string CatGroup;
  TRect Crop{};  // only with IsCrop
  friend bool operator==(const THistoryPictureLayer&, const THistoryPictureLayer&) = default;
};

inline constexpr int kHistoryTextLayer = 0;
inline constexpr int kHistoryPictureLayer = 1;

struct THistoryLayer {
  int LayerType = 2;      // 0 text, 1 picture; the reader skips any other
  TFloatRect Location{};  // preview bitmap pixels when recorded
  THistoryTextLayer Text;
  THistoryPictureLayer Picture;
  friend bool operator==(const THistoryLayer&, const THistoryLayer&) = default;
};

struct THistorySnapshot {
  std::string EffectStr;    // TEffectsManager::SaveToString
  std::string BorderImage;  // the frame path; empty: none
  // Text and picture layers bottom to top; the reader gives the ones it
  // found ("Layer0" .. "Layer<LayersCount - 1>", missing ones skipped).
  std::vector<THistoryLayer> Layers;
  int BitmapW = 0, BitmapH = 0;  // the preview bitmap when recorded
  int PresetCategory = 0;        // -1: none selected
  int PresetIndex = 0;           // -1: none selected
  friend bool operator==(const THistorySnapshot&, const THistorySnapshot&) = default;
};

// The text form (see above).
std::string WriteHistorySnapshot(const THistorySnapshot& snapshot);
// Reads a text form; false, and `out` left as it was, when the text holds
// no "History" document.  Missing keys take the member defaults above;
// texts that do not convert take them too.
bool ReadHistorySnapshot(const std::string& text, THistorySnapshot& out);

// The escaping of free texts (exposed for tests).
std::string EncodeSnapshotText(std::string_view text);
std::string DecodeSnapshotText(std::string_view text);

// A layer's recorded values (its location included).
THistoryLayer CaptureTextLayer(const TTextLayer& layer);
THistoryLayer CapturePictureLayer(const TPicturesLayer& layer);

// Sets a new layer's properties from the recorded values; the location is
// the recorded one scaled by (kx, ky), and so is a text's font height (by
// ky), so that a layer keeps its place on a preview of another size.  The
// text layer is drawn (RepaintText); the picture layer's bitmap is left to
// the caller, who loads the picture.
void RestoreTextLayer(const THistoryLayer& recorded, TTextLayer& layer, double kx = 1.0, double ky = 1.0);
void RestorePictureLayer(const THistoryLayer& recorded, TPicturesLayer& layer, double kx = 1.0, double ky = 1.0);
// The recorded location scaled by (kx, ky).
TFloatRect ScaledHistoryLocation(const TFloatRect& r, double kx, double ky);

}  // namespace vx
