// The title bar's menus: the labels and their popups, the items in order,
// the window-wide shortcuts, the web pages, and "Очистить все".
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "shell/EditPreset.h"
#include "shell/Gallery.h"
#include "shell/MainWindow.h"
#include "shell/Menus.h"
#include "shell/MessageDialog.h"
#include "shell/PreviewLayers.h"
#include "shell/SavePrint.h"
#include "shell/Settings.h"
#include "shell/TitleBar.h"

#include "support/MainWindowFixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class Menus : public testsupport::TMainWindowTest {
 protected:
  Menus() : TMainWindowTest("menus") { answer = IDNO; }
  void SetUp() override {
    TMainWindowTest::SetUp();
    TBitmap32 photo(320, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) photo.Pixel(x, y) = Color32(uint8_t(x / 2), uint8_t(y), 90);
    SavePhoto(photo, "sea.png");
    SetOpenUrlHandlerForTesting([this](const QString& url) {
      urls.push_back(url.toStdString());
      return true;
    });
  }
  std::unique_ptr<TMainWindow> Started() { return NewQuietWindow(QSize(800, 600)); }
  static std::vector<std::string> Items(QMenu* m) {
    std::vector<std::string> out;
    for (QAction* a : m->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  }

  std::vector<std::string> urls;
};

TEST_F(Menus, LabelsOpenTheirMenusBelowThemselvesWithTheItemsInOrder) {
  auto w = Started();
  w->show();
  TMainMenus& M = w->Menus();
  const QList<QWidget*>& labels = w->TitleBar()->MenuLabels();
  ASSERT_EQ(labels.size(), 5);
  const char* texts[] = {"Файл", "Правка", "Редактор", "Вид", "Справка"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<QLabel*>(labels[i])->text().toStdString(), texts[i]);
  // Left to right after the product mark; the caption right of the last.
  for (int i = 1; i < 5; ++i) EXPECT_GT(labels[i]->x(), labels[i - 1]->x());
  EXPECT_GE(w->TitleBar()->Caption()->x(), labels[4]->geometry().right());

  using V = std::vector<std::string>;
  EXPECT_EQ(Items(M.PopupMenuFile), (V{"Открыть фото", "Недавние файлы", "-", "Сохранить", "-", "Печать", "-",
                                       "Настройки программы", "-", "Выход"}));
  EXPECT_EQ(Items(M.PopupMenuEdit), (V{"Отменить", "Повторить", "-", "Очистить все"}));
  EXPECT_EQ(Items(M.PopupMenuEditor), (V{"Настроить эффект", "-", "Добавить текст", "Добавить клипарт",
                                         "Добавить рамку для фото", "-", "Открыть редактор"}));
  EXPECT_EQ(Items(M.PopupMenuView), (V{"Эффекты", "Рамки", "Текст", "Клипарт"}));
  EXPECT_EQ(Items(M.PopupMenuHelp), (V{"Онлайн Справка", "-", "Сайт программы", "Проверить обновление...", "-",
                                       "Техническая поддержка", "Предложить новую функцию", "-", "О программе..."}));
  EXPECT_EQ(M.RecentFiles->menu()->actions().size(), 10);

  // A click opens the label's menu at its lower left corner.
  TMenuLabel* help = M.LabelHelp;
  QTest::mouseClick(help, Qt::LeftButton);
  ASSERT_TRUE(M.PopupMenuHelp->isVisible());
  EXPECT_EQ(M.PopupMenuHelp->pos(), help->mapToGlobal(QPoint(0, help->height())));
  M.PopupMenuHelp->close();
  // Underlined while the mouse is over the label.
  EXPECT_FALSE(help->Underlined());
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), help->mapToGlobal(QPointF(3, 3)));
  QApplication::sendEvent(help, &enter);
  EXPECT_TRUE(help->Underlined());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(help, &leave);
  EXPECT_FALSE(help->Underlined());
  // The open menu takes the mouse, so no leave reaches the label: closing
  // the menu with the cursor elsewhere takes the underline away, closing it
  // with the cursor back on the label keeps it.
  for (const bool back : {false, true}) {
    QApplication::sendEvent(help, &enter);
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_TRUE(M.PopupMenuHelp->isVisible());
    QCursor::setPos(back ? help->mapToGlobal(QPoint(4, 4)) : w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)));
    M.PopupMenuHelp->close();
    EXPECT_EQ(help->Underlined(), back);
  }
}

TEST_F(Menus, ShortcutsWebPagesAndCommands) {
  auto w = Started();
  TMainMenus& M = w->Menus();
  // The window's shortcuts, working while no menu is open.
  struct Shortcut {
    QAction* action;
    const char* keys;
  };
  for (const Shortcut& s : {Shortcut{M.OpenPhoto, "Ctrl+O"}, Shortcut{M.Save, "Ctrl+S"}, Shortcut{M.OnlineHelp, "F1"}}) {
    EXPECT_EQ(s.action->shortcut(), QKeySequence(QString::fromLatin1(s.keys)));
    EXPECT_TRUE(w->actions().contains(s.action)) << s.keys;
  }
  // The history's actions are the menu's items.
  EXPECT_EQ(M.Undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(M.Redo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
  EXPECT_TRUE(w->actions().contains(M.Undo));
  EXPECT_EQ(M.Undo, w->MenuItemUndo());
  EXPECT_EQ(M.Redo, w->MenuItemRedo());
  EXPECT_EQ(M.OpenEditor->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));

  // The web pages under the product site.
  for (QAction* a : {M.OnlineHelp, M.Site, M.Support, M.NewFeature}) a->trigger();
  const std::string site = uitext::address::kProductSiteRoot;
  EXPECT_EQ(urls, (std::vector<std::string>{site + "/tutorial.php", site + "/", site + "/support.php",
                                             site + "/add-new-feature.php"}));

  // Save and print go to their commands.
  int chosen = 0;
  SetSaveFileDialogHook([&](const QString&) {
    ++chosen;
    return TSaveChoice{};
  });
  M.Save->trigger();
  EXPECT_EQ(chosen, 1);
  SetPrinterProbeHook([] { return false; });
  M.Print->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Нет принтеров для печати");

  // The recent files follow the recent photos.
  w->FillRecentPhotoMenu();
  EXPECT_FALSE(M.RecentFiles->isEnabled());
  RecentPhotos().Add(QString::fromStdString(photoPath));
  w->FillRecentPhotoMenu();
  EXPECT_TRUE(M.RecentFiles->isEnabled());
  // Only the effects page exists: the others' items follow their buttons.
  w->SyncMenus();
  EXPECT_TRUE(M.ViewPages[0]->isChecked());
  EXPECT_EQ(M.AddClipart->isEnabled(), M.ViewPages[3]->isEnabled());
  EXPECT_TRUE(M.Save->isEnabled());
}

TEST_F(Menus, ClearAllEmptiesTheListOfAnOpenPresetEditor) {
  auto w = Started();
  TPhotoDocument& doc = w->Document();
  doc.Effects.CreateEffByType(eftNegativeEffect);
  doc.Effects.CreateEffByType(eftGrayScaleEffect);
  w->BtnShowPresetParamsClick();
  ASSERT_NE(w->EditPreset(), nullptr);
  QListWidget* list = w->EditPreset()->ListBoxApplyedEffects();
  ASSERT_EQ(list->count(), 2);
  list->setCurrentRow(1);
  answer = IDYES;
  w->Menus().ClearAll->trigger();
  ASSERT_EQ(doc.Effects.EffectsCount(), 0);
  EXPECT_EQ(list->count(), 0) << "no row left for an effect that is gone";
  // The editor goes on with the next effect added.
  doc.Effects.CreateEffByType(eftBlurEffect);
  w->BtnShowPresetParamsClick();
  EXPECT_EQ(list->count(), 1);
}

TEST_F(Menus, ClearAllTakesEverythingInOneStepAfterTheQuestion) {
  auto w = Started();
  TPhotoDocument& doc = w->Document();
  doc.Effects.CreateEffByType(eftNegativeEffect);
  doc.Effects.CreateEffByType(eftGrayScaleEffect);
  doc.Effects.BorderImagePath = (root / "frame.png").string();
  TBitmap32 frame(40, 30);
  frame.Clear(0xFF0000FFu);
  frame.FillRect(TRect{4, 4, 36, 26}, 0);
  ASSERT_TRUE(SaveBitmap32ToFile(&frame, doc.Effects.BorderImagePath));
  w->TrackBarPresetVal()->setValue(40);
  w->UpdateStrengthEff();
  auto* text = new TTextLayer(w->ImagePreview()->Layers());
  text->RepaintText();
  auto* clip = new TPicturesLayer(w->ImagePreview()->Layers());
  clip->SetLocation({10, 10, 30, 30});
  w->DoPreview();
  doc.AddHistory(doc.Effects.SaveToString());
  const int entries = doc.History.Count();

  answer = IDNO;
  w->Menus().ClearAll->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Очистить все эффекты и оформление?");
  EXPECT_EQ(doc.Effects.EffectsCount(), 2);
  EXPECT_EQ(w->ImagePreview()->Layers().Count(), 2);
  EXPECT_EQ(doc.History.Count(), entries);

  answer = IDYES;
  w->Menus().ClearAll->trigger();
  EXPECT_EQ(doc.Effects.EffectsCount(), 0);
  EXPECT_TRUE(doc.Effects.BorderImagePath.empty());
  EXPECT_EQ(w->ImagePreview()->Layers().Count(), 0);
  EXPECT_EQ(w->TrackBarPresetVal()->value(), 100);
  EXPECT_EQ(doc.Effects.Alpha(), 100);
  EXPECT_EQ(doc.History.Count(), entries + 1);
  // The preview shows the photo as it is.
  const TBitmap32& shown = w->ImagePreview()->Bitmap();
  ASSERT_TRUE(shown.SameSize(doc.PreviewImg));
  int differing = 0;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) differing += (shown.Pixel(x, y) & 0xFFFFFFu) != (doc.PreviewImg.Pixel(x, y) & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
  // One undo step brings back the effects, the frame and the layers; redo
  // clears them again.
  ASSERT_TRUE(w->Menus().Undo->isEnabled());
  w->Menus().Undo->trigger();
  EXPECT_EQ(doc.Effects.EffectsCount(), 2);
  EXPECT_EQ(doc.Effects.BorderImagePath, (root / "frame.png").string());
  EXPECT_EQ(w->ImagePreview()->Layers().Count(), 2);
  ASSERT_TRUE(w->Menus().Redo->isEnabled());
  w->Menus().Redo->trigger();
  EXPECT_EQ(doc.Effects.EffectsCount(), 0);
  EXPECT_EQ(w->ImagePreview()->Layers().Count(), 0);
}

// Two window-wide commands on one key make Qt fire neither, and a hint that
// names a key no command has sends the user to a dead key.
TEST_F(Menus, EveryKeyBelongsToOneCommandAndEveryHintNamesALiveKey) {
  auto w = Started();
  std::map<QString, QString> owner;  // key -> the command's text
  for (QAction* a : w->findChildren<QAction*>()) {
    if (a->shortcut().isEmpty() || a->shortcutContext() == Qt::WidgetShortcut) continue;
    const QString key = a->shortcut().toString(QKeySequence::PortableText);
    const auto [it, fresh] = owner.emplace(key, a->text());
    EXPECT_TRUE(fresh)
        << key.toStdString() << ": " << it->second.toStdString() << " / " << a->text().toStdString();
  }
  EXPECT_EQ(owner.size(), 6u) << "Ctrl+O, Ctrl+S, Ctrl+E, F1 and the history's Ctrl+Z and Ctrl+Y";
  // A hint ending in "(KEY)" names a command's key.
  static const QRegularExpression hinted(QStringLiteral("\\(([^()]+)\\)$"));
  int hints = 0;
  for (QWidget* widget : w->findChildren<QWidget*>()) {
    const QRegularExpressionMatch m = hinted.match(widget->toolTip());
    if (!m.hasMatch()) continue;
    ++hints;
    const QString key = QKeySequence(m.captured(1)).toString(QKeySequence::PortableText);
    EXPECT_TRUE(owner.count(key)) << widget->toolTip().toStdString();
  }
  EXPECT_GE(hints, 4) << "replace photo, editor, undo and redo";
}

}  // namespace
}  // namespace vx
