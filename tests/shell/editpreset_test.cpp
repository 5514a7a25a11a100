// The preset editor over a stack of its own: renders after the timer, the
// list commands, the stale-index and lost-edit cases, and every shipped
// preset left as it was by opening the editor and looking at each effect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "effects/EffectsManager.h"
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/ColorCorrection.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "shell/Controls.h"
#include "shell/EditPreset.h"
#include "shell/EditorDialogs.h"
#include "shell/GalleryRules.h"
#include "shell/ToneDialogs.h"

#include "support/TestApp.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
// Drives the preset editor over effect stacks made in the test, then once inside a real main
// window. A slider change goes to a timer, which stores the value in the effect and asks the host
// for a preview; the tests either wait out the pause or flush the timer. Much of the checking
// concerns which effect the controls belong to after a move, a delete or a change of selection,
// since a late store could land on a neighbour. The window test adds history and undo to the same
// path.
QApplication& App() { return testsupport::OwnedTestApp(false); }

// A preset editor with a stack of its own and a host made of counters, so a test can tell how
// often a preview or a repaint was asked for.
struct Editor {
  TEffectsManager effects;
  int previews = 0, repaints = 0, paramTimer = 0;
  bool changeParams = false;
  // Declared last, so it is destroyed first, while the stack, the counters and the flag that its
  // host points to still exist.
  std::unique_ptr<TFormEditPreset> form;

  // App runs before the form is built, because Qt needs the application first. The host's
  // functions capture this, so an Editor has to stay where it was made for as long as its form
  // lives.
  explicit Editor(std::vector<TEffTypes> kinds = {}) {
    App();
    for (TEffTypes k : kinds) effects.CreateEffByType(k)->Enabled = true;
    TEditPresetHost h;
    h.Effects = &effects;
    h.HasPhoto = [] { return true; };
    h.DoPreview = [this] { ++previews; };
    h.RepaintPreview = [this] { ++repaints; };
    h.RestartParamTimer = [this] { ++paramTimer; };
    h.PreviewBitmap = [] {
      TBitmap32 b;
      b.SetSize(48, 32);
      b.Clear(0xFF806040u);
      return b;
    };
    // Automatic pixel size is worked out from this width, and the height below decides how tall
    // the parameter pages are.
    h.PreviewControlSize = [] { return QSize(1300, 700); };
    h.SettingsPanelHeight = [] { return 800; };
    h.ChangeParams = &changeParams;
    form = std::make_unique<TFormEditPreset>(std::move(h));
    form->resize(340, 800);
  }
  QSlider* Slider(const char* name) { return form->Control<QSlider>(name); }
  // Selects the row, then reports a click at x. The position matters: 10 and 12 hit the state mark
  // and toggle the effect, while the default of 100 just selects.
  void Click(int row, int x = 100) {
    form->ListBoxApplyedEffects()->setCurrentRow(row);
    form->ListClick(row, x);
  }
};

TEST(EditPreset, ASliderChangeRendersOnceAfterThePause) {
  Editor ed({eftBCSEffect, eftBlurEffect});
  ed.form->OpenEditor();
  EXPECT_EQ(ed.form->ListBoxApplyedEffects()->count(), 2);
  EXPECT_EQ(ed.form->ListBoxApplyedEffects()->currentRow(), 0);
  EXPECT_EQ(ed.form->PageControlEffectsParams()->currentIndex(), 1);
  // The panel's 800 less the fixed parts leaves 486 for the page.
  EXPECT_EQ(ed.form->PageControlEffectsParams()->height(), 800 - 168 - 26 - 26 - 50 - 10 - 34);
  QSlider* s = ed.Slider("TrackBarBrightness");
  // Three changes in quick succession must lead to one render, with the last value, 35. Before the
  // pause ends nothing is rendered.
  for (int v : {10, 20, 35}) s->setValue(v);
  EXPECT_EQ(ed.previews, 0);
  EXPECT_TRUE(ed.form->TimerApplyEff().IsPending());
  // Runs the event loop for longer than the pause; a longer pause in the editor would need a
  // longer wait here.
  QTest::qWait(260);
  EXPECT_EQ(ed.previews, 1);
  EXPECT_EQ(dynamic_cast<TBCSEffect*>(ed.effects.GetEffect(0))->Values().Brightness, 35);
  // The strength slider too, into MasterAlpha; the blend box at once.
  ed.form->TrackBarCurrentAlpha()->setValue(100);
  QTest::qWait(260);
  EXPECT_EQ(ed.effects.GetEffect(0)->MasterAlpha, 100);
  EXPECT_EQ(ed.previews, 2);
  ed.form->ComboBoxBlendingMode()->setCurrentIndex(4);
  EXPECT_EQ(ed.effects.GetEffect(0)->BlendingMode, 4);
  // No wait before this check: the blend box renders directly, so the count goes from 2 to 3 at
  // once.
  EXPECT_EQ(ed.previews, 3);
}

TEST(EditPreset, AddDeleteMoveAndToggle) {
  Editor ed;
  ed.form->OpenEditor();
  EXPECT_FALSE(ed.form->BtnDeleteEffectApply()->isEnabled());
  EXPECT_EQ(ed.form->PageControlEffectsParams()->currentIndex(), 0);
  // Add to an empty stack: the chooser's blur row.
  SetDialogRunHookForTesting([](QDialog& d) {
    if (auto* c = dynamic_cast<TFormEffectsList*>(&d)) {
      for (int i = 0; i < c->ListBoxEffects()->count(); ++i)
        if (c->ListBoxEffects()->item(i)->data(Qt::UserRole).toString() == QStringLiteral("eftBlurEffect"))
          c->ListBoxEffects()->setCurrentRow(i);
    }
    return int(QDialog::Accepted);
  });
  ed.form->BtnAddEffectClick();
  ASSERT_EQ(ed.effects.EffectsCount(), 1);
  EXPECT_EQ(ed.effects.GetEffect(0)->EFType, eftBlurEffect);
  EXPECT_EQ(ed.form->ListBoxApplyedEffects()->currentRow(), 0);
  EXPECT_EQ(ed.form->PageControlEffectsParams()->currentIndex(), 9);
  EXPECT_EQ(ed.form->TrackBarCurrentAlpha()->value(), ed.effects.GetEffect(0)->MasterAlpha);
  // The page shows the new effect's own amount, not what the slider held before.
  EXPECT_EQ(ed.Slider("TrackBarBlurEff")->value(), 10);
  EXPECT_EQ(ed.previews, 1);
  // A cancelled chooser adds nothing.
  SetDialogRunHookForTesting([](QDialog&) { return int(QDialog::Rejected); });
  ed.form->BtnAddEffectClick();
  EXPECT_EQ(ed.effects.EffectsCount(), 1);
  // Taken away so that a dialog opened later in this test is not answered by it.
  SetDialogRunHookForTesting({});

  ed.effects.CreateEffByType(eftMosaicEffect)->Enabled = true;
  ed.effects.CreateEffByType(eftNoiseEffect)->Enabled = true;
  // The two effects went straight into the stack behind the form's back, so the form has to be
  // told to read it again.
  ed.form->UpdatePreset();
  // The last one down stays; up moves it and keeps it selected.
  ed.Click(2);
  EXPECT_FALSE(ed.form->BtnPresetItemDown()->isEnabled());
  // Called directly although the button is disabled, so the handler itself has to leave the last
  // effect where it is.
  ed.form->BtnPresetItemDownClick();
  EXPECT_EQ(ed.effects.GetEffect(2)->EFType, eftNoiseEffect);
  ed.form->BtnPresetItemUpClick();
  EXPECT_EQ(ed.effects.GetEffect(1)->EFType, eftNoiseEffect);
  EXPECT_EQ(ed.form->ListBoxApplyedEffects()->currentRow(), 1);
  // This index says which effect the controls belong to. If it stayed at 2 after the move, the
  // next store would go into the mosaic effect.
  EXPECT_EQ(ed.form->OldSelectedIDX(), 1);
  // The state mark toggles and renders; further right only selects.
  const int before = ed.previews;
  ed.Click(1, 10);
  EXPECT_FALSE(ed.effects.GetEffState(1));
  EXPECT_EQ(ed.previews, before + 1);
  ed.Click(1, 100);
  EXPECT_FALSE(ed.effects.GetEffState(1));
  EXPECT_EQ(ed.previews, before + 1);
  ed.Click(1, 12);
  EXPECT_TRUE(ed.effects.GetEffState(1));
  // Deleting the first: the new first is selected and shown.
  ed.Click(0);
  ed.form->BtnDeleteEffectApplyClick();
  ASSERT_EQ(ed.effects.EffectsCount(), 2);
  EXPECT_EQ(ed.form->ListBoxApplyedEffects()->currentRow(), 0);
  // The stack was blur, noise, mosaic; with blur deleted, noise moves to row 0 and its page must
  // be shown.
  EXPECT_EQ(ed.form->PageControlEffectsParams()->currentIndex(), 10);  // noise
  EXPECT_GE(ed.repaints, 1);
}

TEST(EditPreset, AfterADeleteTheNextEditGoesToTheEffectShown) {
  Editor ed({eftBCSEffect, eftHSLEffect, eftMosaicEffect});
  dynamic_cast<THSLEffect*>(ed.effects.GetEffect(1))->Hue = 20;
  const std::string mosaicBefore = [&] {
    auto* m = dynamic_cast<TMosaicEffect*>(ed.effects.GetEffect(2));
    // If the mosaic page were stored back without an edit, the slider's nearest value would
    // replace 45, so a stray write shows up.
    m->LineWidth = 45;  // one the slider cannot show
    return std::to_string(m->LineWidth);
  }();
  ed.form->OpenEditor();
  ed.Click(1);
  EXPECT_EQ(ed.Slider("TrackBarHue")->value(), 20);
  // Deleting the middle effect moves mosaic from 2 to 1, the index the controls held a moment ago.
  // Storing the old page now would write hue controls over the wrong effect.
  ed.form->BtnDeleteEffectApplyClick();
  ASSERT_EQ(ed.effects.EffectsCount(), 2);
  EXPECT_EQ(ed.form->ListBoxApplyedEffects()->currentRow(), 0);
  EXPECT_EQ(ed.form->OldSelectedIDX(), 0);
  EXPECT_EQ(ed.form->PageControlEffectsParams()->currentIndex(), 1);
  ed.Slider("TrackBarBrightness")->setValue(-30);
  // Brings the edit to the stack at once. It must reach the effect at row 0, with its neighbour
  // left alone.
  ed.form->TimerApplyEff().Flush();
  EXPECT_EQ(dynamic_cast<TBCSEffect*>(ed.effects.GetEffect(0))->Values().Brightness, -30);
  EXPECT_EQ(std::to_string(dynamic_cast<TMosaicEffect*>(ed.effects.GetEffect(1))->LineWidth), mosaicBefore);
}

TEST(EditPreset, AnEditJustBeforeTheSelectionMovesIsKept) {
  Editor ed({eftBCSEffect, eftBlurEffect});
  ed.form->OpenEditor();
  ed.Slider("TrackBarSaturation")->setValue(44);
  ASSERT_TRUE(ed.form->TimerApplyEff().IsPending());
  // The waiting value has to be stored in effect 0 before the controls are filled from effect 1.
  // The timer is then stopped, or it would fire with the new page showing.
  ed.Click(1);  // at once, before the pause ends
  EXPECT_EQ(dynamic_cast<TBCSEffect*>(ed.effects.GetEffect(0))->Values().Saturation, 44);
  EXPECT_FALSE(ed.form->TimerApplyEff().IsPending());
  EXPECT_EQ(ed.Slider("TrackBarBlurEff")->value(), dynamic_cast<TBlurEffect*>(ed.effects.GetEffect(1))->Amount());
  // Moving stores the shown effect at its new place, not over its neighbour.
  ed.Slider("TrackBarBlurEff")->setValue(33);
  // The move comes while 33 is still waiting, so the value has to be stored in the blur effect and
  // travel with it to row 0. The other effect keeps its 44 at row 1.
  ed.form->BtnPresetItemUpClick();
  EXPECT_EQ(ed.effects.GetEffect(0)->EFType, eftBlurEffect);
  EXPECT_EQ(dynamic_cast<TBlurEffect*>(ed.effects.GetEffect(0))->Amount(), 33);
  EXPECT_EQ(dynamic_cast<TBCSEffect*>(ed.effects.GetEffect(1))->Values().Saturation, 44);
}

TEST(EditPreset, AutomaticPixelSizeStoresTheSizeItShows) {
  Editor ed({eftPixelizedEffect});
  ed.form->OpenEditor();
  ed.form->Control<QCheckBox>("CheckBoxPizelizationAuto")->setChecked(true);
  auto* p = dynamic_cast<TPixelizedEffect*>(ed.effects.GetEffect(0));
  EXPECT_TRUE(p->Auto);
  EXPECT_EQ(ed.Slider("TrackBarPizelizationX")->value(), 20);  // 1300 div 64
  // Read without waiting for a timer: ticking the box stores the computed size along with the
  // flag, so the effect and the disabled slider agree.
  EXPECT_EQ(p->PixelW, 20);
  EXPECT_FALSE(ed.Slider("TrackBarPizelizationX")->isEnabled());
}

TEST(EditPreset, CurvesAndLevelsPagesHostTheirPanels) {
  Editor ed({eftCurvesEffect, eftLevelsEffect});
  auto* curves = dynamic_cast<TCurvesEffect*>(ed.effects.GetEffect(0));
  curves->Curves().curve[0][100] = 180;
  // Marks the curves as ones the panel must take as they are. Without the mark they would be
  // reset, as the effect added below shows.
  curves->SetPreload(true);
  ed.form->OpenEditor();
  ASSERT_NE(ed.form->Curves(), nullptr);
  EXPECT_EQ(ed.form->PageControlEffectsParams()->currentIndex(), 11);
  EXPECT_EQ(ed.form->Curves()->Tool()->Curves().curve[0][100], 180);
  // A curves effect never loaded into the panel starts from reset curves and is marked loaded.
  ed.effects.CreateEffByType(eftCurvesEffect);
  ed.form->UpdatePreset();
  ed.Click(2);
  auto* fresh = dynamic_cast<TCurvesEffect*>(ed.effects.GetEffect(2));
  EXPECT_TRUE(fresh->Preload());
  // Reset curves map a value to itself, so entry 100 holds 100.
  EXPECT_EQ(fresh->Curves().curve[0][100], 100);
  ed.Click(1);
  // Each page builds its panel when it is shown; leaving the curves page makes its accessor null,
  // so a pointer kept from before must not be used.
  EXPECT_EQ(ed.form->Curves(), nullptr);
  ASSERT_NE(ed.form->Levels(), nullptr);
  // A mark dragged on the levels panel reaches the effect after its timer.
  TFormLevels* lv = ed.form->Levels();
  TBitmapPane* bar = lv->InputBar();
  const int low = lv->LevelsTool()->SliderPos()[0];
  // The drag begins where the low mark stands now, since a press elsewhere need not take hold of
  // it. The release is sent with no button held.
  for (auto [type, x] : {std::pair{QEvent::MouseButtonPress, low}, std::pair{QEvent::MouseMove, 100},
                         std::pair{QEvent::MouseButtonRelease, 100}}) {
    QMouseEvent e(type, QPointF(x, 15), QPointF(x, 15), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
  }
  QTest::qWait(160);
  // Just a lower bound, because a place on the bar is not the same number as a level.
  EXPECT_GT(dynamic_cast<TLevelsEffect*>(ed.effects.GetEffect(1))->ActiveLevels().InputMinValues[0], 80);
}

TEST(EditPreset, LookingAtEveryEffectOfEveryShippedPresetChangesNothing) {
  const fs::path presets = fs::path(VELVIX_BIN_DIR) / "Data/Presets";
  ASSERT_TRUE(fs::is_directory(presets));
  Editor ed;
  int checked = 0;
  for (const auto& cat : fs::directory_iterator(presets)) {
    if (!cat.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(cat.path())) {
      if (f.path().extension() != ".eff") continue;
      ed.effects.LoadPresetFromFile(f.path().string());
      // Taken after loading and not from the file's text, so differences that come from reading
      // and writing again do not count as edits.
      const std::string before = ed.effects.SaveToString();
      ed.form->OpenEditor();
      for (int i = 0; i < ed.effects.EffectsCount(); ++i) ed.Click(i);
      // Both timers are run out, so a delayed store started by mere looking would show in the
      // comparison.
      ed.form->TimerApplyEff().Flush();
      ed.form->TimerDLLColor().Flush();
      EXPECT_EQ(ed.effects.SaveToString(), before) << f.path();
      ++checked;
    }
  }
  // Keeps the test from passing on an empty or misplaced preset folder, where the loops would
  // check nothing.
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(EditPreset, ColourCorrectionFieldsFollowTheirSlidersAndNormaliseOnLeaving) {
  Editor ed({eftDLLCorrectionR_Effect});
  ed.form->OpenEditor();
  // The form has to be visible for the typing and focus steps below.
  ed.form->show();
  auto* edit = ed.form->Control<TsQsSpinEdit>("QsSpinEditHue2");
  QSlider* slider = ed.Slider("TrackBarHue2");
  ASSERT_TRUE(edit && slider);
  slider->setValue(50);
  EXPECT_EQ(edit->Value(), 50);
  // The effect holds the slider's value times 1.8: 50 gives 90, and -20 further down gives -36.
  // The second slider belongs to index 1.
  EXPECT_EQ(dynamic_cast<TDLLCorrectionR_Effect*>(ed.effects.GetEffect(0))->hue[1], 90);
  EXPECT_TRUE(ed.form->TimerDLLColor().IsPending());
  // Typing: a lone "-" changes nothing; a digit after it does.
  QLineEdit* line = edit->Editor();
  line->setFocus();
  line->selectAll();
  // The sign replaces the selected text and is not yet a number, so the slider keeps 50 until
  // digits follow.
  QTest::keyClicks(line, QStringLiteral("-"));
  EXPECT_EQ(slider->value(), 50);
  QTest::keyClicks(line, QStringLiteral("20"));
  EXPECT_EQ(slider->value(), -20);
  EXPECT_EQ(dynamic_cast<TDLLCorrectionR_Effect*>(ed.effects.GetEffect(0))->hue[1], -36);
  // Leaving with "-" or 150 gives 0.
  line->selectAll();
  QTest::keyClick(line, Qt::Key_Backspace);
  QTest::keyClicks(line, QStringLiteral("-"));
  ASSERT_EQ(edit->TextTrim(), QStringLiteral("-"));
  // Focus loss is sent by hand, so the result does not depend on whether the window system moves
  // the focus.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(line, &out);
  EXPECT_EQ(edit->TextTrim(), QStringLiteral("0"));
  EXPECT_EQ(slider->value(), 0);
  // The colour timer renders once.
  const int before = ed.previews;
  ed.form->TimerDLLColor().Flush();
  EXPECT_EQ(ed.previews, before + 1);
}

}  // namespace
}  // namespace vx

#include "platform/ImageHelpers.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"

namespace vx {
namespace {

TEST(EditPresetInWindow, OpenOnAShippedPresetEditRenderAndLeaveWithOneHistoryStep) {
  App();
  const fs::path root = fs::path(VELVIX_TEST_TMP) / "editpreset_window";
  fs::remove_all(root);
  fs::create_directories(root);
  // Settings and user data are sent to the test's own folder before the window exists, so a run
  // neither reads nor changes the user's files.
  SetSettingsFolderForTesting(QString::fromStdString((root / "settings").string()));
  setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
  TBitmap32 photo;
  photo.SetSize(96, 64);
  // The product wraps at 32 bits and the shift leaves the top byte empty, so the OR gives an
  // opaque pixel while the colours vary.
  for (int i = 0; i < 96 * 64; ++i) photo.Bits()[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  ASSERT_TRUE(SaveBitmap32ToFile(&photo, root / "photo.png"));
  TMainWindowOptions o;
  o.StartPhoto = QString::fromStdString((root / "photo.png").string());
  o.ScreenSize = QSize(1000, 700);
  TMainWindow w(o);
  ASSERT_TRUE(w.Start());
  // A shipped preset with a brightness, contrast and saturation effect.
  std::string preset;
  for (const auto& f : fs::recursive_directory_iterator(fs::path(VELVIX_BIN_DIR) / "Data/Presets")) {
    if (f.path().extension() != ".eff") continue;
    TEffectsManager m;
    m.LoadPresetFromFile(f.path().string());
    // The effect has to come first in the stack, because the editor opens on row 0 and the test
    // moves that page's brightness slider.
    if (m.EffectsCount() > 0 && m.GetEffect(0)->EFType == eftBCSEffect) {
      preset = f.path().string();
      break;
    }
  }
  ASSERT_FALSE(preset.empty());
  w.Document().Effects.LoadPresetFromFile(preset);
  w.DoPreview();
  const std::string before = w.Document().Effects.SaveToString();
  w.Document().AddHistory(before);  // as choosing the preset in the gallery records it
  const int history = w.Document().History.Count();

  // Opening and leaving without an edit changes nothing and records nothing.
  w.BtnShowPresetParamsClick();
  ASSERT_NE(w.EditPreset(), nullptr);
  EXPECT_EQ(w.PageControlEffectUse()->currentIndex(), 1);
  EXPECT_EQ(w.EditPreset()->ListBoxApplyedEffects()->count(), w.Document().Effects.EffectsCount());
  // Long enough for a timer started by opening to fire before the editor is left, so a late store
  // could not slip past the checks.
  QTest::qWait(1100);
  w.BtnShowPresetsClick();
  EXPECT_EQ(w.PageControlEffectUse()->currentIndex(), 0);
  EXPECT_EQ(w.Document().Effects.SaveToString(), before);
  EXPECT_EQ(w.Document().History.Count(), history);

  // A slider edit renders the preview after the pause; leaving records one step.
  w.BtnShowPresetParamsClick();
  // A copy, because the window's own bitmap is about to be rendered anew.
  const TBitmap32 shown = w.ImagePreview()->Bitmap();
  auto* s = w.EditPreset()->Control<QSlider>("TrackBarBrightness");
  // Goes down from values above 50 and up from the others, so the upper end cannot swallow the
  // change: 60 gives 20 and 50 gives 90.
  s->setValue(s->value() > 50 ? s->value() - 40 : s->value() + 40);
  EXPECT_TRUE(w.EditPreset()->TimerApplyEff().IsPending());
  // The pause passes (on a loaded machine the event loop may run late).
  for (int i = 0; i < 250 && w.EditPreset()->TimerApplyEff().IsPending(); ++i) QTest::qWait(20);
  EXPECT_FALSE(w.EditPreset()->TimerApplyEff().IsPending());
  // The timer having fired does not mean the picture is finished, so the render is waited for
  // before the pixels are compared.
  w.WaitPreviewIdle();
  const TBitmap32& now = w.ImagePreview()->Bitmap();
  ASSERT_EQ(now.Width(), shown.Width());
  EXPECT_NE(std::memcmp(now.Bits(), shown.Bits(), size_t(now.Width()) * size_t(now.Height()) * 4), 0);
  w.BtnShowPresetsClick();
  const std::string edited = w.Document().Effects.SaveToString();
  EXPECT_NE(edited, before);
  EXPECT_EQ(w.Document().History.Count(), history + 1);

  // Undo while the editor is open takes back the editor's own edits, also
  // one still waiting for its pause, and the editor shows the stack undone.
  w.BtnShowPresetParamsClick();
  s = w.EditPreset()->Control<QSlider>("TrackBarBrightness");
  const int editedValue = s->value();
  s->setValue(editedValue > 50 ? editedValue - 30 : editedValue + 30);
  ASSERT_TRUE(w.EditPreset()->TimerApplyEff().IsPending());
  // The waiting edit is first stored and recorded as an entry of its own, then undone. That is why
  // the count grows to history + 2 while the current item, counted from 0, is history.
  w.BtnUndoClick();
  EXPECT_EQ(w.Document().History.Count(), history + 2);
  EXPECT_EQ(w.Document().History.CurrentItem(), history);
  EXPECT_EQ(w.Document().Effects.SaveToString(), edited);
  EXPECT_EQ(w.PageControlEffectUse()->currentIndex(), 1);
  EXPECT_FALSE(w.EditPreset()->TimerApplyEff().IsPending());
  // The controls must be filled again from the restored stack, or leaving the editor would store
  // the undone value once more.
  EXPECT_EQ(w.EditPreset()->Control<QSlider>("TrackBarBrightness")->value(), editedValue);
  // Leaving now records nothing more: the stack is the current entry's.
  w.BtnShowPresetsClick();
  EXPECT_EQ(w.Document().History.Count(), history + 2);
  // Cleared before closing, so the window goes as one without unsaved changes.
  w.Document().ImageModifyed = false;
  w.close();
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(EditPreset, ThumbnailGridLayoutRule) {
  EXPECT_EQ(ThumbnailGridLayout(300, 12, 92), (TThumbnailGridLayout{0, 2}));   // 284: 3 columns, 8 left over, 4 gaps
  // By the same sum as above, 16 comes off the width: 292 leaves 276, which is three times 92 with
  // nothing to share among the gaps.
  EXPECT_EQ(ThumbnailGridLayout(292, 12, 92), (TThumbnailGridLayout{0, 0}));   // exactly 3
  EXPECT_EQ(ThumbnailGridLayout(100, 12, 92), (TThumbnailGridLayout{1, 0}));   // no whole column: one
  // A column width of zero takes the same path as too little room, so no division by zero arises.
  EXPECT_EQ(ThumbnailGridLayout(100, 12, 0), (TThumbnailGridLayout{1, 0}));
}

TEST(EditPreset, ChoosingACustomColourAsksAtOnceAndACancelStillStoresTheFlag) {
  Editor ed({eftColorize_Effect});
  ed.form->OpenEditor();
  int asked = 0;
  // An empty optional stands for a cancelled colour dialog.
  SetColorDialogHookForTesting([&](const QColor&) {
    ++asked;
    return std::optional<QColor>();
  });
  auto* box = ed.form->Control<QComboBox>("ComboBoxColorize");
  ASSERT_EQ(box->count(), 21);
  EXPECT_EQ(box->itemText(20), QStringLiteral("Прочее"));
  box->setCurrentIndex(20);
  // The dialog comes with the choice itself, with no timer or further click. The flag stays set
  // after the cancel, so the swatch remains there to ask again.
  EXPECT_EQ(asked, 1);
  auto* c = dynamic_cast<TColorize_Effect*>(ed.effects.GetEffect(0));
  EXPECT_TRUE(c->UseCustomColor);
  // Asked relative to the form, since the form itself is not shown and plain visibility would be
  // false.
  EXPECT_TRUE(ed.form->Control<QWidget>("ShapeEditColor")->isVisibleTo(ed.form.get()));
  // A chosen colour is stored as a Windows colour value.
  SetColorDialogHookForTesting([](const QColor&) { return std::optional<QColor>(QColor(10, 20, 30)); });
  // The signal stands in for a click on the swatch.
  emit ed.form->Control<TQsShape>("ShapeEditColor")->mousePressed(Qt::LeftButton);
  // Red lies in the low byte and blue in the third, so 10, 20, 30 gives 1971210.
  EXPECT_EQ(c->Color, 10 | (20 << 8) | (30 << 16));
  // A preset entry hides the swatch and stores its colour.
  box->setCurrentIndex(3);
  EXPECT_FALSE(c->UseCustomColor);
  // The box and the preset table share their order, so entry 3 of one is entry 3 of the other.
  EXPECT_EQ(c->Colorize, kColorPresets[3].Color);
  EXPECT_FALSE(ed.form->Control<QWidget>("ShapeEditColor")->isVisibleTo(ed.form.get()));
  // The first hook counted into a local of this test; clearing leaves no hook behind for later
  // tests.
  SetColorDialogHookForTesting({});
}

}  // namespace
}  // namespace vx
