// Rules of the main window that need no widget: the preview box and the
// fitted preview size, and the decisions taken when a photo replaces the
// current one.
#pragma once

#include <optional>

#include "platform/Geometry.h"
#include "shell/MessageDialogRules.h"

namespace vx {

// The preview box (PrewSize): X for the photo's long side, Y for its short
// side.  Never below 1 x 1.
TPoint ComputePrewSize(int screenWidth, int screenHeight, int sidePanelWidth, int topPanelHeight,
                       int titlePanelHeight);
// The box a photo of w x h is fitted into: X by Y when wider than high,
// else Y by X.
TPoint PreviewFitBox(int photoWidth, int photoHeight, TPoint prewSize);

// The replace-photo question's answers; the remembered one
// (SettingReplaceResult) is stored as its number.
inline constexpr TDialogAnswer kReplaceKeep = IDYES;     // keep the effects and decoration
inline constexpr TDialogAnswer kReplaceAnew = IDNO;      // start anew
inline constexpr TDialogAnswer kReplaceCancel = IDCANCEL;  // the question was closed

struct TReplaceDecision {
  bool AskQuestion = false;   // the dialog is shown
  bool Proceed = true;        // the photo is opened
  bool Reset = false;         // everything applied is removed first
  bool ShowDialog = true;     // the new SettingShowReplaceDialog
  int ReplaceResult = 6;      // the new SettingReplaceResult
  friend bool operator==(const TReplaceDecision&, const TReplaceDecision&) = default;
};
// nothingApplied: IsBitmapEmpty.  When the question is asked, answer is its
// result and noShowAgain the state of its check box; without an answer the
// question is only announced (AskQuestion true, nothing else decided yet).
TReplaceDecision DecideReplace(bool nothingApplied, bool showDialog, int rememberedResult,
                               std::optional<TDialogAnswer> answer = std::nullopt, bool noShowAgain = false);

// FormResize: the left of the page-button panel in the top panel (centred
// in the room left of the save button) and of the strength panel in the
// bottom panel (centred).  Integer halves truncate toward zero.
int PageButtonsLeft(int topPanelWidth, int pagesWidth, int saveButtonWidth);
int StrengthPanelLeft(int bottomPanelWidth, int strengthPanelWidth);

// The smallest window in which every control of the layout fits, from the
// sizes of the controls: in the top panel the photo commands (left margin
// included), the page buttons and the save button (right margin included)
// in one row with Gap between them; right of the side panel the compare
// button (left margin included), the strength panel and the bottom panel's
// right margin in one row; in height the bars above, and below them the
// taller of the side panel's least height and the least preview over the
// bottom panel.  Frame: the window's border on each side.
struct TMainWindowMinimum {
  int PhotoCommands = 0, PageButtons = 0, SaveButton = 0;
  int SidePanel = 0, CompareButton = 0, StrengthPanel = 0, BottomMargin = 0;
  int Bars = 0, SidePanelHeight = 0, PreviewHeight = 0, BottomPanel = 0;
  int Gap = 0, Frame = 0;
};
TPoint MainWindowMinimumSize(const TMainWindowMinimum& m);

// The strength label text for a percentage ("Общая сила эффектов - 80%").
const char* StrengthLabelFormat();

}  // namespace vx
