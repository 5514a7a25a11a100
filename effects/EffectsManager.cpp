#include "effects/EffectsManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/LayerBlend.h"
#include "effects/UiText.h"
#include "platform/AtomicFile.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "platform/TextFile.h"
#include "platform/ThreadPool.h"

namespace vx {

namespace {


bool ValidBlend(int32_t mode) { return mode >= 1 && mode < kRenderOperationCount; }

}  // namespace

TEffectsManager::TEffectsManager() = default;

TEffectsManager::~TEffectsManager() { FImageEffects.clear(); }

// ---------------------------------------------------------------------------
// Stack operations

TImageEffect* TEffectsManager::CreateEffByType(TEffTypes EffTypes) {
  if (Locked()) return nullptr;
  FImageEffects.push_back(CreateEffect(EffTypes));
  return FImageEffects.back().get();
}

TImageEffect* TEffectsManager::AppendEffect(std::unique_ptr<TImageEffect> e) {
  if (Locked() || !e) return nullptr;
  FImageEffects.push_back(std::move(e));
  return FImageEffects.back().get();
}

TImageEffect* TEffectsManager::AddEffect(const TImageEffect* Effect) {
  if (!Effect) return nullptr;
  return CreateEffByType(Effect->EFType);
}

void TEffectsManager::UpdEffect(int EffID, const TImageEffect* Effect) {
  if (Locked() || EffID < 0 || EffID >= EffectsCount()) return;
  FImageEffects[size_t(EffID)]->CopyFrom(Effect);
}

TImageEffect* TEffectsManager::GetEffect(int index) const {
  if (index < 0 || index >= EffectsCount()) return nullptr;
  return FImageEffects[size_t(index)].get();
}

std::string TEffectsManager::GetEffName(int IDx) const {
  const TImageEffect* e = GetEffect(IDx);
  return e ? e->Name : std::string();
}

bool TEffectsManager::GetEffState(int IDx) const {
  const TImageEffect* e = GetEffect(IDx);
  return e ? e->Enabled : false;
}

void TEffectsManager::ChangeStateEff(int IDx) {
  if (Locked()) return;
  if (TImageEffect* e = GetEffect(IDx)) e->Enabled = !e->Enabled;
}

void TEffectsManager::DeleteEffect(int IDx) {
  if (Locked() || IDx < 0 || IDx >= EffectsCount()) return;
  FImageEffects.erase(FImageEffects.begin() + IDx);
}

int TEffectsManager::PresetItemUp(int IDx) {
  if (Locked() || IDx <= 0 || IDx >= EffectsCount()) return -1;
  std::swap(FImageEffects[size_t(IDx) - 1], FImageEffects[size_t(IDx)]);
  return IDx - 1;
}

int TEffectsManager::PresetItemDown(int IDx) {
  if (Locked() || IDx < 0 || IDx + 1 >= EffectsCount()) return -1;
  std::swap(FImageEffects[size_t(IDx)], FImageEffects[size_t(IDx) + 1]);
  return IDx + 1;
}

void TEffectsManager::Clear() {
  if (Locked()) return;
  FImageEffects.clear();
}

void TEffectsManager::CopyStackFrom(const TEffectsManager& from) {
  if (Locked() || &from == this) return;
  FImageEffects.clear();
  FImageEffects.reserve(from.FImageEffects.size());
  for (const auto& e : from.FImageEffects) FImageEffects.push_back(e->Clone());
  FAlpha = from.FAlpha;
  FEffectRect = from.FEffectRect;
  BorderImagePath = from.BorderImagePath;
  CurrentPresetPath = from.CurrentPresetPath;
}

bool TEffectsManager::Prepare(const TPoint&) { return false; }

bool TEffectsManager::PaintOneEffect(TBitmap32& Bitmap, TImageEffect* Effect, const TRenderContext& Context) {
  if (!Effect) return false;
  if (!FEffectRect.IsEmpty()) Bitmap.SetClipRect(FEffectRect);
  Effect->OnPaint32(Bitmap, Context);
  return false;
}

void TEffectsManager::LoadPresetListByCat(const std::string&) {}

bool TEffectsManager::TryBeginSave() {
  if (SaveInProgress) return false;
  SaveInProgress = true;
  return true;
}

// ---------------------------------------------------------------------------
// Persistence

void TEffectsManager::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* effects = XML.AddElementXML("Effects", RootElement);
  XML.WriteInteger(effects, "ElCount", int64_t(EffectsCount()) - 1);
  for (int i = 0; i < EffectsCount(); ++i) {
    const std::string n = std::to_string(i);
    TElementDocXML* info = XML.AddElementXML("ElInfo" + n, effects);
    XML.WriteString(info, "Elinfo_Type", EffTypeToStr(FImageEffects[size_t(i)]->EFType));
    TElementDocXML* el = XML.AddElementXML("El" + n, effects);
    FImageEffects[size_t(i)]->SaveToXML(XML, el);
  }
}

void TEffectsManager::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  if (Locked()) return;
  TElementDocXML* settings = XML.GetElementXML("Settings", RootElement);
  TElementDocXML* effects = settings ? XML.GetElementXML("Effects", settings) : XML.GetElementXML("Effects", nullptr);
  if (!effects) return;
  // The first child of each name, for lookups that stay linear in the size
  // of the document; and the highest index of an ElInfo<i> or El<i> present.
  std::unordered_map<std::string, TElementDocXML*> first;
  first.reserve(size_t(effects->Count()));
  int64_t lastIndex = 0;
  for (const auto& c : effects->Elements()) {
    first.emplace(c->Name, c.get());
    const std::string& nm = c->Name;
    const size_t digits = nm.rfind("ElInfo", 0) == 0 ? 6 : (nm.rfind("El", 0) == 0 ? 2 : 0);
    int64_t index = 0;
    if (digits && nm.size() > digits && nm.size() - digits < 10 && (nm[digits] != '0' || nm.size() == digits + 1) &&
        TryStrToInt64(std::string_view(nm).substr(digits), index) && index >= 0 &&
        nm.find_first_not_of("0123456789", digits) == std::string::npos)
      lastIndex = std::max(lastIndex, index);
  }
  auto child = [&](const std::string& name) -> TElementDocXML* {
    auto it = first.find(name);
    return it == first.end() ? nullptr : it->second;
  };
  // ElCount from a file is bounded by the effects the element holds: no
  // index past the last ElInfo<i> / El<i> present (an element without any
  // still holds effect 0, read with its defaults), and no more effects than
  // the element has elements in all, so that one child named with a huge
  // index cannot make the stack fill the gap below it with defaults.
  const int64_t elCount = XML.ReadInteger(effects, "ElCount", 0);
  int64_t elements = 0;
  for (std::vector<const TElementDocXML*> todo{effects}; !todo.empty();) {
    const TElementDocXML* e = todo.back();
    todo.pop_back();
    ++elements;
    for (const auto& c : e->Elements()) todo.push_back(c.get());
  }
  const int64_t n = std::min({elCount, lastIndex, elements - 1}) + 1;
  if (n > kMaxPresetEffects)
    throw ETooManyEffects(uitext::FormatText(uitext::files::kTooManyEffects, std::to_string(kMaxPresetEffects)));
  FImageEffects.clear();
  for (int64_t i = 0; i < n; ++i) {
    const std::string idx = std::to_string(i);
    TElementDocXML* info = child("ElInfo" + idx);
    const TEffTypes kind = StrToEffType(XML.ReadString(info, "Elinfo_Type", ""));
    FImageEffects.push_back(CreateEffect(kind));
    FImageEffects.back()->LoadFromXML(XML, child("El" + idx));
  }
}

void TEffectsManager::SavePresetToFile(const std::string& FileName) {
  // The file is written whole under a temporary name in the same folder and
  // renamed into place, so a failure leaves the old preset (or none).
  vx::TAtomicFile out;
  auto fail = [&]() {
    const std::string reason = out.Status().Reason();
    out.Abandon();
    return EStreamError("Cannot create file \"" + FileName + "\"." + (reason.empty() ? "" : " " + reason));
  };
  if (!out.Open(FileName)) throw fail();
  {
    TProjectFile file;
    file.SetFileName(out.TempPath());
    file.OpenFile(false);
    try {
      TElementDocXML* root = file.AddElementXML("Settings", nullptr);
      SaveToXML(file, root);
    } catch (const EStreamError&) {
      throw;
    } catch (const std::exception&) {
      // An effect that fails to describe itself: what was built is written.
    }
    file.FlushXML();
    file.CloseFile();
  }
  if (!out.Commit()) throw fail();
}

void TEffectsManager::LoadPresetFromFile(const std::string& FileName) {
  if (!vx::FileExists(FileName) || Locked()) return;
  CurrentPresetPath = FileName;
  TProjectFile file;
  file.SetFileName(FileName);
  file.OpenFile(true);
  // A container holding some other document (or only the XML declaration)
  // is no preset: loading it would silently give an empty stack.
  const TElementDocXML* root = file.GetRoot();
  if (!root || root->Name != "Settings")
    throw std::runtime_error(std::string(uitext::files::kNotAPreset) + " " + FileName);
  try {
    LoadFromXML(file, file.GetRoot());
  } catch (const ETooManyEffects& e) {
    throw ETooManyEffects(std::string(e.what()) + " " + FileName);
  } catch (const std::exception&) {
    // The stack keeps the effects read so far.
  }
}

std::string TEffectsManager::SaveToString() {
  TProjectFile file;
  try {
    TElementDocXML* root = file.AddElementXML("Settings", nullptr);
    SaveToXML(file, root);
  } catch (const std::exception&) {
  }
  return ReplaceAll(ReplaceAll(file.XML.AsString(), "<", "&#60;"), ">", "&#62;");
}

void TEffectsManager::LoadFromString(const std::string& Str) {
  if (Locked()) return;
  try {
    TProjectFile file;
    file.XML.LoadFromString(ReplaceAll(ReplaceAll(Str, "&#60;", "<"), "&#62;", ">"));
    LoadFromXML(file, file.GetRoot());
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------------------
// The shipped presets

std::string TEffectsManager::PresetsFolder() { return ProgramPath("Data/Presets/"); }

// ---------------------------------------------------------------------------
// Render pipeline

namespace {

// The properties of `from` without its pixels.
TBitmap32 DrawPropertiesOf(const TBitmap32& from) {
  TBitmap32 props;
  props.AssignDrawProperties(from);
  return props;
}

// Whether the effect draws: enabled and of a strength in 1..255.
bool Draws(const TImageEffect& e) { return e.Enabled && e.MasterAlpha >= 1 && e.MasterAlpha <= 255; }

// An effect's blend operation, 0 for none.
int BlendOf(const TImageEffect& effect) { return ValidBlend(effect.BlendingMode) ? effect.BlendingMode : 0; }

// The effect's strength applied to the bitmap it has drawn: below full
// strength (the mask kind excepted, whose strength is its own) the result is
// blended over the image at that strength.  Whether it was.
bool ApplyStrength(TBitmap32& b, const TImageEffect& effect) {
  const bool partial = effect.MasterAlpha < 255 && effect.EFType != eftNewCoolMaskEffect;
  if (partial) {
    b.DrawMode = TDrawMode::dmBlend;
    b.ResetClipRect();
    b.MasterAlpha = uint32_t(effect.MasterAlpha);
  }
  return partial;
}

// What follows an effect for rows [top, top + rows) of the render, whose
// results the effect left in rows [from, from + rows) of b: the merge over
// the render as it was (blend, 0 for none), then the draw into the render
// with b's draw settings (the strength applied), the render's alpha reset
// first (and b's too when partial) — the whole-image steps of OnPaint, row
// by row.  `scratch` holds the width in pixels.
void FinishEffectRows(TBitmap32& render, int top, TBitmap32& b, int from, int rows, int blend, bool partial,
                      TColor32* scratch) {
  const int w = render.Width();
  const bool opaque = b.DrawMode == TDrawMode::dmOpaque;
  const TDrawSettings s = DrawSettingsOf(b);
  for (int i = 0; i < rows; ++i) {
    TColor32* d = render.ScanLine(top + i);
    TColor32* p = b.ScanLine(from + i);
    if (blend) MergeLayerRowOnto(blend, d, p, w, top + i, scratch);
    if (opaque) {
      std::memcpy(d, p, size_t(w) * sizeof(TColor32));
      continue;
    }
    SetRowAlpha(d, w, 255);
    if (partial) SetRowAlpha(p, w, 255);
    CombineRow(p, d, w, s);
  }
}

// Rows [fromRow, fromRow + rows) of src into rows from toRow of dst (both of
// one width), over the pool.
void CopyRows(TBitmap32& dst, int toRow, const TBitmap32& src, int fromRow, int rows) {
  const int w = src.Width();
  ForEachRowBand(0, rows, w, [&](int lo, int hi) {
    std::memcpy(dst.ScanLine(toRow + lo), src.ScanLine(fromRow + lo), size_t(hi - lo) * size_t(w) * sizeof(TColor32));
  });
}

// An effect drawn strip by strip has to leave its strip as the whole-image
// steps expect it: of its size and not drawn by a callback.
void CheckStrip(const TBitmap32& strip, int w, int h, const TImageEffect& effect) {
  if (strip.Width() != w || strip.Height() != h || strip.DrawMode == TDrawMode::dmCustom)
    throw std::logic_error("effect " + effect.ClassName() + " declares a reach but resized its strip or drew it by a callback");
}

// The pixel-wise strips: about this many bytes each, so that a strip and
// the render's rows under it stay in the cache through a run of effects.
constexpr int kPixelwiseStripBytes = 128 * 1024;
// The rows a band of an effect with a reach keeps: its margins add at most
// a quarter, and the band stays a fraction of a large image.
constexpr int64_t kBandBytes = 32 << 20;
std::atomic<bool> gStrips{true};
std::atomic<int> gStripBytes{kPixelwiseStripBytes};
std::atomic<int64_t> gBandBytes{kBandBytes};

int StripRows(int width) { return std::max(1, gStripBytes.load() / (std::max(width, 1) * 4)); }
int BandRows(int width, int reach) {
  return int(std::max<int64_t>(8 * int64_t(reach), gBandBytes.load() / (int64_t(std::max(width, 1)) * 4)));
}

// Row y of a render of the bitmap's size drawn into the bitmap inside
// `clip` with `s`, the render's alpha reset first: one row of the last step
// of a kept render.
void DrawRenderRow(TBitmap32& render, TBitmap32& bitmap, int y, const TRect& clip, const TDrawSettings& s) {
  TColor32* src = render.ScanLine(y);
  SetRowAlpha(src, render.Width(), 255);
  if (y >= clip.Top && y < clip.Bottom && clip.Left < clip.Right)
    CombineRow(src + clip.Left, bitmap.ScanLine(y) + clip.Left, clip.Width(), s);
}

// FinishEffectRows for rows [y0, y1) of the render over the pool, b's rows
// `top` rows above the render's (0 when b is of the render's size).
void FinishEffectRowsPooled(TBitmap32& render, int y0, int y1, TBitmap32& b, int top, int blend, bool partial) {
  const int w = render.Width();
  ForEachRowBand(y0, y1, int64_t(w) * (blend ? 4 : 2), [&](int lo, int hi) {
    std::vector<TColor32> scratch(blend ? static_cast<size_t>(w) : 0);
    FinishEffectRows(render, lo, b, lo - top, hi - lo, blend, partial, scratch.data());
  });
}

}  // namespace

void SetRenderStrips(bool enabled, int stripBytes, int64_t bandBytes) {
  gStrips = enabled;
  gStripBytes = stripBytes > 0 ? stripBytes : kPixelwiseStripBytes;
  gBandBytes = bandBytes > 0 ? bandBytes : kBandBytes;
}

bool TEffectsManager::OnPaint(TBitmap32& Bitmap32, const TRenderContext& Context) {
  if (Context.Cancelled()) return false;
  // The render is made in a working bitmap and becomes the kept render only
  // when it is finished, so a cancelled one changes nothing.  The working
  // bitmaps live as long as the stack: a render of the size of the last one
  // allocates nothing, and a render leaves them fit for the next whatever
  // point it stopped at (each effect starts from a fresh copy).
  //
  // A render that is not kept, drawn at full strength over the whole
  // bitmap, would give the bitmap the render's pixels with alpha 255: it is
  // made in the bitmap itself (its draw properties put back afterwards).
  const bool inPlace = !Context.KeepRender && OverallMasterAlpha() == 255 && FEffectRect.IsEmpty() &&
                       Bitmap32.ClipRect() == Bitmap32.BoundsRect() && !Bitmap32.Empty();
  if (!Context.KeepRender) {
    FRenderImage = TBitmap32();
    FWorkRender = TBitmap32();
  }
  const TBitmap32 bitmapProps = DrawPropertiesOf(Bitmap32);
  TBitmap32& render = inPlace ? Bitmap32 : FWorkRender;
  TBitmap32& b = FWorkEffect;
  const size_t count = FImageEffects.size();
  const TPoint size{Bitmap32.Width(), Bitmap32.Height()};
  auto reachOf = [&](const TImageEffect& e) { return Bitmap32.Empty() || !gStrips ? -1 : e.StripReach(size, Context); };
  // The first effect that draws and the end of the last one.
  size_t firstDraw = count, endDraw = 0;
  for (size_t i = 0; i < count; ++i)
    if (Draws(*FImageEffects[i])) {
      firstDraw = std::min(firstDraw, i);
      endDraw = i + 1;
    }
  // When the first effect starts a run of row-wise effects, the run copies
  // the bitmap's rows into the render strip by strip.
  const bool copyInRun = !inPlace && firstDraw < count && reachOf(*FImageEffects[firstDraw]) == 0;
  if (copyInRun) {
    if (!render.SameSize(Bitmap32)) {
      render = TBitmap32();
      render.SetSize(Bitmap32.Width(), Bitmap32.Height());
    }
    render.AssignDrawProperties(Bitmap32);
  } else if (!inPlace) {
    CopyPixelsInto(render, Bitmap32);
  }
  render.ResetClipRect();
  // The clip rectangle the kept render is drawn in.
  const TRect drawClip = FEffectRect.IsEmpty() ? Bitmap32.ClipRect() : IntersectRect(FEffectRect, Bitmap32.BoundsRect());
  bool result = false, drawn = false, opaqueMade = false;
  for (size_t i = 0; i < count; ++i) {
    TImageEffect& effect = *FImageEffects[i];
    if (!effect.Enabled) continue;
    result = true;
    if (Context.Cancelled()) return false;
    if (!Draws(effect)) continue;
    const int reach = reachOf(effect);
    if (reach == 0) {
      // This effect and the row-wise ones after it (or those left out) in
      // one run over the strips.
      size_t last = i + 1;
      while (last < count && (!Draws(*FImageEffects[last]) || reachOf(*FImageEffects[last]) == 0)) ++last;
      TRunEnds ends;
      if (i == firstDraw && copyInRun) ends.CopyFrom = &Bitmap32;
      // The run that ends the render also makes its last step, strip by
      // strip: the alpha of a render made in the bitmap, or the draw of the
      // kept render into the bitmap.  A render that can be cancelled draws
      // into the bitmap only once it is whole.
      if (last >= endDraw && inPlace) ends.OpaqueAfter = opaqueMade = true;
      if (last >= endDraw && !inPlace && !Context.Cancel) {
        TBitmap32 props = DrawPropertiesOf(render);
        props.MasterAlpha = OverallMasterAlpha();
        props.DrawMode = TDrawMode::dmBlend;
        ends.DrawInto = &Bitmap32;
        ends.Draw = DrawSettingsOf(props);
        ends.DrawClip = drawClip;
        drawn = true;
      }
      RenderPixelwiseRun(render, i, last, ends, Context);
      i = last - 1;
      continue;
    }
    if (reach > 0 && BandRows(render.Width(), reach) < render.Height()) {
      RenderInBands(render, effect, reach, Context);
      continue;
    }
    const TRect whole = render.BoundsRect();
    CopyPixelsInto(b, render);
    effect.OnPaint32(b, Context);
    if (ValidBlend(effect.BlendingMode)) {
      // The result laid as the upper layer over the image before the effect;
      // b takes the merged pixels and keeps the draw settings the effect left.
      if (b.SameSize(render)) {
        MergeLayerOnto(render, b, effect.BlendingMode);
      } else {
        TBitmap32 lower = render;
        MergeLayerInto(lower, b, effect.BlendingMode, 255);
        lower.AssignDrawProperties(b);
        b = std::move(lower);
      }
    }
    const bool partial = ApplyStrength(b, effect);
    render.MasterAlpha = 255;
    if (!b.SameSize(render) || b.DrawMode == TDrawMode::dmCustom) {
      // Stretched, or combined by a callback in pixel order: the plain steps.
      if (partial) b.ResetAlpha();
      render.ResetAlpha();
      render.Draw(whole, b.BoundsRect(), b);
    } else if (b.DrawMode == TDrawMode::dmOpaque) {
      // An opaque result of the same size replaces every pixel, alpha
      // included: the buffers change places instead of a copy.
      const TBitmap32 props = DrawPropertiesOf(render);
      std::swap(render, b);
      render.AssignDrawProperties(props);
      render.ResetClipRect();
    } else {
      FinishEffectRowsPooled(render, 0, render.Height(), b, 0, 0, partial);  // merged already
    }
  }
  if (Context.Cancelled()) return false;
  // A render that is not kept needs its working bitmaps no longer: the
  // memory goes back before the caller writes the result out.
  if (!Context.KeepRender) {
    FWorkEffect = FBand = FBandCarry = TBitmap32();
    FStrips.clear();
  }
  if (inPlace) {
    if (!opaqueMade)
      ForEachRowBand(0, Bitmap32.Height(), Bitmap32.Width() / 4,
                     [&](int lo, int hi) { SetRowAlpha(Bitmap32.ScanLine(lo), (hi - lo) * Bitmap32.Width(), 255); });
    Bitmap32.AssignDrawProperties(bitmapProps);
    DrawFrame(Bitmap32, Bitmap32.BoundsRect(), Context);
    Bitmap32.DrawMode = TDrawMode::dmBlend;
    return result;
  }
  // The finished render is kept; the kept one before it becomes the
  // working bitmap of the next render.
  std::swap(FRenderImage, FWorkRender);
  if (!FEffectRect.IsEmpty()) Bitmap32.SetClipRect(FEffectRect);
  DrawKeptRender(Bitmap32, Context, drawn);
  Bitmap32.DrawMode = TDrawMode::dmBlend;
  if (!Context.KeepRender) FRenderImage = FWorkRender = TBitmap32();
  return result;
}

void TEffectsManager::RenderPixelwiseRun(TBitmap32& render, size_t first, size_t last, const TRunEnds& ends,
                                         const TRenderContext& Context) {
  // The draw properties each effect's copy starts with in the whole-image
  // steps: the render's, whose master alpha is 255 after the first effect.
  std::vector<TImageEffect*> run;
  std::vector<TBitmap32> props;
  for (size_t i = first; i < last; ++i) {
    TImageEffect& e = *FImageEffects[i];
    if (!Draws(e)) continue;
    run.push_back(&e);
    props.push_back(DrawPropertiesOf(render));
    render.MasterAlpha = 255;
  }
  if (run.empty()) return;
  const int w = render.Width(), h = render.Height();
  const size_t rowBytes = size_t(w) * sizeof(TColor32);
  const int stripRows = std::min(StripRows(w), h);
  const int bands = RowBandCount(h, int64_t(w) * 4 * int64_t(run.size()), 2 * ThreadPoolSize());
  if (FStrips.size() < size_t(bands)) FStrips.resize(size_t(bands));
  ForEachCountedRowBand(0, h, bands, [&](int band, int lo, int hi) {
    TBitmap32& strip = FStrips[size_t(band)];
    std::vector<TColor32> scratch(static_cast<size_t>(w));
    for (int y = lo; y < hi && !Context.Cancelled(); y += stripRows) {
      const int rows = std::min(stripRows, hi - y);
      const size_t bytes = size_t(rows) * rowBytes;
      if (strip.Width() != w || strip.Height() != rows) strip.SetSize(w, rows);
      // stripCurrent: the strip holds the render's rows as they are;
      // renderBehind: the render's rows are still to be given the strip's.
      // An opaque result without a blend replaces the rows whole, so it
      // stays in the strip until a step reads the render's rows.
      bool stripCurrent = false, renderBehind = false;
      if (ends.CopyFrom) {
        std::memcpy(strip.Bits(), ends.CopyFrom->ScanLine(y), bytes);
        stripCurrent = renderBehind = true;
      }
      for (size_t k = 0; k < run.size(); ++k) {
        TImageEffect& e = *run[k];
        if (renderBehind) {
          std::memcpy(render.ScanLine(y), strip.Bits(), bytes);
          renderBehind = false;
        } else if (!stripCurrent) {
          std::memcpy(strip.Bits(), render.ScanLine(y), bytes);
        }
        strip.AssignDrawProperties(props[k]);
        strip.ResetClipRect();
        e.OnPaint32(strip, Context);
        CheckStrip(strip, w, rows, e);
        const bool partial = ApplyStrength(strip, e);
        const int blend = BlendOf(e);
        const bool opaque = strip.DrawMode == TDrawMode::dmOpaque;
        renderBehind = !blend && opaque;
        if (!renderBehind) FinishEffectRows(render, y, strip, 0, rows, blend, partial, scratch.data());
        stripCurrent = opaque;  // then the render's rows are (or are to be) the strip's
      }
      if (renderBehind) std::memcpy(render.ScanLine(y), strip.Bits(), bytes);
      if (ends.OpaqueAfter) SetRowAlpha(render.ScanLine(y), rows * w, 255);
      if (ends.DrawInto)
        for (int r = y; r < y + rows; ++r) DrawRenderRow(render, *ends.DrawInto, r, ends.DrawClip, ends.Draw);
    }
  });
}

void TEffectsManager::RenderInBands(TBitmap32& render, TImageEffect& effect, int reach, const TRenderContext& Context) {
  const int w = render.Width(), h = render.Height();
  const int keep = BandRows(w, reach);
  const TBitmap32 props = DrawPropertiesOf(render);
  render.MasterAlpha = 255;
  const int blend = BlendOf(effect);
  // Bands from the top: each band's effect reads `reach` rows above it that
  // the band before has already replaced in the render, so those rows, as
  // they were, are carried over from the band before.
  for (int y0 = 0; y0 < h && !Context.Cancelled(); y0 += keep) {
    const int y1 = std::min(h, y0 + keep);
    const int top = std::max(0, y0 - reach), bottom = std::min(h, y1 + reach);
    if (FBand.Width() != w || FBand.Height() != bottom - top) FBand.SetSize(w, bottom - top);
    CopyRows(FBand, 0, FBandCarry, 0, y0 - top);
    CopyRows(FBand, y0 - top, render, y0, bottom - y0);
    if (y1 < h) {
      const int next = y1 - reach;  // keep > reach: inside this band
      if (FBandCarry.Width() != w || FBandCarry.Height() != reach) FBandCarry.SetSize(w, reach);
      CopyRows(FBandCarry, 0, FBand, next - top, reach);
    }
    FBand.AssignDrawProperties(props);
    FBand.ResetClipRect();
    effect.OnPaint32(FBand, Context);
    CheckStrip(FBand, w, bottom - top, effect);
    const bool partial = ApplyStrength(FBand, effect);
    FinishEffectRowsPooled(render, y0, y1, FBand, top, blend, partial);
  }
}

uint32_t TEffectsManager::OverallMasterAlpha() const {
  const int percent = FAlpha < 0 ? 0 : (FAlpha > 100 ? 100 : FAlpha);
  return uint32_t(RoundHalfEven(percent * 255 / 100.0));
}

void TEffectsManager::DrawEffects(TBitmap32& Bitmap32, const TRenderContext& Context) {
  DrawKeptRender(Bitmap32, Context);
}

void TEffectsManager::DrawKeptRender(TBitmap32& Bitmap32, const TRenderContext& Context, bool pixelsDrawn) {
  FRenderImage.MasterAlpha = OverallMasterAlpha();
  FRenderImage.ResetClipRect();
  FRenderImage.DrawMode = TDrawMode::dmBlend;
  if (!pixelsDrawn && (!FRenderImage.SameSize(Bitmap32) || FRenderImage.Empty())) {
    FRenderImage.ResetAlpha();
    Bitmap32.Draw(Bitmap32.BoundsRect(), FRenderImage.BoundsRect(), FRenderImage);
  } else if (!pixelsDrawn) {
    // The alpha reset of the kept render and its draw inside the bitmap's
    // clip rectangle in one pass over the rows.
    const TDrawSettings s = DrawSettingsOf(FRenderImage);
    const TRect clip = Bitmap32.ClipRect();
    ForEachRowBand(0, FRenderImage.Height(), int64_t(FRenderImage.Width()) * 2, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) DrawRenderRow(FRenderImage, Bitmap32, y, clip, s);
    });
  }
  DrawFrame(Bitmap32, Bitmap32.BoundsRect(), Context);
}

void TEffectsManager::DrawFrame(TBitmap32& Bitmap32, const TRect& DstRect, const TRenderContext& Context) {
  if (BorderImagePath.empty()) return;
  TBitmap32 frame;
  // A frame that cannot be read is reported as a missing one is; the image
  // stays without it.
  if (!vx::FileExists(BorderImagePath) || !Context.Loader().ReadPicture(BorderImagePath, frame)) {
    Context.Report("", std::string(uitext::main::kFileNotFound) + " " + BorderImagePath);
    return;
  }
  const bool imageLandscape = Bitmap32.Height() < Bitmap32.Width();
  const bool frameLandscape = frame.Height() < frame.Width();
  const bool framePortrait = frame.Width() < frame.Height();
  // A square frame is never turned; a square image counts as upright.
  if ((imageLandscape && framePortrait) || (!imageLandscape && frameLandscape)) frame.Rotate90();
  frame.Resampler = TResamplerKind::rkLinear;
  frame.DrawMode = TDrawMode::dmBlend;
  const TRect dst = CenterRectToAspect(DstRect, Bitmap32.Width(), Bitmap32.Height());
  Bitmap32.Draw(dst, frame.BoundsRect(), frame);
}

void TEffectsManager::GetPreview(const TBitmap32* Photo, TBitmap32& Img, int W, int H,
                                 const TRenderContext& Context) {
  if (W == -1 && H == -1) W = H = 160;
  if (!Photo || Photo->Empty()) {
    Img.SetSize(0, 0);
    return;
  }
  ResizeBitmap32(Photo, &Img, W, true, H);
  OnPaint(Img, Context);
}

bool TEffectsManager::SavePreview(const TBitmap32* Photo, const std::string& SaveTo, int W, int H,
                                  const TRenderContext& Context) {
  TBitmap32 img;
  GetPreview(Photo, img, W, H, Context);
  if (img.Empty()) return false;
  return SaveBitmap32ToFile(&img, SaveTo, -1).Ok();
}

}  // namespace vx
