// Rules of the preset gallery that need no widget: category display names,
// stepping through the categories, the highlight after a category switch,
// the cell drawing geometry, and the name matching of the keyword search.
#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace vx {

// Display name of a preset category folder; exact, case-sensitive match of
// the shipped folder names, any other name unchanged.
std::string GetEffectsCategoryName(const std::string& folderName);

// The category shown by "‹" (previous, wrapping from 0 to the last) and "›"
// (next, wrapping from the last to 0).  -1 when count is 0; a current index
// out of range steps from the nearest end.
int PrevCategoryIndex(int current, int count);
int NextCategoryIndex(int current, int count);

// The item to highlight after a category switch: the preset applied last
// when the category is the one it came from, else none (-1).
int HighlightAfterCategorySwitch(int category, int oldCategory, int oldPreset, int itemCount);

// The picture of one gallery cell: the thumbnail box (boxWidth x boxHeight)
// fitted to the photo's aspect, as the thumbnails draw the photo in it
// (the whole box for an empty photo).  An upright photo gives a narrow
// picture, and its cells narrow with it.
TPoint GalleryPictureSize(int photoWidth, int photoHeight, int boxWidth, int boxHeight);
// The cell around a picture: 3 pixels on either side, 4 above, 4 below.
TPoint GalleryCellSize(TPoint picture);
// Geometry of one drawn gallery cell.
struct TGalleryCellGeometry {
  TRect Picture;        // where the picture is drawn: centred, at the top
  TRect Caption;        // the caption box over the picture's lower edge
  TPoint BusyMark;      // top left of the busy sign
  TPoint KeywordMark;   // top left of the keyword sign
};
TGalleryCellGeometry GalleryCellGeometry(const TRect& cell, TPoint picture);
// The thumbnail box's part that holds a picture of that size (centred, as
// the thumbnails are drawn).
TRect GalleryPictureSource(TPoint picture, int boxWidth, int boxHeight);

// Search text normal form: upper-cased, every "Ё" as "Е" (and "ё" likewise
// after upper-casing).
std::string SearchKey(const std::string& text);
// Whether `name` contains `text` in search normal form.  An empty text
// matches nothing.
bool SearchNameMatches(const std::string& name, const std::string& text);

// The name matches of a keyword search below the shipped presets folder
// and the user's presets folder (either may be empty or missing).  A
// subfolder whose display name contains the text gives every preset file
// in it and below it; other preset files become candidates, and for each
// names line (key=display name) whose display name contains the text the
// first candidate whose name without extension equals the key (both
// upper-cased) is added.  Only ".eff" files are returned, and folder
// walks do not follow symbolic links.  At most kMaxSearchDepth folder
// levels are walked.
inline constexpr int kMaxSearchDepth = 16;
std::vector<std::string> SearchPresetsByName(const std::string& text, const std::string& presetsFolder,
                                             const std::string& userPresetsFolder,
                                             const std::vector<std::string>& namesLines);

// The layout of a thumbnail grid on resize: columns = (width - scroll bar
// width - 4) div thumbnail width; with at least one column the horizontal
// border is the rest divided by columns + 1 and the grid takes as many
// columns as fit (Columns 0), otherwise border 0 and one column.
struct TThumbnailGridLayout {
  int Columns = 0;
  int HorizontalBorder = 0;
  friend bool operator==(const TThumbnailGridLayout&, const TThumbnailGridLayout&) = default;
};
TThumbnailGridLayout ThumbnailGridLayout(int gridWidth, int scrollBarWidth, int thumbnailWidth);

}  // namespace vx
