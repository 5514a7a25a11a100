/*
 * Tests the effect stack: editing it by index, writing it to and reading it from XML, and keeping
 * it in preset files. The stack owns its effects and addresses them by position, and out-of-range
 * positions are ignored or answered with -1, null, false or an empty text. One document form
 * serves both the preset file and the effect string, which only replaces the angle brackets.
 * Loading replaces the stack when the document holds an Effects element within the size limit, and
 * otherwise leaves it as it was. While a save is running the stack refuses changes.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/kinds/CurvesLevels.h"
#include "ChildRun.h"
#include "support/EngineFakes.h"

using namespace vx;
using vxtest::TestEffect;

namespace {

// Comes first in the saved text and in the documents handed to the parser below, so the cases can
// be written from their root element on.
const std::string kProlog = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// Appends test effects numbered by Param so that order can be read back.
void Fill(TEffectsManager& m, int n) {
  for (int i = 0; i < n; ++i) {
    // The stack takes ownership through the move, so tests reach the effect afterwards only
    // through the stack.
    auto e = std::make_unique<TestEffect>(eftNegativeEffect);
    e->Param = i;
    m.AppendEffect(std::move(e));
  }
}

// The cast is unchecked: call this only while the stack holds nothing but TestEffect objects, as
// after Fill. Effects made by kind through the stack may be of other classes.
std::vector<int> Params(const TEffectsManager& m) {
  std::vector<int> out;
  for (int i = 0; i < m.EffectsCount(); ++i) out.push_back(static_cast<TestEffect*>(m.GetEffect(i))->Param);
  return out;
}

}  // namespace

TEST(EffectStack, EditingOperations) {
  TEffectsManager m;
  EXPECT_EQ(m.Alpha(), 100);
  Fill(m, 4);
  EXPECT_EQ(Params(m), (std::vector<int>{0, 1, 2, 3}));

  // A move returns the new index of the effect, or -1 when it cannot be made: the first effect
  // cannot go up, the last cannot go down, and index 4 does not exist in a stack of four.
  EXPECT_EQ(m.PresetItemUp(0), -1);
  EXPECT_EQ(m.PresetItemDown(3), -1);
  EXPECT_EQ(m.PresetItemUp(4), -1);
  EXPECT_EQ(m.PresetItemDown(-1), -1);
  EXPECT_EQ(Params(m), (std::vector<int>{0, 1, 2, 3}));
  // The effect swaps with its neighbour: moving index 2 up turns 0 1 2 3 into 0 2 1 3.
  EXPECT_EQ(m.PresetItemUp(2), 1);
  EXPECT_EQ(Params(m), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(m.PresetItemDown(0), 1);
  EXPECT_EQ(Params(m), (std::vector<int>{2, 0, 1, 3}));

  m.DeleteEffect(-1);
  m.DeleteEffect(4);
  EXPECT_EQ(m.EffectsCount(), 4);
  m.DeleteEffect(1);
  EXPECT_EQ(Params(m), (std::vector<int>{2, 1, 3}));

  EXPECT_TRUE(m.GetEffState(0));
  m.ChangeStateEff(0);
  EXPECT_FALSE(m.GetEffState(0));
  m.ChangeStateEff(7);
  EXPECT_FALSE(m.GetEffState(7));
  EXPECT_EQ(m.GetEffName(0), EffTypeCaption(eftNegativeEffect));
  EXPECT_EQ(m.GetEffName(9), "");
  EXPECT_EQ(m.GetEffect(3), nullptr);
  EXPECT_EQ(m.GetEffect(-1), nullptr);

  TestEffect src(eftNegativeEffect);
  src.Param = 42;
  src.MasterAlpha = 10;
  // Copies the parameters of src into the effect at index 2. The stack does not take src itself,
  // which is a local object.
  m.UpdEffect(2, &src);
  EXPECT_EQ(Params(m), (std::vector<int>{2, 1, 42}));
  EXPECT_EQ(m.GetEffect(2)->MasterAlpha, 10);
  m.UpdEffect(3, &src);  // out of range: nothing

  // AddEffect appends a default effect of the argument's kind only.
  TImageEffect* added = m.AddEffect(&src);
  // Despite the alpha of 10 in src the new effect has 255. Parameters have to follow through
  // UpdEffect.
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->EFType, eftNegativeEffect);
  EXPECT_EQ(added->MasterAlpha, 255);
  EXPECT_EQ(m.CreateEffByType(eftBlurEffect)->EFType, eftBlurEffect);
  EXPECT_EQ(m.EffectsCount(), 5);

  // Deleting shifts the later effects down, so removing index 0 five times empties a stack of
  // five.
  for (int i = 0; i < 5; ++i) m.DeleteEffect(0);
  EXPECT_EQ(m.EffectsCount(), 0);
  Fill(m, 2);
  m.Clear();
  EXPECT_EQ(m.EffectsCount(), 0);
  EXPECT_EQ(m.IsActive(), 0u);
  EXPECT_FALSE(m.Prepare(TPoint{1, 1}));
}

TEST(EffectStack, DocumentForm) {
  TEffectsManager m;
  // ElCount holds the index of the last effect and not the number of effects, hence -1 for an
  // empty stack and 1 for the two effects further down.
  EXPECT_EQ(m.SaveToString(), "&#60;?xml version=\"1.0\" encoding=\"UTF-16\"?&#62;&#60;Settings&#62;&#60;Effects&#62;"
                              "&#60;ElCount&#62;-1&#60;/ElCount&#62;&#60;/Effects&#62;&#60;/Settings&#62;");
  auto e = std::make_unique<TestEffect>(eftBlurEffect);
  e->Param = 5;
  e->MasterAlpha = 128;
  m.AppendEffect(std::move(e));
  m.CreateEffByType(eftFlipVEfftct);
  TProjectFile x;
  m.SaveToXML(x, x.AddElementXML("Settings", nullptr));
  EXPECT_EQ(x.XML.AsString(),
            kProlog +
                "<Settings><Effects><ElCount>1</ElCount>"
                "<ElInfo0><Elinfo_Type>eftBlurEffect</Elinfo_Type></ElInfo0>"
                "<El0><TBlurEffect><E>-1</E><MasterAlpha>128</MasterAlpha><BlendingMode>0</BlendingMode>"
                "<Param>5</Param></TBlurEffect></El0>"
                "<ElInfo1><Elinfo_Type>eftFlipVEfftct</Elinfo_Type></ElInfo1>"
                "<El1><TFlipVEffect><E>-1</E><MasterAlpha>255</MasterAlpha><BlendingMode>0</BlendingMode>"
                "</TFlipVEffect></El1></Effects></Settings>");
  // The effect string is the same text with the angle brackets replaced.
  const std::string s = m.SaveToString();
  EXPECT_EQ(s.find('<'), std::string::npos);
  EXPECT_EQ(s.find('>'), std::string::npos);
  // Undoing the two replacements must give the document back exactly, which also shows that
  // nothing else in the text is changed on the way.
  EXPECT_EQ(ReplaceAll(ReplaceAll(s, "&#60;", "<"), "&#62;", ">"), x.XML.AsString());
}

TEST(EffectStack, LoadingFromDocuments) {
  // With ElCount as the last index, 1 asks for effects 0 and 1, a missing ElCount counts as 0, and
  // negative values ask for none. The number is not trusted beyond what the children support:
  // ElCount 5 with El2 as the last element gives three effects, indexes 0 to 2. A position without
  // a readable tag becomes kind 0.
  struct Case {
    const char* what;
    std::string xml;
    std::vector<TEffTypes> kinds;
  } cases[] = {
      {"empty stack", "<Settings><Effects><ElCount>-1</ElCount></Effects></Settings>", {}},
      {"no ElCount, one effect", "<Settings><Effects><ElInfo0><Elinfo_Type>eftBlurEffect</Elinfo_Type></ElInfo0>"
                                 "<El0></El0></Effects></Settings>",
       {eftBlurEffect}},
      {"unlisted tag is kind 0", "<Settings><Effects><ElCount>1</ElCount><ElInfo0><Elinfo_Type>eftFlipVEffect"
                                 "</Elinfo_Type></ElInfo0><El0></El0><ElInfo1><Elinfo_Type>eftFlipVEfftct"
                                 "</Elinfo_Type></ElInfo1><El1></El1></Effects></Settings>",
       {eftAutoLevelsEffect, eftFlipVEfftct}},
      {"missing ElInfo gives kind 0", "<Settings><Effects><ElCount>1</ElCount><ElInfo1><Elinfo_Type>eftNoiseEffect"
                                      "</Elinfo_Type></ElInfo1><El0></El0><El1></El1></Effects></Settings>",
       {eftAutoLevelsEffect, eftNoiseEffect}},
      {"huge ElCount bounded by the children", "<Settings><Effects><ElCount>2000000000</ElCount><ElInfo0>"
                                               "<Elinfo_Type>eftNoiseEffect</Elinfo_Type></ElInfo0><El0></El0>"
                                               "</Effects></Settings>",
       {eftNoiseEffect}},
      {"ElCount past the last El", "<Settings><Effects><ElCount>5</ElCount><El2></El2></Effects></Settings>",
       {eftAutoLevelsEffect, eftAutoLevelsEffect, eftAutoLevelsEffect}},
      {"huge index of one child fills no gap", "<Settings><Effects><ElCount>999999999</ElCount><ElInfo999999999>"
                                               "<Elinfo_Type>eftNoiseEffect</Elinfo_Type></ElInfo999999999>"
                                               "</Effects></Settings>",
       {eftAutoLevelsEffect, eftAutoLevelsEffect, eftAutoLevelsEffect, eftAutoLevelsEffect}},
      {"empty Effects holds effect 0", "<Settings><Effects></Effects></Settings>", {eftAutoLevelsEffect}},
      {"negative ElCount", "<Settings><Effects><ElCount>-3</ElCount><El0></El0></Effects></Settings>", {}},
      {"history form: Settings nested", "<Snap><Settings><Effects><ElCount>0</ElCount><ElInfo0><Elinfo_Type>"
                                        "eftSharpen_Effect</Elinfo_Type></ElInfo0></Effects></Settings></Snap>",
       {eftSharpen_Effect}},
  };
  for (const auto& c : cases) {
    TEffectsManager m;
    // An effect is already in the stack, so each case also shows that loading replaces the old
    // content and does not add to it. No case expects this kind in its result.
    m.CreateEffByType(eftToning_Effect);
    TProjectFile x;
    ASSERT_TRUE(x.XML.LoadFromString(kProlog + c.xml));
    m.LoadFromXML(x, x.GetRoot());
    std::vector<TEffTypes> kinds;
    for (int i = 0; i < m.EffectsCount(); ++i) kinds.push_back(m.GetEffect(i)->EFType);
    EXPECT_EQ(kinds, c.kinds) << c.what;
  }

  // Without Effects the stack is kept.
  TEffectsManager m;
  m.CreateEffByType(eftToning_Effect);
  TProjectFile x;
  ASSERT_TRUE(x.XML.LoadFromString(kProlog + "<Settings><Other></Other></Settings>"));
  m.LoadFromXML(x, x.GetRoot());
  EXPECT_EQ(m.EffectsCount(), 1);
}

TEST(EffectStack, EffectStringRoundTrip) {
  // A parameter text holding "<" travels as "&lt;" inside the string.
  TProjectFile x;
  ASSERT_TRUE(x.XML.LoadFromString(kProlog + "<El0><TToning_Effect><E>0</E><MasterAlpha>77</MasterAlpha>"
                                             "<Text>a&lt;b</Text></TToning_Effect></El0>"));
  auto plain = std::make_unique<TPlainEffect>(eftToning_Effect);
  plain->EFType = eftToning_Effect;
  plain->LoadFromXML(x, x.GetRoot());
  TEffectsManager m;
  m.AppendEffect(std::move(plain));
  const std::string s = m.SaveToString();
  // Two escapes stay apart here: brackets of the markup become &#60; and &#62;, while a "<" inside
  // a value is already &lt;. Turning back only the first pair restores the markup without making
  // the value look like a tag.
  EXPECT_NE(s.find("&#60;Text&#62;a&lt;b&#60;/Text&#62;"), std::string::npos) << s;
  TProjectFile back;
  ASSERT_TRUE(back.XML.LoadFromString(ReplaceAll(ReplaceAll(s, "&#60;", "<"), "&#62;", ">")));
  // Read from the inside out: Effects below the root, then El0, then the element named after the
  // class.
  TElementDocXML* cls = back.GetElementXML("TToning_Effect", back.GetElementXML("El0", back.GetElementXML("Effects", nullptr)));
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(back.ReadString(cls, "Text", ""), "a<b");

  // Through LoadFromString a stack comes back the same, whatever kinds it holds.
  TEffectsManager n;
  n.LoadFromString(s);
  ASSERT_EQ(n.EffectsCount(), 1);
  EXPECT_EQ(n.GetEffect(0)->EFType, eftToning_Effect);
  EXPECT_FALSE(n.GetEffect(0)->Enabled);
  EXPECT_EQ(n.GetEffect(0)->MasterAlpha, 77);
  TEffectsManager o;
  o.LoadFromString(n.SaveToString());
  // Compares the strings of two generations, so a key lost or moved in the second pass would show
  // even where no field is checked.
  EXPECT_EQ(o.SaveToString(), n.SaveToString());
  // An unregistered kind keeps even the keys it does not know.
  for (int k = 0; k < kEffTypeCount; ++k) {
    if (EffectKindRegistered(TEffTypes(k))) continue;
    const std::string cls2 = EffTypeClassName(TEffTypes(k));
    TProjectFile y;
    TElementDocXML* root = y.AddElementXML("Settings", nullptr);
    TElementDocXML* effects = y.AddElementXML("Effects", root);
    // Zero is the last index, so this announces one effect.
    y.WriteInteger(effects, "ElCount", 0);
    y.WriteString(y.AddElementXML("ElInfo0", effects), "Elinfo_Type", EffTypeToStr(TEffTypes(k)));
    TElementDocXML* c = y.AddElementXML(cls2, y.AddElementXML("El0", effects));
    y.WriteString(c, "Unknown", "x<y");
    TEffectsManager p;
    p.LoadFromXML(y, y.GetRoot());
    EXPECT_NE(p.SaveToString().find("&#60;Unknown&#62;x&lt;y&#60;/Unknown&#62;"), std::string::npos) << k;
  }

  n.LoadFromString("not xml at all");  // no Effects: kept
  EXPECT_EQ(n.EffectsCount(), 1);
}

TEST(PresetFiles, SaveAndLoad) {
  vxtest::TempDir dir;
  const std::string path = dir.File("p.eff");
  TEffectsManager m;
  m.CreateEffByType(eftBlurEffect)->MasterAlpha = 99;
  m.CreateEffByType(eftNoiseEffect)->BlendingMode = 3;
  m.SavePresetToFile(path);
  // Only the preset itself is left in the folder (no temporary files).
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  const std::string bytes = vxtest::ReadAll(path);
  TProjectFile f;
  f.SetFileName(path);
  f.OpenFile(true);
  EXPECT_EQ(ReplaceAll(ReplaceAll(m.SaveToString(), "&#60;", "<"), "&#62;", ">"), f.XML.AsString());
  ASSERT_GT(bytes.size(), 8u);
  // The file closes with eight zero bytes after the XML record. The hand-made container in the
  // next test ends in the same way.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\0'));  // XML record at offset 0

  TEffectsManager n;
  n.LoadPresetFromFile(path);
  EXPECT_EQ(n.CurrentPresetPath, path);
  ASSERT_EQ(n.EffectsCount(), 2);
  EXPECT_EQ(n.GetEffect(0)->MasterAlpha, 99);
  EXPECT_EQ(n.GetEffect(1)->BlendingMode, 3);
}

TEST(PresetFiles, MissingInvalidAndUnwritable) {
  // This test runs itself again in a child process for the full-disk case. The check has to come
  // first, so that the child does only that case and leaves before the rest.
  if (const char* path = vxtest::ChildCase()) {
    // A full disk: the preset cannot be written past a few hundred bytes.
    struct rlimit lim {200, 200};
    // By default the signal for exceeding the file size limit ends the process. Ignored, it lets
    // the write fail with an error, which is what the save has to report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process, which is why the case needs a child: set in the test
    // process, it would also cut short the files written by later tests.
    setrlimit(RLIMIT_FSIZE, &lim);
    TEffectsManager big;
    Fill(big, 8);
    try {
      big.SavePresetToFile(path);
    } catch (const std::exception&) {
      // Code 1 stands for the expected exception and 0 for a save that wrongly claimed success.
      // _Exit skips the normal shutdown, so the child does not go on as a test run of its own.
      std::_Exit(1);
    }
    std::_Exit(0);
  }
  vxtest::TempDir dir;
  TEffectsManager m;
  m.CreateEffByType(eftSharpen_Effect);
  m.CurrentPresetPath = "before";

  // A missing file is no error: nothing is thrown, and both the path and the stack stay.
  m.LoadPresetFromFile(dir.File("missing.eff"));
  EXPECT_EQ(m.CurrentPresetPath, "before");
  EXPECT_EQ(m.EffectsCount(), 1);

  vxtest::WriteAll(dir.File("bad.eff"), "garbage that is not a preset");
  try {
    m.LoadPresetFromFile(dir.File("bad.eff"));
    FAIL() << "no failure";
  } catch (const EInvalidFileHeader& e) {
    EXPECT_STREQ(e.what(), "Invalid file header");
  }
  // Unlike with a missing file, the path has already changed by the time the content is refused,
  // while the stack is still the old one.
  EXPECT_EQ(m.CurrentPresetPath, dir.File("bad.eff"));
  ASSERT_EQ(m.EffectsCount(), 1);
  EXPECT_EQ(m.GetEffect(0)->EFType, eftSharpen_Effect);

  // Sound containers that hold no preset: another document, or nothing but
  // the XML declaration.  Each is an error; the stack stays.
  for (const char* root : {"Other", "settings", ""}) {
    const std::string path = dir.File(std::string("root-") + root + ".eff");
    if (*root) {
      TProjectFile f;
      f.SetFileName(path);
      f.OpenFile(false);
      f.AddElementXML(root, nullptr);
      f.FlushXML();
    } else {
      // The container's record holding only the declaration.
      const std::string text = "<?xml version=\"1.0\"?>";
      // Builds the container by hand: a four-byte length in characters, low byte first, then two
      // bytes per character, then eight zero bytes. The text has 21 characters, so the length fits
      // the first byte and the file has 4 + 42 + 8 = 54 bytes.
      std::string bytes(4, '\0');
      bytes[0] = char(text.size());
      for (char c : text) bytes += std::string{c, '\0'};
      bytes += std::string(8, '\0');
      vxtest::WriteAll(path, bytes);
    }
    try {
      m.LoadPresetFromFile(path);
      ADD_FAILURE() << "no failure for root \"" << root << "\"";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Файл не является пресетом: " + path);
    }
    ASSERT_EQ(m.EffectsCount(), 1) << root;
    EXPECT_EQ(m.GetEffect(0)->EFType, eftSharpen_Effect);
    // Removed so that the count of files at the end of the test sees only bad.eff and good.eff.
    std::filesystem::remove(path);
  }

  // A failed save reports the failure and leaves the old file whole.
  const std::string good = dir.File("good.eff");
  m.SavePresetToFile(good);
  const std::string before = vxtest::ReadAll(good);
  EXPECT_THROW(m.SavePresetToFile(dir.File("no/such/folder/x.eff")), std::runtime_error);
  // A folder that bears the target's name blocks the save as well. It is not a regular file, so it
  // does not enter the count below.
  std::filesystem::create_directory(dir.File("adir.eff"));
  EXPECT_THROW(m.SavePresetToFile(dir.File("adir.eff")), std::runtime_error);
  EXPECT_EQ(vxtest::ReadAll(good), before);
  // The child tries to overwrite good.eff itself, so the comparison after it shows that a write
  // broken off halfway never reaches the old file.
  const vxtest::ChildResult full = vxtest::RunChild(good, 60);
  EXPECT_TRUE(full.Exited && full.ExitCode == 1) << full.ExitCode;
  EXPECT_EQ(vxtest::ReadAll(good), before);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);  // bad.eff, good.eff: no temporary left behind
}

// A stack takes at most kMaxPresetEffects effects from a document; a preset
// of thousands of effects (each cheap, together a render of minutes) is
// refused whole before any effect is made.
TEST(PresetFiles, EffectCountIsBounded) {
  vxtest::TempDir dir;
  // The limit itself, the first count above it, and one far beyond. Building and saving such a
  // stack is allowed: the limit applies on loading only.
  for (int count : {kMaxPresetEffects, kMaxPresetEffects + 1, 3000}) {
    const std::string path = dir.File(std::to_string(count) + ".eff");
    TEffectsManager big;
    for (int i = 0; i < count; ++i) big.CreateEffByType(eftBlurEffect);
    big.SavePresetToFile(path);
    TEffectsManager m;
    m.CreateEffByType(eftSharpen_Effect);
    if (count <= kMaxPresetEffects) {
      m.LoadPresetFromFile(path);
      EXPECT_EQ(m.EffectsCount(), count);
      continue;
    }
    try {
      m.LoadPresetFromFile(path);
      ADD_FAILURE() << count << " effects taken";
    } catch (const ETooManyEffects& e) {
      EXPECT_EQ(std::string(e.what()), "В пресете больше 256 эффектов: " + path);
    }
    ASSERT_EQ(m.EffectsCount(), 1);
    // The effect put in beforehand is still there, so the refusal came before the old stack was
    // cleared.
    EXPECT_EQ(m.GetEffect(0)->EFType, eftSharpen_Effect);
    // The effect string of such a stack is refused the same way (its
    // reader swallows the error and keeps the stack).
    m.LoadFromString(big.SaveToString());
    EXPECT_EQ(m.EffectsCount(), 1);
  }
}

TEST(PresetFiles, BusyStackRefusesChanges) {
  TEffectsManager m;
  m.CreateEffByType(eftBlurEffect);
  // Marks the stack as busy until EndSave. Each successful call needs its EndSave, or the stack
  // would go on refusing changes.
  ASSERT_TRUE(m.TryBeginSave());
  EXPECT_FALSE(m.TryBeginSave());  // a second save cannot start
  EXPECT_TRUE(m.Busy());
  // The refusal shows only as a null result here, and the void calls below give no sign at all, so
  // callers have to test the pointer before using it.
  EXPECT_EQ(m.CreateEffByType(eftNoiseEffect), nullptr);
  m.DeleteEffect(0);
  m.Clear();
  // The string of an empty stack would clear this one if it were accepted, so the count of 1 below
  // shows that loading is refused too.
  m.LoadFromString(TEffectsManager().SaveToString());
  EXPECT_EQ(m.EffectsCount(), 1);
  m.EndSave();
  EXPECT_FALSE(m.Busy());
  m.DeleteEffect(0);
  EXPECT_EQ(m.EffectsCount(), 0);
}

namespace {
// An effect that cannot describe itself.
class ThrowingSave : public TestEffect {
 public:
  ThrowingSave() : TestEffect(eftNoiseEffect) {}
  void SaveToXML(TProjectFile& x, TElementDocXML* root) override {
    // The common keys are written before the throw, so the broken effect leaves a usable element
    // of its class in the document.
    SaveCommonKeys(x, root);
    throw std::runtime_error("broken effect");
  }
};
}  // namespace

TEST(PresetFiles, EffectErrorsWhileSavingAreSwallowed) {
  vxtest::TempDir dir;
  TEffectsManager m;
  m.CreateEffByType(eftBlurEffect);
  m.AppendEffect(std::make_unique<ThrowingSave>());
  m.CreateEffByType(eftSharpen_Effect);
  // What was built before the failure is written: the first two effects' elements.
  m.SavePresetToFile(dir.File("p.eff"));
  TEffectsManager n;
  n.LoadPresetFromFile(dir.File("p.eff"));
  // Writing stops at the effect that throws: of Blur, Noise and Sharpen the first two come back,
  // and the file still loads without an error.
  ASSERT_EQ(n.EffectsCount(), 2);
  EXPECT_EQ(n.GetEffect(0)->EFType, eftBlurEffect);
  EXPECT_EQ(n.GetEffect(1)->EFType, eftNoiseEffect);
  // The effect string swallows them the same way.
  EXPECT_NE(m.SaveToString().find("TNoiseEffect"), std::string::npos);
  EXPECT_EQ(m.SaveToString().find("eftSharpen_Effect"), std::string::npos);
}

TEST(EffectStack, CurvesSurviveMovesAndPassThroughUpdates) {
  TEffectsManager m;
  m.CreateEffByType(eftBlurEffect);
  auto* curves = dynamic_cast<TCurvesEffect*>(m.CreateEffByType(eftCurvesEffect));
  ASSERT_NE(curves, nullptr);
  m.CreateEffByType(eftNoiseEffect);

  // A record unlike the defaults in every part: types, points and curves.
  TCurves custom = curves->Curves();
  // Changes one value in each part of the record, the type, the points and the curve, in different
  // channels, so that a copy that skips a part is caught by SameCurves.
  custom.curve_type[2] = GIMP_CURVE_FREE;
  custom.points[1][8][0] = 128;
  custom.points[1][8][1] = 40;
  custom.points[4][16][1] = 200;
  for (int i = 0; i < 256; ++i) custom.curve[3][i] = uint8_t(255 - i);
  ASSERT_FALSE(SameCurves(custom, curves->Curves()));
  // The source comes first. Curves() refers to the effect's own record, so this writes straight
  // into the effect in the stack.
  CopyCurvesData(custom, curves->Curves());
  EXPECT_TRUE(SameCurves(curves->Curves(), custom));
  CopyCurvesData(custom, custom);  // onto itself: unchanged
  EXPECT_TRUE(SameCurves(curves->Curves(), custom));

  // Blur, Curves, Noise becomes Curves, Blur, Noise, then the first order again, then Blur, Noise,
  // Curves. Deleting Blur leaves the curves at index 1.
  EXPECT_EQ(m.PresetItemUp(1), 0);
  EXPECT_EQ(m.PresetItemDown(0), 1);
  EXPECT_EQ(m.PresetItemDown(1), 2);
  m.DeleteEffect(0);
  ASSERT_EQ(m.EffectsCount(), 2);
  auto* moved = dynamic_cast<TCurvesEffect*>(m.GetEffect(1));
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(SameCurves(moved->Curves(), custom));

  // The preset editor's way: a new effect of the kind, then UpdEffect.
  m.AddEffect(moved);
  ASSERT_EQ(m.EffectsCount(), 3);
  auto* added = dynamic_cast<TCurvesEffect*>(m.GetEffect(2));
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(SameCurves(added->Curves(), custom));  // parameters not copied by AddEffect
  // Copies into the effect already in place and does not swap in a new object, so the pointer
  // taken above stays valid and shows the new curves.
  m.UpdEffect(2, moved);
  EXPECT_TRUE(SameCurves(added->Curves(), custom));
}
