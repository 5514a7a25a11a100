// TThumbnailGrid: the one thumbnail grid of the program (the preset,
// frame and clipart galleries, the texture and picture catalogues).
//
// Items carry a picture, a caption, a file name, an integer state (the
// preset gallery's thumbnail state: 0 waiting, 1 in progress, 2 done) and a
// free integer.  Cells are laid out in rows, left to right, and scroll
// vertically; only the visible cells are painted, so hundreds of items cost
// nothing while hidden.  The owner may draw the cells itself
// (SetCellPainter), as the preset gallery does; the default cell shows the
// picture centred in the thumbnail box on the grid's dark ground with the
// caption below and a frame in the selection colour around the selected
// item.
//
// Selection: by the user with the mouse (on release of the left button, or
// on press when SelectOnPress is set) or the keys (arrows, Home, End, Page
// Up, Page Down); only the user's selection emits itemSelected.  Selecting
// from code (SetSelectedIndex) never emits it.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <vector>

#include "platform/Bitmap32.h"

namespace vx {

struct TThumbnailItem {
  QImage Image;      // may be null (nothing drawn)
  QString Caption;
  QString FileName;
  int State = 0;     // 0 waiting, 1 in progress, 2 done
  int Data = 0;      // free for the owner
};

// A TBitmap32 as a QImage of the same size.  The copy is deep (the grid
// keeps its pictures after the bitmap is gone).
QImage Bitmap32ToQImage(const TBitmap32& bmp);

class TThumbnailGrid : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TThumbnailGrid(QWidget* parent = nullptr);

  // --- items ---
  int Count() const { return int(items_.size()); }
  void Clear();
  int AddItem(const TThumbnailItem& item);  // returns its index
  void InsertItem(int index, const TThumbnailItem& item);
  void DeleteItem(int index);
  const TThumbnailItem& Item(int index) const { return items_.at(size_t(index)); }
  bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
  void SetImage(int index, const QImage& image);
  void SetImage(int index, const TBitmap32& bmp) { SetImage(index, Bitmap32ToQImage(bmp)); }
  void SetCaption(int index, const QString& caption);
  void SetFileName(int index, const QString& fileName);
  void SetState(int index, int state);
  int State(int index) const { return IsValidIndex(index) ? items_[size_t(index)].State : 0; }
  void SetAllStates(int state);
  void SetData(int index, int data);
  void ClearCaptions();
  // Many changes at once: repaint only at EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  // --- selection ---
  int SelectedIndex() const { return selected_; }
  // -1 clears; out-of-range indexes clear too.  Never emits itemSelected.
  void SetSelectedIndex(int index, bool scrollTo = true);
  void ClearSelection() { SetSelectedIndex(-1, false); }
  bool SelectOnPress() const { return selectOnPress_; }
  void SetSelectOnPress(bool v) { selectOnPress_ = v; }

  // --- look ---
  // The cell, and the thumbnail box inside it (centred horizontally, at the
  // cell's top plus the border); captions go below the thumbnail box.
  QSize CellSize() const { return cell_; }
  void SetCellSize(QSize s);
  QSize ThumbnailSize() const { return thumb_; }
  void SetThumbnailSize(QSize s);
  int ThumbnailBorder() const { return border_; }
  void SetThumbnailBorder(int b);
  // Gaps between cells and the left/right margin of the grid.
  int HorizontalSpacing() const { return hSpacing_; }
  int VerticalSpacing() const { return vSpacing_; }
  void SetSpacing(int horizontal, int vertical);
  int HorizontalBorder() const { return hBorder_; }
  void SetHorizontalBorder(int b);
  // Columns: 0 (default) as many as fit, else that many.
  int GridWidth() const { return gridWidth_; }
  void SetGridWidth(int columns);
  // The galleries' layout on every resize: columns and horizontal border
  // from the width by ThumbnailGridLayout (GalleryRules.h).
  bool GalleryLayout() const { return galleryLayout_; }
  void SetGalleryLayout(bool on);
  int ColumnCount() const;

  QColor BackgroundColor() const { return background_; }
  void SetBackgroundColor(const QColor& c);
  QColor ThumbnailBackground() const { return thumbBackground_; }
  void SetThumbnailBackground(const QColor& c);
  QColor SelectionColor() const { return selection_; }
  void SetSelectionColor(const QColor& c);
  QColor CaptionColor() const { return captionColor_; }
  void SetCaptionColor(const QColor& c);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool v);
  // A small mark drawn on cells whose state is not 2 (the busy sign).
  void SetBusyMark(const QImage& mark);
  // The line shown in place of cells while the grid has no items (none
  // when empty).
  QString EmptyText() const { return emptyText_; }
  void SetEmptyText(const QString& text);

  // The owner's cell drawing: called for every visible cell with the cell's
  // rectangle in viewport coordinates and whether it is selected; the
  // default drawing is skipped.
  using TCellPainter = std::function<void(QPainter& p, int index, const QRect& cell, bool selected)>;
  void SetCellPainter(TCellPainter painter);

  // --- geometry ---
  // The cell of item index in viewport coordinates (current scroll).
  QRect CellRect(int index) const;
  // The thumbnail box of item index in viewport coordinates.
  QRect ThumbnailRect(int index) const;
  // The item under a viewport point, -1 for none.
  int IndexAt(const QPoint& viewportPos) const;
  void ScrollToItem(int index);
  // The items with a cell at least partly visible: [first, last], or
  // first > last when none.
  void VisibleRange(int& first, int& last) const;
  // The cell of item index as painted now (the selection frame left out),
  // for the drag overlay; null for an invalid index.
  QPixmap GrabCell(int index);
  // The item under the mouse, -1 for none (cells repaint as it changes).
  int HoveredIndex() const { return hovered_; }
  // Cells painted by the last paint (for tests and benchmarks).
  int LastPaintedCells() const { return lastPainted_; }

 signals:
  // The user selected an item (mouse or keys).
  void itemSelected(int index);
  void itemClicked(int index);
  void itemDoubleClicked(int index);
  // Left or right button pressed over an item (-1: none), viewport position.
  void itemPressed(int index, Qt::MouseButton button, QPoint pos);
  void itemReleased(int index, Qt::MouseButton button, QPoint pos);
  // The item under the mouse changed (-1: none).
  void hoveredItemChanged(int index);
  // Every mouse move over the grid (viewport position, buttons held), for
  // dragging items out of it.
  void mouseMoved(QPoint pos, Qt::MouseButtons buttons);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void Relayout();
  void ApplyGalleryLayout();
  void UpdateItem(int index);
  void SetHovered(int index);
  void UserSelect(int index);
  void PaintCell(QPainter& p, int index, const QRect& cell, bool selected);
  int RowHeight() const { return cell_.height() + vSpacing_; }
  int ColumnWidth() const { return cell_.width() + hSpacing_; }
  int LeftOffset() const;

  std::vector<TThumbnailItem> items_;
  int selected_ = -1;
  int hovered_ = -1;
  int pressedIndex_ = -1;
  bool selectOnPress_ = false;
  QSize cell_{147, 118};
  QSize thumb_{141, 92};
  int border_ = 3;
  int hSpacing_ = 4, vSpacing_ = 4, hBorder_ = 4;
  int gridWidth_ = 0;
  bool galleryLayout_ = false;
  QColor background_{0x1E, 0x1E, 0x1E};
  QColor thumbBackground_{0x1E, 0x1E, 0x1E};
  QColor selection_{191, 65, 27};
  QColor captionColor_{0xFE, 0xFE, 0xFE};
  bool showCaptions_ = true;
  QImage busyMark_;
  QString emptyText_;
  TCellPainter painter_;
  int updateDepth_ = 0;
  int lastPainted_ = 0;
};

}  // namespace vx
