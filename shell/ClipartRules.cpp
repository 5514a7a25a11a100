/*
 * Answers questions for the frames and clipart pages by table look-up, arithmetic and folder
 * listing, and keeps no state between calls. Placing a clipart starts from AddClipartTargetBox, a
 * box a fifth of the preview in each direction, which FitPictureToBox can then adapt to the
 * picture's aspect. To carry a layer over a preview rebuild, LayerFraction has to be called with
 * the old preview size and RestoreLayerLocation with the new one.
 */
#include "shell/ClipartRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects/UiText.h"
#include "platform/DirList.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"

namespace vx {

namespace {

// Pairs a folder name as it stands on disk, number prefix included, with the caption shown for it.
struct TClipartName {
  const char* Folder;
  const char* Display;
};
// The look-up compares whole names with regard to case, so a folder renamed on disk misses its row
// and appears under its own name.
constexpr TClipartName kClipartNames[] = {
    {"ALL", uitext::categories::kClipartAll},
    {"01 Winter", uitext::categories::kClipartWinter},
    {"02 Romantic", uitext::categories::kClipartRomance},
    {"03 Animals", uitext::categories::kClipartAnimals},
    {"04 Auto", uitext::categories::kClipartCars},
    {"05 Beauty", uitext::categories::kClipartBeauty},
    {"06 Education", uitext::categories::kClipartEducation},
    {"07 Flowers", uitext::categories::kClipartFlowers},
    {"08 Foods", uitext::categories::kClipartFood},
    {"09 Medical", uitext::categories::kClipartMedical},
    {"10 Tourism", uitext::categories::kClipartTourism},
    {"11 Sport", uitext::categories::kClipartSport},
    {"12 Technical", uitext::categories::kClipartTechnology},
    {"13 Misc", uitext::categories::kClipartMisc},
};

// Appends to out instead of returning a list, so one vector gathers the whole walk in visiting
// order. The starting folder has depth 0.
void CollectFiles(const std::string& folder, bool withSubfolders, int depth, std::vector<std::string>& out) {
  const std::string dir = IncludeTrailingSeparator(folder);
  TDirListFilter files;
  files.Kind = TDirEntryKind::Files;
  for (std::string& path : ListDirectoryPaths(dir, files)) out.push_back(std::move(path));
  // The test stands after the folder's own files are added: a folder at depth 16 still gives its
  // files, but nothing below it is entered.
  if (!withSubfolders || depth >= kMaxClipartDepth) return;
  TDirListFilter folders;
  folders.Kind = TDirEntryKind::Folders;
  for (const std::string& sub : ListDirectory(dir, folders)) CollectFiles(dir + sub, true, depth + 1, out);
}

}  // namespace

const char* PageButtonCaption(int page) {
  const auto& captions = uitext::main::kPageButtons;
  // Ties the caption table to the page count, so a page added without a caption stops the build
  // instead of reading past the table.
  static_assert(captions.size() == size_t(kMainPageCount));
  // A page out of range gives an empty string, not nullptr, so the result can be used as text
  // unchecked.
  return page >= 0 && page < kMainPageCount ? captions[size_t(page)] : "";
}

TClearButtonState ClearButtonState(int page, bool hasEffects, bool hasFrame, bool hasTextLayer,
                                   bool hasClipartLayer) {
  switch (page) {
    case pgBorders:
      return {uitext::main::kRemoveFrame, 14, hasFrame};
    case pgText:
      return {uitext::main::kRemoveAllText, 14, hasTextLayer};
    case pgClipart:
      return {uitext::main::kRemoveAllClipart, 14, hasClipartLayer};
    // The effects page and any unknown page number end here.
    default:
      return {uitext::main::kResetAllEffects, 7, hasEffects};
  }
}

std::string GetClipartCategoryName(const std::string& folderName) {
  for (const TClipartName& c : kClipartNames)
    if (folderName == c.Folder) return c.Display;
  return folderName;
}

std::vector<std::string> ClipartCategoryFolders(const std::string& clipartFolder) {
  TDirListFilter folders;
  folders.Kind = TDirEntryKind::Folders;
  return ListDirectory(IncludeTrailingSeparator(clipartFolder), folders);
}

std::vector<std::string> CollectPictureFiles(const std::string& folder, bool withSubfolders) {
  std::vector<std::string> out;
  if (folder.empty()) return out;
  CollectFiles(folder, withSubfolders, 0, out);
  return out;
}

TRect AddClipartTargetBox(int previewWidth, int previewHeight, int x, int y) {
  const int w = RoundHalfEven(0.2 * previewWidth), h = RoundHalfEven(0.2 * previewHeight);
  // A zero in either coordinate means that no point was given. For a 1000 x 500 preview the box is
  // 200 x 100: the point (300, 200) gives (200, 150, 400, 250), while (0, 200) gives the centred
  // (400, 200, 600, 300). Adding w to the left edge, not w / 2 to x, keeps an odd width whole.
  if (x != 0 && y != 0) return TRect{x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h};
  const int left = (previewWidth - w) / 2, top = (previewHeight - h) / 2;
  return TRect{left, top, left + w, top + h};
}

TRect FitPictureToBox(const TRect& box, int picW, int picH) {
  if (picW < 1 || picH < 1) return box;
  return FitRectToAspect(box, picW, picH);
}

TFloatRect FitPictureToLocation(const TFloatRect& r, int picW, int picH) {
  // Starting from r leaves the location as it was when the picture has no size.
  TFloatRect out = r;
  if (picW >= 1 && picH >= 1) FitFloatRectToAspect(r, picW, picH, out);
  return out;
}

TFloatRect CtrlResizeAboutCentre(const TFloatRect& o, const TFloatRect& n, TRBDragState dragState) {
  const double cx = (o.Left + o.Right) / 2, cy = (o.Top + o.Bottom) / 2;
  // The old half sizes stay in force on an axis whose edges are not dragged. Dragging the right
  // edge of (10, 10, 30, 20) to 36 gives hw = 16 and keeps hh = 5, so the result is (4, 10, 36,
  // 20).
  double hw = o.Width() / 2, hh = o.Height() / 2;
  const bool left = dragState == dsSizeL || dragState == dsSizeTL || dragState == dsSizeBL;
  const bool right = dragState == dsSizeR || dragState == dsSizeTR || dragState == dsSizeBR;
  const bool top = dragState == dsSizeT || dragState == dsSizeTL || dragState == dsSizeTR;
  const bool bottom = dragState == dsSizeB || dragState == dsSizeBL || dragState == dsSizeBR;
  if (left) hw = cx - n.Left;
  if (right) hw = n.Right - cx;
  if (top) hh = cy - n.Top;
  if (bottom) hh = n.Bottom - cy;
  if (!left && !right && !top && !bottom) return n;  // a move keeps its own location
  // An edge dragged past the centre makes its half size negative; the lower limit of 2 keeps the
  // rectangle from turning inside out.
  hw = std::max(2.0, hw);
  hh = std::max(2.0, hh);
  return TFloatRect{cx - hw, cy - hh, cx + hw, cy + hh};
}

TFloatRect RoundLocation(const TFloatRect& r) {
  // Each edge is rounded by itself, so the size can change: edges 0.5 and 1.5 become 0 and 2.
  return TFloatRect{double(RoundHalfEven(r.Left)), double(RoundHalfEven(r.Top)), double(RoundHalfEven(r.Right)),
                    double(RoundHalfEven(r.Bottom))};
}

TFloatRect LayerFraction(const TFloatRect& l, int W, int H) {
  // Guards the divisions below against a preview without a size.
  if (W <= 0 || H <= 0) return TFloatRect{};
  return TFloatRect{l.Left / W, l.Top / H, l.Right / W, l.Bottom / H};
}

TFloatRect RestoreLayerLocation(const TFloatRect& f, int W, int H, int bitmapWidth, int bitmapHeight) {
  // The fractions alone would distort the layer when the preview's aspect changes: (100, 50, 300,
  // 150) on 1000 x 500 comes back on 500 x 500 as the square (50, 50, 150, 150), which the fit
  // then corrects to the bitmap's aspect.
  const TFloatRect r{f.Left * W, f.Top * H, f.Right * W, f.Bottom * H};
  return FitPictureToLocation(r, bitmapWidth, bitmapHeight);
}

int SelectByTypeIndex(const std::vector<TLayerKindTag>& layers, TLayersTypes type, int index, bool last) {
  if (type != TLayersTypes::tlPicture) return -1;
  // With last set, index plays no part.
  if (last) {
    for (int i = int(layers.size()) - 1; i >= 0; --i)
      if (layers[size_t(i)].Clipart) return i;
    return -1;
  }
  for (int i = 0; i < int(layers.size()); ++i)
    if (layers[size_t(i)].Clipart && (index == -1 || layers[size_t(i)].Tag == index)) return i;
  return -1;
}

TPoint ClipartMetafileSize(double layerWidth, int picW, int picH) {
  const int w = std::max(1, RoundHalfEven(1.5 * layerWidth));
  if (picW < 1 || picH < 1) return {w, w};
  // A layer 100 wide with a 200 x 100 picture gives 150 x 75. The product is taken in double so
  // that it neither overflows nor loses its fraction before rounding, and a very flat picture
  // still gets a height of 1.
  return {w, std::max(1, RoundHalfEven(double(w) * picH / picW))};
}

bool IsClipartMetafile(const std::string& fileName) { return UpperCaseAscii(ExtractFileExt(fileName)) == ".WMF"; }

bool GalleryDragStarted(TPoint press, TPoint now) {
  // Exactly 3 pixels is still a click, and the axes are not added up: a move by (3, 3) starts no
  // drag, (4, 0) does.
  return std::abs(now.X - press.X) > 3 || std::abs(now.Y - press.Y) > 3;
}

bool ReleaseInside(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

// The half is cut to whole pixels: 785 gives 100, 586 gives 0.
int BottomCentreMargin(int bottomPanelWidth) { return std::max(0, (bottomPanelWidth - kBottomCentreWidth) / 2); }

}  // namespace vx
