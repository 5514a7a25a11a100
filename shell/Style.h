// The look of the program: one dark skin for every window, as one style
// sheet and one palette.  Widgets that draw themselves take their colours
// from the constants here rather than choosing their own.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QApplication;

namespace vx::style {

// Colours of the skin.
inline const QColor kWindow{0x2B, 0x2D, 0x31};        // forms and panels
inline const QColor kPanelDark{0x1E, 0x1E, 0x1E};     // galleries, preview ground, thumbnail ground
inline const QColor kPanelRaised{0x38, 0x3B, 0x40};   // buttons, title bar
inline const QColor kBorder{0x4A, 0x4E, 0x55};        // frames of edits and buttons
inline const QColor kText{0xE8, 0xE8, 0xE8};          // normal text
inline const QColor kTextBright{0xFE, 0xFE, 0xFE};    // gallery captions
inline const QColor kTextSoft{0xB8, 0xBB, 0xC0};      // secondary text (subtitles)
inline const QColor kTextDisabled{0x80, 0x84, 0x8A};
inline const QColor kTextPlaceholder{0x8C, 0x8C, 0x8C};  // grey placeholder texts
inline const QColor kAccent{191, 65, 27};             // selection of the galleries, default buttons
inline const QColor kAccentHover{0xD4, 0x55, 0x2E};
inline const QColor kListSelected{180, 189, 204};     // light selected rows (effect chooser)
inline const QColor kListSelectedText{26, 28, 31};
inline const QColor kInactiveBorder{0x55, 0x59, 0x60};  // disabled swatch frame
inline const QColor kInactiveFace{0x3A, 0x3D, 0x42};    // disabled swatch fill
inline const QColor kCloseHover{0xC4, 0x2B, 0x1C};      // the title bar's close button under the mouse

// Sizes.
inline constexpr int kFontPointSize = 9;
inline constexpr int kButtonMinHeight = 23;

// The style sheet and palette of the whole program.
QString AppStyleSheet();
QPalette AppPalette();
// The base font family: the shipped Open Sans when present, else the
// system's sans serif.
QString AppFontFamily();
// Style sheet, palette, font and the program's style (Fusion with our own
// check boxes and radio buttons) on the application.
void ApplyAppStyle(QApplication& app);

// The icons of the message dialog, drawn in the skin's colours.
enum class TDialogIcon { diWarning, diError, diInformation, diQuestion };
QPixmap DialogIcon(TDialogIcon which, int size = 32);

}  // namespace vx::style
