/*
 * Turns a colour list into a 256-entry ramp, paints a style's pattern from it, turns that pattern
 * by the angle if there is one and stretches it over the target bitmap. The data class records its
 * changes for undo and stores the colours as the text of its XML element. The file class adds a
 * name whose setting loads the gradient, and since a gradient file may itself name another, loads
 * can nest. Two file-level variables follow that nesting: each load counts itself in and out, and
 * the outermost one settles whether the whole chain failed.
 */
#include "nox/NoxGradient.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxManagerFolder.h"
#include "nox/NoxProps.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Gradient.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace nox {

// ------------------------------------------------------------ ramp, pattern

TNoxGradientRamp BuildNoxGradientRamp(const TArrayOfColor32& Colors, float Shift) {
  // Zero-filled, so an empty list answers 256 entries of transparent black.
  TNoxGradientRamp ramp{};
  if (Colors.empty()) return ramp;
  const int count = int(Colors.size());
  for (int i = 0; i < 256; ++i) {
    const float t = float(i) / 256.0f * Shift;
    if (!(t < 1)) {  // NaN counts as the end
      ramp[size_t(i)] = Colors.back();
      continue;
    }
    // A Shift of 0 or below brings every entry here, giving a ramp of the first colour alone.
    if (t <= 0) {
      ramp[size_t(i)] = Colors.front();
      continue;
    }
    // With three colours and Shift 1, entry 64 has t = 0.25, p = 0.5, k = 0 and f = 0.5, halfway
    // between the first two. Entry 255 has p of about 1.99, so the last colour is not quite
    // reached. A single colour gives p = 0 and blends with itself.
    const double p = double(t) * (count - 1);
    const int k = std::min(vx::Trunc(p), count - 1);
    const double f = p - k;
    const TColor32 a = Colors[size_t(k)], b = Colors[size_t(std::min(k + 1, count - 1))];
    TColor32 c = 0;
    // Alpha is blended like the other channels, without weighting them by it. Halfway between 0
    // and 255 is 127.5, cut to 127.
    for (int sh = 0; sh < 32; sh += 8) {
      const double v = (1 - f) * double((a >> sh) & 0xFF) + f * double((b >> sh) & 0xFF);
      c |= TColor32(std::clamp(vx::Trunc(v), 0, 255)) << sh;
    }
    ramp[size_t(i)] = c;
  }
  return ramp;
}

bool RenderNoxGradientPattern(TNoxGradientStyle Style, const TNoxGradientRamp& Ramp, vx::TBitmap32& Pattern) {
  // Both failure tests come before SetSize, so a refused call leaves Pattern untouched.
  if (Style < 0 || Style >= kNoxGradientStyleCount) return false;
  // Style k is renderer k + 1 of the shared set (which counts a custom
  // style first).
  const auto core = vx::TGradientStyle(int(Style) + 1);
  const vx::TPatternSize sz = vx::GradientPatternSize(core);
  if (sz.Width <= 0 || sz.Height <= 0) return false;
  Pattern.SetSize(sz.Width, sz.Height);
  for (int y = 0; y < sz.Height; ++y) {
    TColor32* row = Pattern.ScanLine(y);
    for (int x = 0; x < sz.Width; ++x)
      row[x] = Ramp[size_t(vx::GradientPatternIndex(core, x, y, vx::TRadialDistance::Truncated))];
  }
  return true;
}

std::string GradientColorsToText(const TArrayOfColor32& Colors) {
  std::string s;
  // Ten characters per colour: the "$", eight digits and the ";".
  s.reserve(Colors.size() * 10);
  for (TColor32 c : Colors) s += ColorToText(c) + ";";
  return s;
}

bool GradientColorsFromText(const std::string& Text, TArrayOfColor32& Colors) {
  // Colours are gathered here and moved out only at the end, so a failed parse leaves the caller's
  // list as it was. HistoryAction depends on this when it passes mColors directly.
  TArrayOfColor32 out;
  size_t pos = 0;
  // The test includes Text.size() so that a last part without ";" needs no special case. For
  // "$FF000000;" the second round starts at 10, finds an empty part, skips it and moves to 11,
  // which ends the loop.
  while (pos <= Text.size()) {
    size_t end = Text.find(';', pos);
    if (end == std::string::npos) end = Text.size();
    std::string part = Text.substr(pos, end - pos);
    pos = end + 1;
    if (part.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    int64_t v;
    if (!ParseInt64(part, v)) return false;
    if (out.size() >= kMaxGradientColors) return false;
    // Only the low 32 bits are kept, so $1FF000000 becomes $FF000000.
    out.push_back(TColor32(uint64_t(v)));
  }
  Colors = std::move(out);
  return true;
}

namespace {

// Samples the pattern at a real position with wrapped pixel access.
inline int Wrap(int v, int n) {
  // The remainder takes the sign of v: for v = -1 and n = 10 it is -1, which becomes 9, the last
  // pixel. n must be above 0.
  int m = v % n;
  return m < 0 ? m + n : m;
}

TColor32 SampleWrapped(const vx::TBitmap32& P, double u, double v, bool linear) {
  const int w = P.Width(), h = P.Height();
  // Floor, not a plain cast, because a cast would send -0.3 to pixel 0 instead of the wrapped last
  // one.
  if (!linear) return P.Pixel(Wrap(int(std::floor(u)), w), Wrap(int(std::floor(v)), h));
  // Pixel centres lie at half positions, so after this shift u = 0.5 falls exactly on pixel 0 with
  // no share of its neighbour.
  u -= 0.5;
  v -= 0.5;
  const double fu = std::floor(u), fv = std::floor(v);
  const int x0 = int(fu), y0 = int(fv);
  // Weights run from 0 to 256 inclusive; 256 gives the neighbour everything, so rounding up needs
  // no carry into x0 or y0.
  const uint32_t fx = uint32_t(vx::RoundHalfEven((u - fu) * 256)), fy = uint32_t(vx::RoundHalfEven((v - fv) * 256));
  const TColor32 c00 = P.Pixel(Wrap(x0, w), Wrap(y0, h)), c10 = P.Pixel(Wrap(x0 + 1, w), Wrap(y0, h));
  const TColor32 c01 = P.Pixel(Wrap(x0, w), Wrap(y0 + 1, h)), c11 = P.Pixel(Wrap(x0 + 1, w), Wrap(y0 + 1, h));
  TColor32 out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    // The four weights add up to 65536, and adding 32768 before the shift rounds to nearest. For
    // c00 = 0, c10 = 255, fx = 128 and fy = 0 the sum is 8355840, or 127.5, which gives 128.
    const uint64_t s = uint64_t((c00 >> sh) & 0xFF) * (256 - fx) * (256 - fy) +
                       uint64_t((c10 >> sh) & 0xFF) * fx * (256 - fy) + uint64_t((c01 >> sh) & 0xFF) * (256 - fx) * fy +
                       uint64_t((c11 >> sh) & 0xFF) * fx * fy;
    out |= TColor32(((s + 32768) >> 16) & 0xFF) << sh;
  }
  return out;
}

// The pattern turned by Angle degrees about its centre into a bitmap of the
// turned bounds.
bool TurnPattern(const vx::TBitmap32& Pattern, float Angle, vx::TBitmap32& Turned) {
  const double pw = Pattern.Width(), ph = Pattern.Height();
  vx::TAffineTransformation t;
  t.Rotate(pw / 2, ph / 2, Angle);
  const TFloatRect b = t.GetTransformedBounds(TFloatRect{0, 0, pw, ph});
  // Moves the turned bounds to start at 0, 0, so it has to follow the bounds' calculation. A 100
  // by 20 pattern turned by 90 degrees needs a bitmap of 20 by 100.
  t.Translate(-b.Left, -b.Top);
  vx::TAffineTransformation inv;
  // Pixels are fetched backwards, from target to pattern, so each target pixel gets a value and no
  // holes appear.
  if (!t.Invert(inv)) return false;
  if (!NoxSetBitmapSize(Turned, vx::RoundHalfEven(b.Width()), vx::RoundHalfEven(b.Height())) || Turned.Empty())
    return false;
  const bool linear =
      Pattern.Resampler == vx::TResamplerKind::rkLinear || Pattern.Resampler == vx::TResamplerKind::rkKernel;
  for (int y = 0; y < Turned.Height(); ++y) {
    TColor32* row = Turned.ScanLine(y);
    for (int x = 0; x < Turned.Width(); ++x) {
      // Near the corners of the turned bounds this position lies outside the pattern.
      // SampleWrapped repeats the pattern there, which is why a turned gradient still fills its
      // rectangle.
      const vx::TFloatPoint q = inv.Transform(vx::TFloatPoint{x + 0.5, y + 0.5});
      row[x] = SampleWrapped(Pattern, q.X, q.Y, linear);
    }
  }
  return true;
}

TNoxGradientStyle StyleOf(int v) {
  return v >= 0 && v < kNoxGradientStyleCount ? TNoxGradientStyle(v) : gsLinearH;
}

}  // namespace

// ---------------------------------------------------------- TNoxGradientData

void TNoxGradientData::Construct() {
  inherited::Construct();
  mColors.clear();
  mStyle = gsLinearH;
  mShift = 1;
  mAngle = 0;
  mReverse = false;
}

void TNoxGradientData::DoSetColors(const TArrayOfColor32& NewValue, const TArrayOfColor32& OldValue) {
  // NewValue may be this object's own list, as in SetColors(Colors()), and OldValue normally is
  // mColors, so the old text must be recorded before the assignment.
  const TArrayOfColor32 nv = NewValue;
  TNoxUpdateBatch batch(this);
  Record("Colors", ToVariant(GradientColorsToText(nv)), ToVariant(GradientColorsToText(OldValue)));
  mColors = nv;
}

void TNoxGradientData::DoSetStyle(TNoxGradientStyle NewValue, TNoxGradientStyle OldValue) {
  SetProp("Style", mStyle, NewValue, OldValue);
}

void TNoxGradientData::DoSetShift(float NewValue, float OldValue) { SetProp("Shift", mShift, NewValue, OldValue); }
void TNoxGradientData::DoSetAngle(float NewValue, float OldValue) { SetProp("Angle", mAngle, NewValue, OldValue); }
void TNoxGradientData::DoSetReverse(bool NewValue, bool OldValue) {
  SetProp("Reverse", mReverse, NewValue, OldValue);
}

void TNoxGradientData::Empty() {
  try {
    // The step makes the five changes one undo entry. It is opened before the batch and so closes
    // after it. SetColors does not compare, so even an already empty gradient records a change.
    const TNoxHistoryStep step(History, this);
    TNoxUpdateBatch batch(this);
    SetColors({});
    SetStyle(gsLinearH);
    SetShift(1);
    SetAngle(0);
    SetReverse(false);
  } catch (const std::exception&) {
    // The reset stops where it failed; nothing raises out of it.
  }
}

int TNoxGradientData::AddColor() {
  // The change is made on a copy, so mColors still holds the old list when DoSetColors records it.
  TArrayOfColor32 c = mColors;
  c.push_back(0);
  SetColors(c);
  return int(mColors.size()) - 1;
}

int TNoxGradientData::AddColor(uint8_t R, uint8_t G, uint8_t B) {
  TArrayOfColor32 c = mColors;
  c.push_back(vx::Color32(R, G, B, 255));
  SetColors(c);
  return int(mColors.size()) - 1;
}

void TNoxGradientData::RemoveColor(int Id) {
  if (mColors.empty()) return;
  TArrayOfColor32 c = mColors;
  // The sign is tested before the cast, since -1 as size_t would be huge and pick the last colour.
  // With three colours, Id 7 removes index 2.
  size_t i = Id < 0 ? 0 : std::min(size_t(Id), c.size() - 1);
  c.erase(c.begin() + std::ptrdiff_t(i));
  SetColors(c);
}

bool TNoxGradientData::DrawCovering(vx::TBitmap32& Buffer) {
  if (Buffer.Empty() || mColors.size() < 2) return false;
  try {
    TArrayOfColor32 colors = mColors;
    // The list is reversed, not the ramp: with Shift 2 the flat second half then shows the colour
    // stored first.
    if (mReverse) std::reverse(colors.begin(), colors.end());
    const TNoxGradientRamp ramp = BuildNoxGradientRamp(colors, mShift);
    vx::TBitmap32 pattern;  // drawn opaque
    CopyResampler(pattern, Buffer);
    if (!RenderNoxGradientPattern(mStyle, ramp, pattern)) return false;
    // A narrower clip leaves some pixels as they were, so the answer is false although drawing
    // took place. Callers must not read false as "nothing drawn".
    const bool whole = Buffer.ClipRect() == Buffer.BoundsRect();
    if (mAngle == 0) {
      Buffer.Draw(Buffer.BoundsRect(), pattern.BoundsRect(), pattern);
      return whole;
    }
    vx::TBitmap32 turned;
    if (!TurnPattern(pattern, mAngle, turned)) return false;
    // The turned bitmap is a new one and needs the buffer's resampler too, as it is stretched to
    // the buffer's size next.
    CopyResampler(turned, Buffer);
    Buffer.Draw(Buffer.BoundsRect(), turned.BoundsRect(), turned);
    return whole;
  } catch (const std::exception&) {
    return false;
  }
}

// The colours are the element's text.
const auto& TNoxGradientData::Props() {
  using G = TNoxGradientData;
  static const auto rows =
      NoxProps(NoxProp("Style", &G::mStyle, gsLinearH, [](const G&, TNoxGradientStyle v) { return StyleOf(int(v)); }),
               NoxProp("Shift", &G::mShift, 1.0f), NoxProp("Angle", &G::mAngle, 0.0f),
               NoxProp("Reverse", &G::mReverse, false));
  return rows;
}

void TNoxGradientData::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxGradientData*>(From);
  // The colour list has no row in Props, so copying, undo, loading and saving each handle it by
  // hand.
  mColors = src->mColors;
  Props().Assign(*this, *src);
}

void TNoxGradientData::AfterChange() {
  // A changed gradient makes its owner redraw fully.
  if (UpdateLevel() > 0)
    if (auto* o2 = NoxCast<TNoxObject2>(Owner())) o2->SetUpdateLevel(2);
  inherited::AfterChange();
}

void TNoxGradientData::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  std::string colors;
  if (RestoreProp(Note, Action, "Colors", colors)) GradientColorsFromText(colors, mColors);
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxGradientData::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
  TArrayOfColor32 colors;
  // Empty text is valid and means no colours; a part that is no number fails the load, and mColors
  // keeps its earlier list.
  if (!GradientColorsFromText(Note.Text(), colors)) throw ENoxError("gradient colours are not numbers");
  mColors = std::move(colors);
}

void TNoxGradientData::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
  Note.SetText(GradientColorsToText(mColors));
}

// --------------------------------------------------------------- TNoxGradient

namespace {

// Gradient files being loaded inside one another, and whether the chain
// went deeper than allowed.
int gLoadDepth = 0;
// Set by the load that was refused, read by LoadNoteProp and Load on the way out, and cleared by
// the outermost load.
bool gChainTooDeep = false;

}  // namespace

void TNoxGradient::Construct() {
  inherited::Construct();
  mFileName.clear();
  mFileRefused = false;
}

void TNoxGradient::SetFileName(const std::string& v) {
  std::string name = ExtractFileTitle(v).empty() ? std::string() : v;
  if (name != mFileName) DoSetFileName(name, mFileName);
}

void TNoxGradient::DoSetFileName(const std::string& NewValue, const std::string& OldValue) {
  const std::string nv = NewValue;
  TNoxUpdateBatch batch(this);
  Record("FileName", ToVariant(nv), ToVariant(std::string(OldValue)));
  mFileName = nv;
  mFileRefused = false;
  // Recording stops only after the name change is noted, so history gets the name but not the
  // changes made by loading. Clearing the name loads nothing and leaves the colours in place.
  TNoxHistoryOff off(History);
  if (!mFileName.empty()) Load();
}

bool TNoxGradient::Load(const std::string& FileName, TNoxPacked* Pack) {
  const bool stored = FileName.empty();
  // A copy, because the file being read may itself carry a name and change mFileName through
  // LoadNoteProp.
  const std::string name = stored ? mFileName : FileName;
  // The refusal applies to the stored name only; a caller that passes a name explicitly gets past
  // this test.
  if (name.empty() || (stored && mFileRefused)) {
    Empty();
    return false;
  }
  // Depths 0 to 7 are let in, so eight loads may nest and a ninth is refused. This also ends files
  // that name each other in a circle.
  if (gLoadDepth >= kMaxFileDepth) {
    gChainTooDeep = true;
    Empty();
    return false;
  }
  ++gLoadDepth;
  bool ok;
  {
    // Counts down when the block ends, by an exception too, so the test for the outermost load
    // below sees the count without this call.
    TNoxFinally out([] { --gLoadDepth; });
    ok = TNoxPersistCore::Load(name, Pack);
  }
  if (gLoadDepth == 0) {
    if (gChainTooDeep) ok = false;
    gChainTooDeep = false;
  }
  if (!ok) Empty();
  return ok;
}

bool TNoxGradient::Save(const std::string& FileName, TNoxPacked* Pack) {
  const std::string name = FileName.empty() ? mFileName : FileName;
  if (name.empty()) return false;
  return TNoxPersistCore::Save(name, Pack);
}

void TNoxGradient::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxGradient*>(From);
  // The name is copied without loading, since the inherited call has already copied the colours.
  mFileName = src->mFileName;
  mFileRefused = src->mFileRefused;
}

void TNoxGradient::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  if (RestoreProp(Note, Action, "FileName", mFileName)) mFileRefused = false;
  inherited::HistoryAction(Action, Note);
}

void TNoxGradient::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  const std::string stored = Note.GetProperty("FileName", "");
  if (stored.empty()) return;
  std::string resolved;
  if (ResolveDocumentReference(NoxManagerFolder(), stored, fmffBase | fmffTemp, resolved)) {
    // Loading the named file replaces the colours the inherited call has just read from the note.
    SetFileName(resolved);
    // Files naming each other: the whole chain fails.
    if (gChainTooDeep) throw ENoxError("gradient files name each other too deeply");
  } else {
    // The field is set directly because SetFileName would open the file. The colours read from the
    // note stay in use.
    mFileName = resolved.empty() ? stored : resolved;
    mFileRefused = true;
  }
}

void TNoxGradient::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  // Colours are written even when a file name follows, which gives a document whose name is
  // refused something to show.
  inherited::SaveNoteProp(Note, Pack);
  if (mFileName.empty()) return;
  // A name the document could not resolve is written back as it was and
  // never packed: its file is not opened.
  std::string stored =
      mFileRefused ? mFileName : StoreFileReference(NoxManagerFolder(), mFileName, Pack, fmffBase);
  Note.SetProperty("FileName", stored, std::string());
}

void RegisterNoxGradientClasses() {
  static bool done = false;
  // Calls after the first do nothing, so each class is registered once from here.
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxGradientData::StaticClass());
  RegisterNoxClass(TNoxGradient::StaticClass());
}

}  // namespace nox
