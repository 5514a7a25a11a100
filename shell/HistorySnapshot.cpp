/*
 * Turns the window's text and picture layers into plain records and back, and a whole snapshot
 * into one XML-based string and back. On the way out the Capture functions fill the records and
 * WriteHistorySnapshot serialises them; on the way in ReadHistorySnapshot parses the string and
 * the Restore functions set up layers the caller has created. Free texts pass through
 * EncodeSnapshotText and DecodeSnapshotText, so element names, escapes and mode names must stay
 * the same on both sides. Locations are stored as captured and scaled only on restoring.
 */
#include "shell/HistorySnapshot.h"

#include <algorithm>
#include <exception>
#include <map>

#include "effects/Convert.h"
#include "effects/ProjectFile.h"
#include "platform/Rounding.h"
#include "shell/PreviewLayers.h"

namespace vx {

namespace {

// Control characters count as blanks too. The cast keeps UTF-8 bytes from 0x80 up from turning
// negative where char is signed and passing for blanks. Empty text gives true, so the caller tests
// for that first.
bool BlankOnly(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

void AppendEntity(std::string& out, unsigned char c) {
  out += "&#";
  out += std::to_string(unsigned(c));
  out += ';';
}

// Pos_fixa: taCenter 0, taLeft 1, taRight 2, taNone 3.
int PosFixaCode(TTextAlign a) {
  switch (a) {
    case TTextAlign::taCenter: return 0;
    case TTextAlign::taLeft: return 1;
    case TTextAlign::taRight: return 2;
    case TTextAlign::taNone: return 3;
  }
  return 3;
}

// Inverse of PosFixaCode. A code outside 0 to 2, such as 7 in a damaged snapshot, becomes taNone.
TTextAlign PosFixaAlign(int code) {
  switch (code) {
    case 0: return TTextAlign::taCenter;
    case 1: return TTextAlign::taLeft;
    case 2: return TTextAlign::taRight;
    default: return TTextAlign::taNone;
  }
}

// These names are part of the stored form: WriteTextLayer and RestoreTextLayer compare against the
// same literals, so a changed spelling here would lose the fill settings.
const char* FillModeName(TGR32_TextFillMode m) {
  switch (m) {
    case TGR32_TextFillMode::tfmSolid: return "tfmSolid";
    case TGR32_TextFillMode::tfmGradient: return "tfmGradient";
    case TGR32_TextFillMode::tfmTexture: return "tfmTexture";
  }
  return "tfmSolid";
}

const char* HAlignName(TGR32_TextHAlign a) {
  switch (a) {
    case TGR32_TextHAlign::tahLeft: return "tahLeft";
    case TGR32_TextHAlign::tahCenter: return "tahCenter";
    case TGR32_TextHAlign::tahRight: return "tahRight";
  }
  return "tahLeft";
}

// "Layer" without regard to the case of A to Z.
bool LayerPrefix(const std::string& name) {
  // Reads five characters without a length check, so the name must have at least that many; the
  // caller's size test ensures it. Lowering by hand keeps the result independent of the locale.
  static const char kPrefix[] = "layer";
  for (size_t k = 0; k < 5; ++k) {
    char c = name[k];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kPrefix[k]) return false;
  }
  return true;
}

// Takes 64 bits so that a huge stored number is limited before it is narrowed to int: 300 gives
// 255, -5 gives 0.
int ClampAlpha(int64_t v) { return int(std::clamp<int64_t>(v, 0, 255)); }

// Writers and readers of free texts through the escaping above.
void WriteText(TProjectFile& f, TElementDocXML* e, const std::string& key, const std::string& value) {
  f.WriteString(e, key, EncodeSnapshotText(value));
}
// The default stands in only for a missing element; an element that is present but empty gives an
// empty text.
std::string ReadText(const TProjectFile& f, TElementDocXML* e, const std::string& key, const std::string& def) {
  TElementDocXML* c = f.FindChildNoCase(e, key);
  return c ? DecodeSnapshotText(c->Text) : def;
}

void WriteLocation(TProjectFile& f, TElementDocXML* e, const TFloatRect& r) {
  f.WriteDouble(e, "PosX", r.Left);
  f.WriteDouble(e, "PosY", r.Top);
  f.WriteDouble(e, "PosX2", r.Right);
  f.WriteDouble(e, "PosY2", r.Bottom);
}

void WriteTextLayer(TProjectFile& f, TElementDocXML* e, const THistoryLayer& l) {
  const THistoryTextLayer& t = l.Text;
  f.WriteInteger(e, "LayerType", kHistoryTextLayer);
  WriteText(f, e, "OriginalText", t.OriginalText);
  f.WriteInteger(e, "MasterAlpha", t.MasterAlpha);
  f.WriteDouble(e, "FontHeight", t.FontHeight);
  f.WriteBoolean(e, "Font_bold", t.Bold);
  f.WriteBoolean(e, "Font_italic", t.Italic);
  WriteText(f, e, "Font_name", t.FontName);
  f.WriteInteger(e, "Cont", t.Cont);
  f.WriteInteger(e, "Cont_color", t.ContColor);
  f.WriteInteger(e, "Pos_fixa", t.PosFixa);
  WriteText(f, e, "FillMode", t.FillMode);
  // Only the active mode's settings are written. A gradient text stores its two colours and style
  // but no Font_color, which then reads back as the default; RestoreTextLayer uses just the
  // settings of the stored mode, so that default is not applied.
  if (t.FillMode == "tfmGradient") {
    f.WriteInteger(e, "Font_color1", t.FontColor1);
    f.WriteInteger(e, "Font_color2", t.FontColor2);
    f.WriteInteger(e, "FillGradientStyle", t.FillGradientStyle);
  } else if (t.FillMode == "tfmTexture") {
    WriteText(f, e, "FillTextureName", t.FillTextureName);
  } else if (t.FillMode == "tfmSolid") {
    f.WriteInteger(e, "Font_color", t.FontColor);
  }
  f.WriteBoolean(e, "Shadow", t.Shadow);
  WriteText(f, e, "CoreHAlign", t.CoreHAlign);
  f.WriteInteger(e, "TextureScale", t.TextureScale);
  f.WriteInteger(e, "CoreAngle", t.CoreAngle);
  WriteLocation(f, e, l.Location);
}

void WritePictureLayer(TProjectFile& f, TElementDocXML* e, const THistoryLayer& l) {
  const THistoryPictureLayer& p = l.Picture;
  f.WriteInteger(e, "LayerType", kHistoryPictureLayer);
  f.WriteBoolean(e, "IsCrop", p.IsCrop);
  f.WriteBoolean(e, "IsGray", p.IsGray);
  f.WriteBoolean(e, "IsFlipH", p.IsFlipH);
  f.WriteBoolean(e, "IsFlipV", p.IsFlipV);
  f.WriteBoolean(e, "IsCat", p.IsCat);
  f.WriteBoolean(e, "IsProps", p.IsProps);
  f.WriteInteger(e, "MasterAlpha", p.MasterAlpha);
  f.WriteInteger(e, "Fixa", p.Fixa);
  WriteText(f, e, "Image", p.Image);
  WriteText(f, e, "CatGroup", p.CatGroup);
  if (p.IsCrop) {
    f.WriteInteger(e, "CropLeft", p.Crop.Left);
    f.WriteInteger(e, "CropRight", p.Crop.Right);
    f.WriteInteger(e, "CropTop", p.Crop.Top);
    f.WriteInteger(e, "CropBottom", p.Crop.Bottom);
  }
  WriteLocation(f, e, l.Location);
}

void ReadTextLayer(const TProjectFile& f, TElementDocXML* e, THistoryTextLayer& t) {
  const THistoryTextLayer d;
  t.OriginalText = ReadText(f, e, "OriginalText", d.OriginalText);
  t.MasterAlpha = ClampAlpha(f.ReadInteger(e, "MasterAlpha", d.MasterAlpha));
  t.FontHeight = f.ReadDouble(e, "FontHeight", d.FontHeight);
  t.Bold = f.ReadBoolean(e, "Font_bold", d.Bold);
  t.Italic = f.ReadBoolean(e, "Font_italic", d.Italic);
  t.FontName = ReadText(f, e, "Font_name", d.FontName);
  t.Cont = f.ReadInt32(e, "Cont", d.Cont);
  // Colours are read with ReadInteger, not ReadInt32, because an unsigned 32-bit value can exceed
  // the signed 32-bit range.
  t.ContColor = uint32_t(f.ReadInteger(e, "Cont_color", d.ContColor));
  t.PosFixa = f.ReadInt32(e, "Pos_fixa", d.PosFixa);
  t.FillMode = ReadText(f, e, "FillMode", d.FillMode);
  t.FontColor1 = uint32_t(f.ReadInteger(e, "Font_color1", d.FontColor1));
  t.FontColor2 = uint32_t(f.ReadInteger(e, "Font_color2", d.FontColor2));
  t.FillGradientStyle = f.ReadInt32(e, "FillGradientStyle", d.FillGradientStyle);
  t.FillTextureName = ReadText(f, e, "FillTextureName", d.FillTextureName);
  t.FontColor = uint32_t(f.ReadInteger(e, "Font_color", d.FontColor));
  t.Shadow = f.ReadBoolean(e, "Shadow", d.Shadow);
  t.CoreHAlign = ReadText(f, e, "CoreHAlign", d.CoreHAlign);
  t.TextureScale = f.ReadInt32(e, "TextureScale", d.TextureScale);
  t.CoreAngle = f.ReadInt32(e, "CoreAngle", d.CoreAngle);
}

void ReadPictureLayer(const TProjectFile& f, TElementDocXML* e, THistoryPictureLayer& p) {
  const THistoryPictureLayer d;
  p.IsCrop = f.ReadBoolean(e, "IsCrop", d.IsCrop);
  p.IsGray = f.ReadBoolean(e, "IsGray", d.IsGray);
  p.IsFlipH = f.ReadBoolean(e, "IsFlipH", d.IsFlipH);
  p.IsFlipV = f.ReadBoolean(e, "IsFlipV", d.IsFlipV);
  p.IsCat = f.ReadBoolean(e, "IsCat", d.IsCat);
  p.IsProps = f.ReadBoolean(e, "IsProps", d.IsProps);
  p.MasterAlpha = ClampAlpha(f.ReadInteger(e, "MasterAlpha", d.MasterAlpha));
  p.Fixa = f.ReadInt32(e, "Fixa", d.Fixa);
  p.Image = ReadText(f, e, "Image", d.Image);
  p.CatGroup = ReadText(f, e, "CatGroup", d.CatGroup);
  // Mirrors WritePictureLayer, which stores the edges only for a cropped picture. A missing edge
  // reads as 0.
  if (p.IsCrop) {
    p.Crop.Left = f.ReadInt32(e, "CropLeft", 0);
    p.Crop.Right = f.ReadInt32(e, "CropRight", 0);
    p.Crop.Top = f.ReadInt32(e, "CropTop", 0);
    p.Crop.Bottom = f.ReadInt32(e, "CropBottom", 0);
  }
}

}  // namespace

// --- free texts -----------------------------------------------------------------------------------

std::string EncodeSnapshotText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (!text.empty() && BlankOnly(text)) {
    for (char c : text) AppendEntity(out, static_cast<unsigned char>(c));
    return out;
  }
  for (char c : text) {
    if (c == '&')
      AppendEntity(out, '&');
    else
      out += c;
  }
  return out;
}

std::string DecodeSnapshotText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '#') {
      size_t k = i + 2;
      unsigned value = 0;
      while (k < text.size() && k < i + 5 && text[k] >= '0' && text[k] <= '9') value = value * 10 + unsigned(text[k++] - '0');
      // Accepts one to three digits, a closing semicolon and a value that fits a byte. Anything
      // else, such as "&#300;" or "&#;", is copied as it stands. Decoded characters are not
      // scanned again, so "&#38;#60;" gives "&#60;" and not "<".
      if (k > i + 2 && k < text.size() && text[k] == ';' && value < 256) {
        out += char(value);
        i = k + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// --- the text form --------------------------------------------------------------------------------

std::string WriteHistorySnapshot(const THistorySnapshot& s) {
  TProjectFile f;
  TElementDocXML* root = f.AddElementXML("History", nullptr);
  WriteText(f, root, "EffectStr", s.EffectStr);
  WriteText(f, root, "BorderImage", s.BorderImage);
  TElementDocXML* layers = f.AddElementXML("Layers", root);
  int written = 0;
  for (const THistoryLayer& l : s.Layers) {
    // Skipped records take no number, because the counter rises only for written layers. A text,
    // an unknown kind and a picture give Layer0 and Layer1 with LayersCount 2, which is why the
    // count is written after the loop.
    if (l.LayerType != kHistoryTextLayer && l.LayerType != kHistoryPictureLayer) continue;
    TElementDocXML* e = f.AddElementXML("Layer" + std::to_string(written++), layers);
    if (l.LayerType == kHistoryTextLayer)
      WriteTextLayer(f, e, l);
    else
      WritePictureLayer(f, e, l);
  }
  f.WriteInteger(root, "LayersCount", written);
  f.WriteInteger(root, "BitmapW", s.BitmapW);
  f.WriteInteger(root, "BitmapH", s.BitmapH);
  f.WriteInteger(root, "PresetCategory", s.PresetCategory);
  f.WriteInteger(root, "PresetIndex", s.PresetIndex);
  // The markup's own brackets become entities, so "<History>" is stored as "&#60;History&#62;".
  // ReadHistorySnapshot has to undo this before it parses.
  return ReplaceAll(ReplaceAll(f.XML.AsString(), "<", "&#60;"), ">", "&#62;");
}

// Builds the result in a local record and moves it to `out` only at the end, so a failed read
// leaves the caller's record untouched.
bool ReadHistorySnapshot(const std::string& text, THistorySnapshot& out) {
  TProjectFile f;
  if (text.empty() || !f.XML.LoadFromString(ReplaceAll(ReplaceAll(text, "&#60;", "<"), "&#62;", ">"))) return false;
  TElementDocXML* root = f.GetRoot();
  if (!root || root->Name != "History") return false;
  THistorySnapshot s;
  s.EffectStr = ReadText(f, root, "EffectStr", "");
  s.BorderImage = ReadText(f, root, "BorderImage", "");
  s.BitmapW = f.ReadInt32(root, "BitmapW", 0);
  s.BitmapH = f.ReadInt32(root, "BitmapH", 0);
  s.PresetCategory = f.ReadInt32(root, "PresetCategory", 0);
  s.PresetIndex = f.ReadInt32(root, "PresetIndex", 0);
  const int count = f.ReadInt32(root, "LayersCount", 0);
  TElementDocXML* layers = f.FindChildNoCase(root, "Layers");
  if (layers && count > 0) {
    // "Layer<i>" for i below LayersCount, first of each name (without regard
    // to case), in the order of i; one pass over the children.
    std::map<int, TElementDocXML*> byIndex;
    for (const auto& c : layers->Elements()) {
      const std::string& n = c->Name;
      // "Layer" plus one to ten digits makes 6 to 15 characters, and ten digits are enough for any
      // 32-bit index. The lower bound must be tested before LayerPrefix and substr.
      if (n.size() < 6 || n.size() > 15 || !LayerPrefix(n)) continue;
      int64_t i = 0;
      // Comparing with the number written out again refuses other spellings of an index, such as
      // "Layer01". The test against count also makes the cast to int below lossless.
      if (!TryStrToInt64(std::string_view(n).substr(5), i) || i < 0 || i >= count || std::to_string(i) != n.substr(5))
        continue;
      // emplace leaves an existing key alone, which is how the first duplicate wins. The keys are
      // numbers, so Layer10 follows Layer9 and not Layer1. The pointers stay owned by the document
      // in f.
      byIndex.emplace(int(i), c.get());
    }
    for (const auto& [i, e] : byIndex) {
      THistoryLayer l;
      l.Location = TFloatRect{f.ReadDouble(e, "PosX", 0), f.ReadDouble(e, "PosY", 0), f.ReadDouble(e, "PosX2", 0),
                              f.ReadDouble(e, "PosY2", 0)};
      l.LayerType = f.ReadInt32(e, "LayerType", 2);
      if (l.LayerType == kHistoryTextLayer)
        ReadTextLayer(f, e, l.Text);
      else if (l.LayerType == kHistoryPictureLayer)
        ReadPictureLayer(f, e, l.Picture);
      else
        continue;
      s.Layers.push_back(std::move(l));
    }
  }
  out = std::move(s);
  return true;
}

// --- layers ---------------------------------------------------------------------------------------

THistoryLayer CaptureTextLayer(const TTextLayer& layer) {
  THistoryLayer l;
  l.LayerType = kHistoryTextLayer;
  l.Location = layer.Location();
  THistoryTextLayer& t = l.Text;
  const TGR32_Text& r = layer.Text;
  t.OriginalText = layer.OriginalText;
  t.MasterAlpha = ClampAlpha(layer.Bitmap.MasterAlpha);
  t.FontHeight = r.FontHeight();
  t.Bold = (r.FontStyle() & fsBold) != 0;
  t.Italic = (r.FontStyle() & fsItalic) != 0;
  t.FontName = r.FontName();
  // The outline length and the angle are recorded as whole numbers, so a fraction does not come
  // back after an undo.
  t.Cont = RoundHalfEven(r.ContureLength());
  t.ContColor = Color32ToWinColor(r.ContureColor());
  t.PosFixa = PosFixaCode(layer.PageTextAlign);
  t.FillMode = FillModeName(r.FillMode());
  // Gradient, texture and solid settings are all captured whatever the mode; WriteTextLayer drops
  // the ones not in use.
  t.FontColor1 = Color32ToWinColor(r.FillGradient().Color1());
  t.FontColor2 = Color32ToWinColor(r.FillGradient().Color2());
  t.FillGradientStyle = int(r.FillGradient().Style());
  t.FillTextureName = r.FillTextureName();
  t.FontColor = Color32ToWinColor(r.FillSolid());
  t.Shadow = r.ShadowEnable();
  t.CoreHAlign = HAlignName(r.CoreHAlign());
  t.TextureScale = r.TextureScale;
  t.CoreAngle = RoundHalfEven(r.CoreAngle());
  return l;
}

THistoryLayer CapturePictureLayer(const TPicturesLayer& layer) {
  THistoryLayer l;
  l.LayerType = kHistoryPictureLayer;
  l.Location = layer.Location();
  THistoryPictureLayer& p = l.Picture;
  p.IsCrop = layer.IsCrop;
  p.IsGray = layer.IsGrayscale;
  p.IsFlipH = layer.IsFlipH;
  p.IsFlipV = layer.IsFlipV;
  p.IsCat = layer.IsCat;
  p.IsProps = layer.AspectProp;
  p.MasterAlpha = ClampAlpha(layer.Bitmap.MasterAlpha);
  p.Fixa = layer.Fixa;
  p.Image = layer.Image;
  p.CatGroup = layer.CatGroup;
  p.Crop = layer.IsCrop ? layer.CropRect : TRect{};
  return l;
}

// Scales both corners, so place and size change together: with factors 1.5 and 2, (100, 40, 300,
// 120) becomes (150, 80, 450, 240).
TFloatRect ScaledHistoryLocation(const TFloatRect& r, double kx, double ky) {
  return TFloatRect{r.Left * kx, r.Top * ky, r.Right * kx, r.Bottom * ky};
}

void RestoreTextLayer(const THistoryLayer& recorded, TTextLayer& layer, double kx, double ky) {
  const THistoryTextLayer& t = recorded.Text;
  layer.SetLocation(ScaledHistoryLocation(recorded.Location, kx, ky));
  TGR32_Text& r = layer.Text;
  layer.OriginalText = t.OriginalText;
  r.SetText(t.OriginalText);
  r.SetFontName(t.FontName);
  r.SetContureLength(t.Cont);
  r.SetContureColor(WinColorToColor32(t.ContColor));
  // Asks the renderer for the length it now holds, so the outline is switched on by the value in
  // effect and not by the recorded one.
  r.SetContureEnable(r.ContureLength() > 0);
  // A mode name that matches none of the three leaves the layer's own fill mode and colours as
  // they are.
  if (t.FillMode == "tfmSolid") {
    r.SetFillMode(TGR32_TextFillMode::tfmSolid);
    r.SetFillSolid(WinColorToColor32(t.FontColor));
  } else if (t.FillMode == "tfmGradient") {
    r.SetFillMode(TGR32_TextFillMode::tfmGradient);
    r.FillGradient().SetColor1(WinColorToColor32(t.FontColor1));
    r.FillGradient().SetColor2(WinColorToColor32(t.FontColor2));
    // The number may come from a damaged snapshot; outside the known styles it falls back to 1
    // before the cast to the enum.
    const int style = t.FillGradientStyle >= 0 && t.FillGradientStyle < kGR32GradientStyleCount ? t.FillGradientStyle : 1;
    r.FillGradient().SetStyle(TGR32_GradientStyle(style));
  } else if (t.FillMode == "tfmTexture") {
    r.SetFillMode(TGR32_TextFillMode::tfmTexture);
    r.SetFillTextureName(t.FillTextureName);
  }
  // The recorded height is the one the renderer held (above the setter's
  // cap only when the user made it so); on a preview of another height the
  // text keeps its size relative to the picture.
  r.SetExactFontHeight(t.FontHeight * (ky > 0 ? ky : 1.0));
  TFontStyles style = 0;
  if (t.Bold) style |= fsBold;
  if (t.Italic) style |= fsItalic;
  r.SetFontStyle(style);
  r.SetShadowEnable(t.Shadow);
  layer.PageTextAlign = PosFixaAlign(t.PosFixa);
  TGR32_TextHAlign h = TGR32_TextHAlign::tahLeft;
  if (t.CoreHAlign == "tahCenter")
    h = TGR32_TextHAlign::tahCenter;
  else if (t.CoreHAlign == "tahRight")
    h = TGR32_TextHAlign::tahRight;
  r.SetCoreHAlign(h);
  r.TextureScale = t.TextureScale;
  r.SetCoreAngle(t.CoreAngle);
  layer.Tag = 1;
  layer.Bitmap.MasterAlpha = uint32_t(ClampAlpha(t.MasterAlpha));
  // Comes last so that the repaint sees every property set above.
  layer.RepaintText();
}

// Sets the properties but loads no picture. THistory::RestoreLayers calls HistoryLoadClipart
// afterwards, so the image name, crop and flip flags are already in place by then, and it sets the
// location once more after the load.
void RestorePictureLayer(const THistoryLayer& recorded, TPicturesLayer& layer, double kx, double ky) {
  const THistoryPictureLayer& p = recorded.Picture;
  layer.SetScaled(true);
  layer.SetMouseEvents(true);
  layer.SetLocation(ScaledHistoryLocation(recorded.Location, kx, ky));
  layer.Tag = 2;
  layer.AspectProp = p.IsProps;
  layer.IsCrop = p.IsCrop;
  layer.IsGrayscale = p.IsGray;
  layer.IsFlipH = p.IsFlipH;
  layer.IsFlipV = p.IsFlipV;
  layer.IsCat = p.IsCat;
  layer.Image = p.Image;
  layer.CatGroup = p.CatGroup;
  layer.Fixa = p.Fixa;
  // Clipart is drawn within the photo, as when it was added.
  layer.Cropped = true;
  layer.Bitmap.Resampler = TResamplerKind::rkLinear;
  layer.Bitmap.MasterAlpha = uint32_t(ClampAlpha(p.MasterAlpha));
  if (p.IsCrop) layer.CropRect = p.Crop;
}

}  // namespace vx
