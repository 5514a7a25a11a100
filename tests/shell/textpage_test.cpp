// The main window's text page: the size box and zoom rules, the font list,
// the controls written into a text layer and read back, the page's widgets
// on a real preview control (add, restyle, select, delete, texture), and
// the texture picker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <optional>

#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "shell/Controls.h"
#include "shell/EditorDialogs.h"
#include "shell/MessageDialog.h"
#include "shell/PhotoDocument.h"
#include "shell/PreviewLayers.h"
#include "shell/PreviewView.h"
#include "shell/TextPage.h"
#include "shell/TextureDialog.h"
#include "shell/ThumbnailGrid.h"

#include "support/TestApp.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// ---- rules ------------------------------------------------------------------

TEST(TextPageRules, SizeBoxGivesTheFontHeightAndTheZoomSteps) {
  struct Case {
    const char* text;
    int height;          // written into the layer
    int bigger, smaller; // the zoom buttons
    bool canGrow, canShrink;
  };
  // The layer's height is held to 8..400, but the zoom steps of 5 start from the number as typed:
  // "5" gives the layer 8 and the bigger button 5 + 5 = 10. Growing is capped only at 400 and
  // shrinking only at 8, hence "0" stepping up to 5 and "999" down to 994. Text that is no number
  // counts as 10 for the steps (15, and 5 held at 8) but gives the height 8. A button is off once
  // the number is at or past its bound.
  const Case cases[] = {
      {"72", 72, 77, 67, true, true},   {"12", 12, 17, 8, true, true},    {"13", 13, 18, 8, true, true},
      {"14", 14, 19, 9, true, true},    {"5", 8, 10, 8, true, false},     {"7", 8, 12, 8, true, false},
      {"8", 8, 13, 8, true, false},     {"999", 400, 400, 994, false, true}, {"400", 400, 400, 395, false, true},
      {"397", 397, 400, 392, true, true}, {"", 8, 15, 8, true, true},     {"abc", 8, 15, 8, true, true},
      {" 20 ", 20, 25, 15, true, true}, {"0", 8, 5, 8, true, false},
  };
  for (const Case& c : cases) {
    // Names the text of the failing row, since the checks below print only numbers.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextFontHeightOf(c.text), c.height);
    EXPECT_EQ(TextZoomBigger(c.text), c.bigger);
    EXPECT_EQ(TextZoomSmaller(c.text), c.smaller);
    EXPECT_EQ(TextZoomBiggerEnabled(c.text), c.canGrow);
    EXPECT_EQ(TextZoomSmallerEnabled(c.text), c.canShrink);
  }
}

TEST(TextPageRules, FontListPutsTheShippedFontsFirstOnce) {
  const std::vector<std::string> shipped = {"/p/Data/Fonts/Roboto-Bold.ttf", "/p/Data/Fonts/Font_1.ttf",
                                            "/p/Data/Fonts/Unknown.ttf"};
  // Holds a shipped family in other case, a shipped one spelled the same, and one family twice.
  // `open sans` and `Roboto Bold` are dropped in favour of the shipped entries, and the second
  // `Zeta` goes too. A shipped file the table does not know, Unknown.ttf, adds no family.
  const std::vector<std::string> system = {"Zeta", "open sans", "DejaVu Sans", "alpha", "Roboto Bold", "Zeta"};
  // The shipped families in the table's order (Font_1 before Roboto-Bold),
  // then the rest without regard to case, each family once.
  EXPECT_EQ(TextFontList(shipped, system),
            (std::vector<std::string>{"Open Sans", "Roboto Bold", "alpha", "DejaVu Sans", "Zeta"}));
  EXPECT_EQ(TextFontList({}, {"b", "A"}), (std::vector<std::string>{"A", "b"}));
}

// The values differ from the ones a new layer or page starts with in most fields, so that a
// control which is not written shows up in the comparison. The colours are Windows colours with
// blue in the high byte: 0x00FF00 is green and 0xFF0000 is blue. The opacity counts the other way
// from alpha, 55 meaning 255 - 55 = 200.
TTextControls SampleControls() {
  TTextControls c;
  c.Text = "Первая\nвторая";
  c.FontName = "DejaVu Sans";
  c.SizeText = "48";
  c.Bold = true;
  c.Italic = true;
  c.Align = 3;
  c.ContureSize = 4;
  c.ContureColor = 0x0000FF;  // red as a Windows colour
  c.Fill = TGR32_TextFillMode::tfmGradient;
  c.GradientColor1 = 0x00FF00;
  c.GradientColor2 = 0xFF0000;
  c.GradientStyle = 22;
  c.Opacity = 55;
  c.Angle = 0;
  c.Shadow = true;
  return c;
}

TEST(TextPageRules, ControlsWrittenIntoALayerReadBackTheSame) {
  TLayerCollection col;
  auto* layer = col.Add<TTextLayer>();
  // A rectangle without size: the write fills in width and height from the painted text.
  layer->SetLocation({10, 20, 10, 20});
  TTextFiles files;
  const TTextControls c = SampleControls();
  WriteTextControls(c, *layer, files);
  // A reference, so the checks after the second write below see the layer's new state.
  const TGR32_Text& t = layer->Text;
  EXPECT_EQ(layer->OriginalText, c.Text);
  EXPECT_EQ(t.Text(), c.Text);
  EXPECT_DOUBLE_EQ(t.FontHeight(), 48);
  EXPECT_EQ(t.FontStyle(), fsBold | fsItalic);
  EXPECT_EQ(t.CoreHAlign(), TGR32_TextHAlign::tahRight);
  EXPECT_TRUE(t.ContureEnable());
  // Writing a colour swaps its red and blue bytes and makes it opaque: 0x0000FF becomes
  // 0xFFFF0000.
  EXPECT_EQ(t.ContureColor(), 0xFFFF0000u);
  EXPECT_EQ(t.FillMode(), TGR32_TextFillMode::tfmGradient);
  EXPECT_EQ(t.FillGradient().Color1(), 0xFF00FF00u);
  EXPECT_EQ(t.FillGradient().Color2(), 0xFF0000FFu);
  EXPECT_EQ(t.FillGradient().Style(), TGR32_GradientStyle::gsButterfly);
  EXPECT_EQ(layer->Bitmap.MasterAlpha, 200);
  EXPECT_EQ(t.TextureScale, kTextPageTextureScale);
  EXPECT_TRUE(t.ShadowEnable());
  // The layer was repainted: its location holds the new picture.
  EXPECT_GT(layer->Bitmap.Width(), 100);
  EXPECT_DOUBLE_EQ(layer->Location().Width(), layer->Bitmap.Width());
  // The second argument supplies what the layer cannot tell, so the result can be compared as a
  // whole.
  EXPECT_EQ(TextControlsFromLayer(*layer, c), c);

  // Solid fill; no alignment button pressed leaves the alignment; outline 0 is off.
  TTextControls s = c;
  s.Fill = TGR32_TextFillMode::tfmSolid;
  s.SolidColor = 0x123456;
  s.Align = 0;
  s.ContureSize = 0;
  WriteTextControls(s, *layer, files);
  // The same swap on uneven bytes: 0x123456 becomes 0xFF563412.
  EXPECT_EQ(t.FillSolid(), 0xFF563412u);
  EXPECT_EQ(t.CoreHAlign(), TGR32_TextHAlign::tahRight);
  EXPECT_FALSE(t.ContureEnable());
  // Read back: the gradient shapes keep what the page showed before.
  const TTextControls back = TextControlsFromLayer(*layer, c);
  EXPECT_EQ(back.SolidColor, 0x123456u);
  EXPECT_EQ(back.GradientColor1, c.GradientColor1);
  // The 0 that was written is not read back; the button follows the alignment the layer kept.
  EXPECT_EQ(back.Align, 3);
}

TEST(TextPageRules, ReadingALayerRoundsAndHoldsTheControlsRanges) {
  TLayerCollection col;
  auto* layer = col.Add<TTextLayer>();
  layer->Text.SetFontHeight(22.5);   // halves to even
  layer->Text.SetContureLength(12);  // past the slider
  layer->Text.SetCoreAngle(-200.4);
  layer->Bitmap.MasterAlpha = 0;
  const TTextControls c = TextControlsFromLayer(*layer);
  EXPECT_EQ(c.SizeText, "22");
  EXPECT_EQ(c.ContureSize, kTextContureMax);
  // Held at the end of the range, not turned round: -200.4 would otherwise come out near 160.
  EXPECT_EQ(c.Angle, -180);
  // A master alpha of 0 reads as 255 - 0 = 255 on the opacity slider.
  EXPECT_EQ(c.Opacity, 255);
  EXPECT_EQ(c.Align, 1);  // a new layer is left-aligned
}

TEST(TextPageRules, MissingTextureFileGivesTheShippedOne) {
  TLayerCollection col;
  auto* layer = col.Add<TTextLayer>();
  TTextControls c = SampleControls();
  c.Fill = TGR32_TextFillMode::tfmTexture;
  TTextFiles files;
  // Replaces the disk check, so neither texture has to exist. It says no to the fallback as well,
  // yet that name is expected below: the fallback is taken without asking.
  files.Exists = [](const std::string& f) { return f == "/there.jpg"; };
  files.FallbackTexture = "/prog/Data/Textures/Small/353.jpg";
  c.TextureFile = "/gone.jpg";
  WriteTextControls(c, *layer, files);
  EXPECT_EQ(layer->Text.FillMode(), TGR32_TextFillMode::tfmTexture);
  EXPECT_EQ(layer->Text.FillTextureName(), files.FallbackTexture);
  c.TextureFile = "/there.jpg";
  WriteTextControls(c, *layer, files);
  EXPECT_EQ(layer->Text.FillTextureName(), "/there.jpg");
  // An empty field leaves the layer's texture.
  c.TextureFile.clear();
  WriteTextControls(c, *layer, files);
  EXPECT_EQ(layer->Text.FillTextureName(), "/there.jpg");
}

TEST(TextPageRules, TurningATextKeepsTheCentreOfItsPicture) {
  TLayerCollection col;
  auto* layer = col.Add<TTextLayer>();
  layer->SetLocation({100, 50, 100, 50});
  TTextControls c = SampleControls();
  c.Text = "Поворот";
  // Sample angle 0, so the size measured next is that of the unturned text. The empty file rules
  // are enough because the sample's gradient fill needs no texture.
  WriteTextControls(c, *layer, {});
  const double cx = layer->Location().Left + layer->Bitmap.Width() / 2.0;
  const double cy = layer->Location().Top + layer->Bitmap.Height() / 2.0;
  const int w0 = layer->Bitmap.Width(), h0 = layer->Bitmap.Height();
  // Each turn starts from the result of the one before, so a small shift per write would add up
  // and break the narrow tolerance. The bitmap's size changes with the angle, which means the top
  // left corner has to move for the centre to stay.
  for (int angle : {90, -45, 180}) {
    SCOPED_TRACE(angle);
    c.Angle = angle;
    WriteTextControls(c, *layer, {});
    const TFloatRect& l = layer->Location();
    EXPECT_NEAR((l.Left + l.Right) / 2, cx, 1e-9);
    EXPECT_NEAR((l.Top + l.Bottom) / 2, cy, 1e-9);
    EXPECT_DOUBLE_EQ(layer->Text.CoreAngle(), angle);
  }
  // A quarter turn swaps the picture's sides.
  c.Angle = 90;
  WriteTextControls(c, *layer, {});
  // Bitmaps have whole-pixel sides and the turned text is painted anew, so the swapped sides agree
  // only to a few pixels.
  EXPECT_NEAR(layer->Bitmap.Width(), h0, 3);
  EXPECT_NEAR(layer->Bitmap.Height(), w0, 3);
}

// ---- the page on a preview --------------------------------------------------

class TextPageWidget : public ::testing::Test {
 protected:
  // The host made here takes the main window's place: the selection is a plain pointer, and
  // history entries and picker runs are counters that the tests read. The callbacks reach the page
  // through the fixture's `page`, which is set only once the constructor has returned, so the
  // constructor must not call SetSelection.
  void SetUp() override {
    testsupport::OwnedTestApp();
    view = std::make_unique<TImage32View>();
    view->resize(800, 600);
    TBitmap32 photo(600, 400);
    photo.Clear(0xFF808080);
    view->SetBitmap(std::move(photo));
    TTextPageHost h;
    h.Preview = view.get();
    h.Document = &doc;
    h.Selection = [this] { return selection; };
    h.SetSelection = [this](TCustomLayer* l) {
      // Stored first, because the page looks up its selected text layer through the Selection
      // callback. The delete button, the shown values and the enabled state below all depend on
      // that lookup.
      selection = l;
      const bool text = page->SelectedTextLayer() != nullptr;
      page->BtnDelTextLayer()->setEnabled(text);
      if (text) page->ShowTextLayerParams();
      page->TextEditor(text);
    };
    h.HistoryAdd = [this] { ++history; };
    // Counts the run even when the answer is empty, so a test can tell a cancelled picker from one
    // that never opened.
    h.ChooseTexture = [this](const std::string&) { ++pickerRuns; return pickerAnswer; };
    page = std::make_unique<TTextPage>(std::move(h));
    page->resize(340, 760);
  }
  void TearDown() override {
    SetMessageBoxHook({});
    SetColorDialogHookForTesting({});
    // The page holds a bare pointer to the preview, so it has to go first.
    page.reset();
    view.reset();
  }
  // The timer's pause passes.
  void Flush() {
    // Fails when nothing is waiting, so each use also checks that the preceding changes were
    // noticed by the page.
    ASSERT_TRUE(page->TimerSetTextParam().IsPending());
    page->TimerSetTextParam().Flush();
  }
  TTextLayer* Selected() const { return page->SelectedTextLayer(); }

  std::unique_ptr<TImage32View> view;
  // Declared before the page, which points to it, so it is destroyed after the page.
  TPhotoDocument doc;
  std::unique_ptr<TTextPage> page;
  // Not owned: the layers belong to the preview's collection.
  TCustomLayer* selection = nullptr;
  int history = 0;
  int pickerRuns = 0;
  // Empty stands for a cancelled picker, which is the state each test begins with.
  std::optional<std::string> pickerAnswer;
};

// No layer exists yet, so the controls that would change one are off and adding a text is
// possible.
TEST_F(TextPageWidget, StartsWithSolidFillAndTheControlsDisabled) {
  EXPECT_TRUE(page->RadioButtonText(1)->isChecked());
  EXPECT_FALSE(page->EditText()->isEnabled());
  EXPECT_FALSE(page->ShapeTextSolid()->isEnabled());
  EXPECT_FALSE(page->BtnDelTextLayer()->isEnabled());
  EXPECT_TRUE(page->BtnAddText()->isEnabled());
  EXPECT_EQ(page->ComboBoxTextGradient()->count(), kGR32GradientStyleCount);
  EXPECT_EQ(page->ComboBoxTextGradient()->itemText(0), QString::fromUtf8("Радиальный центральный"));
  EXPECT_EQ(page->TrackBarContureSize()->value(), 2);
  EXPECT_EQ(page->SpinEditTextAngle()->Text(), QString::fromUtf8("0°"));
  // The shipped fonts lead the font box.
  ASSERT_GT(page->FontsBoxText()->count(), 1);
  EXPECT_EQ(page->FontsBoxText()->itemText(0), QStringLiteral("Open Sans"));
}

TEST_F(TextPageWidget, AddingTextMakesOneBlackLayerWithThePagesOutline) {
  // Set before there is a layer: the outline has to come from the page, while the fill colour,
  // size and text of a new layer are fixed.
  page->TrackBarContureSize()->setValue(3);
  page->QsShapeTextContur()->SetBrushColor(QColor(0, 0, 255));
  page->BtnAddText()->click();
  TTextLayer* t = Selected();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(view->Layers().Count(), 1);
  EXPECT_EQ(t->Tag, 1);
  EXPECT_EQ(t->OriginalText, "Новый текст");
  EXPECT_EQ(t->Text.FillSolid(), 0xFF000000u);
  EXPECT_DOUBLE_EQ(t->Text.FontHeight(), 72);
  EXPECT_TRUE(t->Text.ContureEnable());
  EXPECT_DOUBLE_EQ(t->Text.ContureLength(), 3);
  EXPECT_EQ(t->Text.ContureColor(), 0xFF0000FFu);
  // An opacity slider at 0 gives 255 - 0.
  EXPECT_EQ(t->Bitmap.MasterAlpha, 255);
  // At the viewport's centre less (100, 50), in picture pixels.
  const QPointF c = view->ControlToBitmap(QPointF(400, 300));
  EXPECT_NEAR(t->Location().Left, c.x() - 100, 1e-9);
  EXPECT_NEAR(t->Location().Top, c.y() - 50, 1e-9);
  EXPECT_GT(t->Bitmap.Width(), 0);
  // One history entry, the controls on and showing the layer, nothing pending.
  EXPECT_EQ(history, 1);
  EXPECT_TRUE(doc.ImageModifyed);
  // Selecting the new layer loads its values into the controls. Those changes must not count as
  // the user's, or the timer would write the layer again and add a second history entry.
  EXPECT_FALSE(doc.LayerModifyed);
  EXPECT_FALSE(page->TimerSetTextParam().IsPending());
  EXPECT_TRUE(page->EditText()->isEnabled());
  EXPECT_TRUE(page->BtnDelTextLayer()->isEnabled());
  EXPECT_EQ(page->EditText()->toPlainText(), QString::fromUtf8("Новый текст"));
  EXPECT_EQ(page->ComboBoxTextSize()->currentText(), QStringLiteral("72"));
  EXPECT_EQ(page->Controls().SolidColor, 0u);
}

TEST_F(TextPageWidget, ControlChangesReachTheLayerInOneWriteAndOneEntry) {
  page->BtnAddText()->click();
  TTextLayer* t = Selected();
  ASSERT_NE(t, nullptr);
  // A copy, since the layer's bitmap is repainted by the write below.
  const TBitmap32 before = t->Bitmap;
  const TFloatRect l0 = t->Location();
  const double cx = l0.Left + t->Bitmap.Width() / 2.0, cy = l0.Top + t->Bitmap.Height() / 2.0;
  // Adding the text made an entry of its own, which would spoil the count.
  history = 0;
  // Answers any colour question with red, so no dialog opens.
  SetColorDialogHookForTesting([](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); });

  page->EditText()->setPlainText(QStringLiteral("Привет"));
  const int dejavu = page->FontsBoxText()->findText(QStringLiteral("DejaVu Sans"));
  // The font must be installed on the machine; findText gives -1 when it is not.
  ASSERT_GE(dejavu, 0);
  page->FontsBoxText()->setCurrentIndex(dejavu);
  page->ComboBoxTextSize()->setEditText(QStringLiteral("48"));
  page->ButtonTextBold()->click();
  page->RadioButtonText(2)->click();
  EXPECT_TRUE(page->ShapeTextGradient1()->isVisible() || !page->isVisible());
  EXPECT_TRUE(page->ShapeTextGradient1()->isEnabled());
  EXPECT_FALSE(page->ShapeTextSolid()->isEnabled());
  // Calls the handler a mouse release on the colour field would reach; the hook above supplies the
  // colour.
  page->ShapeTextSolidMouseUp(page->ShapeTextGradient1());
  page->ComboBoxTextGradient()->setCurrentIndex(9);
  page->TrackBarContureSize()->setValue(5);
  page->TrackBarTextOpacity()->setValue(100);
  page->TextRotateBar()->setValue(30);
  EXPECT_EQ(page->SpinEditTextAngle()->Value(), 30);
  // Nothing is written before the pause.
  EXPECT_EQ(t->OriginalText, "Новый текст");
  // The changes since the layer was added are one pause's worth, so they make one write and one
  // history entry.
  Flush();
  EXPECT_EQ(history, 1);
  EXPECT_FALSE(doc.LayerModifyed);
  EXPECT_EQ(t->OriginalText, "Привет");
  EXPECT_EQ(t->Text.FontName(), "DejaVu Sans");
  EXPECT_DOUBLE_EQ(t->Text.FontHeight(), 48);
  EXPECT_EQ(t->Text.FontStyle(), fsBold);
  EXPECT_EQ(t->Text.FillMode(), TGR32_TextFillMode::tfmGradient);
  EXPECT_EQ(t->Text.FillGradient().Color1(), 0xFFFF0000u);
  EXPECT_EQ(t->Text.FillGradient().Style(), TGR32_GradientStyle::gsLinearH);
  EXPECT_DOUBLE_EQ(t->Text.ContureLength(), 5);
  // Slider at 100: 255 - 100 = 155.
  EXPECT_EQ(t->Bitmap.MasterAlpha, 155);
  EXPECT_DOUBLE_EQ(t->Text.CoreAngle(), 30);
  // Text, font, size and angle have all changed the picture's size, yet its centre is where it was
  // before the write.
  const TFloatRect& l = t->Location();
  EXPECT_NEAR((l.Left + l.Right) / 2, cx, 1e-9);
  EXPECT_NEAR((l.Top + l.Bottom) / 2, cy, 1e-9);
  EXPECT_FALSE(t->Bitmap.Width() == before.Width() && t->Bitmap.Height() == before.Height());

  // The spin edit leads the slider the other way; emptied and left it shows -180°.
  page->SpinEditTextAngle()->SetValue(-45);
  EXPECT_EQ(page->TextRotateBar()->value(), -45);
  page->SpinEditTextAngle()->SetText(QString());
  // An empty field counts as the lowest angle. The slider follows at once, but the field's own
  // text is filled in only when the editor loses the focus.
  EXPECT_EQ(page->TextRotateBar()->value(), -180);
  // Sent by hand, because the page is not shown and its editor never had the focus.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(page->SpinEditTextAngle()->Editor(), &out);
  EXPECT_EQ(page->SpinEditTextAngle()->Text(), QString::fromUtf8("-180°"));
  page->TextResetRotateButton()->click();
  EXPECT_EQ(page->TextRotateBar()->value(), 0);
  EXPECT_EQ(page->SpinEditTextAngle()->Text(), QString::fromUtf8("0°"));
  // The steps through -45, -180 and 0 fall into one pause again, so the count goes up by one and
  // the layer gets the last angle.
  Flush();
  EXPECT_EQ(history, 2);
  EXPECT_DOUBLE_EQ(t->Text.CoreAngle(), 0);
}

TEST_F(TextPageWidget, ZoomButtonsStepTheSizeAndStopAtTheBounds) {
  page->BtnAddText()->click();
  page->ButtonTextZoom1()->click();
  // A new text has size 72, and one step adds 5.
  EXPECT_EQ(page->ComboBoxTextSize()->currentText(), QStringLiteral("77"));
  page->ComboBoxTextSize()->setEditText(QStringLiteral("12"));
  page->ButtonTextZoom2()->click();
  // 12 - 5 = 7 is held at 8, and at that bound the button turns itself off.
  EXPECT_EQ(page->ComboBoxTextSize()->currentText(), QStringLiteral("8"));
  EXPECT_FALSE(page->ButtonTextZoom2()->isEnabled());
  // The typed number stays in the box while the layer gets the upper bound, as the height check
  // after the flush shows.
  page->ComboBoxTextSize()->setEditText(QStringLiteral("999"));
  EXPECT_FALSE(page->ButtonTextZoom1()->isEnabled());
  Flush();
  EXPECT_DOUBLE_EQ(Selected()->Text.FontHeight(), 400);
}

TEST_F(TextPageWidget, SelectingALayerShowsItsValuesWithoutWritingThemBack) {
  page->BtnAddText()->click();
  TTextLayer* a = Selected();
  // setChecked sends no clicked signal, unlike the click() with which the texture choice test
  // reaches the picker.
  page->RadioButtonText(3)->setChecked(true);
  TTextControls ca = page->Controls();
  ca.Fill = TGR32_TextFillMode::tfmTexture;
  ca.TextureFile = ProgramPath("Data/Textures/Small/350.jpg");
  // The check that says yes to any name keeps the texture path as given, whether or not the file
  // is there.
  WriteTextControls(ca, *a, {[](const std::string&) { return true; }, ""});
  page->BtnAddText()->click();
  TTextLayer* b = Selected();
  ASSERT_NE(a, b);
  TTextControls cb = SampleControls();
  cb.Fill = TGR32_TextFillMode::tfmTexture;
  cb.TextureFile = ProgramPath("Data/Textures/Small/351.jpg");
  cb.Angle = 15;
  WriteTextControls(cb, *b, {[](const std::string&) { return true; }, ""});
  // Adding two texts left entries and possibly a mark behind; the checks below need a clean start.
  history = 0;
  doc.LayerModifyed = false;

  // Select b: the controls show its values, nothing is marked or pending.
  selection = b;
  page->ShowTextLayerParams();
  const TTextControls shown = page->Controls();
  EXPECT_EQ(shown.Text, cb.Text);
  EXPECT_EQ(shown.SizeText, "48");
  EXPECT_TRUE(shown.Bold && shown.Italic);
  EXPECT_EQ(shown.Align, 3);
  EXPECT_EQ(shown.Angle, 15);
  EXPECT_EQ(page->SpinEditTextAngle()->Value(), 15);
  EXPECT_EQ(shown.Opacity, 55);
  EXPECT_TRUE(page->RadioButtonText(3)->isChecked());
  EXPECT_TRUE(page->ButtonTextTexture()->isEnabled());
  EXPECT_FALSE(page->ComboBoxTextGradient()->isEnabled());
  EXPECT_FALSE(page->TimerSetTextParam().IsPending());
  EXPECT_FALSE(doc.LayerModifyed);
  EXPECT_EQ(history, 0);

  // Back to a, then a change of its size keeps a's own texture.
  selection = a;
  // A write carries all the controls, not just the changed one. If the texture field still held
  // the path of b here, changing the size of a would give it the texture of b.
  page->ShowTextLayerParams();
  EXPECT_EQ(page->EditTextTexture()->text().toStdString(), ca.TextureFile);
  page->ComboBoxTextSize()->setEditText(QStringLiteral("30"));
  Flush();
  EXPECT_EQ(a->Text.FillTextureName(), ca.TextureFile);
  EXPECT_EQ(b->Text.FillTextureName(), cb.TextureFile);
  EXPECT_DOUBLE_EQ(a->Text.FontHeight(), 30);
  EXPECT_EQ(history, 1);
}

TEST_F(TextPageWidget, TextureChoiceOpensThePickerOnlyForALayerWithoutTexture) {
  page->BtnAddText()->click();
  TTextLayer* t = Selected();
  history = 0;
  // Cancelled: back to the solid fill.
  page->RadioButtonText(3)->click();
  EXPECT_EQ(pickerRuns, 1);
  EXPECT_TRUE(page->RadioButtonText(1)->isChecked());
  EXPECT_TRUE(page->ShapeTextSolid()->isEnabled());
  // Flushes the timer directly, not through the fixture's Flush, which would fail if the cancelled
  // choice left nothing waiting.
  page->TimerSetTextParam().Flush();
  EXPECT_EQ(t->Text.FillMode(), TGR32_TextFillMode::tfmSolid);
  EXPECT_EQ(history, 0);
  // Chosen: the texture fills the layer and the choice is one entry.
  const std::string file = ProgramPath("Data/Textures/Small/352.jpg");
  pickerAnswer = file;
  page->RadioButtonText(3)->click();
  EXPECT_EQ(pickerRuns, 2);
  EXPECT_TRUE(page->RadioButtonText(3)->isChecked());
  EXPECT_EQ(page->EditTextTexture()->text().toStdString(), file);
  Flush();
  EXPECT_EQ(t->Text.FillMode(), TGR32_TextFillMode::tfmTexture);
  EXPECT_EQ(t->Text.FillTextureName(), file);
  EXPECT_EQ(history, 1);
  // The layer has a texture now: no picker; the button applies a new one at once.
  page->RadioButtonText(1)->click();
  page->RadioButtonText(3)->click();
  EXPECT_EQ(pickerRuns, 2);
  pickerAnswer = ProgramPath("Data/Textures/Small/354.jpg");
  page->ButtonTextTexture()->click();
  EXPECT_EQ(t->Text.FillTextureName(), *pickerAnswer);
  // Unlike the radio button, the texture button does not go through the pause: the layer already
  // has the new file.
  EXPECT_FALSE(page->TimerSetTextParam().IsPending());
}

TEST_F(TextPageWidget, DeletingAsksAndRecordsOnlyWhatHappened) {
  page->BtnAddText()->click();
  TTextLayer* t = Selected();
  ASSERT_NE(t, nullptr);
  history = 0;
  std::vector<std::string> asked;
  int answer = IDNO;
  // Captures `answer` by reference, so changing the variable later changes what the next question
  // gets.
  SetMessageBoxHook([&](TMessageForm& f) {
    asked.push_back(f.Text().toStdString());
    return answer;
  });
  page->BtnDelTextLayer()->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Вы хотите удалить выбранный слой?");
  EXPECT_EQ(view->Layers().Count(), 1);
  EXPECT_EQ(Selected(), t);
  EXPECT_EQ(history, 0);
  answer = IDYES;
  // Cleared because adding the text had set it; only then does the check below show that the
  // deletion marks the picture as changed.
  doc.ImageModifyed = false;
  page->BtnDelTextLayer()->click();
  EXPECT_EQ(view->Layers().Count(), 0);
  EXPECT_EQ(selection, nullptr);
  EXPECT_EQ(history, 1);
  EXPECT_TRUE(doc.ImageModifyed);
  EXPECT_FALSE(page->EditText()->isEnabled());
  EXPECT_FALSE(page->BtnDelTextLayer()->isEnabled());
  // Nothing selected: no question.
  page->BtnDelTextLayerClick();
  EXPECT_EQ(asked.size(), 2u);
}

// ---- texture picker -----------------------------------------------------------

TEST(TextureDialog, ShowsTheSmallTexturesAndADoubleClickChooses) {
  testsupport::OwnedTestApp();
  const std::string root = std::string(VELVIX_TEST_TMP) + "/textpage-textures/";
  fs::remove_all(root);
  fs::create_directories(root + "Data/Textures/Small");
  // Written in reverse order of name, while a.png is expected to be selected first: the list goes
  // by name.
  for (const char* name : {"b.png", "a.png"}) {
    TBitmap32 bmp(120, 60);
    bmp.Clear(0xFF336699);
    ASSERT_TRUE(SaveBitmap32ToFile(&bmp, root + "Data/Textures/Small/" + name));
  }
  // Lies among the textures to show that files which are no pictures are passed over; the count
  // below stays at 2.
  std::ofstream(root + "Data/Textures/Small/notes.txt") << "not a picture";
  SetProgramDirForTesting(root);
  {
    // The block ends the dialog before the program folder is changed under it.
    TFormTxtTexture dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Каталог текстур"));
    ASSERT_EQ(dlg.TempView()->Count(), 2);
    EXPECT_EQ(dlg.TempView()->ThumbnailSize(), QSize(80, 80));
    EXPECT_FALSE(dlg.TempView()->ShowCaptions());
    EXPECT_EQ(fs::path(dlg.SelectedFile()).filename(), "a.png");
    dlg.SelectFile(root + "Data/Textures/Small/b.png");
    EXPECT_EQ(fs::path(dlg.SelectedFile()).filename(), "b.png");
    // Sends the grid's signal as a double click on the second thumbnail would.
    emit dlg.TempView()->itemDoubleClicked(1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  // A program folder without textures gives an empty grid and an empty choice, not an error.
  SetProgramDirForTesting(root + "missing/");
  {
    TFormTxtTexture dlg;
    EXPECT_EQ(dlg.TempView()->Count(), 0);
    EXPECT_EQ(dlg.SelectedFile(), "");
  }
  // The override holds for the whole process, and later tests build their paths from the program
  // folder.
  SetProgramDirForTesting("");
}

}  // namespace
}  // namespace vx
