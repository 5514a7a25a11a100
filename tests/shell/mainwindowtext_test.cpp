// The text page in the main window: adding a text from the page and the
// editor menu, restyling it through the controls with the selection band
// following, selecting with the mouse, deleting with the question, and the
// steps the history records.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>

#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "shell/Controls.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowLayers.h"
#include "shell/Menus.h"
#include "shell/MessageDialog.h"
#include "shell/PreviewLayers.h"
#include "shell/Settings.h"
#include "shell/TextPage.h"

#include "support/MainWindowFixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Each test calls Start first, because Page, View and the helpers built on them reach through the
// window pointer w. TMainWindowTest also supplies the answer and messages that the delete question
// uses.
class WindowText : public testsupport::TMainWindowTest {
 protected:
  WindowText() : TMainWindowTest("windowtext", true) {}
  void SetUp() override {
    TMainWindowTest::SetUp();
    // The size matters: the last click of the mouse test, at 395, 195, counts on a 400 by 200
    // picture.
    TBitmap32 p(400, 200);
    p.Clear(0xFF204060);
    SavePhoto(p, "photo.png");
  }
  TMainWindow& Start() { return ShowWindow(QSize(760, 800)); }
  TTextPage& Page() { return *w->LayerPages().TextPage; }
  TImage32View& View() { return *w->ImagePreview(); }
  // Layer locations are in bitmap coordinates while QTest clicks in widget coordinates, so each
  // layer point goes through the view's own mapping before a click.
  QPoint ToControl(double x, double y) { return View().BitmapToControl(QPointF(x, y)).toPoint(); }
  QPoint CentreOf(const TFloatRect& r) { return ToControl((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }
  size_t History() const { return size_t(w->Document().History.Count()); }
  std::vector<TTextLayer*> Texts() {
    std::vector<TTextLayer*> out;
    // The cast skips layers of other kinds. The result follows the layer order, so a text added
    // later comes after the earlier ones, and the pointers are only borrowed from the view.
    for (int i = 0; i < View().Layers().Count(); ++i)
      if (auto* t = dynamic_cast<TTextLayer*>(View().Layers().Items(i))) out.push_back(t);
    return out;
  }
  // Pixels of the layer bitmap close to an opaque colour.
  static int CountNear(const TBitmap32& b, TColor32 c) {
    // A pixel counts when its alpha is above 200 and each channel is less than 40 away. For red
    // 255, 0, 0 the pixel 220, 30, 30 counts, while 215, 0, 0 does not, since its red is exactly
    // 40 off. This drops most of the soft edges of the letters.
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const TColor32 p = b.Pixel(x, y);
        if (AlphaComponent(p) > 200 && std::abs(RedComponent(p) - RedComponent(c)) < 40 &&
            std::abs(GreenComponent(p) - GreenComponent(c)) < 40 && std::abs(BlueComponent(p) - BlueComponent(c)) < 40)
          ++n;
      }
    return n;
  }

};

TEST_F(WindowText, AddRestyleAndDeleteATextThroughThePage) {
  Start();
  w->LayerPages().PageButtons[pgText]->click();
  EXPECT_EQ(w->LayerPages().PageControl->currentIndex(), int(pgText));
  EXPECT_FALSE(Page().EditText()->isEnabled());
  // Later history checks are relative to this count: adding makes it h0 + 1, the restyling h0 + 2
  // and the deletion h0 + 3.
  const size_t h0 = History();

  // From the editor menu.
  w->Menus().AddText->trigger();
  ASSERT_EQ(Texts().size(), 1u);
  TTextLayer* t = Texts()[0];
  EXPECT_EQ(w->Selection(), t);
  ASSERT_NE(w->RBLayer(), nullptr);
  EXPECT_EQ(w->RBLayer()->ChildLayer(), t);
  EXPECT_EQ(w->RBLayer()->Location(), t->Location());
  EXPECT_EQ(History(), h0 + 1);
  EXPECT_TRUE(Page().EditText()->isEnabled());
  EXPECT_TRUE(Page().BtnDelTextLayer()->isEnabled());
  EXPECT_GT(CountNear(t->Bitmap, 0xFF000000), 100);  // black letters
  EXPECT_EQ(CountNear(t->Bitmap, 0xFFFF0000), 0);

  // Red letters without an outline, a quarter turn.
  SetColorDialogHookForTesting([](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); });
  // The hook answers in place of the colour dialog, so this call gets red without waiting for a
  // user.
  Page().ShapeTextSolidMouseUp(Page().ShapeTextSolid());
  Page().TrackBarContureSize()->setValue(0);
  // The text must start wider than high, or the check after the quarter turn that it is higher
  // than wide would prove nothing.
  const int wide = t->Bitmap.Width(), high = t->Bitmap.Height();
  ASSERT_GT(wide, high);
  Page().TextRotateBar()->setValue(90);
  // The window's own 150 ms timer writes the burst.
  ASSERT_TRUE(Page().TimerSetTextParam().IsPending());
  // qWait runs the event loop so the timer can fire. The loop gives up after 250 waits of 20 ms,
  // about 5 seconds, and the assertion below then fails.
  for (int i = 0; i < 250 && Page().TimerSetTextParam().IsPending(); ++i) QTest::qWait(20);
  ASSERT_FALSE(Page().TimerSetTextParam().IsPending());
  EXPECT_EQ(t->Text.FillSolid(), 0xFFFF0000u);
  EXPECT_FALSE(t->Text.ContureEnable());
  EXPECT_GT(CountNear(t->Bitmap, 0xFFFF0000), 100);
  EXPECT_GT(t->Bitmap.Height(), t->Bitmap.Width());
  EXPECT_EQ(w->RBLayer()->Location(), t->Location());
  // Colour, outline and angle were changed in one burst, so together they add a single step.
  EXPECT_EQ(History(), h0 + 2);
  EXPECT_TRUE(w->Document().ImageModifyed);

  // Delete: "No" keeps it and records nothing; "Yes" frees it.
  answer = IDNO;
  Page().BtnDelTextLayer()->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Вы хотите удалить выбранный слой?");
  EXPECT_EQ(Texts().size(), 1u);
  EXPECT_EQ(History(), h0 + 2);
  answer = IDYES;
  Page().BtnDelTextLayer()->click();
  // From here on t must not be dereferenced, so the checks ask the view and the window again.
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(w->Selection(), nullptr);
  // Both outcomes pass: no band at all, or a band that no longer holds a child.
  EXPECT_EQ(w->RBLayer() ? w->RBLayer()->ChildLayer() : nullptr, nullptr);
  EXPECT_EQ(History(), h0 + 3);
  EXPECT_FALSE(Page().BtnDelTextLayer()->isEnabled());
  // A click where the layer was finds nothing.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, View().rect().center());
  EXPECT_EQ(w->Selection(), nullptr);
}

TEST_F(WindowText, MouseSelectionShowsEachLayersValuesAndWritesNothingBack) {
  Start();
  Page().BtnAddText()->click();
  TTextLayer* a = Texts().at(0);
  Page().ComboBoxTextSize()->setEditText(QStringLiteral("30"));
  Page().ButtonTextItalic()->click();
  // Flush applies the pending size and italic now, so the width and height read next belong to the
  // restyled text.
  Page().TimerSetTextParam().Flush();
  const double aw = a->Location().Width(), ah = a->Location().Height();
  // Only the position changes. In the corner, the centre of this text stays clear of the second
  // one, so a click there can pick it.
  a->SetLocation(TFloatRect{5, 5, 5 + aw, 5 + ah});
  Page().BtnAddText()->click();
  TTextLayer* b = Texts().at(1);
  ASSERT_NE(a, b);
  // A new text starts from 72 and upright, not from the 30 and italic just set on the first.
  EXPECT_EQ(Page().ComboBoxTextSize()->currentText(), QStringLiteral("72"));
  EXPECT_FALSE(Page().ButtonTextItalic()->isChecked());
  // Taken after both texts exist, so any later growth could only come from selecting.
  const size_t h = History();

  QTest::mouseClick(&View(), Qt::LeftButton, {}, CentreOf(a->Location()));
  EXPECT_EQ(w->Selection(), a);
  EXPECT_EQ(w->RBLayer()->ChildLayer(), a);
  EXPECT_EQ(Page().ComboBoxTextSize()->currentText(), QStringLiteral("30"));
  EXPECT_TRUE(Page().ButtonTextItalic()->isChecked());
  EXPECT_TRUE(Page().EditText()->isEnabled());
  // The click moved nothing: the timer writes the same values and records nothing.
  Page().TimerSetTextParam().Flush();
  EXPECT_EQ(History(), h);
  // Had the controls still held the other text's 72 when the timer wrote, this height would show
  // it.
  EXPECT_DOUBLE_EQ(a->Text.FontHeight(), 30);

  QTest::mouseClick(&View(), Qt::LeftButton, {}, CentreOf(b->Location()));
  EXPECT_EQ(w->Selection(), b);
  EXPECT_EQ(Page().ComboBoxTextSize()->currentText(), QStringLiteral("72"));
  EXPECT_FALSE(Page().ButtonTextItalic()->isChecked());
  Page().TimerSetTextParam().Flush();
  EXPECT_EQ(History(), h);

  // A click beside both: no selection and the controls off.
  QTest::mouseClick(&View(), Qt::LeftButton, {}, ToControl(395, 195));
  // The point lies 5 pixels inside the right and bottom edges, so the click lands on the picture
  // but on neither text.
  EXPECT_EQ(w->Selection(), nullptr);
  EXPECT_FALSE(Page().EditText()->isEnabled());
  EXPECT_FALSE(Page().BtnDelTextLayer()->isEnabled());
}

}  // namespace
}  // namespace vx
