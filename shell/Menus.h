// The main window's own menu bar: five labels in the title bar ("Файл",
// "Правка", "Редактор", "Вид", "Справка"), each opening its popup menu
// below itself, with the window-wide shortcuts of their commands (Ctrl+O,
// Ctrl+S, Ctrl+Z, Ctrl+Y, Ctrl+E, F1), and the web pages of the help menu.
#pragma once

#include <QLabel>
#include <QList>
#include <functional>
#include <string_view>

class QAction;
class QActionGroup;
class QMenu;

namespace vx {

// A title-bar label that opens its menu at its lower left corner; its text
// is underlined while the mouse is over it.
class TMenuLabel : public QLabel {
  Q_OBJECT
 public:
  TMenuLabel(const QString& text, QMenu* menu, QWidget* parent = nullptr);
  QMenu* Menu() const { return menu_; }
  // Where the menu opens: the label's lower left corner on the screen.
  QPoint MenuPosition() const;
  // Opens the menu (not modal: it closes on a click elsewhere).
  void OpenMenu();
  bool Underlined() const { return font().underline(); }

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void SetUnderlined(bool on);
  QMenu* menu_;
};

// The labels, menus and items of the menu bar.  Items whose command lives
// with another page start as their own disabled entries until that page
// puts its action in their place (ReplaceItem).
struct TMainMenus {
  TMenuLabel* LabelFile = nullptr;
  TMenuLabel* LabelEdit = nullptr;
  TMenuLabel* LabelEditor = nullptr;
  TMenuLabel* LabelView = nullptr;
  TMenuLabel* LabelHelp = nullptr;
  QMenu* PopupMenuFile = nullptr;
  QMenu* PopupMenuEdit = nullptr;
  QMenu* PopupMenuEditor = nullptr;
  QMenu* PopupMenuView = nullptr;
  QMenu* PopupMenuHelp = nullptr;
  // "Файл"
  QAction* OpenPhoto = nullptr;     // Ctrl+O
  QAction* RecentFiles = nullptr;   // the submenu "Недавние файлы"
  QAction* Save = nullptr;          // Ctrl+S
  QAction* Print = nullptr;
  QAction* Settings = nullptr;
  QAction* Exit = nullptr;
  // "Правка"
  QAction* Undo = nullptr;          // Ctrl+Z
  QAction* Redo = nullptr;          // Ctrl+Y
  QAction* ClearAll = nullptr;
  // "Редактор"
  QAction* EditEffect = nullptr;
  QAction* AddText = nullptr;
  QAction* AddClipart = nullptr;
  QAction* AddFrame = nullptr;
  QAction* OpenEditor = nullptr;    // Ctrl+E
  // "Вид": one radio group, the active page checked.
  QActionGroup* ViewGroup = nullptr;
  QList<QAction*> ViewPages;
  // "Справка"
  QAction* OnlineHelp = nullptr;    // F1
  QAction* Site = nullptr;
  QAction* CheckUpdates = nullptr;
  QAction* Support = nullptr;
  QAction* NewFeature = nullptr;
  QAction* About = nullptr;

  // Puts `with` in place of `item` in its menu (same position) and deletes
  // `item`; `item` becomes `with`.
  static void ReplaceItem(QAction*& item, QAction* with);
};

// The product site's page at `path` ("/support.php"; empty: the start page).
QString ProductPageUrl(std::string_view path);

}  // namespace vx
