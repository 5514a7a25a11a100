// Where a form is placed when it is shown: the stored state and rectangle
// of its last run, kept on the visible part of the screen.  No widgets here.
#pragma once

#include <optional>

namespace vx {

enum class TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Placement values as stored (each may be missing).
struct TStoredPlacement {
  std::optional<int> State, Left, Top, Width, Height;
};

// The state to show the form in and its normal rectangle: the one it has
// when normal, and the one a maximised form is restored to.
struct TFormPlacement {
  TWindowState State = TWindowState::wsNormal;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TFormPlacement&, const TFormPlacement&) = default;
};

// The visible part of the screen (without panels and docks), in desktop
// coordinates.
struct TScreenArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The placement rule.  The normal rectangle starts as the form's size,
// within its minimum and the area, centred on the area.  Without stored
// values (`stored` null) the state is the default state; else the stored
// state (default when missing; a stored 1, minimised, restores maximised;
// any other unknown value gives the default state).  For the normal state
// with all four rectangle values (width and height above 0) the stored
// rectangle, grown to the minimum, is taken; when it does not fit the area
// the form starts maximised (restoring to the centred rectangle), else its
// left and top are moved as far as needed to keep it on the area.
TFormPlacement ComputeFormPlacement(const TStoredPlacement* stored, const TScreenArea& area, int formWidth,
                                    int formHeight, TWindowState defaultState, int minWidth = 0, int minHeight = 0);

}  // namespace vx
