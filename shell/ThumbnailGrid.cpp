/*
 * Lays out, paints and handles input for a scrolling grid of items held in one vector and
 * addressed by index. Adding or removing items and changing the cell metrics lead to Relayout,
 * which sets the scroll range and asks for a repaint; a change to one item's look repaints just
 * its cell through UpdateItem. Painting and hit testing derive positions from the same
 * ColumnCount, LeftOffset and scroll bar value, so they agree. BeginUpdate and EndUpdate nest and
 * hold layout back until the outermost EndUpdate.
 */
#include "shell/ThumbnailGrid.h"

#include "shell/GalleryRules.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstring>

namespace vx {

QImage Bitmap32ToQImage(const TBitmap32& bmp) {
  if (bmp.Empty()) return QImage();
  QImage img(bmp.Width(), bmp.Height(), QImage::Format_ARGB32);
  if (img.isNull()) return QImage();
  const size_t rowBytes = size_t(bmp.Width()) * 4;
  for (int y = 0; y < bmp.Height(); ++y) std::memcpy(img.scanLine(y), bmp.ScanLine(y), rowBytes);
  return img;
}

TThumbnailGrid::TThumbnailGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // Qt no longer erases the viewport before painting, so paintEvent has to fill the whole update
  // rectangle.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  verticalScrollBar()->setSingleStep(20);
}

// --- items ------------------------------------------------------------------------------------

void TThumbnailGrid::Clear() {
  items_.clear();
  selected_ = -1;
  hovered_ = -1;
  pressedIndex_ = -1;
  Relayout();
}

int TThumbnailGrid::AddItem(const TThumbnailItem& item) {
  items_.push_back(item);
  if (updateDepth_ == 0) Relayout();
  return Count() - 1;
}

void TThumbnailGrid::InsertItem(int index, const TThumbnailItem& item) {
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  // Keeps the selection on the same item: with item 3 selected, inserting at 3 moves it to 4.
  if (selected_ >= index) ++selected_;
  // Hover and press indexes may now name another item, so both are dropped. No hoveredItemChanged
  // is sent; the next mouse move finds the hovered item again.
  hovered_ = -1;
  pressedIndex_ = -1;
  if (updateDepth_ == 0) Relayout();
}

void TThumbnailGrid::DeleteItem(int index) {
  if (!IsValidIndex(index)) return;
  items_.erase(items_.begin() + index);
  if (selected_ == index)
    selected_ = -1;
  else if (selected_ > index)
    --selected_;
  hovered_ = -1;
  pressedIndex_ = -1;
  if (updateDepth_ == 0) Relayout();
}

void TThumbnailGrid::SetImage(int index, const QImage& image) {
  if (!IsValidIndex(index)) return;
  items_[size_t(index)].Image = image;
  UpdateItem(index);
}

void TThumbnailGrid::SetCaption(int index, const QString& caption) {
  if (!IsValidIndex(index)) return;
  items_[size_t(index)].Caption = caption;
  UpdateItem(index);
}

void TThumbnailGrid::SetFileName(int index, const QString& fileName) {
  if (!IsValidIndex(index)) return;
  items_[size_t(index)].FileName = fileName;
}

void TThumbnailGrid::SetState(int index, int state) {
  if (!IsValidIndex(index)) return;
  if (items_[size_t(index)].State == state) return;
  items_[size_t(index)].State = state;
  UpdateItem(index);
}

void TThumbnailGrid::SetAllStates(int state) {
  for (TThumbnailItem& it : items_) it.State = state;
  if (updateDepth_ == 0) viewport()->update();
}

void TThumbnailGrid::SetData(int index, int data) {
  if (IsValidIndex(index)) items_[size_t(index)].Data = data;
}

void TThumbnailGrid::ClearCaptions() {
  for (TThumbnailItem& it : items_) it.Caption.clear();
  if (updateDepth_ == 0) viewport()->update();
}

void TThumbnailGrid::BeginUpdate() { ++updateDepth_; }

void TThumbnailGrid::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, so the depth can't go negative.
  if (updateDepth_ > 0 && --updateDepth_ == 0) Relayout();
}

// --- selection --------------------------------------------------------------------------------

void TThumbnailGrid::SetSelectedIndex(int index, bool scrollTo) {
  if (!IsValidIndex(index)) index = -1;
  if (index == selected_) return;
  const int old = selected_;
  selected_ = index;
  UpdateItem(old);
  UpdateItem(index);
  if (scrollTo && index >= 0) ScrollToItem(index);
}

void TThumbnailGrid::UserSelect(int index) {
  if (!IsValidIndex(index)) return;
  SetSelectedIndex(index, true);
  // Sent even when the item was already selected, since SetSelectedIndex then just returns.
  // Handlers find the new selection in place.
  emit itemSelected(index);
}

// --- look ---------------------------------------------------------------------------------------

void TThumbnailGrid::SetCellSize(QSize s) {
  // At least 1 x 1: with spacings kept at 0 or more, ColumnWidth and RowHeight can't be zero where
  // the geometry code divides by them.
  cell_ = QSize(std::max(1, s.width()), std::max(1, s.height()));
  Relayout();
}
void TThumbnailGrid::SetThumbnailSize(QSize s) {
  thumb_ = QSize(std::max(0, s.width()), std::max(0, s.height()));
  viewport()->update();
}
void TThumbnailGrid::SetThumbnailBorder(int b) {
  border_ = std::max(0, b);
  viewport()->update();
}
void TThumbnailGrid::SetSpacing(int horizontal, int vertical) {
  hSpacing_ = std::max(0, horizontal);
  vSpacing_ = std::max(0, vertical);
  Relayout();
}
void TThumbnailGrid::SetHorizontalBorder(int b) {
  hBorder_ = std::max(0, b);
  Relayout();
}
void TThumbnailGrid::SetGridWidth(int columns) {
  gridWidth_ = std::max(0, columns);
  Relayout();
}
void TThumbnailGrid::SetBackgroundColor(const QColor& c) {
  background_ = c;
  viewport()->update();
}
void TThumbnailGrid::SetThumbnailBackground(const QColor& c) {
  thumbBackground_ = c;
  viewport()->update();
}
void TThumbnailGrid::SetSelectionColor(const QColor& c) {
  selection_ = c;
  viewport()->update();
}
void TThumbnailGrid::SetCaptionColor(const QColor& c) {
  captionColor_ = c;
  viewport()->update();
}
void TThumbnailGrid::SetShowCaptions(bool v) {
  showCaptions_ = v;
  viewport()->update();
}
void TThumbnailGrid::SetBusyMark(const QImage& mark) {
  busyMark_ = mark;
  viewport()->update();
}
void TThumbnailGrid::SetEmptyText(const QString& text) {
  emptyText_ = text;
  viewport()->update();
}
void TThumbnailGrid::SetCellPainter(TCellPainter painter) {
  painter_ = std::move(painter);
  viewport()->update();
}

// --- geometry ------------------------------------------------------------------------------------

int TThumbnailGrid::ColumnCount() const {
  if (gridWidth_ > 0) return gridWidth_;
  // n columns need only n - 1 gaps, so one spacing is added back before dividing. A 494 px
  // viewport with border 4, spacing 4 and 88 px cells gives 490 / 92 = 5 columns.
  const int avail = viewport()->width() - 2 * hBorder_ + hSpacing_;
  return std::max(1, avail / ColumnWidth());
}

int TThumbnailGrid::LeftOffset() const {
  // The columns are centred in the room the border leaves.
  const int cols = ColumnCount();
  // In the same example 5 * 92 - 4 = 456 of 486 px are used, so the first column starts at 4 + 15
  // = 19.
  const int used = cols * ColumnWidth() - hSpacing_;
  const int room = viewport()->width() - 2 * hBorder_;
  return hBorder_ + std::max(0, (room - used) / 2);
}

QRect TThumbnailGrid::CellRect(int index) const {
  if (!IsValidIndex(index)) return QRect();
  const int cols = ColumnCount();
  const int row = index / cols, col = index % cols;
  const int x = LeftOffset() + col * ColumnWidth();
  const int y = vSpacing_ + row * RowHeight() - verticalScrollBar()->value();
  return QRect(x, y, cell_.width(), cell_.height());
}

QRect TThumbnailGrid::ThumbnailRect(int index) const {
  const QRect c = CellRect(index);
  if (c.isNull()) return c;
  return QRect(c.left() + (c.width() - thumb_.width()) / 2, c.top() + border_, thumb_.width(), thumb_.height());
}

int TThumbnailGrid::IndexAt(const QPoint& pos) const {
  if (items_.empty()) return -1;
  const int cols = ColumnCount();
  const int x = pos.x() - LeftOffset();
  const int y = pos.y() + verticalScrollBar()->value() - vSpacing_;
  // Tested before dividing: integer division rounds toward zero, so a point at x = -5 would
  // otherwise land in column 0.
  if (x < 0 || y < 0) return -1;
  const int col = x / ColumnWidth(), row = y / RowHeight();
  if (col >= cols) return -1;
  // Points in the gaps between cells hit no item.
  if (x - col * ColumnWidth() >= cell_.width() || y - row * RowHeight() >= cell_.height()) return -1;
  // Computed in long long so that a far-down row can't overflow int before the test against Count.
  const long long index = (long long)row * cols + col;
  return index < Count() ? int(index) : -1;
}

void TThumbnailGrid::VisibleRange(int& first, int& last) const {
  first = 0;
  last = -1;
  if (items_.empty()) return;
  const int cols = ColumnCount();
  // With scroll 300, spacing 4, RowHeight 122 and a 400 px viewport, top is 296 and rows 2 to 5
  // show: items 10 to 29 in 5 columns, cut to the last item. Whole rows are returned; paintEvent
  // skips the cells it needn't draw.
  const int top = verticalScrollBar()->value() - vSpacing_;
  const int firstRow = std::max(0, top / RowHeight());
  const int lastRow = std::max(0, (top + viewport()->height()) / RowHeight());
  first = std::min(Count() - 1, firstRow * cols);
  last = std::min(Count() - 1, (lastRow + 1) * cols - 1);
}

// Moves just far enough to show the cell plus one vertical gap. With scroll 0, spacing 4, a 400 px
// viewport and a cell from 370 to 487, the bar goes to 487 - 400 + 1 + 4 = 92.
void TThumbnailGrid::ScrollToItem(int index) {
  const QRect r = CellRect(index);
  if (r.isNull()) return;
  QScrollBar* sb = verticalScrollBar();
  if (r.top() < 0)
    sb->setValue(sb->value() + r.top() - vSpacing_);
  else if (r.bottom() >= viewport()->height())
    sb->setValue(sb->value() + r.bottom() - viewport()->height() + 1 + vSpacing_);
}

void TThumbnailGrid::Relayout() {
  if (updateDepth_ > 0) return;
  // Must come before ColumnCount, which reads the gridWidth_ and hBorder_ set here.
  if (galleryLayout_) ApplyGalleryLayout();
  const int cols = ColumnCount();
  const int rows = (Count() + cols - 1) / cols;
  const int content = rows > 0 ? vSpacing_ + rows * RowHeight() : 0;
  QScrollBar* sb = verticalScrollBar();
  // A new range can show or hide the scroll bar; that changes the viewport's width and brings
  // Relayout back through resizeEvent, so the columns are counted again.
  sb->setRange(0, std::max(0, content - viewport()->height()));
  sb->setPageStep(std::max(1, viewport()->height()));
  viewport()->update();
}

void TThumbnailGrid::UpdateItem(int index) {
  // During a batch nothing is requested, because the closing Relayout repaints the whole viewport.
  if (updateDepth_ > 0 || !IsValidIndex(index)) return;
  viewport()->update(CellRect(index).adjusted(-2, -2, 2, 2));
}

// --- painting -------------------------------------------------------------------------------------

void TThumbnailGrid::PaintCell(QPainter& p, int index, const QRect& cell, bool selected) {
  const TThumbnailItem& it = items_[size_t(index)];
  const QRect tr(cell.left() + (cell.width() - thumb_.width()) / 2, cell.top() + border_, thumb_.width(),
                 thumb_.height());
  p.fillRect(tr.adjusted(-border_, -border_, border_, border_), thumbBackground_);
  if (!it.Image.isNull()) {
    // Fitted into the thumbnail box, aspect kept, never enlarged.
    QSize s = it.Image.size();
    if (s.width() > tr.width() || s.height() > tr.height()) s.scale(tr.size(), Qt::KeepAspectRatio);
    const QRect ir(tr.left() + (tr.width() - s.width()) / 2, tr.top() + (tr.height() - s.height()) / 2, s.width(),
                   s.height());
    if (s == it.Image.size())
      p.drawImage(ir.topLeft(), it.Image);
    else
      p.drawImage(ir, it.Image);
  }
  if (selected) {
    QPen pen(selection_);
    pen.setWidth(std::max(2, border_));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen straddles the outline, so the outline moves out by half the pen's width. Border 4
    // gives pen 4 and offsets -2, -2, 1, 1; border 3 gives pen 3 and -1, -1, 1, 1.
    const int h = pen.width() / 2;
    p.drawRect(tr.adjusted(-h, -h, h - 1 + pen.width() % 2, h - 1 + pen.width() % 2));
  }
  else if (index == hovered_) {
    p.setPen(QPen(captionColor_.darker(160), 1));
    p.setBrush(Qt::NoBrush);
    // With a 1 px pen drawRect covers one pixel more than the rectangle's width and height, so
    // these offsets put the line just outside the box on all four sides.
    p.drawRect(tr.adjusted(-1, -1, 0, 0));
  }
  if (it.State != 2 && !busyMark_.isNull()) p.drawImage(tr.left() + 8, tr.top() + 8, busyMark_);
  if (showCaptions_ && !it.Caption.isEmpty()) {
    // Takes what the cell has left below the border. With the default sizes the box ends at 94 and
    // the cell at 117, so the caption runs from 98 and is 20 px high.
    const QRect cr(cell.left() + 2, tr.bottom() + 1 + border_, cell.width() - 4,
                   std::max(0, cell.bottom() - tr.bottom() - border_));
    p.setPen(captionColor_);
    const QString shown = p.fontMetrics().elidedText(it.Caption, Qt::ElideRight, cr.width());
    p.drawText(cr, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  }
}

void TThumbnailGrid::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  p.fillRect(e->rect(), background_);
  if (items_.empty() && !emptyText_.isEmpty()) {
    const QRect box = viewport()->rect().adjusted(hBorder_ + 8, vSpacing_ + 12, -hBorder_ - 8, 0);
    p.setPen(captionColor_.darker(150));
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText_);
  }
  int first = 0, last = -1;
  VisibleRange(first, last);
  int painted = 0;
  for (int i = first; i <= last; ++i) {
    const QRect cell = CellRect(i);
    if (!cell.intersects(e->rect().adjusted(-2, -2, 2, 2))) continue;
    // Pen, brush and font changes made by the owner's painter must not leak into the next cell.
    p.save();
    if (painter_)
      painter_(p, i, cell, i == selected_);
    else
      PaintCell(p, i, cell, i == selected_);
    p.restore();
    ++painted;
  }
  lastPainted_ = painted;
}

QPixmap TThumbnailGrid::GrabCell(int index) {
  if (!IsValidIndex(index)) return QPixmap();
  QPixmap pm(cell_);
  pm.fill(background_);
  QPainter p(&pm);
  p.setFont(font());
  const QRect cell(QPoint(0, 0), cell_);
  if (painter_)
    painter_(p, index, cell, false);
  else
    PaintCell(p, index, cell, false);
  return pm;
}

void TThumbnailGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  Relayout();
}

void TThumbnailGrid::SetGalleryLayout(bool on) {
  galleryLayout_ = on;
  Relayout();
}

void TThumbnailGrid::ApplyGalleryLayout() {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Uses the widget's full width, not the viewport's: it stays the same when the scroll bar comes
  // or goes, so the layout can't flip back and forth between relayouts.
  const TThumbnailGridLayout l = ThumbnailGridLayout(width(), bar, cell_.width());
  hBorder_ = l.HorizontalBorder;
  gridWidth_ = l.Columns;
}

// --- mouse and keys --------------------------------------------------------------------------------

void TThumbnailGrid::mousePressEvent(QMouseEvent* e) {
  const int i = IndexAt(e->position().toPoint());
  pressedIndex_ = i;
  // Sent before a select-on-press takes effect, so a handler still sees the previous selection.
  emit itemPressed(i, e->button(), e->position().toPoint());
  if (selectOnPress_ && e->button() == Qt::LeftButton && i >= 0) UserSelect(i);
  setFocus(Qt::MouseFocusReason);
}

void TThumbnailGrid::mouseReleaseEvent(QMouseEvent* e) {
  const int i = IndexAt(e->position().toPoint());
  emit itemReleased(i, e->button(), e->position().toPoint());
  // A click needs press and release on the same item; after a drag to another cell only
  // itemReleased is sent.
  if (e->button() == Qt::LeftButton && i >= 0 && i == pressedIndex_) {
    if (!selectOnPress_) UserSelect(i);
    emit itemClicked(i);
  }
  pressedIndex_ = -1;
}

void TThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  const int i = IndexAt(e->position().toPoint());
  // Qt delivers the second press of a double click here instead of to mousePressEvent, so the item
  // is noted for the release that follows, which sends itemClicked again. The first click has
  // already selected the item when itemDoubleClicked goes out.
  pressedIndex_ = i;
  if (e->button() == Qt::LeftButton && i >= 0) emit itemDoubleClicked(i);
}

void TThumbnailGrid::SetHovered(int index) {
  if (index == hovered_) return;
  const int old = hovered_;
  hovered_ = index;
  UpdateItem(old);
  UpdateItem(index);
  emit hoveredItemChanged(index);
}

void TThumbnailGrid::mouseMoveEvent(QMouseEvent* e) {
  SetHovered(IndexAt(e->position().toPoint()));
  emit mouseMoved(e->position().toPoint(), e->buttons());
  QAbstractScrollArea::mouseMoveEvent(e);
}

void TThumbnailGrid::leaveEvent(QEvent* e) {
  SetHovered(-1);
  QAbstractScrollArea::leaveEvent(e);
}

void TThumbnailGrid::keyPressEvent(QKeyEvent* e) {
  if (items_.empty()) {
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  const int cols = ColumnCount();
  const int rowsPerPage = std::max(1, viewport()->height() / RowHeight());
  const int cur = selected_;
  int next = cur;
  switch (e->key()) {
    case Qt::Key_Left: next = cur < 0 ? 0 : std::max(0, cur - 1); break;
    case Qt::Key_Right: next = cur < 0 ? 0 : std::min(Count() - 1, cur + 1); break;
    case Qt::Key_Up: next = cur < 0 ? 0 : (cur - cols >= 0 ? cur - cols : cur); break;
    case Qt::Key_Down: next = cur < 0 ? 0 : (cur + cols < Count() ? cur + cols : cur); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = Count() - 1; break;
    // Stops at the top row of the same column: with 5 columns, 3 rows per page and item 12
    // selected, 12 - 15 is below 0 and 12 % 5 = 2 is taken.
    case Qt::Key_PageUp: next = cur < 0 ? 0 : std::max(cur % cols, cur - rowsPerPage * cols); break;
    case Qt::Key_PageDown: {
      if (cur < 0) {
        next = 0;
        break;
      }
      // Overshoots, then steps back by whole rows to keep the column: with 18 items, 5 columns and
      // 3 rows per page, 12 goes to 27, 22 and then 17.
      next = cur + rowsPerPage * cols;
      while (next >= Count()) next -= cols;
      if (next < cur) next = cur;
      break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter counts as a double click on the selected item, so in the texture dialog it accepts
      // the picker.
      if (cur >= 0) emit itemDoubleClicked(cur);
      return;
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
  if (next != cur) UserSelect(next);
  e->accept();
}

}  // namespace vx
