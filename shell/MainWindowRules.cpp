/*
 * Holds the main window's sizing arithmetic and the decision on replacing a photo as plain
 * functions of their arguments, so the results depend on no live widget.
 */
#include "shell/MainWindowRules.h"

#include <algorithm>

#include "effects/UiText.h"

namespace vx {

TPoint ComputePrewSize(int screenWidth, int screenHeight, int sidePanelWidth, int topPanelHeight,
                       int titlePanelHeight) {
  TPoint p;
  p.X = std::max(1, screenWidth - sidePanelWidth - 20);
  p.Y = std::max(1, screenHeight - topPanelHeight - titlePanelHeight - 10);
  return p;
}

TPoint PreviewFitBox(int photoWidth, int photoHeight, TPoint prewSize) {
  // A square photo counts as upright and gets the swapped box.
  if (photoWidth > photoHeight) return prewSize;
  return {prewSize.Y, prewSize.X};
}

// Works in two passes: without an answer it may set AskQuestion, and the caller then calls again
// with the answer. Cancelling clears Proceed and leaves ShowDialog on, whatever noShowAgain says.
TReplaceDecision DecideReplace(bool nothingApplied, bool showDialog, int rememberedResult,
                               std::optional<TDialogAnswer> answer,
                               bool noShowAgain) {
  TReplaceDecision d;
  d.ShowDialog = showDialog;
  d.ReplaceResult = rememberedResult;
  if (nothingApplied) return d;
  if (!showDialog) {
    d.Reset = rememberedResult == kReplaceAnew;
    return d;
  }
  d.AskQuestion = true;
  if (!answer) return d;
  d.ReplaceResult = *answer;
  if (*answer != kReplaceKeep && *answer != kReplaceAnew) {
    d.Proceed = false;
    return d;
  }
  d.Reset = *answer == kReplaceAnew;
  d.ShowDialog = !noShowAgain;
  return d;
}

const char* StrengthLabelFormat() { return uitext::main::kOverallStrength; }

int PageButtonsLeft(int topPanelWidth, int pagesWidth, int saveButtonWidth) {
  return (topPanelWidth - pagesWidth - saveButtonWidth) / 2;
}

int StrengthPanelLeft(int bottomPanelWidth, int strengthPanelWidth) {
  // Each width is halved separately: 100 and 51 give 50 - 25 = 25, where halving the difference
  // would give 24.
  return bottomPanelWidth / 2 - strengthPanelWidth / 2;
}

TPoint MainWindowMinimumSize(const TMainWindowMinimum& m) {
  const int top = m.PhotoCommands + m.Gap + m.PageButtons + m.Gap + m.SaveButton;
  const int bottom = m.SidePanel + m.CompareButton + m.Gap + m.StrengthPanel + m.BottomMargin;
  // The side panel stands beside the preview and bottom panel, so the taller of the two sets the
  // height.
  const int below = std::max(m.SidePanelHeight, m.PreviewHeight + m.BottomPanel);
  return {std::max(top, bottom) + 2 * m.Frame, m.Bars + below + 2 * m.Frame};
}

}  // namespace vx
