// The undo history through a host without widgets: the list and its index,
// the snapshot's keys, defaults and coding, layers of every kind, texts
// that look like markup, the gallery position and a preview of another size.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectsManager.h"
#include "effects/ImageEffect.h"
#include "effects/UiText.h"
#include "platform/Bitmap32.h"
#include "shell/History.h"
#include "shell/HistorySnapshot.h"
#include "shell/PreviewLayers.h"

namespace vx {
namespace {

// Drives the undo history against an in-memory window, so that its rules can be checked without
// widgets. The fake host holds the effects, layers, gallery position and bitmap size that the
// history reads when it records and writes back when it restores, and it counts the calls made on
// the way. A typical test changes the host, records a snapshot, clears or changes the host again,
// then steps or loads and compares the host with what was recorded. Other tests go below the
// history and check the capture, restore, read and write functions of the snapshot directly.
class TFakeHost : public IHistoryHost {
 public:
  TEffectsManager Effects;
  TLayerCollection Layers;
  TPoint Size{800, 600};
  int Categories = 5;
  int Category = 0;
  // -1 stands for no selection, here and for the category.
  int Preset = -1;
  int Page = kPageEffects;
  // A raw pointer to a layer held in Layers. In this class only HistoryClearSelection sets it back
  // to null; clearing Layers does not touch it.
  TCustomLayer* Selected = nullptr;
  THistoryButtons Buttons;
  int Previews = 0, Resets = 0, Refills = 0, ClearSelections = 0, Restored = 0;
  std::vector<std::string> Errors;
  std::vector<int> PresetSelections;

  TEffectsManager& HistoryEffects() override { return Effects; }
  TLayerCollection& HistoryLayers() override { return Layers; }
  TPoint HistoryBitmapSize() const override { return Size; }
  int HistoryCategoryCount() const override { return Categories; }
  int HistoryCategoryIndex() const override { return Category; }
  int HistoryPresetIndex() const override { return Preset; }
  void HistorySelectCategory(int index) override { Category = index; }
  void HistoryShowSelectedCategory() override { ++Refills; }
  // Keeps every call in order, not just the last value, so a test can see that a restore first
  // clears the selection with -1 and then selects the recorded item.
  void HistorySelectPreset(int index) override {
    Preset = index;
    PresetSelections.push_back(index);
  }
  void HistoryDoPreview() override {
    ++Previews;
    // Runs in the middle of a step, while the history is still rebuilding the window; tests use it
    // to call back into the history at that moment.
    if (DuringPreview) DuringPreview();
  }
  std::function<void()> DuringPreview;
  // Empties effects, frame path and layers, but leaves the category, the preset and the counters
  // alone, so counts add up over a whole test.
  void HistoryResetAllToDefault() override {
    ++Resets;
    Effects.Clear();
    Effects.BorderImagePath.clear();
    Layers.Clear();
  }
  void HistoryClearSelection() override {
    ++ClearSelections;
    Selected = nullptr;
  }
  TCustomLayer* HistorySelectedLayer() const override { return Selected; }
  void HistoryLayerRestored(TPositionedLayer&) override { ++Restored; }
  // A picture "loads" when its file exists: a 4 x 4 opaque bitmap.
  TStatus HistoryLoadClipart(TPicturesLayer& layer) override {
    // The file is looked up at each load, so a test can record a picture, delete its file and then
    // see the restore fail. The path is part of the failure message because a test searches the
    // reported error for it.
    if (!std::filesystem::exists(layer.Image))
      return TStatus::Failure(std::string(uitext::main::kFileNotFound) + " " + layer.Image);
    layer.Bitmap.SetSize(4, 4);
    layer.Bitmap.Clear(0xFF808080u);
    return {};
  }
  void HistoryInvalidatePreview() override {}
  int HistoryActivePage() const override { return Page; }
  void HistoryApplyButtons(const THistoryButtons& b) override { Buttons = b; }
  void HistoryReportError(const std::string& message) override { Errors.push_back(message); }

  // An effect string with n blur effects.
  std::string EffectString(int n) {
    // A manager of its own builds the string, so the host's effects stay as they are. What gets
    // recorded can therefore differ from what the host shows, which makes a later restore visible
    // in EffectsCount.
    TEffectsManager m;
    for (int i = 0; i < n; ++i) m.CreateEffByType(eftBlurEffect);
    return m.SaveToString();
  }
};

// Only the file's existence matters to the fake host, so the content need not be an image. The
// temporary stream is closed at the end of its statement, so the file is complete before the path
// is returned.
std::string TestFile(const std::string& name) {
  const std::string dir = std::string(VELVIX_TEST_TMP) + "/history/";
  std::filesystem::create_directories(dir);
  const std::string path = dir + name;
  std::ofstream(path) << "x";
  return path;
}

TTextLayer* AddText(TLayerCollection& c, const std::string& text, const TFloatRect& at) {
  auto* t = c.Add<TTextLayer>();
  t->OriginalText = text;
  t->Text.SetText(text);
  t->SetLocation(at);
  // The same number RestoreTextLayer gives a text layer; pictures carry 2. Layers made here and
  // restored ones thus agree.
  t->Tag = 1;
  // As the text page makes them: the outline on exactly when it has a width.
  t->Text.SetContureLength(2);
  t->Text.SetContureEnable(true);
  t->RepaintText();  // the location takes the drawn text's size, as in the window
  return t;
}

TPicturesLayer* AddPicture(TLayerCollection& c, const std::string& image, const TFloatRect& at) {
  auto* p = c.Add<TPicturesLayer>();
  p->Image = image;
  p->SetLocation(at);
  p->Tag = 2;
  return p;
}

// The snapshot's XML as it is before the outer escaping.
std::string Markup(const std::string& snapshot) {
  std::string s = snapshot;
  for (auto [from, to] : {std::pair<const char*, const char*>{"&#60;", "<"}, {"&#62;", ">"}}) {
    // Both escapes are five characters long, hence the 5. Searching on from p is enough to end the
    // loop, since the bracket just put there cannot begin another escape. Other escapes, such as
    // those for ampersands, stay as they are. The result can still be loaded: the reader takes the
    // XML with or without the outer escaping.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p)) s.replace(p, 5, to);
  }
  return s;
}

// --- the list -----------------------------------------------------------------------------------

TEST(History, AddCutsTheRedoTailAndUndoAtTheFirstEntryResets) {
  TFakeHost host;
  THistory h(&host);
  // Leaves one entry, the empty string, which stands for the untouched photo. It is not a
  // snapshot, so stepping back to it resets the window instead of loading anything.
  h.ClearHistory();
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(h.Entry(0), "");
  EXPECT_FALSE(host.Buttons.Undo);
  EXPECT_FALSE(host.Buttons.Redo);
  for (int i = 1; i <= 4; ++i) {
    host.Effects.CreateEffByType(eftBlurEffect);
    // Add takes only the effect string; the rest of the snapshot is gathered from the host. After
    // the loop entry i holds i effects, so the entry reached can be told from EffectsCount.
    h.Add(host.Effects.SaveToString());
  }
  ASSERT_EQ(h.Count(), 5);
  EXPECT_EQ(h.CurrentItem(), 4);
  EXPECT_TRUE(host.Buttons.Undo);
  EXPECT_FALSE(host.Buttons.Redo);

  // Two steps back: entry 2 holds two effects.
  ASSERT_TRUE(h.Undo());
  ASSERT_TRUE(h.Undo());
  EXPECT_EQ(h.CurrentItem(), 2);
  EXPECT_EQ(host.Effects.EffectsCount(), 2);
  EXPECT_TRUE(host.Buttons.Undo);
  EXPECT_TRUE(host.Buttons.Redo);

  // A new record drops entries 3 and 4.
  h.Add(host.EffectString(7));
  // The record was made at index 2: entries 0 to 2 stay, 3 and 4 go, and the new one becomes index
  // 3, which makes four entries.
  EXPECT_EQ(h.Count(), 4);
  EXPECT_EQ(h.CurrentItem(), 3);
  EXPECT_FALSE(host.Buttons.Redo);
  EXPECT_FALSE(h.Redo());

  // Back to the empty first entry: everything reset and rendered again.
  const int previews = host.Previews;
  while (h.MustGoBack()) ASSERT_TRUE(h.Undo());
  EXPECT_EQ(h.CurrentItem(), 0);
  // The loop steps from 3 to 2 to 1 by loading snapshots, which calls no reset. Only the last
  // step, onto the empty entry 0, does.
  EXPECT_EQ(host.Resets, 1);
  EXPECT_EQ(host.Effects.EffectsCount(), 0);
  EXPECT_GT(host.Previews, previews);
  EXPECT_FALSE(host.Buttons.Undo);
  EXPECT_FALSE(h.Undo());
  EXPECT_EQ(host.Resets, 1);  // no step, no second reset

  // Redo reloads entry 1.
  ASSERT_TRUE(h.Redo());
  EXPECT_EQ(h.CurrentItem(), 1);
  EXPECT_EQ(host.Effects.EffectsCount(), 1);
}

TEST(History, AnotherPhotoWithTheEffectsKeptStartsFromOneSnapshot) {
  TFakeHost host;
  THistory h(&host);
  h.ClearHistory();
  h.Add(host.EffectString(1));
  h.Add(host.EffectString(2));
  // Unlike ClearHistory, this makes entry 0 a full snapshot holding the kept effects, so the new
  // photo starts with them and there is nothing before it to undo.
  h.ClearAndSetFirstSteep(host.EffectString(3));
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(h.CurrentItem(), 0);
  EXPECT_FALSE(h.MustGoBack());
  EXPECT_FALSE(h.MustGoNext());
  THistorySnapshot s;
  ASSERT_TRUE(ReadHistorySnapshot(h.Entry(0), s));
  EXPECT_EQ(s.EffectStr, host.EffectString(3));
}

// --- the snapshot's form ------------------------------------------------------------------------

TEST(HistorySnapshot, KeysInOrderWithTheirCoding) {
  TFakeHost host;
  host.Effects.BorderImagePath = "/data/Borders/b1.png";
  host.Category = 3;
  host.Preset = 7;
  host.Size = {640, 480};
  // The band is skipped and takes no number.
  auto* band = host.Layers.Add<TRubberbandLayerEx>();
  TPicturesLayer* p = AddPicture(host.Layers, "/clip/a.png", {10, 20, 110, 220});
  band->SetChildLayer(p);
  // A true flag is written as -1 and a false one as 0; the bold flag below follows the same rule.
  p->IsGrayscale = true;
  p->AspectProp = false;
  p->Bitmap.MasterAlpha = 200;
  TTextLayer* t = AddText(host.Layers, "Привет", {1.5, 2.25, 30, 40});
  // Rounded to a whole number with halves going to the even neighbour, so 2.5 is stored as 2. The
  // angle -44.5 becomes -44 in the same way.
  t->Text.SetContureLength(2.5);
  // Colours are stored without alpha and with red and blue swapped, as a decimal number:
  // 0xFF112233 becomes 0x332211, which is 3351057. The fill 0x80AABBCC becomes 0xCCBBAA, or
  // 13417386, and its half transparency is lost.
  t->Text.SetContureColor(0xFF112233u);  // A R G B
  t->Text.SetFillSolid(0x80AABBCCu);
  t->Text.SetFontStyle(fsBold);
  t->Text.SetCoreAngle(-44.5);
  t->PageTextAlign = TTextAlign::taRight;
  THistory h(&host);
  const std::string xml = Markup(h.GenerateSaveString("E"));
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
  // One unbroken string, so it fixes the order of the keys as well as their values. It stops after
  // the text's PosY because the right and bottom edges depend on the size of the drawn text.
  EXPECT_NE(xml.find("<History><EffectStr>E</EffectStr><BorderImage>/data/Borders/b1.png</BorderImage><Layers>"
                     "<Layer0><LayerType>1</LayerType><IsCrop>0</IsCrop><IsGray>-1</IsGray><IsFlipH>0</IsFlipH>"
                     "<IsFlipV>0</IsFlipV><IsCat>0</IsCat><IsProps>0</IsProps><MasterAlpha>200</MasterAlpha>"
                     "<Fixa>4</Fixa><Image>/clip/a.png</Image><CatGroup></CatGroup>"
                     "<PosX>10</PosX><PosY>20</PosY><PosX2>110</PosX2><PosY2>220</PosY2></Layer0>"
                     "<Layer1><LayerType>0</LayerType><OriginalText>Привет</OriginalText><MasterAlpha>255</MasterAlpha>"
                     "<FontHeight>72</FontHeight><Font_bold>-1</Font_bold><Font_italic>0</Font_italic>"
                     "<Font_name>Arial</Font_name><Cont>2</Cont><Cont_color>3351057</Cont_color>"
                     "<Pos_fixa>2</Pos_fixa><FillMode>tfmSolid</FillMode><Font_color>13417386</Font_color>"
                     "<Shadow>0</Shadow><CoreHAlign>tahLeft</CoreHAlign><TextureScale>15</TextureScale>"
                     "<CoreAngle>-44</CoreAngle><PosX>1.5</PosX><PosY>2.25</PosY>"),
            std::string::npos)
      << xml;
  // The host holds three layers, but the count is 2: it covers the layers written, and the rubber
  // band is not one of them.
  EXPECT_NE(xml.find("</Layers><LayersCount>2</LayersCount><BitmapW>640</BitmapW><BitmapH>480</BitmapH>"
                     "<PresetCategory>3</PresetCategory><PresetIndex>7</PresetIndex></History>"),
            std::string::npos)
      << xml;
  // The stored text has no angle bracket left.
  EXPECT_EQ(h.GenerateSaveString("E").find_first_of("<>"), std::string::npos);
}

TEST(HistorySnapshot, PosFixaAndFillModesWriteOnlyTheirKeys) {
  struct Case {
    TTextAlign Align;
    int Code;
  };
  // The codes do not follow reading order: centre is 0, left 1, right 2 and none 3. Recorded steps
  // are read by these numbers, so changing one would move the texts of existing snapshots.
  for (Case c : {Case{TTextAlign::taCenter, 0}, {TTextAlign::taLeft, 1}, {TTextAlign::taRight, 2}, {TTextAlign::taNone, 3}}) {
    TLayerCollection layers;
    TTextLayer* t = AddText(layers, "a", {});
    t->PageTextAlign = c.Align;
    const THistoryLayer l = CaptureTextLayer(*t);
    EXPECT_EQ(l.Text.PosFixa, c.Code);
    TTextLayer* back = layers.Add<TTextLayer>();
    RestoreTextLayer(l, *back);
    EXPECT_EQ(back->PageTextAlign, c.Align);
  }
  // A number outside the coding leaves taNone.
  TLayerCollection layers;
  THistoryLayer odd;
  odd.LayerType = kHistoryTextLayer;
  odd.Text.PosFixa = 9;
  TTextLayer* t = layers.Add<TTextLayer>();
  // Set to another value first, so that taNone afterwards shows the restore wrote it and did not
  // just leave a default.
  t->PageTextAlign = TTextAlign::taLeft;
  RestoreTextLayer(odd, *t);
  EXPECT_EQ(t->PageTextAlign, TTextAlign::taNone);

  struct Mode {
    const char* Name;
    std::vector<const char*> Present, Absent;
  };
  // Each fill mode writes its own keys and leaves out those of the other two, so a reader cannot
  // expect a solid colour in a gradient or texture layer.
  for (const Mode& m : {Mode{"tfmSolid", {"<Font_color>"}, {"<Font_color1>", "<FillTextureName>"}},
                        Mode{"tfmGradient", {"<Font_color1>", "<Font_color2>", "<FillGradientStyle>"}, {"<Font_color>", "<FillTextureName>"}},
                        Mode{"tfmTexture", {"<FillTextureName>"}, {"<Font_color>", "<Font_color1>"}}}) {
    THistorySnapshot s;
    THistoryLayer l;
    l.LayerType = kHistoryTextLayer;
    l.Text.FillMode = m.Name;
    s.Layers.push_back(l);
    const std::string xml = Markup(WriteHistorySnapshot(s));
    for (const char* k : m.Present) EXPECT_NE(xml.find(k), std::string::npos) << m.Name << " " << k;
    for (const char* k : m.Absent) EXPECT_EQ(xml.find(k), std::string::npos) << m.Name << " " << k;
  }
}

TEST(HistorySnapshot, MissingKeysReadTheirDefaults) {
  // Only the layer types: every other key is missing.  Layer1 is absent (skipped),
  // Layer3 has no type (skipped), Layer4 is beyond LayersCount.
  const std::string xml =
      "<?xml version=\"1.0\"?><History><Layers><Layer0><LayerType>0</LayerType></Layer0>"
      "<Layer2><LayerType>1</LayerType></Layer2><Layer3></Layer3><Layer4><LayerType>1</LayerType></Layer4>"
      "</Layers><LayersCount>4</LayersCount></History>";
  THistorySnapshot s;
  // This XML is not escaped on the outside, and the reader accepts it as it stands.
  ASSERT_TRUE(ReadHistorySnapshot(xml, s));
  EXPECT_EQ(s.EffectStr, "");
  EXPECT_EQ(s.BorderImage, "");
  EXPECT_EQ(s.BitmapW, 0);
  EXPECT_EQ(s.BitmapH, 0);
  EXPECT_EQ(s.PresetCategory, 0);
  EXPECT_EQ(s.PresetIndex, 0);
  // Four indexes are tried, 0 to 3. Those without a node or a type are passed over and the rest
  // close up, so Layer2 of the XML is Layers[1] here. Position in the vector is not the number in
  // the key.
  ASSERT_EQ(s.Layers.size(), 2u);
  EXPECT_EQ(s.Layers[0].LayerType, kHistoryTextLayer);
  EXPECT_EQ(s.Layers[1].LayerType, kHistoryPictureLayer);
  EXPECT_EQ(s.Layers[0].Location, TFloatRect{});

  TLayerCollection layers;
  TTextLayer* t = layers.Add<TTextLayer>();
  RestoreTextLayer(s.Layers[0], *t);
  EXPECT_EQ(t->Text.FontName(), "Arial");
  // A missing key has its own default, which need not be that of a new layer: the height reads 10
  // here, while a text layer that never had one set records 72.
  EXPECT_EQ(t->Text.FontHeight(), 10);
  EXPECT_FALSE(t->Text.ContureEnable());
  EXPECT_EQ(t->Text.ContureLength(), 0);
  // A missing colour comes back as opaque black, since alpha is not stored and restoring sets it
  // to full.
  EXPECT_EQ(t->Text.ContureColor(), 0xFF000000u);
  EXPECT_EQ(t->Text.FillMode(), TGR32_TextFillMode::tfmSolid);
  EXPECT_EQ(t->Text.FillSolid(), 0xFF000000u);
  EXPECT_EQ(t->Text.FontStyle(), 0);
  EXPECT_FALSE(t->Text.ShadowEnable());
  EXPECT_EQ(t->PageTextAlign, TTextAlign::taCenter);
  EXPECT_EQ(t->Text.CoreHAlign(), TGR32_TextHAlign::tahLeft);
  EXPECT_EQ(t->Text.TextureScale, 0);
  EXPECT_EQ(t->Text.CoreAngle(), 0);
  // Missing opacity reads as fully opaque, not as 0, which would make the layer invisible.
  EXPECT_EQ(t->Bitmap.MasterAlpha, 255u);
  EXPECT_EQ(t->Tag, 1);

  TPicturesLayer* p = layers.Add<TPicturesLayer>();
  RestorePictureLayer(s.Layers[1], *p);
  EXPECT_FALSE(p->AspectProp);
  EXPECT_FALSE(p->IsCrop || p->IsGrayscale || p->IsFlipH || p->IsFlipV || p->IsCat);
  EXPECT_EQ(p->Image, "");
  EXPECT_EQ(p->CatGroup, "");
  EXPECT_EQ(p->Fixa, 0);
  EXPECT_EQ(p->Bitmap.MasterAlpha, 255u);
  EXPECT_EQ(p->Bitmap.Resampler, TResamplerKind::rkLinear);
  EXPECT_EQ(p->Tag, 2);

  // An unknown fill leaves the fill as created; an unknown alignment name tahLeft.
  THistoryLayer odd = s.Layers[0];
  odd.Text.FillMode = "tfmPlaid";
  odd.Text.CoreHAlign = "tahSideways";
  TTextLayer* u = layers.Add<TTextLayer>();
  u->Text.SetCoreHAlign(TGR32_TextHAlign::tahRight);
  RestoreTextLayer(odd, *u);
  EXPECT_EQ(u->Text.FillMode(), TGR32_TextFillMode::tfmSolid);
  // White is the colour of a new layer. A solid fill read from this snapshot would have been
  // black, as above, so the stored colour was not applied either.
  EXPECT_EQ(u->Text.FillSolid(), 0xFFFFFFFFu);
  EXPECT_EQ(u->Text.CoreHAlign(), TGR32_TextHAlign::tahLeft);
}

TEST(HistorySnapshot, TextsThatLookLikeMarkupComeBackExactly) {
  const std::vector<std::string> texts = {
      "&#60;", "&#62;", "&#60;b&#62;жирный&#60;/b&#62;", "<b>", "a < b > c", "&lt;x&gt;", "&amp;&#38;", "&",
      "&#", "&#6", "]]>", "<![CDATA[x]]>", "<?xml version=\"1.0\"?>", "</OriginalText>", " ", "  \t", "\n",
      "\r\n\r\n", " leading and trailing ", "строка 1\nстрока 2", std::string("nul\0byte", 8), "%26"};
  for (const std::string& text : texts) {
    // Every free text of a snapshot, at once.
    THistorySnapshot s;
    // The odd text follows a real effect string, so the field is tested with its usual content and
    // the difficult part together.
    s.EffectStr = TEffectsManager().SaveToString() + text;
    s.BorderImage = "/frames/" + text;
    THistoryLayer t;
    t.LayerType = kHistoryTextLayer;
    t.Text.OriginalText = text;
    t.Text.FontName = text;
    t.Text.FillMode = "tfmTexture";
    t.Text.FillTextureName = "/tex/" + text;
    THistoryLayer p;
    p.LayerType = kHistoryPictureLayer;
    p.Picture.Image = "/clip/" + text;
    p.Picture.CatGroup = text;
    s.Layers = {t, p};
    THistorySnapshot back;
    ASSERT_TRUE(ReadHistorySnapshot(WriteHistorySnapshot(s), back)) << text;
    EXPECT_EQ(back, s) << text;
    // Checks the coding by itself, without the XML around it, so a failure can be placed in one or
    // the other.
    EXPECT_EQ(DecodeSnapshotText(EncodeSnapshotText(text)), text);

    // And the user's text through a whole step.
    TFakeHost host;
    AddText(host.Layers, text, {0, 0, 10, 10});
    THistory h(&host);
    const std::string recorded = h.GenerateSaveString("");
    host.Layers.Clear();
    ASSERT_TRUE(h.LoadParamsFromStr(recorded));
    ASSERT_EQ(host.Layers.Count(), 1) << text;
    EXPECT_EQ(dynamic_cast<TTextLayer*>(host.Layers.Items(0))->OriginalText, text);
  }
}

TEST(HistorySnapshot, EveryLayerKindAndFillModeRoundTrips) {
  TFakeHost host;
  const std::string clip = TestFile("clip.png");
  TTextLayer* solid = AddText(host.Layers, "solid", {5, 6, 50, 60});
  solid->Text.SetFontStyle(fsBold | fsItalic);
  solid->Text.SetFontHeight(33.75);
  solid->Text.SetShadowEnable(true);
  solid->Text.SetCoreHAlign(TGR32_TextHAlign::tahRight);
  solid->Text.SetCoreAngle(90);
  solid->Text.SetFillSolid(0xFF102030u);
  solid->Text.SetContureLength(4);
  solid->Text.SetContureColor(0xFF405060u);
  solid->Text.TextureScale = 40;
  solid->Bitmap.MasterAlpha = 77;
  solid->PageTextAlign = TTextAlign::taLeft;
  TTextLayer* gradient = AddText(host.Layers, "gradient", {1, 2, 3, 4});
  gradient->Text.SetFillMode(TGR32_TextFillMode::tfmGradient);
  gradient->Text.FillGradient().SetColor1(0x11223344u);  // stored alpha is dropped
  gradient->Text.FillGradient().SetColor2(0x00556677u);
  gradient->Text.FillGradient().SetStyle(TGR32_GradientStyle::gsDiamond);
  TTextLayer* texture = AddText(host.Layers, "texture", {7, 8, 9, 10});
  texture->Text.SetFillMode(TGR32_TextFillMode::tfmTexture);
  texture->Text.SetFillTextureName("/tex/paper.png");
  TPicturesLayer* plain = AddPicture(host.Layers, clip, {100, 110, 200, 210});
  plain->CatGroup = "Животные";
  plain->Bitmap.MasterAlpha = 128;
  TPicturesLayer* cropped = AddPicture(host.Layers, clip, {0, 0, 40, 30});
  cropped->IsCrop = cropped->IsFlipH = cropped->IsFlipV = cropped->IsCat = cropped->IsGrayscale = true;
  cropped->CropRect = TRect{1, 2, 3, 4};
  cropped->Fixa = 7;
  // The properties changed since AddText alter the drawn size, and a text's location follows that
  // size. Without a fresh repaint the recorded rectangle would be out of date and the second
  // recording below could differ from the first.
  for (TTextLayer* t : {solid, gradient, texture}) t->RepaintText();

  THistory h(&host);
  h.ClearHistory();
  // Even with no effect string the entry is a full snapshot, unlike the empty entry 0, because the
  // layers are recorded too.
  h.Add("");
  const std::string recorded = h.Entry(1);
  host.Layers.Clear();
  ASSERT_TRUE(h.LoadParamsFromStr(recorded));
  EXPECT_EQ(host.Errors, std::vector<std::string>{});
  ASSERT_EQ(host.Layers.Count(), 5);
  EXPECT_EQ(host.Restored, 5);
  // The layers come back in their order and kinds, and record the same again.
  EXPECT_EQ(h.GenerateSaveString(""), recorded);
  auto* g = dynamic_cast<TTextLayer*>(host.Layers.Items(1));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Text.FillGradient().Color1(), 0xFF223344u);
  EXPECT_EQ(g->Text.FillGradient().Color2(), 0xFF556677u);
  auto* s = dynamic_cast<TTextLayer*>(host.Layers.Items(0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Text.FontHeight(), 33.75);
  EXPECT_TRUE(s->Text.ContureEnable());
  EXPECT_FALSE(s->Bitmap.Empty());  // drawn
  auto* c = dynamic_cast<TPicturesLayer*>(host.Layers.Items(4));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->CropRect, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(c->Location(), (TFloatRect{0, 0, 40, 30}));
  EXPECT_FALSE(c->Bitmap.Empty());
}

TEST(HistorySnapshot, OutlineLengthIsRoundedAndSwitchesTheOutline) {
  struct Case {
    double Length;
    int Stored;
    bool On;
  };
  for (Case c : {Case{0, 0, false}, {0.4, 0, false}, {2.5, 2, true}, {3.5, 4, true}}) {
    TLayerCollection layers;
    TTextLayer* t = AddText(layers, "x", {});
    t->Text.SetContureLength(c.Length);
    // The flag is set to the opposite of what is expected, which shows that the restored outline
    // follows the stored length alone: 0.4 rounds to 0 and switches it off, 2.5 rounds to 2 and
    // switches it on.
    t->Text.SetContureEnable(!c.On);
    const THistoryLayer l = CaptureTextLayer(*t);
    EXPECT_EQ(l.Text.Cont, c.Stored);
    TTextLayer* back = layers.Add<TTextLayer>();
    RestoreTextLayer(l, *back);
    EXPECT_EQ(back->Text.ContureLength(), c.Stored);
    EXPECT_EQ(back->Text.ContureEnable(), c.On) << c.Length;
  }
}

// --- restoring into the window ------------------------------------------------------------------

TEST(History, LayersKeepTheirPlaceOnAPreviewOfAnotherSize) {
  const std::string clip = TestFile("clip.png");
  TFakeHost host;
  host.Size = {800, 600};
  AddPicture(host.Layers, clip, {100, 60, 300, 260});
  TTextLayer* t = AddText(host.Layers, "Текст", {80, 40, 0, 0});
  t->Text.SetFontHeight(40);
  THistory h(&host);
  const std::string at800 = h.GenerateSaveString("");
  struct Case {
    TPoint Size;
    TFloatRect Picture;
    double FontHeight;
  };
  // The factor is the current size over the recorded one: 400 / 800 halves the left edge from 100
  // to 50 and the font from 40 to 20. Loading the same string again at 800 x 600 gives the first
  // values back, so scaling does not build up from load to load.
  for (Case c : {Case{{400, 300}, {50, 30, 150, 130}, 20}, Case{{800, 600}, {100, 60, 300, 260}, 40}}) {
    host.Size = c.Size;
    ASSERT_TRUE(h.LoadParamsFromStr(at800));
    ASSERT_EQ(host.Layers.Count(), 2);
    auto* p = dynamic_cast<TPicturesLayer*>(host.Layers.Items(0));
    auto* text = dynamic_cast<TTextLayer*>(host.Layers.Items(1));
    ASSERT_TRUE(p && text);
    EXPECT_EQ(p->Location(), c.Picture);
    // Only the corner is compared, because width and height come from the drawn text.
    EXPECT_DOUBLE_EQ(text->Location().Left, 80.0 * c.Size.X / 800);
    EXPECT_DOUBLE_EQ(text->Location().Top, 40.0 * c.Size.Y / 600);
    EXPECT_DOUBLE_EQ(text->Text.FontHeight(), c.FontHeight);
  }
  // A snapshot without a size restores the layers unscaled.
  std::string sizeless = Markup(at800);
  // 22 is the length of the replaced element.
  sizeless.replace(sizeless.find("<BitmapW>800</BitmapW>"), 22, "<BitmapW>0</BitmapW>");
  host.Size = {400, 300};
  ASSERT_TRUE(h.LoadParamsFromStr(sizeless));
  ASSERT_EQ(host.Layers.Count(), 2);
  // Each axis is scaled by itself. With a recorded width of 0 the x values stay at 100 and 300,
  // while the height is still known, so 300 / 600 takes the y values from 60 and 260 to 30 and
  // 130.
  EXPECT_EQ(dynamic_cast<TPicturesLayer*>(host.Layers.Items(0))->Location(), (TFloatRect{100, 30, 300, 130}));
}

TEST(History, GalleryPositionIsRestoredWithoutLoadingThePresetAgain) {
  TFakeHost host;
  THistory h(&host);
  host.Category = 2;
  host.Preset = 5;
  const std::string cat2 = h.GenerateSaveString(host.EffectString(1));
  host.Category = -1;
  host.Preset = -1;
  const std::string none = h.GenerateSaveString(host.EffectString(1));

  // The same category: no refill; the item is selected (never applied: the
  // host's selection is the silent one).
  host.Category = 2;
  host.Preset = 0;
  ASSERT_TRUE(h.LoadParamsFromStr(cat2));
  EXPECT_EQ(host.Refills, 0);
  EXPECT_EQ(host.Preset, 5);
  // The old selection is dropped first, then the recorded item is selected.
  EXPECT_EQ(host.PresetSelections, (std::vector<int>{-1, 5}));
  // Another category: one refill.
  host.Category = 4;
  ASSERT_TRUE(h.LoadParamsFromStr(cat2));
  EXPECT_EQ(host.Category, 2);
  EXPECT_EQ(host.Refills, 1);
  // None selected when recorded: the shown category stays, nothing is selected.
  ASSERT_TRUE(h.LoadParamsFromStr(none));
  EXPECT_EQ(host.Category, 2);
  EXPECT_EQ(host.Refills, 1);
  EXPECT_EQ(host.Preset, -1);
}

TEST(History, AnUnreadableStepChangesNothingAndIsReportedOnce) {
  // A file name of its own, since this test deletes the file and others use clip.png.
  const std::string clip = TestFile("gone.png");
  TFakeHost host;
  THistory h(&host);
  h.ClearHistory();
  host.Effects.CreateEffByType(eftBlurEffect);
  h.Add(host.Effects.SaveToString());
  AddPicture(host.Layers, clip, {0, 0, 10, 10});
  AddText(host.Layers, "kept", {0, 0, 10, 10});
  h.Add(host.Effects.SaveToString());
  host.Effects.CreateEffByType(eftBlurEffect);
  h.Add(host.Effects.SaveToString());

  // Not a snapshot: nothing at all changes.
  for (const std::string bad : {"", "garbage", "&#60;Settings&#62;&#60;/Settings&#62;"}) {
    const int layers = host.Layers.Count(), previews = host.Previews;
    const TStatus loaded = h.LoadParamsFromStr(bad);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.Reason(), uitext::history::kStepUnreadable);
    EXPECT_EQ(host.Layers.Count(), layers);
    EXPECT_EQ(host.Effects.EffectsCount(), 2);
    EXPECT_EQ(host.Previews, previews);
  }

  // A picture that can no longer be read: the rest comes back, the user is
  // told once why the picture is missing.
  std::filesystem::remove(clip);
  // Goes from entry 3, with two effects, to entry 2, with one effect and both layers. The step
  // counts as done although the picture cannot be loaded; its layer is left out and the text
  // stays.
  ASSERT_TRUE(h.Undo());
  EXPECT_EQ(h.CurrentItem(), 2);
  EXPECT_EQ(host.Effects.EffectsCount(), 1);
  ASSERT_EQ(host.Layers.Count(), 1);
  EXPECT_NE(dynamic_cast<TTextLayer*>(host.Layers.Items(0)), nullptr);
  ASSERT_EQ(host.Errors.size(), 1u);
  EXPECT_NE(host.Errors[0].find(clip), std::string::npos);
}

TEST(History, WhatARebuildSetsOffRecordsNothingAndStartsNoStep) {
  TFakeHost host;
  THistory h(&host);
  h.ClearHistory();
  for (int i = 1; i <= 3; ++i) h.Add(host.EffectString(i));
  // A timer firing under the render's message box records, another click
  // steps: both while the step rebuilds the window.
  host.DuringPreview = [&] {
    EXPECT_TRUE(h.Restoring());
    h.Add(host.EffectString(9));
    EXPECT_FALSE(h.AddIfChanged(host.EffectString(8)));
    EXPECT_FALSE(h.Undo());
    EXPECT_FALSE(h.Redo());
  };
  ASSERT_TRUE(h.Undo());
  EXPECT_FALSE(h.Restoring());
  // The count alone would prove little: an Add at entry 2 would replace entry 3 and also leave
  // four entries. The index and the three effects found after Redo show that nothing was recorded.
  EXPECT_EQ(h.Count(), 4);
  EXPECT_EQ(h.CurrentItem(), 2);
  EXPECT_EQ(host.Effects.EffectsCount(), 2);
  ASSERT_TRUE(h.Redo());
  EXPECT_EQ(h.CurrentItem(), 3);
  EXPECT_EQ(host.Effects.EffectsCount(), 3);
  host.DuringPreview = nullptr;
  h.Add(host.EffectString(4));
  EXPECT_EQ(h.Count(), 5);
}

TEST(History, ButtonsFollowThePageAndTheSelection) {
  struct Case {
    THistoryButtonInput In;
    THistoryButtons Out;
  };
  auto in = [](int page, int effects, bool frame, int texts, int pictures, int selected) {
    THistoryButtonInput i;
    i.ActivePage = page;
    i.EffectsCount = effects;
    i.HasFrame = frame;
    i.TextLayers = texts;
    i.PictureLayers = pictures;
    i.SelectedKind = selected;
    return i;
  };
  // For the two layer buttons an empty optional is a third state, different from false. In the
  // cases below it goes with no selected layer; with one selected, the button of its kind is true
  // and the other false.
  auto out = [](bool clear, bool frame, std::optional<bool> text, std::optional<bool> clip) {
    THistoryButtons b;
    b.ClearAll = clear;
    b.DeleteFrame = frame;
    b.DelTextLayer = text;
    b.DelClipartLayer = clip;
    return b;
  };
  // ClearAll depends on what the open page deals with: effects, the frame, text layers or
  // pictures. Three effects on the frame page without a frame therefore leave it false, while
  // DeleteFrame follows the frame on whichever page is open.
  const Case cases[] = {
      {in(kPageEffects, 1, false, 0, 0, -1), out(true, false, {}, {})},
      {in(kPageEffects, 0, true, 1, 1, -1), out(false, true, {}, {})},
      {in(kPageBorders, 3, true, 0, 0, -1), out(true, true, {}, {})},
      {in(kPageBorders, 3, false, 2, 2, -1), out(false, false, {}, {})},
      {in(kPageText, 0, false, 1, 0, kHistoryTextLayer), out(true, false, true, false)},
      {in(kPageText, 0, false, 0, 1, kHistoryPictureLayer), out(false, false, false, true)},
      {in(kPageClipart, 0, false, 1, 0, -1), out(false, false, {}, {})},
      {in(kPageClipart, 0, false, 0, 2, kHistoryPictureLayer), out(true, false, false, true)},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryButtonStates(c.In), c.Out) << c.In.ActivePage;
  THistoryButtonInput moves;
  moves.MustGoBack = true;
  EXPECT_TRUE(HistoryButtonStates(moves).Undo);
  EXPECT_FALSE(HistoryButtonStates(moves).Redo);
  moves.MustGoBack = false;
  moves.MustGoNext = true;
  EXPECT_TRUE(HistoryButtonStates(moves).Redo);

  // Through the history: the host's layers and selection are weighed.
  TFakeHost host;
  host.Page = kPageText;
  THistory h(&host);
  host.Selected = AddText(host.Layers, "a", {});
  // Called by hand because the layer and the selection were put into the host directly, without
  // the history taking part.
  h.UpdateButtons();
  EXPECT_TRUE(host.Buttons.ClearAll);
  EXPECT_EQ(host.Buttons.DelTextLayer, std::optional<bool>(true));
  EXPECT_EQ(host.Buttons.DelClipartLayer, std::optional<bool>(false));
}

}  // namespace
}  // namespace vx
