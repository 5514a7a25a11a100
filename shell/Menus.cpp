/*
 * Builds the window's menu bar and keeps its items in step with the window's state. BuildMenus
 * creates each popup menu with its items and then the title-bar labels that open them; it uses
 * titleBar_, recentMenu_ and document_, so these must exist before it runs. Items that switch
 * pages click the page buttons, so menu and button share one path. SyncMenus copies the state of
 * the photo, the saving_ flag and the buttons into the items, once after building and again
 * whenever the file, edit, editor or view menu is about to show.
 */
#include "shell/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "effects/UiText.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowLayers.h"
#include "shell/MessageDialog.h"
#include "shell/Settings.h"
#include "shell/Style.h"
#include "shell/TextPage.h"

namespace vx {

// --- TMenuLabel ---------------------------------------------------------------------------------

TMenuLabel::TMenuLabel(const QString& text, QMenu* menu, QWidget* parent) : QLabel(text, parent), menu_(menu) {
  setContentsMargins(9, 0, 9, 0);
  setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover, true);
  // The open menu takes the mouse, so the label sees no leave while it is
  // open: on closing, the underline follows where the cursor is now.
  if (menu_)
    connect(menu_, &QMenu::aboutToHide, this,
            [this] { SetUnderlined(rect().contains(mapFromGlobal(QCursor::pos()))); });
}

QPoint TMenuLabel::MenuPosition() const { return mapToGlobal(QPoint(0, height())); }

// popup() returns at once, so the mouse press that called it finishes before a command is chosen;
// the menu's own signals do the rest.
void TMenuLabel::OpenMenu() {
  if (menu_) menu_->popup(MenuPosition());
}

// Works on a copy of the font and returns early when nothing changes, since setFont makes the
// label lay out and paint itself again.
void TMenuLabel::SetUnderlined(bool on) {
  QFont f = font();
  if (f.underline() == on) return;
  f.setUnderline(on);
  setFont(f);
}

void TMenuLabel::enterEvent(QEnterEvent* e) {
  SetUnderlined(true);
  QLabel::enterEvent(e);
}

void TMenuLabel::leaveEvent(QEvent* e) {
  SetUnderlined(false);
  QLabel::leaveEvent(e);
}

// The menu opens on the press, not on the release. Other mouse buttons keep QLabel's handling.
void TMenuLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    OpenMenu();
    e->accept();
    return;
  }
  QLabel::mousePressEvent(e);
}

// --- TMainMenus ---------------------------------------------------------------------------------

void TMainMenus::ReplaceItem(QAction*& item, QAction* with) {
  // The test for item == with matters: without it the action that is to stay would be deleted
  // below.
  if (!item || !with || item == with) return;
  // An action may be attached to several objects, the window among them when it has a shortcut.
  // The new action is put into the menus only; being attached to the window for its shortcut is
  // its owner's concern.
  const QList<QObject*> holders = item->associatedObjects();
  for (QObject* o : holders)
    if (auto* menu = qobject_cast<QMenu*>(o)) menu->insertAction(item, with);
  // Deleted only after the insertion, because insertAction needs the old item to mark the
  // position. A deleted QAction takes itself out of its menus.
  delete item;
  // `item` is a reference to the caller's pointer, so a field such as M.Undo never keeps the
  // deleted action.
  item = with;
}

QString ProductPageUrl(std::string_view path) {
  return QString::fromStdString(path.empty() ? uitext::MakeUrl(uitext::address::kProductSiteRoot, "")
                                             : uitext::ProductUrl(path));
}

// --- the window's menus -----------------------------------------------------------------------

void TMainWindow::BuildMenus() {
  // The struct holds plain pointers; the menus and the actions made here are children of the
  // window, which frees them.
  menus_ = std::make_unique<TMainMenus>();
  TMainMenus& M = *menus_;
  const auto menu = [this](const char* name) {
    auto* m = new QMenu(this);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // An item of `m`; with a shortcut it also works while no menu is open.
  const auto item = [this](QMenu* m, const char* name, const char* text, const char* keys,
                           std::function<void()> run) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    a->setObjectName(QString::fromLatin1(name));
    // Adding the action to the window itself is what lets the shortcut work with the menu closed.
    // With null keys the action lives in its menu alone.
    if (keys) {
      a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
      a->setShortcutContext(Qt::WindowShortcut);
      addAction(a);
    }
    // An item without a command starts disabled, as a placeholder for ReplaceItem.
    if (run)
      connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    else
      a->setEnabled(false);
    m->addAction(a);
    return a;
  };
  // The address is worked out while the menu is built and kept in the returned function by value,
  // so `path` need not outlive this call.
  const auto page = [](std::string_view path) {
    return [url = ProductPageUrl(path)] { OpenURL(url); };
  };

  M.PopupMenuFile = menu("PopupMenuFile");
  M.OpenPhoto = item(M.PopupMenuFile, "MenuItemOpen", uitext::menu::kOpenPhoto, "Ctrl+O", [this] { OpenPhotoCommand(); });
  // The submenu is the window's existing recentMenu_; addMenu returns the action that stands for
  // it, which gets its text and name here.
  M.RecentFiles = M.PopupMenuFile->addMenu(recentMenu_);
  M.RecentFiles->setText(QString::fromUtf8(uitext::menu::kRecentFiles));
  M.RecentFiles->setObjectName(QStringLiteral("MenuItemOldPhotos"));
  M.PopupMenuFile->addSeparator();
  M.Save = item(M.PopupMenuFile, "MenuItemSave", uitext::menu::kSave, "Ctrl+S", [this] { BtnSaveImageClick(); });
  M.PopupMenuFile->addSeparator();
  M.Print = item(M.PopupMenuFile, "ItemPrint", uitext::menu::kPrint, nullptr, [this] { ItemPrintClick(); });
  M.PopupMenuFile->addSeparator();
  M.Settings = item(M.PopupMenuFile, "ItemSettings", uitext::menu::kSettings, nullptr, [this] { ShowSettingsDialog(); });
  M.PopupMenuFile->addSeparator();
  M.Exit = item(M.PopupMenuFile, "MenuItemExit", uitext::menu::kExit, nullptr, [this] { close(); });

  M.PopupMenuEdit = menu("PopupMenuEdit");
  // Undo and redo are made without keys and without a command, so they are disabled and not added
  // to the window; the shortcut set afterwards is shown beside the text. If the history's actions
  // exist by now they take over below, otherwise the placeholders stay.
  M.Undo = item(M.PopupMenuEdit, "MenuItemUndo", uitext::menu::kUndo, nullptr, nullptr);
  M.Undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  M.Redo = item(M.PopupMenuEdit, "MenuItemRedo", uitext::menu::kRedo, nullptr, nullptr);
  M.Redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
  // The history's own actions (their shortcuts and enabled states are its).
  if (menuItemUndo_) TMainMenus::ReplaceItem(M.Undo, menuItemUndo_);
  if (menuItemRedo_) TMainMenus::ReplaceItem(M.Redo, menuItemRedo_);
  M.PopupMenuEdit->addSeparator();
  M.ClearAll = item(M.PopupMenuEdit, "N6", uitext::menu::kClearAll, nullptr, [this] { N6Click(); });

  M.PopupMenuEditor = menu("PopupMenuEditor");
  // The first page is brought up before its parameters are opened.
  M.EditEffect = item(M.PopupMenuEditor, "MenuItem4", uitext::menu::kEditEffect, nullptr, [this] {
    if (!pageButtons_.isEmpty()) pageButtons_[0]->click();
    BtnShowPresetParamsClick();
  });
  M.PopupMenuEditor->addSeparator();
  // The page objects and buttons are looked up when the command runs, not when the menu is built,
  // so an item may be created before its page and does nothing until then.
  M.AddText = item(M.PopupMenuEditor, "MenuItemAddText", uitext::menu::kAddText, nullptr, [this] {
    if (layers_ && layers_->TextPage) layers_->TextPage->BtnAddTextClick();
  });
  M.AddClipart = item(M.PopupMenuEditor, "MenuItemAddClipart", uitext::menu::kAddClipart, nullptr, [this] {
    if (pageButtons_.size() > 3) pageButtons_[3]->click();
  });
  M.AddFrame = item(M.PopupMenuEditor, "MenuItemAddFrame", uitext::menu::kAddFrame, nullptr, [this] {
    if (pageButtons_.size() > 1) pageButtons_[1]->click();
  });
  M.PopupMenuEditor->addSeparator();
  // The crop and correction editor, as the "Редактор" button opens it.
  M.OpenEditor = item(M.PopupMenuEditor, "MenuItemOpenEditor", uitext::menu::kOpenEditor, "Ctrl+E", [this] {
    // SyncMenus does not touch this item, so the button's enabled state is tested here, which also
    // covers Ctrl+E.
    if (btnEdit_ && btnEdit_->isEnabled()) BtnEditImageClick();
  });

  M.PopupMenuView = menu("PopupMenuView");
  M.ViewGroup = new QActionGroup(this);
  M.ViewGroup->setExclusive(true);
  // Item i belongs to pageButtons_[i], so kPages and the page buttons must keep the same order.
  // The name given by item() is replaced by one counted from 1: i = 0 gives MenuItemView1.
  for (int i = 0; i < int(uitext::main::kPages.size()); ++i) {
    QAction* a = item(M.PopupMenuView, "MenuItemView", uitext::main::kPages[size_t(i)], nullptr, [this, i] {
      if (i < pageButtons_.size()) pageButtons_[i]->click();
    });
    a->setObjectName(QStringLiteral("MenuItemView%1").arg(i + 1));
    a->setCheckable(true);
    a->setChecked(i == 0);
    M.ViewGroup->addAction(a);
    M.ViewPages << a;
  }

  M.PopupMenuHelp = menu("PopupMenuHelp");
  M.OnlineHelp = item(M.PopupMenuHelp, "PIOnlineHelp", uitext::menu::kOnlineHelp, "F1", page(uitext::address::kTutorial));
  M.PopupMenuHelp->addSeparator();
  M.Site = item(M.PopupMenuHelp, "N47", uitext::menu::kSite, nullptr, page(""));
  M.CheckUpdates = item(M.PopupMenuHelp, "N48", uitext::menu::kCheckUpdates, nullptr, [this] { CheckUpdatesNow(); });
  M.PopupMenuHelp->addSeparator();
  M.Support = item(M.PopupMenuHelp, "N50", uitext::menu::kSupport, nullptr, page(uitext::address::kSupport));
  M.NewFeature =
      item(M.PopupMenuHelp, "N53", uitext::menu::kSuggestFeature, nullptr, page(uitext::address::kAddNewFeature));
  M.PopupMenuHelp->addSeparator();
  M.About = item(M.PopupMenuHelp, "N58", uitext::menu::kAbout, nullptr, [this] { ShowAboutDialog(); });

  // Each menu shows its commands enabled as the window's state allows.
  for (QMenu* m : {M.PopupMenuFile, M.PopupMenuEdit, M.PopupMenuEditor, M.PopupMenuView})
    connect(m, &QMenu::aboutToShow, this, [this] { SyncMenus(); });

  // The label is a child of the title bar, which also places it; the order of the calls below is
  // the order in which the labels are handed over.
  const auto label = [this](const char* name, const char* text, QMenu* m) {
    auto* l = new TMenuLabel(QString::fromUtf8(text), m, titleBar_);
    l->setObjectName(QString::fromLatin1(name));
    titleBar_->AddMenuLabel(l);
    return l;
  };
  M.LabelFile = label("LabelMenuFile", uitext::menu::kFile, M.PopupMenuFile);
  M.LabelEdit = label("LabelMenuEdit", uitext::menu::kEdit, M.PopupMenuEdit);
  M.LabelEditor = label("LabelMenuEditor", uitext::menu::kEditor, M.PopupMenuEditor);
  M.LabelView = label("LabelMenuView", uitext::menu::kView, M.PopupMenuView);
  M.LabelHelp = label("LabeMenulHelp", uitext::menu::kHelp, M.PopupMenuHelp);
  // A first pass, because the shortcuts depend on the enabled states and can be used before any
  // menu has been opened.
  SyncMenus();
}

void TMainWindow::SyncMenus() {
  // Lets the window call this before BuildMenus has run.
  if (!menus_) return;
  TMainMenus& M = *menus_;
  const bool has = document_->HasPhoto();
  const bool idle = !saving_;
  M.OpenPhoto->setEnabled(idle);
  M.Save->setEnabled(has && idle);
  M.Print->setEnabled(has && idle);
  M.ClearAll->setEnabled(has && idle);
  // From here on the buttons decide: an item is enabled when its button exists and is enabled.
  // Index 1 is the frame page, 2 text and 3 clipart, the same numbers the commands in BuildMenus
  // click.
  M.EditEffect->setEnabled(btnShowParams_ && btnShowParams_->isEnabled());
  M.AddText->setEnabled(pageButtons_.size() > 2 && pageButtons_[2]->isEnabled());
  M.AddClipart->setEnabled(pageButtons_.size() > 3 && pageButtons_[3]->isEnabled());
  M.AddFrame->setEnabled(pageButtons_.size() > 1 && pageButtons_[1]->isEnabled());
  // Stops at the shorter of the two lists. Checking the active page's item unchecks the others
  // through the exclusive group; setChecked does not emit triggered, so no page button is clicked
  // in return.
  for (int i = 0; i < M.ViewPages.size() && i < pageButtons_.size(); ++i) {
    M.ViewPages[i]->setEnabled(pageButtons_[i]->isEnabled());
    if (pageButtons_[i]->isChecked()) M.ViewPages[i]->setChecked(true);
  }
}

// --- clear all ------------------------------------------------------------------------------------

void TMainWindow::N6Click() {
  // The conditions of SyncMenus are tested again, as the item's state dates from the last sync.
  if (saving_ || !document_->HasPhoto()) return;
  if (ShowMessageBox(uitext::main::kClearEffectsAndDesignQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Effects, frame, text and clipart together, the strength back at 100:
  // one undo step.
  ResetAllToDefault();
  // The history entry is written after the reset, so it holds the cleared state; the preview is
  // rendered last, from the same state.
  document_->EffectsChanged();
  document_->AddHistory(document_->Effects.SaveToString());
  DoPreview();
}

}  // namespace vx
