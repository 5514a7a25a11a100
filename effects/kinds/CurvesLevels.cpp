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
  EFType = eftCurvesEffect;
  Name = EffTypeCaption(eftCurvesEffect);
  Enabled = true;
  FPreload = false;
  ResetCurves();
}

void TCurvesEffect::ResetCurves() {
  for (int ch = 0; ch < kCurveChannels; ++ch) curves_channel_reset(FCurves, ch);
}

void TCurvesEffect::CopyCurvesFrom(const TCurves& From) { CopyCurvesData(From, FCurves); }

void TCurvesEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TCurvesEffect*>(Effect)) {
    FPreload = s->FPreload;
    CopyCurvesFrom(s->FCurves);
  }
}

void TCurvesEffect::Init(const TPoint&) {}

void TCurvesEffect::OnPaint32(TBitmap32& Bitmap) {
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

void TCurvesEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteBoolean(el, "Preload", FPreload);
  for (int c = 0; c < kCurveChannels; ++c) XML.WriteInteger(el, "curve_type" + std::to_string(c), FCurves.curve_type[c]);
  for (int c = 0; c < kCurveChannels; ++c)
    for (int p = 0; p < kCurvePoints; ++p)
      for (int k = 0; k < 2; ++k) XML.WriteInteger(el, PointKey(c, p, k), FCurves.points[c][p][k]);
  for (int c = 0; c < kCurveChannels; ++c)
    for (int i = 0; i < 256; ++i) XML.WriteInteger(el, CurveKey(c, i), FCurves.curve[c][i]);
}

void TCurvesEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  const TKeyIndex keys(XML, el);
  FPreload = keys.Bool("Preload", true);
  for (int c = 0; c < kCurveChannels; ++c) FCurves.curve_type[c] = keys.Int32("curve_type" + std::to_string(c), 0);
  for (int c = 0; c < kCurveChannels; ++c)
    for (int p = 0; p < kCurvePoints; ++p)
      for (int k = 0; k < 2; ++k) FCurves.points[c][p][k] = keys.Int32(PointKey(c, p, k), 0);
  // A curve entry is a byte; a stored value outside 0..255 is held to it.
  for (int c = 0; c < kCurveChannels; ++c)
    for (int i = 0; i < 256; ++i) FCurves.curve[c][i] = uint8_t(std::clamp(keys.Int32(CurveKey(c, i), 0), 0, 255));
}

// ---- kind 22 ------------------------------------------------------------------

TLevelsEffect::TLevelsEffect() {
  EFType = eftLevelsEffect;
  Name = EffTypeCaption(eftLevelsEffect);
  Enabled = true;
}

void TLevelsEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TLevelsEffect*>(Effect)) FActiveLevels.Assign(s->FActiveLevels);
}

void TLevelsEffect::Init(const TPoint&) {}

void TLevelsEffect::OnPaint32(TBitmap32& Bitmap) { FActiveLevels.ApplyToBitmap(&Bitmap); }

void TLevelsEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  const TGimpLevels& l = FActiveLevels;
  XML.WriteInteger(el, "ActiveChannel", l.ActiveChannel);
  for (int c = 0; c < 4; ++c) XML.WriteInteger(el, "InputMinValues" + std::to_string(c), l.InputMinValues[size_t(c)]);
  for (int c = 0; c < 4; ++c) XML.WriteInteger(el, "InputMaxValues" + std::to_string(c), l.InputMaxValues[size_t(c)]);
  for (int c = 0; c < 4; ++c) XML.WriteInteger(el, "OutputMinValues" + std::to_string(c), l.OutputMinValues[size_t(c)]);
  for (int c = 0; c < 4; ++c) XML.WriteInteger(el, "OutputMaxValues" + std::to_string(c), l.OutputMaxValues[size_t(c)]);
  for (int c = 0; c < 4; ++c) XML.WriteDouble(el, "InputGammaValues" + std::to_string(c), l.InputGammaValues[size_t(c)]);
}

void TLevelsEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  TGimpLevels& l = FActiveLevels;
  l.ActiveChannel = XML.ReadInt32(el, "ActiveChannel", 0);
  for (int c = 0; c < 4; ++c) l.InputMinValues[size_t(c)] = XML.ReadInt32(el, "InputMinValues" + std::to_string(c), 0);
  for (int c = 0; c < 4; ++c) l.InputMaxValues[size_t(c)] = XML.ReadInt32(el, "InputMaxValues" + std::to_string(c), 0);
  for (int c = 0; c < 4; ++c)
    l.OutputMinValues[size_t(c)] = XML.ReadInt32(el, "OutputMinValues" + std::to_string(c), 0);
  for (int c = 0; c < 4; ++c)
    l.OutputMaxValues[size_t(c)] = XML.ReadInt32(el, "OutputMaxValues" + std::to_string(c), 0);
  for (int c = 0; c < 4; ++c)
    l.InputGammaValues[size_t(c)] = XML.ReadDouble(el, "InputGammaValues" + std::to_string(c), 0.0);
}

}  // namespace vx
