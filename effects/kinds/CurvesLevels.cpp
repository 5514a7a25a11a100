#include "effects/kinds/CurvesLevels.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "effects/Convert.h"

namespace vx {

namespace {

std::string FoldAscii(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return s;
}

// The children of one element by name (A..Z folded), first match kept: the
// lookups of the typed readers, once per element instead of once per key.
class TKeyIndex {
 public:
  TKeyIndex(const TProjectFile& XML, TElementDocXML* el) {
    TElementDocXML* parent = el ? el : XML.GetRoot();
    if (!parent) return;
    map_.reserve(size_t(parent->Count()));
    for (const auto& c : parent->Elements()) map_.emplace(FoldAscii(c->Name), c.get());  // keeps the first
  }
  const TElementDocXML* Find(const std::string& name) const {
    auto it = map_.find(FoldAscii(name));
    return it == map_.end() ? nullptr : it->second;
  }
  int32_t Int32(const std::string& name, int32_t def) const {
    const TElementDocXML* e = Find(name);
    if (!e) return def;
    const int64_t v = StrToInt64Def(e->Text, def);
    return (v < INT32_MIN || v > INT32_MAX) ? def : int32_t(v);
  }
  bool Bool(const std::string& name, bool def) const {
    const TElementDocXML* e = Find(name);
    return e ? StrToBoolDef(e->Text, def) : def;
  }

 private:
  std::unordered_map<std::string, const TElementDocXML*> map_;
};

}  // namespace

// ---- kind 21 ------------------------------------------------------------------

TCurvesEffect::TCurvesEffect() {
  SetConstructorValues();
  ResetCurves();
}

// "Preload", then the curves record: "curve_type" + c, the points
// ("points" + c + p + k) and the 256-entry curves ("curve" + c + i).  The
// record's keys are read through one name index of the element, so loading
// stays linear in its size.
const TEffectDescriptor& TCurvesEffect::Describe() {
  using T = TCurvesEffect;
  static const TEffectDescriptor d = [] {
    TEffectParam record;
    record.Key = "curve_type";
    record.Write = [](const TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
      const TCurves& curves = static_cast<const T&>(e).FCurves;
      for (int c = 0; c < kCurveChannels; ++c) XML.WriteInteger(el, "curve_type" + std::to_string(c), curves.curve_type[c]);
      for (int c = 0; c < kCurveChannels; ++c)
        for (int p = 0; p < kCurvePoints; ++p)
          for (int k = 0; k < 2; ++k) XML.WriteInteger(el, PointKey(c, p, k), curves.points[c][p][k]);
      for (int c = 0; c < kCurveChannels; ++c)
        for (int i = 0; i < 256; ++i) XML.WriteInteger(el, CurveKey(c, i), curves.curve[c][i]);
    };
    record.Read = [](TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
      TCurves& curves = static_cast<T&>(e).FCurves;
      const TKeyIndex keys(XML, el);
      for (int c = 0; c < kCurveChannels; ++c) curves.curve_type[c] = keys.Int32("curve_type" + std::to_string(c), 0);
      for (int c = 0; c < kCurveChannels; ++c)
        for (int p = 0; p < kCurvePoints; ++p)
          for (int k = 0; k < 2; ++k) curves.points[c][p][k] = keys.Int32(PointKey(c, p, k), 0);
      // A curve entry is a byte; a stored value outside 0..255 is held to it.
      for (int c = 0; c < kCurveChannels; ++c)
        for (int i = 0; i < 256; ++i) curves.curve[c][i] = uint8_t(std::clamp(keys.Int32(CurveKey(c, i), 0), 0, 255));
    };
    record.Copy = [](TImageEffect& target, const TImageEffect& source) {
      static_cast<T&>(target).CopyCurvesFrom(static_cast<const T&>(source).FCurves);
    };
    return DescribeKind(eftCurvesEffect, "TCurvesEffect",
                        {Param<&T::FPreload>("Preload", false, true), std::move(record)});
  }();
  return d;
}

void TCurvesEffect::ResetCurves() {
  for (int ch = 0; ch < kCurveChannels; ++ch) curves_channel_reset(FCurves, ch);
}

void TCurvesEffect::CopyCurvesFrom(const TCurves& From) { CopyCurvesData(From, FCurves); }

void TCurvesEffect::Init(const TPoint&) {}

void TCurvesEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) {
  TGimpCurvesTool32 tool(Bitmap);
  CopyCurvesData(FCurves, tool.Curves());
  // The tool maps its own copy of the photo; mapping straight into the
  // bitmap and giving it the draw properties of a new bitmap is what
  // assigning a freshly mapped bitmap does, without the extra image.
  tool.gimp_curves_tool_map(Bitmap);
  Bitmap.AssignDrawProperties(TBitmap32());
  Bitmap.ResetClipRect();
}

std::string TCurvesEffect::PointKey(int channel, int point, int coord) {
  return "points" + std::to_string(channel) + std::to_string(point) + std::to_string(coord);
}

std::string TCurvesEffect::CurveKey(int channel, int entry) {
  return "curve" + std::to_string(channel) + std::to_string(entry);
}

// ---- kind 22 ------------------------------------------------------------------

TLevelsEffect::TLevelsEffect() { SetConstructorValues(); }

namespace {

// A row of one field of the levels set.
template <auto Member>
TEffectParam LevelsParam(std::string key, TParamValue initial, TParamValue readDefault, TParamRange range = {}) {
  using V = typename detail::TMemberOf<decltype(Member)>::Type;
  return ParamAt<V>(
      std::move(key),
      [](TImageEffect& e) { return detail::Address(static_cast<TLevelsEffect&>(e).ActiveLevels().*Member); },
      std::move(initial), std::move(readDefault), range);
}

}  // namespace

// The levels set's fields; arrays are stored per channel 0..3 ("InputMinValues0", ...).
const TEffectDescriptor& TLevelsEffect::Describe() {
  using L = TGimpLevels;
  static const TEffectDescriptor d =
      DescribeKind(eftLevelsEffect, "TLevelsEffect",
                   {LevelsParam<&L::ActiveChannel>("ActiveChannel", 0, 0),
                    LevelsParam<&L::InputMinValues>("InputMinValues", 0, 0, {0, 255}),
                    LevelsParam<&L::InputMaxValues>("InputMaxValues", 255, 0, {0, 255}),
                    LevelsParam<&L::OutputMinValues>("OutputMinValues", 0, 0, {0, 255}),
                    LevelsParam<&L::OutputMaxValues>("OutputMaxValues", 255, 0, {0, 255}),
                    LevelsParam<&L::InputGammaValues>("InputGammaValues", 1.0, 0.0)});
  return d;
}

void TLevelsEffect::Init(const TPoint&) {}

void TLevelsEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { FActiveLevels.ApplyToBitmap(&Bitmap); }

}  // namespace vx
