// TEffectsManager: the ordered effect stack of a preset, its XML form, the
// preset files (.eff) and the escaped effect string, and the render
// pipeline.  (What presets there are is the shell's preset catalogue.)
//
// Preset document:
//   Settings / Effects / ElCount          number of effects minus one
//                      / ElInfo<i> / Elinfo_Type   type tag of effect i
//                      / El<i>             the element handed to effect i
//
// Render pipeline (OnPaint): the input is copied into the render image; each
// enabled effect with a strength 1..255 runs on a copy of it, is combined
// with its blend operation (BlendingMode 1..42) over the image before the
// effect, and is drawn over the render image with its strength; the render
// image is then drawn over the input with the overall strength
// (RoundHalfEven(Alpha * 255 / 100)) and the frame is stretched over all.
// DrawEffects redraws the kept render with a new overall strength without
// running any effect.  Every render takes its own TRenderContext (preview
// width, cancel flag, resource loader, status); a render cancelled between
// two effects returns false and leaves the bitmap and the kept render as
// they were.
//
// One stack is used by one thread at a time.  While a save holds
// SaveInProgress the stack refuses to change: the editing and loading
// operations do nothing (the index operations return -1).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "effects/GimpCurves.h"  // CopyCurvesData: the whole curves record of a curves effect
#include "effects/ImageEffect.h"
#include "effects/ProjectFile.h"
#include "effects/RenderContext.h"
#include "platform/Bitmap32.h"
#include "platform/Geometry.h"

namespace vx {

// Gallery thumbnails: size and the dark ground of the placeholders.
inline constexpr int kThumbWidth = 141;
inline constexpr int kThumbHeight = 92;
inline constexpr TColor32 kThumbGround = 0x001E1E1Eu;

// The most effects a stack takes from a document: far above any real
// preset, and low enough that a hostile file cannot make a render run for
// minutes.  A document with more is refused whole (ETooManyEffects).
inline constexpr int kMaxPresetEffects = 256;

// Raised by LoadFromXML for a document of more than kMaxPresetEffects
// effects, before the stack is touched; LoadPresetFromFile passes it on with
// the file's path after the message.
class ETooManyEffects : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// For tests: effects that declare a reach are rendered strip by strip in
// strips of about stripBytes and bands of about bandBytes (0: the sizes the
// program uses), or not at all (enabled false: every effect on the whole
// image).
void SetRenderStrips(bool enabled, int stripBytes = 0, int64_t bandBytes = 0);

class TEffectsManager {
 public:
  TEffectsManager();
  ~TEffectsManager();
  TEffectsManager(const TEffectsManager&) = delete;
  TEffectsManager& operator=(const TEffectsManager&) = delete;

  // Overall strength in percent (0..100, default 100).
  int Alpha() const { return FAlpha; }
  void SetAlpha(int percent) { FAlpha = percent; }
  // Area to which rendering is limited; empty means the whole image.
  TRect EffectRect() const { return FEffectRect; }
  void SetEffectRect(const TRect& r) { FEffectRect = r; }
  TActiveEffects IsActive() const { return 0; }

  std::string CurrentPresetPath;
  bool SaveInProgress = false;
  std::string BorderImagePath;

  // Stack operations (indices zero-based).  Deleting and moving keep the
  // effect objects themselves (they move between slots), so an effect keeps
  // everything it holds, the curves record of a curves effect included
  // (CopyCurvesData is needed only where curves pass between two effects);
  // pointers obtained with GetEffect stay valid for the effects that remain.
  TImageEffect* CreateEffByType(TEffTypes EffTypes);
  // Appends an effect object made elsewhere (tests, tools); its EFType is
  // kept as set.  Returns it, or nullptr when the stack is busy or e is null.
  TImageEffect* AppendEffect(std::unique_ptr<TImageEffect> e);
  // Appends a default effect of the argument's kind (parameters not copied).
  TImageEffect* AddEffect(const TImageEffect* Effect);
  // The effect at EffID takes the argument's parameters through CopyFrom;
  // an index out of range does nothing.
  void UpdEffect(int EffID, const TImageEffect* Effect);
  TImageEffect* GetEffect(int index) const;
  int EffectsCount() const { return static_cast<int>(FImageEffects.size()); }
  std::string GetEffName(int IDx) const;
  bool GetEffState(int IDx) const;
  void ChangeStateEff(int IDx);
  void DeleteEffect(int IDx);
  // Return the new index of the moved effect, or -1.
  int PresetItemUp(int IDx);
  int PresetItemDown(int IDx);
  void Clear();
  // This stack becomes a copy of `from`: its effects (cloned), overall
  // strength, render area, frame and preset path.  The kept render and the
  // working bitmaps stay, so a copy that renders again at the same size
  // allocates nothing.  A busy stack does not change.
  void CopyStackFrom(const TEffectsManager& from);
  bool Prepare(const TPoint& ImageSize);
  bool PaintOneEffect(TBitmap32& Bitmap, TImageEffect* Effect, const TRenderContext& Context);
  void LoadPresetListByCat(const std::string& CategoryName);

  // Persistence.
  void SaveToXML(TProjectFile& XML, TElementDocXML* RootElement);
  // Raises ETooManyEffects (stack unchanged) for more than
  // kMaxPresetEffects effects.
  void LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement);
  // Writes a preset file: the whole file goes to a temporary file in the same
  // folder which then replaces FileName, so a failure never leaves a
  // truncated preset.  Raises std::runtime_error when writing fails.
  void SavePresetToFile(const std::string& FileName);
  // A missing file does nothing.  Otherwise CurrentPresetPath := FileName and
  // the stack is replaced; "Invalid file header" (EInvalidFileHeader) and
  // file-system errors reach the caller with the stack unchanged, and so
  // does a container whose document is not a preset (no root, or a root
  // other than "Settings"): std::runtime_error "Файл не является пресетом:"
  // and the path; more than kMaxPresetEffects effects give ETooManyEffects
  // with the path.
  void LoadPresetFromFile(const std::string& FileName);
  // The effect string: the preset document's text with "&#60;" / "&#62;" in
  // place of the angle brackets.
  std::string SaveToString();
  void LoadFromString(const std::string& Str);

  // Render pipeline.
  // True when at least one enabled effect was met; false also for a
  // cancelled render, which leaves Bitmap32 and the kept render unchanged
  // (a render the context does not keep may leave Bitmap32 part rendered).
  bool OnPaint(TBitmap32& Bitmap32, const TRenderContext& Context);
  void DrawEffects(TBitmap32& Bitmap32, const TRenderContext& Context);
  // A frame file that is missing or cannot be read is reported in the
  // context's status ("Не найден используемый файл: <path>", for no effect)
  // and the image stays without a frame.
  void DrawFrame(TBitmap32& Bitmap32, const TRect& DstRect, const TRenderContext& Context);
  // The photo reduced to fit W x H (-1, -1: 160 x 160), rendered; empty
  // without a photo.
  void GetPreview(const TBitmap32* Photo, TBitmap32& Img, int W, int H, const TRenderContext& Context);
  // The same render written to SaveTo; false when there is no photo or the
  // write failed.
  bool SavePreview(const TBitmap32* Photo, const std::string& SaveTo, int W, int H, const TRenderContext& Context);
  // The effects-only render of the last OnPaint.
  const TBitmap32& RenderImage() const { return FRenderImage; }
  // The kept renders of the two stacks change places: a render made by a
  // copy of this stack (on another thread) becomes the one DrawEffects
  // draws here.
  void SwapRenderWith(TEffectsManager& other) { std::swap(FRenderImage, other.FRenderImage); }

  // Whether a save is running (the stack then refuses changes).
  bool Busy() const { return SaveInProgress; }
  // For the full-size save: false when a save is already running; otherwise
  // sets SaveInProgress.  EndSave clears it.
  bool TryBeginSave();
  void EndSave() { SaveInProgress = false; }

  // <program folder>/Data/Presets/ (ProgramDir() of effects/AppUtils.h).
  static std::string PresetsFolder();

 private:
  bool Locked() const { return Busy(); }
  // DrawEffects: also the last step of OnPaint.
  // pixelsDrawn: the render's last run has drawn the pixels already; the
  // kept render's draw properties and the frame remain.
  void DrawKeptRender(TBitmap32& Bitmap32, const TRenderContext& Context, bool pixelsDrawn = false);
  // RoundHalfEven(Alpha * 255 / 100), Alpha held to 0..100.
  uint32_t OverallMasterAlpha() const;
  // OnPaint's steps for effects that declare a reach (StripReach): the
  // effects [first, last), each making a row from that row alone, made strip by
  // strip over the pool, every strip through all of them while it is in the
  // cache; one effect of reach `reach` made in bands of rows one after
  // another, each with its margins.  Both give the render the bytes of the
  // whole-image steps.
  // A run may also make the render's first and last steps for its strips:
  struct TRunEnds {
    const TBitmap32* CopyFrom = nullptr;  // the bitmap whose rows the render takes first
    bool OpaqueAfter = false;             // alpha 255 at the end (a render made in the bitmap)
    TBitmap32* DrawInto = nullptr;        // the bitmap the finished rows are drawn into
    TDrawSettings Draw;                   // with these settings
    TRect DrawClip;                       // inside this rectangle
  };
  void RenderPixelwiseRun(TBitmap32& render, size_t first, size_t last, const TRunEnds& ends,
                          const TRenderContext& Context);
  void RenderInBands(TBitmap32& render, TImageEffect& effect, int reach, const TRenderContext& Context);

  int FAlpha = 100;
  TRect FEffectRect{};
  std::vector<std::unique_ptr<TImageEffect>> FImageEffects;
  TBitmap32 FRenderImage;
  // The render's working bitmaps, kept between renders: the render in the
  // making, and the copy each effect works on.  With FRenderImage these are
  // the three full-size buffers a render holds beside its input.
  TBitmap32 FWorkRender, FWorkEffect;
  // The small buffers of the effects made strip by strip: one strip per
  // band of the pool, and the band of an effect with a reach with the rows
  // above it that the band before has already replaced.
  std::vector<TBitmap32> FStrips;
  TBitmap32 FBand, FBandCarry;
};

}  // namespace vx
