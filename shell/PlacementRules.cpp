/*
 * Computes a form's state and rectangle from its size, the screen area and any stored values. The
 * centred rectangle is worked out first, so every later case that rejects the stored one can fall
 * back on it.
 */
#include "shell/PlacementRules.h"

#include <algorithm>

namespace vx {

TFormPlacement ComputeFormPlacement(const TStoredPlacement* stored, const TScreenArea& area, int formWidth,
                                    int formHeight, TWindowState defaultState, int minWidth, int minHeight) {
  // A size within the minimum and the area (the area wins when the minimum
  // does not fit it).
  const auto fit = [](int size, int minimum, int room) { return std::max(1, std::min(std::max(size, minimum), room)); };
  TFormPlacement p;
  p.State = defaultState;
  p.Width = fit(formWidth, minWidth, area.Width);
  p.Height = fit(formHeight, minHeight, area.Height);
  p.Left = area.Left + (area.Width - p.Width) / 2;
  p.Top = area.Top + (area.Height - p.Height) / 2;
  if (!stored) return p;
  if (stored->State) {
    switch (*stored->State) {
      case 0: p.State = TWindowState::wsNormal; break;
      case 1:  // a minimised window comes back maximised
      case 2: p.State = TWindowState::wsMaximized; break;
      default: break;
    }
  }
  // Tests the resolved state, so a default of normal also uses the stored rectangle. One missing
  // value discards all four.
  if (p.State == TWindowState::wsNormal && stored->Left && stored->Top && stored->Width && stored->Height &&
      *stored->Width > 0 && *stored->Height > 0) {
    const int w = std::max(*stored->Width, minWidth), h = std::max(*stored->Height, minHeight);
    if (w > area.Width || h > area.Height) {
      p.State = TWindowState::wsMaximized;
    } else {
      p.Width = w;
      p.Height = h;
      // The size check above keeps the upper bound from falling below the lower, which clamp
      // requires. With an area from 0 to 1920 and a width of 800, a stored left of 1500 becomes
      // 1120.
      p.Left = std::clamp(*stored->Left, area.Left, area.Left + area.Width - w);
      p.Top = std::clamp(*stored->Top, area.Top, area.Top + area.Height - h);
    }
  }
  return p;
}

}  // namespace vx
