// Rules of the main window's frames and clipart pages that need no widget:
// the page-dependent clear button, the clipart category names and folder
// walks, where a new clipart layer goes, the Ctrl resize about the centre,
// the layer positions kept in fractions while the preview is rebuilt, which
// layer SelectByType picks, the size a metafile clipart is rendered at, the
// gallery drag threshold and the bottom centre panel's margins.
#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "shell/PreviewLayersRules.h"

namespace vx {

// The pages of the main window, in the order of the page buttons.
enum TMainPage { pgEffects = 0, pgBorders = 1, pgText = 2, pgClipart = 3 };
inline constexpr int kMainPageCount = 4;
// The page buttons' captions, by page.
const char* PageButtonCaption(int page);

// Layer kinds of SelectByType; layer tags of the preview.
enum class TLayersTypes { tlText, tlPicture, tlNone };
inline constexpr int kTextLayerTag = 1;
inline constexpr int kClipartLayerTag = 2;

// The clear button of the active page: its caption, its picture (7 for the
// effects, 14 for the others) and whether the page has something to clear.
struct TClearButtonState {
  std::string Caption;
  int ImageIndex = 7;
  bool Enabled = false;
  friend bool operator==(const TClearButtonState&, const TClearButtonState&) = default;
};
TClearButtonState ClearButtonState(int page, bool hasEffects, bool hasFrame, bool hasTextLayer,
                                   bool hasClipartLayer);

// Display name of a clipart category folder ("ALL" is the whole folder);
// exact comparison, other names unchanged.
inline constexpr const char* kAllClipart = "ALL";
std::string GetClipartCategoryName(const std::string& folderName);

// The category folders of the clipart folder (symbolic links and hidden
// entries left out), in listing order.
std::vector<std::string> ClipartCategoryFolders(const std::string& clipartFolder);
// The files of a folder, with subfolders recursively (folders first visited
// in listing order after the folder's own files).  Links are not followed;
// at most kMaxClipartDepth folder levels below `folder` are walked.
inline constexpr int kMaxClipartDepth = 16;
std::vector<std::string> CollectPictureFiles(const std::string& folder, bool withSubfolders);

// AddClipart's target box: w = round(0.2 x preview width), h likewise;
// at the point (x, y) when both are non-zero ((x - w div 2, y - h div 2),
// w x h), else centred in the preview picture.
TRect AddClipartTargetBox(int previewWidth, int previewHeight, int x, int y);
// The box a picture of picW x picH takes in `box`: its aspect fitted and
// centred (whole pixels); the box itself for a picture of no size.
TRect FitPictureToBox(const TRect& box, int picW, int picH);
// The same in real coordinates (a layer's location).
TFloatRect FitPictureToLocation(const TFloatRect& r, int picW, int picH);

// LayerResizing with Ctrl: the new location symmetric about the old one's
// centre, the half sizes from the dragged edges (each at least 2).
TFloatRect CtrlResizeAboutCentre(const TFloatRect& oldLocation, const TFloatRect& newLocation,
                                 TRBDragState dragState);
// The location rounded to whole pixels (halves to even).
TFloatRect RoundLocation(const TFloatRect& r);

// UpdateLayerPos: a location as fractions of the preview picture (mode 0)
// and back on a new picture, fitted to the layer bitmap's aspect (mode 1).
TFloatRect LayerFraction(const TFloatRect& location, int previewWidth, int previewHeight);
TFloatRect RestoreLayerLocation(const TFloatRect& fraction, int previewWidth, int previewHeight, int bitmapWidth,
                                int bitmapHeight);

// SelectByType over the preview's layers from bottom to top: for each
// layer whether it is a clipart layer and its tag.  Only tlPicture finds
// anything: with `last` the topmost clipart layer, else the lowest whose
// tag equals `index` (any tag for -1).  The position found, -1 for none.
struct TLayerKindTag {
  bool Clipart = false;
  int Tag = 0;
};
int SelectByTypeIndex(const std::vector<TLayerKindTag>& layers, TLayersTypes type, int index, bool last);

// A metafile clipart is rendered at width round(1.5 x the layer's width),
// its height following the picture's aspect (picW x picH its own size).
TPoint ClipartMetafileSize(double layerWidth, int picW, int picH);
// Whether a file is imported again as a metafile (".WMF" in upper case).
bool IsClipartMetafile(const std::string& fileName);

// A gallery drag starts once the mouse is more than 3 pixels away from the
// press horizontally or vertically.
bool GalleryDragStarted(TPoint press, TPoint now);
// Whether a release point lies in a rectangle, its right and bottom edges
// included (r.Right, r.Bottom being the last pixels' column and row + 1).
bool ReleaseInside(const TRect& r, TPoint p);

// FormResize: the left and right margin of the bottom centre panel,
// (bottom panel width - 585) div 2, never below 0.
inline constexpr int kBottomCentreWidth = 585;
int BottomCentreMargin(int bottomPanelWidth);

}  // namespace vx
