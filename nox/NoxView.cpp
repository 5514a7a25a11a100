/*
 * Shows and edits a document of pages and layers, together with its selection, undo history and a
 * list of name=value lines. Change fits shift and scale to the selected pages, AfterChange paints
 * them into an off-screen buffer, and Flush draws the corner pass on a copy that goes to the
 * canvas. A page's selection and its Visible state move together, and mSelectingPage stops the
 * echo between them. mSilent mutes the selection callbacks during compound work. The active lists
 * only borrow their items, so they are cleared before the pages are freed.
 */
#include "nox/NoxView.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxClipboard.h"
#include "nox/NoxPage.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/StippleLines.h"

namespace nox {

namespace {

TFloatRect UnionRect(const TFloatRect& a, const TFloatRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TFloatRect MovedRect(const TFloatRect& r, double dx, double dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// A break ends a line, so blank lines in the middle are kept, while a last line without a break is
// still taken. "a=1\r\n\r\nb=2" gives "a=1", "" and "b=2"; a closing break adds no extra empty
// line, which lets the output of DatabaseText split back into the same lines.
std::vector<std::string> SplitDatabase(const std::string& Text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      // The "\n" of a "\r\n" pair is skipped here, or each such pair would yield an additional
      // empty line.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The checks a clipboard document passes before anything is created from
// it: the list's own root, at most kNoxPasteMaxItems items of registered
// classes descending from Base, and bounded nesting and size.
bool CheckPasteDocument(const TNoxXml& Xml, TNoxClass Base) {
  pugi::xml_node root = Xml.Root().Node();
  if (!root || std::string(root.name()) != TNoxObjectList2::StaticClass()->Name) return false;
  size_t items = 0;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    TNoxClass cls = FindNoxClass(c.name());
    // The count rises only for an element whose class has passed, and the first one over the limit
    // ends the check.
    if (!cls || !cls->InheritsFrom(Base) || ++items > kNoxPasteMaxItems) return false;
  }
  // An empty list is refused too, so a paste that reports success has made at least one item.
  if (items == 0) return false;
  // Depth and element count, walked without recursion.
  size_t elements = 0;
  // Levels below the root: the root is 0, its items are 1. Text nodes also count as a level, but
  // only elements count towards the element limit.
  int depth = 0;
  pugi::xml_node n = root;
  // Goes down to the first child while there is one, otherwise climbs until a node has a next
  // sibling. The climb stops at the root, so the root's own siblings are not visited.
  while (n) {
    if (n.type() == pugi::node_element && ++elements > kNoxPasteMaxElements) return false;
    if (n.first_child()) {
      n = n.first_child();
      if (++depth > kNoxPasteMaxDepth) return false;
      continue;
    }
    while (n && n != root && !n.next_sibling()) {
      n = n.parent();
      // Each step up takes back one step down, which keeps depth equal to the real level of n when
      // the walk moves on to a sibling.
      --depth;
    }
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ TNoxViewCorner

void TNoxViewCorner::Construct() {
  inherited::Construct();
  mImage = Create<TNoxImage>(this);
  mImage->Bitmap().Resampler = vx::TResamplerKind::rkDraft;
  mImage->Bitmap().DrawMode = vx::TDrawMode::dmBlend;
}

void TNoxViewCorner::Destruct() {
  if (mImage) mImage->Free();
  mImage = nullptr;
  inherited::Destruct();
}

void TNoxViewCorner::SetImageFileName(const std::string& FileName) {
  mImage->SetFileName(FileName);
  mImage->LoadImageEn(FileName, true);
}

std::string TNoxViewCorner::ImageFileName() const { return mImage->FileName(); }

// Returns the corner's cursor on a hit and crNone otherwise. The square includes its edges: with
// mRectSize 4 and Point.X 10, a mouse X from 6 to 14 hits.
TCursor TNoxViewCorner::HitTest(TFloatPoint Mouse, TFloatPoint Point) const {
  if (mStyle == vcs_Rect) {
    double dx = std::fabs(Mouse.X - Point.X), dy = std::fabs(Mouse.Y - Point.Y);
    return dx <= mRectSize && dy <= mRectSize ? mCursor : crNone;
  }
  const vx::TBitmap32& b = mImage->Bitmap();
  if (b.Empty()) return crNone;
  // The picture as drawn: its top-left at the point less half its size.
  double left = std::floor(Point.X) - b.Width() / 2, top = std::floor(Point.Y) - b.Height() / 2;
  bool hit = Mouse.X >= left && Mouse.X < left + b.Width() && Mouse.Y >= top && Mouse.Y < top + b.Height();
  return hit ? mCursor : crNone;
}

void TNoxViewCorner::Paint(vx::TBitmap32& Buffer, TFloatPoint Point, float Angle) const {
  try {
    // Converting NaN or an infinity to int below would be undefined, so such a point draws
    // nothing.
    if (!std::isfinite(Point.X) || !std::isfinite(Point.Y)) return;
    if (mStyle == vcs_Rect) {
      // Right and Bottom are exclusive, hence the + 1: with Point.X 10 and mRectSize 4 the
      // rectangle is 6..15 and covers pixels 6 to 14.
      vx::TRect r{int(std::floor(Point.X - mRectSize)), int(std::floor(Point.Y - mRectSize)),
                  int(std::ceil(Point.X + mRectSize)) + 1, int(std::ceil(Point.Y + mRectSize)) + 1};
      // The fill writes pixels directly and must stay inside the clip. The frame below gets the
      // full rectangle instead, so a square cut by the clip shows no false edge along the clip
      // border.
      const vx::TRect inside = vx::IntersectRect(r, Buffer.ClipRect());
      for (int y = inside.Top; y < inside.Bottom; ++y)
        for (int x = inside.Left; x < inside.Right; ++x) Buffer.Pixel(x, y) = vx::BlendReg(mFillColor, Buffer.Pixel(x, y));
      vx::TStipple line({mStrokeColor});
      vx::FrameRectS(Buffer, r, line);
      return;
    }
    const vx::TBitmap32& b = mImage->Bitmap();
    if (b.Empty()) return;
    const int cx = b.Width() / 2, cy = b.Height() / 2;
    vx::TAffineTransformation t;
    // The picture turns about its own centre first and is then moved so that this centre lands on
    // the floored point. In the other order the rotation would also swing the picture away from
    // the point.
    t.Rotate(cx, cy, Angle);
    t.Translate(std::floor(Point.X) - cx, std::floor(Point.Y) - cy);
    vx::Transform(Buffer, b, t);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// ------------------------------------------------------------------ TNoxView

void TNoxView::AttachOwner() {
  // The view answers these requests itself: units are pixels, the resolution is 96, and attempts
  // to set either are ignored. Design scale and viewport go straight to the fields, not through
  // the DoSet methods. The handlers are in place before the inherited call runs.
  OnSetUnits = [](TNoxObject*, TNoxUnits) {};
  OnGetUnits = [](TNoxObject*, TNoxUnits& Units) { Units = u_Px; };
  OnSetDpi = [](TNoxObject*, float) {};
  OnGetDpi = [](TNoxObject*, float& Dpi) { Dpi = 96; };
  OnSetDesign = [this](TNoxObject*, float Scale) { mDesignScale = Scale; };
  OnGetDesign = [this](TNoxObject*, float& Scale) { Scale = mDesignScale; };
  OnSetViewport = [this](TNoxObject*, TFloatPoint Shift, TFloatPoint Scale) {
    mViewShift = Shift;
    mViewScale = Scale;
  };
  OnGetViewport = [this](TNoxObject*, TFloatPoint& Shift, TFloatPoint& Scale) {
    Shift = mViewShift;
    Scale = mViewScale;
  };
  inherited::AttachOwner();
}

void TNoxView::Construct() {
  // The history exists before the inherited Construct and, in Destruct, outlives the inherited
  // part, so the base class can use History during both.
  mHistory = std::make_unique<TNoxHistory>();
  History = mHistory.get();
  mHistory->OnAction = [this](TNoxHistory*, TNoxHistoryAction Action) {
    if (OnHistoryAction) OnHistoryAction(this, Action);
  };
  inherited::Construct();
  mBuffer = vx::TBitmap32();
  mBuffer.Resampler = vx::TResamplerKind::rkLinear;
  mBuffer.DrawMode = vx::TDrawMode::dmOpaque;
  mDesignScale = 1;
  mColor = 0xFF000000u;
  mViewMode = vm_Fit;
  mViewShift = {0, 0};
  mViewScale = {1, 1};
  for (auto& c : mCorner) c = Create<TNoxViewCorner>(this);
  mPages = Create<TNoxPageCollection>(this);
  mActivePages = Create<TNoxObjectList2>(this);
  mActiveLayers = Create<TNoxObjectList2>(this);
  mFormat = Create<TNoxFormatPrint>(this);
  mDatabase.clear();
}

void TNoxView::Destruct() {
  // A view going away tells nobody of its selection.
  OnChangeActivePage = nullptr;
  OnChangeActiveLayer = nullptr;
  OnHistoryAction = nullptr;
  // Never taken back: the view stays silent for the rest of its life.
  ++mSilent;
  // Clear(false) empties the list but leaves the objects alive; the sort methods rely on this when
  // they refill a list with the same items.
  mActivePages->Clear(false);
  mActiveLayers->Clear(false);
  mDatabase.clear();
  if (mFormat) mFormat->Free();
  mFormat = nullptr;
  if (mPages) mPages->Free();
  mPages = nullptr;
  // The active lists must outlive mPages, because a page being freed can still come through
  // DeSelectPage, which searches them. They are emptied once more before they go themselves.
  mActivePages->Clear(false);
  mActiveLayers->Clear(false);
  mActivePages->Free();
  mActiveLayers->Free();
  // DeSelectPage, DeSelectLayer and UnSelectLayer test these pointers, so a late call after this
  // line finds null and not a freed list.
  mActivePages = mActiveLayers = nullptr;
  for (auto& c : mCorner) {
    if (c) c->Free();
    c = nullptr;
  }
  mBuffer.Delete();
  inherited::Destruct();
  // The plain pointer is cleared before its owner frees the history, so it never dangles.
  History = nullptr;
  mHistory.reset();
}

// ------------------------------------------------------------- notifications

void TNoxView::ChangeActivePage() {
  // mSilent is a counter, not a flag, so silent sections can nest; the callback runs only when the
  // outermost one has ended.
  if (mSilent == 0 && OnChangeActivePage) OnChangeActivePage(this);
}

void TNoxView::ChangeActiveLayer() {
  if (mSilent == 0 && OnChangeActiveLayer) OnChangeActiveLayer(this);
}

// Like the DoSet methods below, it stores the value while the batch is open, so the new value is
// in place when the batch closes.
void TNoxView::DoSetDesignScale(float NewValue, float) {
  TNoxUpdateBatch batch(this, 1);
  mDesignScale = NewValue;
}

void TNoxView::DoSetColor(vx::TColor32 NewValue, vx::TColor32) {
  TNoxUpdateBatch batch(this, 1);
  mColor = NewValue;
}

void TNoxView::DoSetViewMode(TNoxViewMode NewValue, TNoxViewMode) {
  TNoxUpdateBatch batch(this, 1);
  mViewMode = NewValue;
}

void TNoxView::DoSetViewShift(TFloatPoint NewValue, TFloatPoint) {
  TNoxUpdateBatch batch(this, 1);
  mViewShift = NewValue;
}

void TNoxView::DoSetViewScale(TFloatPoint NewValue, TFloatPoint) {
  TNoxUpdateBatch batch(this, 1);
  mViewScale = NewValue;
}

// ------------------------------------------------------------------ document

void TNoxView::Empty() {
  TNoxUpdateBatch batch(this, 0);
  // Emptying cannot be undone: the old steps go first, then recording is off while the pages are
  // replaced.
  mHistory->Clear();
  TNoxHistoryOff off(History);
  // Layers and pages leave the selection before Clear(true), since the active lists hold plain
  // pointers to them.
  UnSelectLayer(false);
  UnSelectPage(false);
  mPages->Clear(true);
  auto* page = Create<TNoxPage>(this);
  page->SetVisible(true);
}

// The history is cleared before reading starts, so it is empty afterwards even when the load
// fails. The batch is declared after the history guard and therefore closes first, while recording
// is still off.
bool TNoxView::Load(const std::string& FileName, TNoxPacked* Pack) {
  mHistory->Clear();
  TNoxHistoryOff off(History);
  TNoxUpdateBatch batch(this, 1);
  return TNoxPersistCore::Load(FileName, Pack);
}

bool TNoxView::Load(TNoxXml& Xml, TNoxPacked* Pack) {
  mHistory->Clear();
  TNoxHistoryOff off(History);
  TNoxUpdateBatch batch(this, 1);
  return TNoxPersistCore::Load(Xml, Pack);
}

bool TNoxView::LoadFromString(const std::string& Data) {
  TNoxXml xml;
  // Text that does not parse stops here, before the history or the document is touched.
  return xml.LoadFromString(Data) && Load(xml);
}

std::string TNoxView::SaveToString() {
  TNoxXml xml;
  return Save(xml) ? xml.SaveToString() : std::string();
}

void TNoxView::Resize(int Width, int Height) {
  TNoxUpdateBatch batch(this, 1);
  NoxSetBitmapSize(mBuffer, Width, Height);
}

void TNoxView::SetPagesSize(TFloatPoint Value) {
  TNoxUpdateBatch batch(this, 2);
  // One history step spans the loop, so the pages are resized as a single undoable action.
  const TNoxHistoryStep step(History, this);
  std::vector<TNoxObject*> pages = mPages->Items();
  for (TNoxObject* o : pages) {
    auto* page = NoxCast<TNoxGraphic1>(o);
    if (!page) continue;
    // Document units: print mode answers design scale 1.
    const bool printing = page->PrintMode();
    if (!printing) page->SetPrintMode(true);
    // Restores the page's own print mode at the end of each pass, also when SetLocationSize
    // throws. A page already in print mode is left in it.
    TNoxFinally back([&] {
      if (!printing) page->SetPrintMode(false);
    });
    page->SetLocationSize(Value);
  }
}

// ----------------------------------------------------------------- selection

void TNoxView::SortActivePages() {
  std::vector<TNoxObject*> items = mActivePages->Items();
  std::stable_sort(items.begin(), items.end(), [](TNoxObject* a, TNoxObject* b) { return a->Index() < b->Index(); });
  mActivePages->Clear(false);
  for (TNoxObject* o : items) mActivePages->Add(o);
}

void TNoxView::SortActiveLayers() {
  std::vector<TNoxObject*> items = mActiveLayers->Items();
  // Pairs compare by page first, then by layer: layer 5 of page 0 (0, 5) comes before layer 2 of
  // page 1 (1, 2). A layer without a page graphic gets -1 and sorts to the front.
  auto key = [](TNoxObject* o) {
    auto* l = static_cast<TNoxLayer*>(o);
    int page = l->Page() && l->Page()->PageGraphic() ? l->Page()->PageGraphic()->Index() : -1;
    return std::pair<int, int>(page, l->Index());
  };
  std::stable_sort(items.begin(), items.end(), [&](TNoxObject* a, TNoxObject* b) { return key(a) < key(b); });
  mActiveLayers->Clear(false);
  for (TNoxObject* o : items) mActiveLayers->Add(o);
}

// True only when Page newly joins the selection. Without MultyMode an unselected page replaces the
// others, and a selected one leaves the selection as it is. With MultyMode the call toggles: an
// unselected page is added, a selected one is taken out and the result is false.
bool TNoxView::SelectPage(TNoxPage* Page, bool MultyMode) {
  if (!Page) return false;
  if (mSelectingPage == Page) return false;  // the page's own Visible write
  bool result = false;
  {
    TNoxUpdateBatch batch(this, 1);
    const bool selected = mActivePages->IndexOf(Page) >= 0;
    if (!MultyMode) {
      if (!selected) {
        // A copy, because DeSelectPage removes entries from mActivePages while the loop runs.
        std::vector<TNoxObject*> others = mActivePages->Items();
        // Passing false is not enough to keep this quiet: DeSelectPage also ends in
        // UnSelectLayer(true), which only mSilent mutes.
        ++mSilent;
        TNoxFinally loud([&] { --mSilent; });
        for (TNoxObject* o : others) DeSelectPage(static_cast<TNoxPage*>(o), false);
        result = true;
      }
    } else if (!selected) {
      result = true;
    } else {
      DeSelectPage(Page, true);
    }
    if (result) {
      mActivePages->Add(Page);
      TNoxPage* was = mSelectingPage;
      // SetVisible leads back into SelectPage for the same page. The mark makes that inner call
      // return at once; the earlier value is put back so that nested selections work.
      mSelectingPage = Page;
      TNoxFinally back([&] { mSelectingPage = was; });
      Page->SetVisible(true);
    }
    SortActivePages();
  }
  // Called after the inner block has closed the batch, so the handler sees the finished state.
  ChangeActivePage();
  return result;
}

// The reverse of SelectPage, also reached when a page is hidden or freed. A page that is not
// selected, or null, changes no page selection but still drops the layer selection.
void TNoxView::DeSelectPage(TNoxPage* Page, bool Signal) {
  if (Page && Page != mSelectingPage && mActivePages && mActivePages->IndexOf(Page) >= 0) {
    {
      TNoxUpdateBatch batch(this, 1);
      TNoxPage* was = mSelectingPage;
      mSelectingPage = Page;
      TNoxFinally back([&] { mSelectingPage = was; });
      mActivePages->Remove(Page);
      // A page already being freed is only taken off the list; its Visible is no longer written.
      if (!Page->Freeing()) Page->SetVisible(false);
      SortActivePages();
    }
    if (Signal) ChangeActivePage();
  }
  // By now the mark has its earlier value again, so a normal call passes. Only the echo from a
  // page's own Visible write is held back. The second test lets null through when no page is
  // marked, as both sides would then be null.
  if (Page != mSelectingPage || !Page) UnSelectLayer(true);
}

void TNoxView::UnSelectPage(bool Signal) {
  std::vector<TNoxObject*> pages = mActivePages->Items();
  {
    ++mSilent;
    TNoxFinally loud([&] { --mSilent; });
    for (TNoxObject* o : pages) DeSelectPage(static_cast<TNoxPage*>(o), false);
  }
  if (Signal) ChangeActivePage();
}

// True only when Layer joins the selection. A selected layer is taken out in MultyMode and
// otherwise left alone, with false in both cases.
bool TNoxView::SelectLayer(TNoxLayer* Layer, bool MultyMode) {
  if (!Layer) return false;
  {
    TNoxUpdateBatch batch(this, 1);
    if (mActiveLayers->IndexOf(Layer) >= 0) {
      if (MultyMode) DeSelectLayer(Layer, true);
      return false;
    }
    if (!MultyMode) {
      // The drag mode is reset before the list is emptied, as afterwards the old layers could no
      // longer be reached from here.
      for (TNoxObject* o : mActiveLayers->Items()) static_cast<TNoxLayer*>(o)->SetDragMode(ldm_None);
      mActiveLayers->Clear(false);
    }
    mActiveLayers->Add(Layer);
    // A lone layer uses its own single drag mode. With a second one all of them switch to
    // ldm_MultyTransform, including the layer that was alone until now.
    if (mActiveLayers->Count() == 1) {
      Layer->SetDragMode(Layer->SingleDragMode());
    } else {
      for (TNoxObject* o : mActiveLayers->Items()) static_cast<TNoxLayer*>(o)->SetDragMode(ldm_MultyTransform);
    }
    SortActiveLayers();
  }
  ChangeActiveLayer();
  return true;
}

void TNoxView::DeSelectLayer(TNoxLayer* Layer, bool Signal) {
  if (!Layer || !mActiveLayers || mActiveLayers->IndexOf(Layer) < 0) return;
  {
    TNoxUpdateBatch batch(this, 1);
    mActiveLayers->Remove(Layer);
    Layer->SetDragMode(ldm_None);
    // Going from two layers to one gives the remaining layer its single mode back; from three to
    // two they keep ldm_MultyTransform.
    if (mActiveLayers->Count() == 1) {
      auto* rest = static_cast<TNoxLayer*>(mActiveLayers->Item(0));
      rest->SetDragMode(rest->SingleDragMode());
    }
    SortActiveLayers();
  }
  if (Signal) ChangeActiveLayer();
}

void TNoxView::UnSelectLayer(bool Signal) {
  if (!mActiveLayers) return;
  // Works on a copy since DeSelectLayer shrinks the list. With A and B selected, removing A
  // briefly gives B its single mode, and removing B then sets ldm_None.
  std::vector<TNoxObject*> layers = mActiveLayers->Items();
  {
    ++mSilent;
    TNoxFinally loud([&] { --mSilent; });
    for (TNoxObject* o : layers) DeSelectLayer(static_cast<TNoxLayer*>(o), false);
  }
  if (Signal) ChangeActiveLayer();
}

TNoxPage* TNoxView::GetActivePage() const { return static_cast<TNoxPage*>(mActivePages->Item(0)); }
TNoxLayer* TNoxView::GetActiveLayer() const { return static_cast<TNoxLayer*>(mActiveLayers->Item(0)); }

std::vector<TNoxLayer*> TNoxView::SelectedLayers() const {
  std::vector<TNoxLayer*> r;
  for (TNoxObject* o : mActiveLayers->Items()) r.push_back(static_cast<TNoxLayer*>(o));
  return r;
}

// --------------------------------------------------------------- arrangement

void TNoxView::LayerCenter(const TFloatRect& Rect, TNoxViewLayerCenter Mode) {
  std::vector<TNoxLayer*> layers = SelectedLayers();
  if (layers.empty()) return;
  // The layers move as one group: one offset is taken from their common bounds, so distances
  // between them stay. With Rect 0..100 and bounds 10..30 the offset is 50 - 20 = 30.
  TFloatRect u = layers[0]->BoundPosition();
  for (TNoxLayer* l : layers) u = UnionRect(u, l->BoundPosition());
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(u.Width() > 0) || !(u.Height() > 0)) return;
  TNoxUpdateBatch batch(this, 0);
  const TNoxHistoryStep step(History, this);
  double dx = (Rect.Left + Rect.Right) / 2 - (u.Left + u.Right) / 2;
  double dy = (Rect.Top + Rect.Bottom) / 2 - (u.Top + u.Bottom) / 2;
  // Each one-way mode cancels the other axis: vlc_Vertical moves only in Y, vlc_Horizontal only in
  // X.
  if (Mode == vlc_Vertical) dx = 0;
  if (Mode == vlc_Horizontal) dy = 0;
  for (TNoxLayer* l : layers) l->SetPosition(MovedRect(l->Position(), dx, dy));
}

// Aligns the selected layers to each other; the rectangle argument is not used. Common edges and
// the smallest and largest sizes are gathered from the bounds first, then applied to each
// Position.
void TNoxView::LayerAlign(const TFloatRect&, TNoxViewLayerAlign Mode) {
  std::vector<TNoxLayer*> layers = SelectedLayers();
  if (layers.empty()) return;
  TFloatRect u = layers[0]->BoundPosition();
  double minW = u.Width(), maxW = u.Width(), minH = u.Height(), maxH = u.Height();
  for (TNoxLayer* l : layers) {
    TFloatRect b = l->BoundPosition();
    u = UnionRect(u, b);
    minW = std::min(minW, b.Width());
    maxW = std::max(maxW, b.Width());
    minH = std::min(minH, b.Height());
    maxH = std::max(maxH, b.Height());
  }
  if (!(u.Width() > 0) || !(u.Height() > 0)) return;
  TNoxUpdateBatch batch(this, 0);
  const TNoxHistoryStep step(History, this);
  for (TNoxLayer* l : layers) {
    TFloatRect p = l->Position();
    // Edge modes move a layer and keep its size; size modes keep Left and Top. For layers at
    // 10..30 and 40..90, vla_Right moves the first by 90 - 30 to 70..90, while vla_MaxWidth makes
    // it 10..60.
    switch (Mode) {
      case vla_Left: p = MovedRect(p, u.Left - p.Left, 0); break;
      case vla_Top: p = MovedRect(p, 0, u.Top - p.Top); break;
      case vla_Right: p = MovedRect(p, u.Right - p.Right, 0); break;
      case vla_Bottom: p = MovedRect(p, 0, u.Bottom - p.Bottom); break;
      case vla_MinWidth: p.Right = p.Left + minW; break;
      case vla_MaxWidth: p.Right = p.Left + maxW; break;
      case vla_MinHeight: p.Bottom = p.Top + minH; break;
      case vla_MaxHeight: p.Bottom = p.Top + maxH; break;
    }
    l->SetPosition(p);
  }
}

// ----------------------------------------------------------------- clipboard

bool TNoxView::CopyList(TNoxObjectList2* List, vx::TClipboardFormat Format) {
  try {
    if (!List || List->Count() == 0) return false;
    TNoxXml xml;
    // The clipboard is set only after the whole list has been saved.
    if (!List->Save(xml)) return false;
    return NoxClipboardSet(Format, xml.SaveToString());
  } catch (const std::exception&) {
    // The clipboard keeps what it held; the caller is told by false.
    return false;
  }
}

bool TNoxView::Copy(TNoxViewClipboardMode Mode) {
  if (Mode == vcm_ActivePage) return CopyList(mActivePages, NoxPageFormat());
  if (Mode == vcm_ActiveLayer) return CopyList(mActiveLayers, NoxLayerFormat());
  return false;
}

bool TNoxView::Cut(TNoxViewClipboardMode Mode) {
  TNoxUpdateBatch batch(this, 0);
  const TNoxHistoryStep step(History, this);
  // Nothing is deleted unless the copy succeeded. Copy also refuses other modes, so the choice of
  // list below sees only the two it handles.
  if (!Copy(Mode)) return false;
  // Deleting hides, and hiding leaves the selection: take it as it stands.
  std::vector<TNoxObject*> items = (Mode == vcm_ActivePage ? mActivePages : mActiveLayers)->Items();
  for (TNoxObject* o : items) o->SetDelete(true);
  return true;
}

bool TNoxView::IsPaste(TNoxViewClipboardModes Modes) const {
  return ((Modes & ModeBit(vcm_ActivePage)) && NoxClipboardHas(NoxPageFormat())) ||
         ((Modes & ModeBit(vcm_ActiveLayer)) && NoxClipboardHas(NoxLayerFormat()));
}

bool TNoxView::Paste(float Offset) {
  try {
    // Pages go first: when the clipboard holds both formats, the result of PastePages is returned
    // and the layers are not tried.
    if (NoxClipboardHas(NoxPageFormat())) return PastePages();
    if (NoxClipboardHas(NoxLayerFormat())) return PasteLayers(Offset);
  } catch (const std::exception&) {
    // A clipboard that cannot be read pastes nothing; the caller is told by false.
  }
  return false;
}

TNoxPtr<TNoxObjectList2> TNoxView::LoadClipboardList(vx::TClipboardFormat Format, TNoxClass Base) {
  std::string data;
  if (!NoxClipboardGet(Format, data)) return nullptr;
  TNoxXml xml;
  if (!xml.LoadFromString(data) || !CheckPasteDocument(xml, Base)) return nullptr;
  // The items are made in a list of their own, outside the document, and
  // checked before anything joins the view.
  TNoxPtr<TNoxObjectList2> list(Create<TNoxObjectList2>(nullptr));
  for (pugi::xml_node c = xml.Root().Node().first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // FindNoxClass cannot fail here because CheckPasteDocument has already resolved each of these
    // names.
    TNoxObject* item = NoxCreate(FindNoxClass(c.name()), list.get());
    auto* o4 = NoxCast<TNoxObject4>(item);
    // One item that cannot be loaded rejects the whole list, so a paste is never partial.
    if (!o4 || !o4->LoadNote(TNoxXmlNote(c), nullptr)) return nullptr;
  }
  return list;
}

// Start clears the old selection, then each item is copied into Owner and placed. Selecting waits
// until every copy exists. The whole paste is one history step.
bool TNoxView::PasteCopies(TNoxObjectList2& List, TNoxObject* Owner, const std::function<void()>& Start,
                           const std::function<void(TNoxObject*)>& Place,
                           const std::function<void(TNoxObject*)>& Select, const std::function<void()>& Undo) {
  TNoxUpdateBatch batch(this, 0);
  const TNoxHistoryStep step(History, this);
  std::vector<TNoxObject*> made;
  try {
    Start();
    std::vector<TNoxObject*> items = List.Items();
    for (TNoxObject* item : items) {
      TNoxObject* copy = NoxCreate(item->ClassType(), Owner);
      // Noted before Assign, so that a copy whose Assign or Place throws is also freed below.
      made.push_back(copy);
      copy->Assign(item);
      if (Place) Place(copy);
    }
    for (TNoxObject* o : made) Select(o);
  } catch (const std::exception&) {
    // All or nothing: what was made goes again.
    if (Undo) Undo();
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->Free();
    return false;
  }
  return true;
}

bool TNoxView::PastePages() {
  TNoxPtr<TNoxObjectList2> list = LoadClipboardList(NoxPageFormat(), TNoxPage::StaticClass());
  if (!list) return false;
  // SelectPage is called with MultyMode on, so each pasted page joins the ones before it instead
  // of replacing them.
  return PasteCopies(
      *list, this, [this] { UnSelectPage(false); }, nullptr,
      [this](TNoxObject* o) { SelectPage(static_cast<TNoxPage*>(o), true); }, nullptr);
}

bool TNoxView::PasteLayers(float Offset) {
  TNoxPage* page = GetActivePage();
  // Layers need a selected page to go into. An offset that is NaN or infinite would spoil every
  // location, so it is refused before the clipboard is read.
  if (!page || !std::isfinite(Offset)) return false;
  TNoxPtr<TNoxObjectList2> list = LoadClipboardList(NoxLayerFormat(), TNoxLayer::StaticClass());
  if (!list) return false;
  return PasteCopies(
      *list, page, [this] { UnSelectLayer(false); },
      [Offset](TNoxObject* layer) {
        // The same offset goes to X and Y; an item that is not a TNoxGraphic1 stays where it was
        // copied.
        if (auto* g = NoxCast<TNoxGraphic1>(layer)) g->SetLocation(MovedRect(g->Location(), Offset, Offset));
      },
      [this](TNoxObject* o) { SelectLayer(static_cast<TNoxLayer*>(o), true); }, [this] { UnSelectLayer(false); });
}

// ------------------------------------------------------------------ painting

void TNoxView::Change() {
  // Fitting needs a selected page and a buffer with a size; without them shift and scale keep
  // their values and only the inherited work runs.
  if (!Freeing() && mActivePages->Count() > 0 && !mBuffer.Empty()) {
    std::vector<TNoxPage*> pages;
    for (TNoxObject* o : mActivePages->Items()) pages.push_back(static_cast<TNoxPage*>(o));
    for (TNoxPage* p : pages) {
      // The pages stay in update while shift and scale are written one after the other; the guard
      // below ends both updates even if something throws.
      p->BeginUpdate();
      p->BeginUpdateLayers();
    }
    TNoxFinally close([&] {
      for (TNoxPage* p : pages) {
        p->EndUpdateLayers(0);
        p->EndUpdate(0);
      }
    });
    // The union starts at the origin, so the space before the first page counts: a page at 10..110
    // gives a width of 110.
    TFloatRect u{0, 0, 0, 0};
    for (TNoxPage* p : pages) u = UnionRect(u, p->Position());
    const TFloatPoint size{u.Width(), u.Height()};
    const TFloatPoint buffer{double(mBuffer.Width()), double(mBuffer.Height())};
    if (size.X > 0 && size.Y > 0) {
      if (mViewMode == vm_Stretch) {
        SetViewScale(ScaleFactors(buffer, size, 0));
      } else if (mViewMode == vm_Fit) {
        TFloatPoint s = FitProportional(buffer, size, 0);
        // Centres the fitted size in the buffer: 600 by 600 in a buffer of 800 by 600 gives a
        // shift of (100, 0).
        SetViewShift({float(buffer.X / 2 - s.X / 2), float(buffer.Y / 2 - s.Y / 2)});
        SetViewScale(ScaleFactors(buffer, size, 1));
      }
    }
  }
  inherited::Change();
}

void TNoxView::AfterChange() {
  if (!Freeing()) Paint(mBuffer, pf_Bitmap);
  inherited::AfterChange();
}

void TNoxView::Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) {
  try {
    if (Flag & pf_Bitmap) Buffer.Clear(mColor);
    if (Flag & pf_Corner) Buffer.ResetClipRect();
    mPages->Paint(Buffer, Flag);
    // Only the bitmap pass flushes. Flush calls Paint with pf_Corner alone, so the two do not
    // recurse.
    if (Flag & pf_Bitmap) Flush();
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxView::Flush() {
  if (!mCanvas) return;
  try {
    // Corners are drawn on a copy, so mBuffer keeps the clean page image and no old handles need
    // erasing.
    vx::TBitmap32 copy = mBuffer;
    Paint(copy, pf_Corner);
    mCanvas->DrawBitmap(0, 0, copy);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

TCursor TNoxView::HitTest(TFloatPoint Point, TNoxHitTestFlag) { return mPages->HitTest(Point); }

void TNoxView::MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  mPages->MouseDown(Button, Shift, Point);
}

void TNoxView::MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  mPages->MouseUp(Button, Shift, Point);
}

void TNoxView::MouseMove(TShiftState Shift, TFloatPoint Point) { mPages->MouseMove(Shift, Point); }

// --------------------------------------------------------------- the corners

TCursor TNoxView::CornerCursor(int Index) const {
  TNoxViewCorner* c = GetCorner(Index);
  return c ? c->Cursor() : crDefault;
}

// Like the other Corner methods, falls back to a neutral answer when there is no corner at Index;
// here that is a miss.
TCursor TNoxView::CornerHitTest(int Index, TFloatPoint Mouse, TFloatPoint Point) const {
  TNoxViewCorner* c = GetCorner(Index);
  return c ? c->HitTest(Mouse, Point) : crNone;
}

vx::TColor32 TNoxView::CornerStrokeColor(int Index) const {
  TNoxViewCorner* c = GetCorner(Index);
  return c ? c->StrokeColor() : 0xFF7F7F7Fu;
}

void TNoxView::CornerPaint(int Index, vx::TBitmap32& Buffer, TFloatPoint Point, float Angle) const {
  if (TNoxViewCorner* c = GetCorner(Index)) c->Paint(Buffer, Point, Angle);
}

// ------------------------------------------------------------------ database

std::string TNoxView::DatabaseText() const {
  std::string t;
  // Each line gets a break, the last one too, which keeps empty lines at the end when
  // SplitDatabase reads the text back.
  for (const std::string& l : mDatabase) t += l + "\r\n";
  return t;
}

bool TNoxView::DatabaseValue(const std::string& Name, std::string& Value) const {
  for (const std::string& l : mDatabase) {
    size_t eq = l.find('=');
    // The whole part before the first "=" must equal Name, letter case included. "a=b=c" has the
    // name "a" and the value "b=c". The first match wins, and Value is untouched when there is
    // none.
    if (eq != std::string::npos && l.compare(0, eq, Name) == 0) {
      Value = l.substr(eq + 1);
      return true;
    }
  }
  return false;
}

void TNoxView::DatabaseChanged() {
  for (TNoxObject* p : mPages->Items())
    if (auto* page = NoxCast<TNoxPage>(p))
      for (TNoxObject* o : page->Layers()->Items())
        if (auto* l = NoxCast<TNoxLayer>(o)) l->DatabaseChanged();
}

void TNoxView::SetDatabaseLines(std::vector<std::string> Lines) {
  // Equal lines stop here, so setting the current content again leaves no history step.
  if (Lines == mDatabase) return;
  TNoxUpdateBatch batch(this, 2);
  const TNoxHistoryStep step(History, this);
  // Taken before the lines are replaced, since it is the old value that undo needs.
  const std::string before = DatabaseText();
  mDatabase = std::move(Lines);
  DatabaseChanged();
  Record("Database", ToVariant(DatabaseText()), ToVariant(before));
}

void TNoxView::SetDatabaseText(const std::string& Text) { SetDatabaseLines(SplitDatabase(Text)); }

// Replaces the first line with this name or appends a new one. It edits a copy and hands it to
// SetDatabaseLines, which does the comparing, the notifying and the recording.
void TNoxView::SetDatabaseValue(const std::string& Name, const std::string& Value) {
  std::vector<std::string> lines = mDatabase;
  bool found = false;
  for (std::string& l : lines) {
    size_t eq = l.find('=');
    if (eq != std::string::npos && l.compare(0, eq, Name) == 0) {
      l = Name + "=" + Value;
      found = true;
      break;
    }
  }
  if (!found) lines.push_back(Name + "=" + Value);
  SetDatabaseLines(std::move(lines));
}

void TNoxView::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  std::string text;
  if (RestoreProp(Note, Action, "Database", text)) {
    // Assigned directly and not through SetDatabaseLines, so replaying a step does not record
    // another one. The layers are still told.
    mDatabase = SplitDatabase(text);
    DatabaseChanged();
  }
  inherited::HistoryAction(Action, Note);
}

// --------------------------------------------------------------- persistence

void TNoxView::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  // The selection is rebuilt from scratch below, and listeners hear nothing of the steps in
  // between.
  ++mSilent;
  TNoxFinally loud([&] { --mSilent; });
  UnSelectLayer(false);
  UnSelectPage(false);
  mPages->Clear(true);
  mPages->LoadNoteChild(Note, Pack);
  mDatabase = SplitDatabase(Note.GetProperty("Database", ""));
  mFormat->LoadNoteChild(Note, Pack);
  // A page's Visible is its selection: the shown pages are the selected.
  for (TNoxObject* o : mPages->Items())
    if (auto* page = NoxCast<TNoxPage>(o); page && page->Visible()) mActivePages->Add(page);
  // The shown pages were added straight to the list, without SelectPage, as their Visible is
  // already set; sorting then puts them in document order.
  SortActivePages();
  // Comes last because it reaches the layers through the loaded pages.
  DatabaseChanged();
}

void TNoxView::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  if (mPages->HasLiveItems()) mPages->SaveNoteChild(Note, Pack);
  // The empty default matches the one LoadNoteProp reads with, so a missing property loads as no
  // lines.
  Note.SetProperty("Database", DatabaseText(), std::string());
  mFormat->SaveNoteChild(Note, Pack);
}

void RegisterNoxViewClasses() {
  static bool done = false;
  // Makes repeated calls harmless: the classes are registered on the first one only.
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxView::StaticClass());
  RegisterNoxClass(TNoxViewCorner::StaticClass());
}

}  // namespace nox
