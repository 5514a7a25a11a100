#include "shell/Style.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

namespace vx::style {

namespace {
QString Hex(const QColor& c) { return c.name(QColor::HexRgb); }
}  // namespace

QString AppStyleSheet() {
  // One sheet for the whole program.  Placeholders are replaced by the
  // colours above so that every colour has one home.
  QString qss = R"QSS(
QWidget { background-color: @window; color: @text; }
QMainWindow, QDialog { background-color: @window; }
QToolTip { background-color: @raised; color: @text; border: 1px solid @border; padding: 3px; }

QLabel { background: transparent; }
QLabel:disabled { color: @disabled; }

QPushButton {
  background-color: @raised; color: @text; border: 1px solid @border; border-radius: 3px;
  padding: 3px 12px; min-height: 17px;
}
QPushButton:hover { border-color: @accent; }
QPushButton:pressed { background-color: @dark; }
QPushButton:default { border: 1px solid @accent; }
QPushButton:focus { border: 1px solid @accenthover; }
QPushButton:disabled { color: @disabled; border-color: @raised; }

QToolButton { background-color: @raised; border: 1px solid @border; border-radius: 2px; }
QToolButton:hover { border-color: @accent; }
QToolButton:pressed { background-color: @dark; }

QLineEdit, QPlainTextEdit, QTextEdit {
  background-color: @dark; color: @text; border: 1px solid @border; border-radius: 2px;
  selection-background-color: @accent; selection-color: @bright; padding: 1px 3px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: @accent; }
QLineEdit:disabled { color: @disabled; }

QCheckBox, QRadioButton { background: transparent; spacing: 6px; }
QCheckBox:disabled, QRadioButton:disabled { color: @disabled; }
QGroupBox { border: 1px solid @border; border-radius: 3px; margin-top: 14px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: @text; }

QComboBox { background-color: @dark; border: 1px solid @border; border-radius: 2px; padding: 1px 6px; }
QComboBox:focus { border-color: @accent; }
QComboBox QAbstractItemView { background-color: @dark; selection-background-color: @accent; border: 1px solid @border; }

QListView, QListWidget, QTreeView, QTableView {
  background-color: @dark; border: 1px solid @border; selection-background-color: @accent;
  selection-color: @bright;
}

QMenuBar { background-color: @window; }
QMenuBar::item { background: transparent; padding: 4px 10px; }
QMenuBar::item:selected { background-color: @raised; }
QMenu { background-color: @raised; border: 1px solid @border; padding: 3px 0; }
QMenu::item { padding: 4px 24px 4px 20px; }
QMenu::item:selected { background-color: @accent; color: @bright; }
QMenu::item:disabled { color: @disabled; }
QMenu::separator { height: 1px; background: @border; margin: 3px 6px; }

QTabWidget::pane { border: 1px solid @border; }
QTabBar::tab { background: @raised; padding: 5px 12px; border: 1px solid @border; border-bottom: none; }
QTabBar::tab:selected { background: @window; color: @bright; }

QSlider::groove:horizontal { height: 4px; background: @dark; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @accent; border-radius: 2px; }
QSlider::handle:horizontal { background: @text; width: 12px; margin: -5px 0; border-radius: 6px; }
QSlider::handle:horizontal:hover { background: @bright; }

QScrollBar:vertical { background: @dark; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: @raised; min-height: 24px; border-radius: 5px; margin: 1px 2px; }
QScrollBar::handle:vertical:hover { background: @border; }
QScrollBar:horizontal { background: @dark; height: 12px; margin: 0; }
QScrollBar::handle:horizontal { background: @raised; min-width: 24px; border-radius: 5px; margin: 2px 1px; }
QScrollBar::handle:horizontal:hover { background: @border; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QProgressBar { background: @dark; border: 1px solid @border; border-radius: 2px; text-align: center; }
QProgressBar::chunk { background: @accent; }

vx--TThumbnailGrid, vx--TImage32View { background-color: @dark; border: none; }
vx--TsBaseSpinEdit { background: transparent; }
vx--TsBaseSpinEdit QToolButton { padding: 0; border-radius: 0; }
vx--TMessageForm QLabel#Message { color: @text; }
vx--TMessageForm QPushButton { padding: 2px 6px; }
)QSS";
  qss.replace("@window", Hex(kWindow));
  qss.replace("@dark", Hex(kPanelDark));
  qss.replace("@raised", Hex(kPanelRaised));
  qss.replace("@border", Hex(kBorder));
  qss.replace("@text", Hex(kText));
  qss.replace("@bright", Hex(kTextBright));
  qss.replace("@disabled", Hex(kTextDisabled));
  qss.replace("@accenthover", Hex(kAccentHover));
  qss.replace("@accent", Hex(kAccent));
  return qss;
}

QPalette AppPalette() {
  QPalette p;
  p.setColor(QPalette::Window, kWindow);
  p.setColor(QPalette::WindowText, kText);
  p.setColor(QPalette::Base, kPanelDark);
  p.setColor(QPalette::AlternateBase, kPanelRaised);
  p.setColor(QPalette::ToolTipBase, kPanelRaised);
  p.setColor(QPalette::ToolTipText, kText);
  p.setColor(QPalette::PlaceholderText, kTextPlaceholder);
  p.setColor(QPalette::Text, kText);
  p.setColor(QPalette::Button, kPanelRaised);
  p.setColor(QPalette::ButtonText, kText);
  p.setColor(QPalette::BrightText, kTextBright);
  p.setColor(QPalette::Highlight, kAccent);
  p.setColor(QPalette::HighlightedText, kTextBright);
  p.setColor(QPalette::Link, kAccentHover);
  p.setColor(QPalette::Light, kBorder);
  p.setColor(QPalette::Midlight, kPanelRaised);
  p.setColor(QPalette::Mid, kBorder);
  p.setColor(QPalette::Dark, kPanelDark);
  p.setColor(QPalette::Shadow, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, kTextDisabled);
  return p;
}

QString AppFontFamily() {
  const QStringList families = QFontDatabase::families();
  for (const char* f : {"Open Sans", "Roboto", "DejaVu Sans"})
    if (families.contains(QString::fromLatin1(f), Qt::CaseInsensitive)) return QString::fromLatin1(f);
  return QFont().defaultFamily();
}

void ApplyAppStyle(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(AppPalette());
  QFont f(AppFontFamily());
  f.setPointSize(kFontPointSize);
  app.setFont(f);
  app.setStyleSheet(AppStyleSheet());
}

}  // namespace vx::style
