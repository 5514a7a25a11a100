/*
 * Gives the program its dark skin from the colour constants of the header. ApplyAppStyle is the
 * entry point: it installs the proxy style, then the palette, the font and the style sheet on the
 * application. The proxy style paints the indicators of check boxes and radio buttons and leaves
 * other primitives to Fusion. AppStyleSheet fills colour placeholders in one text, and DialogIcon
 * paints the message icons in code, so neither needs image files. AppFontFamily serves both the
 * application font and the icon glyphs.
 */
#include "shell/Style.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace vx::style {

namespace {
// HexRgb gives "#rrggbb" without alpha, which a style sheet reads as an opaque colour: kWindow
// becomes "#2b2d31".
QString Hex(const QColor& c) { return c.name(QColor::HexRgb); }

// Fusion draws the frames of check boxes and radio buttons a shade darker
// than the window, which vanishes on a dark skin: ours are drawn here.
class TVelvixStyle : public QProxyStyle {
 public:
  // QProxyStyle takes ownership of the Fusion style created here, so it is not deleted anywhere
  // else.
  TVelvixStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  // The two indicators are painted completely here, from the state flags in opt. The base class
  // must not be called for them as well, or its own frame would be drawn too.
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
    if (pe != PE_IndicatorCheckBox && pe != PE_IndicatorRadioButton) {
      QProxyStyle::drawPrimitive(pe, opt, p, w);
      return;
    }
    const bool on = opt->state & State_On;
    const bool enabled = opt->state & State_Enabled;
    // A disabled box under the mouse keeps the plain border, so that it does not look clickable.
    const bool hover = (opt->state & State_MouseOver) && enabled;
    // A pen one pixel wide is centred on its path. Moving the edges in by half a pixel makes the
    // frame cover whole pixels and stay inside the rectangle: 0 to 13 becomes 0.5 to 12.5, so the
    // line fills 0 to 1 and 12 to 13.
    const QRectF r = QRectF(opt->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // The painter belongs to the caller, so the pen, brush and antialiasing set below are undone
    // by the restore at the end. A return added in between would have to restore it too.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(hover ? kAccent : kBorder, 1));
    p->setBrush(kPanelDark);
    if (pe == PE_IndicatorRadioButton) {
      p->drawEllipse(r);
      if (on) {
        p->setPen(Qt::NoPen);
        p->setBrush(enabled ? kAccent : kTextDisabled);
        // An inset of 28 % on each side leaves a dot of 44 % of the circle: 5.28 pixels in a ring
        // 12 wide.
        p->drawEllipse(r.adjusted(r.width() * 0.28, r.height() * 0.28, -r.width() * 0.28, -r.height() * 0.28));
      }
    } else {
      p->drawRoundedRect(r, 2, 2);
      // State_NoChange is the third state of a tristate box. It is tested first below, so it gets
      // a bar in place of the tick.
      if (on || (opt->state & State_NoChange)) {
        // The stroke grows with the box but never gets thinner than 1.5 pixels: a width of 12
        // gives about 1.7, and a width of 9 would give 1.3 and is raised to 1.5.
        QPen mark(enabled ? kTextBright : kTextDisabled, std::max(1.5, r.width() / 7.0));
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        p->setPen(mark);
        p->setBrush(Qt::NoBrush);
        if (opt->state & State_NoChange) {
          p->drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()),
                      QPointF(r.right() - r.width() * 0.25, r.center().y()));
        } else {
          QPainterPath path;
          // The tick is placed by fractions of the box, so it keeps its shape at any indicator
          // size. y grows downwards: the stroke falls to 72 % of the height and then rises to 30
          // %.
          path.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
          path.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
          path.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
          p->drawPath(path);
        }
      }
    }
    p->restore();
  }
};
}  // namespace

// Paints on a transparent square, first the coloured ground and then the glyph over it. QPixmap
// and the font lookup both need the application object to exist already.
QPixmap DialogIcon(TDialogIcon which, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The margin of one pixel keeps the antialiased edges from being cut off; a size of 32 leaves a
  // ground of 30 x 30.
  const QRectF r(1, 1, size - 2, size - 2);
  QColor ground;
  QString glyph;
  switch (which) {
    case TDialogIcon::diWarning: ground = QColor(0xE0, 0xA0, 0x20); glyph = QStringLiteral("!"); break;
    case TDialogIcon::diError: ground = QColor(0xC8, 0x32, 0x2A); glyph = QStringLiteral("\u00D7"); break;
    case TDialogIcon::diInformation: ground = QColor(0x3A, 0x86, 0xD0); glyph = QStringLiteral("i"); break;
    case TDialogIcon::diQuestion: ground = QColor(0x3A, 0x86, 0xD0); glyph = QStringLiteral("?"); break;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(ground);
  if (which == TDialogIcon::diWarning) {
    QPainterPath tri;
    tri.moveTo(r.center().x(), r.top());
    tri.lineTo(r.right(), r.bottom() - 1);
    tri.lineTo(r.left(), r.bottom() - 1);
    tri.closeSubpath();
    p.drawPath(tri);
  } else {
    p.drawEllipse(r);
  }
  QFont f(AppFontFamily());
  // The multiplication sign fills less of its font height than the other glyphs, so it is set
  // larger. int() drops the fraction: at a size of 32 the error glyph is 25 pixels and the others
  // are 19.
  f.setPixelSize(int(size * (which == TDialogIcon::diError ? 0.8 : 0.62)));
  f.setBold(true);
  p.setFont(f);
  // The amber ground is light, so its mark is dark; the blue and red grounds take the bright text
  // colour.
  p.setPen(which == TDialogIcon::diWarning ? QColor(0x20, 0x20, 0x20) : kTextBright);
  QRectF tr = r;
  // A triangle has its room at the bottom. Only the top edge of the text rectangle moves, so the
  // centred glyph shifts by half of that: at size 32 the edge drops 5.76 pixels and the glyph
  // 2.88.
  if (which == TDialogIcon::diWarning) tr.adjust(0, size * 0.18, 0, 0);
  // The same means the other way: the top edge goes up by 1.92 pixels at size 32, which lifts the
  // cross by just under one.
  if (which == TDialogIcon::diError) tr.adjust(0, -size * 0.06, 0, 0);
  p.drawText(tr, Qt::AlignCenter, glyph);
  return pm;
}

// Selectors are plain text that nothing checks: "#BtnOpen" must equal the widget's object name,
// and "vx--TTitleBar" is how Qt writes the class vx::TTitleBar, so a rename silently loses the
// rule. Where rules are equally specific the later one wins, which is why :disabled follows :hover
// and :focus. Adding an ::indicator rule for check boxes or radio buttons would take their
// painting away from TVelvixStyle. Rules on properties such as "hot" need the widget to be
// polished again after the property changes.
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
#PanelPageButtons QPushButton { min-width: 84px; font-weight: 600; }
#PanelPageButtons QPushButton:checked { background-color: @accent; color: @bright; border-color: @accent; }

QToolButton { background-color: @raised; border: 1px solid @border; border-radius: 2px; }
QToolButton:hover { border-color: @accent; }
QToolButton:pressed { background-color: @dark; }
QToolButton:checked { background-color: @dark; border-color: @accent; }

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

QLabel#LabelStartSubtitle { color: @soft; }
QLabel[startPreview="true"] { background: @dark; border: 4px solid @window; }
QLabel[startPreview="true"][hot="true"] { border: 1px solid @accent; }

QPushButton#BtnOpen { min-height: 28px; padding: 4px 24px; }

QWidget#PanelTop QPushButton { min-height: 22px; padding: 3px 14px; }
QToolButton#MenuItemOldPhotos { min-height: 22px; padding: 3px 26px 3px 12px; border-radius: 3px; }
QToolButton#MenuItemOldPhotos::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 8px; }
QToolButton#MenuItemOldPhotos:disabled { color: @disabled; border-color: @raised; }

vx--TTitleBar QToolButton { background: transparent; border: none; border-radius: 0; }
vx--TTitleBar QToolButton:hover, vx--TTitleBar QToolButton:checked:hover { background-color: @raised; }
vx--TTitleBar QToolButton:checked { background: transparent; }
vx--TTitleBar QToolButton:pressed { background-color: @border; }
vx--TTitleBar QToolButton#ButtonClose:hover { background-color: @closehover; }
vx--TTitleBar QLabel#LabelAppCaption { color: @text; font-weight: 600; }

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
  // This must run before "@accent" is replaced, because that name is the start of this one: the
  // other way round "@accenthover" would turn into "#bf411bhover". A new placeholder that begins
  // with the name of another has to be placed before it in the same way.
  qss.replace("@accenthover", Hex(kAccentHover));
  qss.replace("@closehover", Hex(kCloseHover));
  qss.replace("@soft", Hex(kTextSoft));
  qss.replace("@accent", Hex(kAccent));
  return qss;
}

// Serves painting that asks the palette and not the style sheet, so both are built from the same
// constants. setColor without a group sets the active, inactive and disabled groups together.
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
  // The disabled colours have to come after the calls above, which would otherwise overwrite them
  // with the normal text colour.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, kTextDisabled);
  return p;
}

// The first family of the list that is installed wins, whatever the case of its name. The fonts
// are looked up at each call, so a font file registered with QFontDatabase later is missed by
// callers that have already asked.
QString AppFontFamily() {
  const QStringList families = QFontDatabase::families();
  for (const char* f : {"Open Sans", "Roboto", "DejaVu Sans"})
    if (families.contains(QString::fromLatin1(f), Qt::CaseInsensitive)) return QString::fromLatin1(f);
  return QFont().defaultFamily();
}

// The style goes first because Qt may reset the palette when the application style changes.
// QApplication takes ownership of the style object.
void ApplyAppStyle(QApplication& app) {
  app.setStyle(new TVelvixStyle);
  app.setPalette(AppPalette());
  QFont f(AppFontFamily());
  f.setPointSize(kFontPointSize);
  app.setFont(f);
  app.setStyleSheet(AppStyleSheet());
}

}  // namespace vx::style
