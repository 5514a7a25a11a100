/*
 * Checks that curves and levels settings survive saving, loading and copying, and that painting
 * follows them. An effect writes its settings as a class-named child element with one key per
 * value; loading looks the keys up by name and falls back to read defaults, which differ from a
 * new effect's values. The later tests chain effects in a stack and save it as a preset, then
 * reload it. The reloaded stack is compared with the same steps done directly, and its result with
 * that of a separate render process given the same preset.
 */
#include "effects/kinds/CurvesLevels.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>

#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/ShadowCorrection.h"
#include "platform/ImageHelpers.h"
#include "support/EngineFakes.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

using vx::test::SamePixels;

// Gives the fields values that vary by channel and slot, so a swapped or dropped key shows in a
// comparison. Channel 2, slot 4 gets x = 4 * 15 + 2 = 62 and y = 4 * 37 + 22 = 170, while slots 0,
// 3, 6 and so on stay free at -1. As 7 shares no factor with 256, each channel's curve takes every
// byte value once.
TCurves Scrambled() {
  TCurves c;
  for (int ch = 0; ch < kCurveChannels; ++ch) {
    c.curve_type[ch] = ch % 2;
    for (int p = 0; p < kCurvePoints; ++p) {
      c.points[ch][p][0] = p % 3 == 0 ? -1 : (p * 15 + ch) % 256;
      c.points[ch][p][1] = p % 3 == 0 ? -1 : (p * 37 + ch * 11) % 256;
    }
    for (int i = 0; i < 256; ++i) c.curve[ch][i] = uint8_t((i * 7 + ch * 13) % 256);
  }
  return c;
}

TEST(CurvesEffectKeys, AllKeysInWriteOrder) {
  TCurvesEffect e;
  EXPECT_EQ(e.Name, "Кривые");
  EXPECT_FALSE(e.Preload());
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  e.SaveToXML(x, root);
  TElementDocXML* el = root->FindElement("TCurvesEffect");
  ASSERT_NE(el, nullptr);
  // 4 leading keys, 5 types, 5 * 17 * 2 = 170 point values and 5 * 256 = 1280 curve entries make
  // 1459.
  ASSERT_EQ(el->Count(), 1459);
  std::vector<std::string> expected{"E", "MasterAlpha", "BlendingMode", "Preload"};
  // Keys are grouped by kind of value and not by channel: all types, then all points, then all
  // curve entries.
  for (int c = 0; c < 5; ++c) expected.push_back("curve_type" + std::to_string(c));
  for (int c = 0; c < 5; ++c)
    for (int p = 0; p < 17; ++p)
      for (int k = 0; k < 2; ++k) expected.push_back("points" + std::to_string(c) + std::to_string(p) + std::to_string(k));
  for (int c = 0; c < 5; ++c)
    for (int i = 0; i < 256; ++i) expected.push_back("curve" + std::to_string(c) + std::to_string(i));
  for (int i = 0; i < el->Count(); ++i) ASSERT_EQ(el->Element(i)->Name, expected[size_t(i)]) << i;
  // The indexes are joined without separators or padding. That stays unambiguous because channel
  // and coordinate have one digit each, which leaves the middle for the slot: 2, 16, 1.
  EXPECT_EQ(TCurvesEffect::PointKey(2, 16, 1), "points2161");
  EXPECT_EQ(TCurvesEffect::CurveKey(3, 7), "curve37");
  // A new effect writes the reset state: a last point at y = 255, free slots at -1 and identity
  // entries.
  EXPECT_EQ(el->FindElement("points0161")->Text, "255");
  EXPECT_EQ(el->FindElement("points051")->Text, "-1");
  EXPECT_EQ(el->FindElement("curve4200")->Text, "200");
}

TEST(CurvesEffectKeys, RoundTripKeepsEveryPointAndEntry) {
  TCurvesEffect e;
  e.CopyCurvesFrom(Scrambled());
  // A missing Preload key reads as true, so getting false back proves that the key was written and
  // read.
  e.SetPreload(false);
  e.MasterAlpha = 99;
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  e.SaveToXML(x, root);
  // Through the text form too, as presets and effect strings carry it.
  TProjectFile y;
  ASSERT_TRUE(y.XML.LoadFromString(x.XML.AsString()));
  TCurvesEffect back;
  // The loader takes the parent element and finds the class-named child itself.
  back.LoadFromXML(y, y.GetRoot());
  EXPECT_TRUE(SameCurves(back.Curves(), e.Curves()));
  EXPECT_FALSE(back.Preload());
  EXPECT_EQ(back.MasterAlpha, 99);
  TCurvesEffect copy;
  copy.CopyFrom(&back);
  EXPECT_TRUE(SameCurves(copy.Curves(), e.Curves()));
}

TEST(CurvesEffectKeys, MissingAndHostileKeys) {
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  TElementDocXML* el = x.AddElementXML("TCurvesEffect", root);
  x.WriteInteger(el, "CURVE05", 300);    // keys compare without regard to case; held to a byte
  x.WriteInteger(el, "curve05", 1);     // a later duplicate: the first one counts
  // Held to the nearest byte value, 0, just as 300 above becomes 255.
  x.WriteInteger(el, "curve06", -4);
  x.WriteString(el, "points000", "abc");  // not a number: the default
  x.WriteInteger(el, "points001", 7);
  // The largest 32-bit value is 2147483647. Keeping just the low 32 bits would give 705032704
  // instead of the default 0.
  x.WriteInteger(el, "curve_type3", 5000000000);  // beyond 32 bits: the default
  TCurvesEffect e;
  e.LoadFromXML(x, root);
  EXPECT_TRUE(e.Preload());  // read default true
  EXPECT_EQ(e.Curves().curve[0][5], 255);
  EXPECT_EQ(e.Curves().curve[0][6], 0);
  EXPECT_EQ(e.Curves().points[0][0][0], 0);
  EXPECT_EQ(e.Curves().points[0][0][1], 7);
  EXPECT_EQ(e.Curves().curve_type[3], 0);
  // Everything else reads 0, not the reset state.
  EXPECT_EQ(e.Curves().points[2][16][0], 0);
  // An identity curve would have 200 at this entry.
  EXPECT_EQ(e.Curves().curve[3][200], 0);
  // An element without its class-named child reads every key from the root
  // (which has none of them).
  TProjectFile z;
  TElementDocXML* bare = z.AddElementXML("El0", nullptr);
  e.LoadFromXML(z, bare);
  EXPECT_EQ(e.Curves().curve[1][128], 0);
  EXPECT_TRUE(e.Enabled);
}

// Keys behind a long run of unknown ones are still found, load after load.
TEST(CurvesEffectKeys, KeysBehindManyOthersLoad) {
  TCurvesEffect e;
  e.CopyCurvesFrom(Scrambled());
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  TElementDocXML* el = x.AddElementXML("TCurvesEffect", root);
  // A search from the front for each of the 1459 keys would pass these 20000 every time, about 146
  // million steps over the five loads.
  for (int i = 0; i < 20000; ++i) x.WriteInteger(el, "noise" + std::to_string(i), i);
  TProjectFile t;
  TElementDocXML* tmp = t.AddElementXML("tmp", nullptr);
  // Saving creates a child element of its own, so the effect is saved aside and its keys are then
  // appended behind the others.
  e.SaveToXML(t, tmp);
  for (const auto& c : tmp->FindElement("TCurvesEffect")->Elements()) el->AddCopy(*c);
  TCurvesEffect back;
  for (int i = 0; i < 5; ++i) back.LoadFromXML(x, root);
  EXPECT_TRUE(SameCurves(back.Curves(), e.Curves()));
}

TEST(CurvesEffectRender, NewEffectLeavesThePhotoAndCurvesApply) {
  const TBitmap32 photo = vxtest::TestPicture(17, 13, 120);
  TCurvesEffect e;
  TBitmap32 b = photo;
  // These draw settings start away from their defaults so that the reset after painting can be
  // seen.
  b.DrawMode = TDrawMode::dmBlend;
  b.MasterAlpha = 9;
  b.SetClipRect(TRect{1, 1, 3, 3});
  e.OnPaint32(b, {});
  EXPECT_TRUE(std::equal(b.Bits(), b.Bits() + b.PixelCount(), photo.Bits()));
  // The result is a new bitmap assigned to the photo: its draw properties.
  EXPECT_EQ(b.DrawMode, TDrawMode::dmOpaque);
  EXPECT_EQ(b.MasterAlpha, 255u);
  EXPECT_EQ(b.ClipRect(), b.BoundsRect());
  // Invert the value curve: every colour channel inverts, alpha stays.
  for (int i = 0; i < 256; ++i) e.Curves().curve[0][i] = uint8_t(255 - i);
  b = photo;
  e.OnPaint32(b, {});
  // For a byte, 255 - v equals ~v, so flipping the low 24 bits gives the expected colours: 0x10
  // becomes 0xEF.
  for (size_t i = 0; i < b.PixelCount(); ++i)
    ASSERT_EQ(b.Bits()[i], (photo.Bits()[i] & 0xFF000000u) | (~photo.Bits()[i] & 0x00FFFFFFu));
  TBitmap32 empty;
  e.OnPaint32(empty, {});
  EXPECT_TRUE(empty.Empty());
}

TEST(LevelsEffectKeys, WriteOrderRoundTripAndMissingKeys) {
  TLevelsEffect e;
  EXPECT_EQ(e.Name, "Уровни");
  EXPECT_FALSE(e.ActiveLevels().IsActive());
  TGimpLevels& l = e.ActiveLevels();
  l.ActiveChannel = 2;
  // The four numbers in each array differ, so a mixed-up channel fails the comparison.
  l.InputMinValues = {1, 2, 3, 4};
  l.InputMaxValues = {201, 202, 203, 204};
  l.OutputMinValues = {11, 12, 13, 14};
  l.OutputMaxValues = {250, 251, 252, 253};
  l.InputGammaValues = {0.25, 1.5, 2.0, 0.8};
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  e.SaveToXML(x, root);
  TElementDocXML* el = root->FindElement("TLevelsEffect");
  ASSERT_NE(el, nullptr);
  std::vector<std::string> expected{"E", "MasterAlpha", "BlendingMode", "ActiveChannel"};
  // One array is written in full before the next. The 4 leading keys and 5 arrays of 4 values make
  // 24 keys.
  for (const char* k : {"InputMinValues", "InputMaxValues", "OutputMinValues", "OutputMaxValues", "InputGammaValues"})
    for (int c = 0; c < 4; ++c) expected.push_back(k + std::to_string(c));
  ASSERT_EQ(el->Count(), int(expected.size()));
  for (int i = 0; i < el->Count(); ++i) EXPECT_EQ(el->Element(i)->Name, expected[size_t(i)]);
  TLevelsEffect back;
  back.LoadFromXML(x, root);
  EXPECT_EQ(back.ActiveLevels(), l);
  TLevelsEffect copy;
  copy.CopyFrom(&back);
  EXPECT_EQ(copy.ActiveLevels(), l);

  // Only "E": maxima and gammas read 0, and the set is active.  Such a set
  // maps everything to black (an empty output range), without dividing by
  // zero anywhere.
  TProjectFile y;
  TElementDocXML* r2 = y.AddElementXML("El0", nullptr);
  y.WriteBoolean(y.AddElementXML("TLevelsEffect", r2), "E", false);
  TLevelsEffect part;
  part.LoadFromXML(y, r2);
  EXPECT_FALSE(part.Enabled);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(part.ActiveLevels().InputMaxValues[size_t(c)], 0);
    EXPECT_EQ(part.ActiveLevels().OutputMaxValues[size_t(c)], 0);
    EXPECT_EQ(part.ActiveLevels().InputGammaValues[size_t(c)], 0.0);
  }
  // A zeroed set is not the neutral one of a new effect, which reported inactive above, so
  // painting does change the picture.
  EXPECT_TRUE(part.ActiveLevels().IsActive());
  TBitmap32 b = vxtest::TestPicture(5, 4, 60);
  part.OnPaint32(b, {});
  // Only the colours turn black; the alpha of 60 stays.
  for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], Color32(0, 0, 0, 60));
}

// ---- presets through the effect stack and the command-line tool ----

TEST(ToolEffectsPreset, CurvesAndLevelsThroughTheStack) {
  vxtest::TempDir dir;
  TEffectsManager stack;
  // Creation order is painting order: curves, then levels, then sharpen. A cast gives null for any
  // other class, which the assertion below catches before the pointers are used.
  auto* c = dynamic_cast<TCurvesEffect*>(stack.CreateEffByType(eftCurvesEffect));
  auto* l = dynamic_cast<TLevelsEffect*>(stack.CreateEffByType(eftLevelsEffect));
  auto* s = dynamic_cast<TSharpen_Effect*>(stack.CreateEffByType(eftSharpen_Effect));
  ASSERT_TRUE(c && l && s);
  for (int i = 0; i < 256; ++i) c->Curves().curve[1][i] = uint8_t(255 - i);  // red inverted
  l->ActiveLevels().OutputMinValues[3] = 100;                               // blue lifted
  s->Param = 3;
  s->MasterAlpha = 128;
  stack.SavePresetToFile(dir.File("p.eff"));

  // A second stack starts without the settings above, so what it paints comes from the preset
  // file.
  TEffectsManager loaded;
  loaded.LoadPresetFromFile(dir.File("p.eff"));
  ASSERT_EQ(loaded.EffectsCount(), 3);
  const TBitmap32 photo = vxtest::TestPicture(12, 9);
  TBitmap32 out = photo;
  loaded.OnPaint(out, {});

  // The same by hand: curves, levels, then sharpen drawn at strength 128.
  TBitmap32 expected = photo;
  for (size_t i = 0; i < expected.PixelCount(); ++i) {
    TColor32& p = expected.Bits()[i];
    // The output range 100 to 255 spans 155 levels: blue 0 becomes 100, 51 becomes 31 + 100 = 131,
    // and 255 stays.
    const int blue = BlueComponent(p);
    p = Color32(uint8_t(255 - RedComponent(p)), GreenComponent(p),
                GimpLutEntry((blue * 155.0 / 255 + 100) / 255), AlphaComponent(p));
  }
  // Sharpening goes into a copy because the blend below still needs the unsharpened pixels as its
  // background.
  TBitmap32 sharp = expected;
  TSharpen_Effect direct;
  direct.Param = 3;
  direct.OnPaint32(sharp, {});
  for (size_t i = 0; i < expected.PixelCount(); ++i) expected.Bits()[i] = BlendRegEx(sharp.Bits()[i], expected.Bits()[i], 128);
  EXPECT_TRUE(SamePixels(out, expected));
}

struct RunResult {
  // Exit codes are never negative, so -1 marks a process that did not start or did not exit
  // normally.
  int status = -1;
  std::string output;
};

RunResult RunRender(const std::string& args) {
  RunResult r;
  // The shell splits this line, so callers must quote their paths. Error output joins the pipe so
  // that a failed check can print it.
  const std::string cmd = std::string(VELVIX_BIN_DIR) + "/velvix-render " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  // The pipe is read to its end before pclose, since closing it early could stop a child that is
  // still writing.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int st = pclose(p);
  // WEXITSTATUS has a meaning only after a normal exit.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(ToolEffectsPreset, RenderToolGivesTheEngineResult) {
  vxtest::TempDir dir;
  const TBitmap32 photo = vxtest::TestPicture(40, 30);
  // PNG is lossless, so the tool starts from exactly these pixels.
  ASSERT_TRUE(SaveBitmap32ToFile(&photo, dir.File("photo.png")));
  TEffectsManager stack;
  auto* sc = dynamic_cast<TShadowCorrectionEffect*>(stack.CreateEffByType(eftShadowCorrectionEffect));
  auto* bl = dynamic_cast<TBlurEffect*>(stack.CreateEffByType(eftBlurEffect));
  auto* hp = dynamic_cast<THighPass_Effect*>(stack.CreateEffByType(eftHighPass_Effect));
  ASSERT_TRUE(sc && bl && hp);
  sc->LightenDarkAreas = 50;
  sc->ContrastEnhancement = 1;
  bl->SetAmount(2);
  bl->SetBlurAlpha(40);
  hp->Param = 1;
  stack.SavePresetToFile(dir.File("p.eff"));

  // The expected picture also comes from the saved file, so both sides paint the same stored
  // settings.
  TEffectsManager in;
  in.LoadPresetFromFile(dir.File("p.eff"));
  TBitmap32 expected = photo;
  {
    vxtest::TestRender mw;
    // The photo is 40 wide and the preview 20, a factor of 40 / 20 = 2. The tool must get the same
    // width through its option, or the pictures would differ.
    mw.Preview = 20;  // the high-pass amount doubles
    mw.Photo = photo;
    in.OnPaint(expected, mw.Context());
  }
  const RunResult r = RunRender("--preview-width 20 '" + dir.File("photo.png") + "' '" + dir.File("p.eff") + "' '" +
                                dir.File("out.png") + "'");
  // Checked before the output is opened, so a failed run reports the tool's own message.
  ASSERT_EQ(r.status, 0) << r.output;
  TBitmap32 out;
  std::string error;
  // An empty reason means success; comparing it as text prints the loader's message on failure.
  error = LoadPictureToBitmap32(&out, dir.File("out.png"), 0, 0).Reason();
  ASSERT_EQ(error, "");
  EXPECT_TRUE(SamePixels(out, expected));
}

}  // namespace
}  // namespace vx
