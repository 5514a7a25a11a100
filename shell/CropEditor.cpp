/*
 * Runs a modal dialog in which a photo is turned, colour corrected and cropped. The uncropped
 * picture, turned by the current angle, becomes OriginalBitmap; CurrentSteepImage is its corrected
 * copy, and the view gets a dimmed copy of that, which the crop layer lightens again inside the
 * crop. Slider moves restart a timer, and its action recomputes the correction from
 * OriginalBitmap. The first showing loads the picture before it creates the crop layer and band,
 * which take their size from it. Apply cuts the uncorrected picture, corrects the cut and leaves
 * the result in PreviewImg and EditorLocation before the dialog clears its working bitmaps.
 */
#include "shell/CropEditor.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "shell/Style.h"

namespace vx {

namespace {

// The hourglass for the length of a step, also when an exception passes.
struct TWaitCursor {
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  // Qt stacks override cursors, so a copy would restore one time too many.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The view's ground: red, green and blue 30.
const QColor kCroposGround{30, 30, 30};
constexpr int kClientWidth = 794, kClientHeight = 522;
constexpr int kSidePanelWidth = 214;

}  // namespace

// --- TCropSelectionLayer ------------------------------------------------------------------------

void TCropSelectionLayer::Paint(TBitmap32& buffer) {
  const TFloatRect a = GetAdjustedLocation();
  TRect r{RoundHalfEven(a.Left), RoundHalfEven(a.Top), RoundHalfEven(a.Right), RoundHalfEven(a.Bottom)};
  const TRect area = Owner().BitmapArea();
  // Clipped to the picture, so that a crop reaching past its edge does not lighten the ground
  // around it.
  if (!area.IsEmpty()) r = IntersectRect(r, area);
  // The picture under the crop was dimmed with the rest; bring it back.
  Bridge(buffer, r, kCropLightAmount);
}

// CreatePositionedLayer points OnMouseDown at SetSelection, so a press on the layer selects it for
// the band.
void TCropSelectionLayer::MouseDown(const TLayerMouseEvent&) {
  if (OnMouseDown) OnMouseDown(this);
}

// --- TFormFirstEditor ---------------------------------------------------------------------------

TFormFirstEditor::TFormFirstEditor(const TBitmap32& noCropPreview, const TCropEditorValues& start,
                                   std::function<void(int)> updateAngle, QWidget* parent)
    : QDialog(parent), noCrop_(noCropPreview), start_(start), updateAngle_(std::move(updateAngle)),
      angle_(start.RotateAngle) {
  setObjectName(QStringLiteral("FormFirstEditor"));
  setWindowTitle(QString::fromUtf8(uitext::crop::kTitle));
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);
  Brightness = start.B;
  Contrast = start.C;
  Saturation = start.S;

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(12);
  view_ = new TImage32View(this);
  view_->setObjectName(QStringLiteral("Cropos"));
  view_->SetScaleMode(TScaleMode::smOptimal);
  view_->SetBackground(kCroposGround);
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  row->addWidget(view_, 1);

  auto* side = new QWidget(this);
  side->setFixedWidth(kSidePanelWidth);
  auto* col = new QVBoxLayout(side);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* turnCaption = new QLabel(QString::fromUtf8(uitext::crop::kTurn), side);
  turnCaption->setObjectName(QStringLiteral("LabelTurn"));
  turnCaption->setStyleSheet(QStringLiteral("font-weight: 600;"));
  col->addWidget(turnCaption);
  rotateLeft_ = new QPushButton(QString::fromUtf8(uitext::crop::kRotateLeft), side);
  rotateLeft_->setObjectName(QStringLiteral("BtnRotateLeft"));
  rotateRight_ = new QPushButton(QString::fromUtf8(uitext::crop::kRotateRight), side);
  rotateRight_->setObjectName(QStringLiteral("BtnRotateRight"));
  for (QPushButton* b : {rotateLeft_, rotateRight_}) {
    // Push buttons in a QDialog are auto-default, and a focused one would take Enter away from
    // Apply.
    b->setAutoDefault(false);
    b->setMinimumHeight(28);
    col->addWidget(b);
  }
  col->addSpacing(14);
  auto* corrCaption = new QLabel(QString::fromUtf8(uitext::crop::kCorrection), side);
  corrCaption->setStyleSheet(QStringLiteral("font-weight: 600;"));
  col->addWidget(corrCaption);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  brightness_ = AddSlider(grid, 0, QString::fromUtf8(uitext::crop::kBrightness), "TrackBarBrightness", &Brightness);
  contrast_ = AddSlider(grid, 2, QString::fromUtf8(uitext::crop::kContrast), "TrackBarContrast", &Contrast);
  saturation_ = AddSlider(grid, 4, QString::fromUtf8(uitext::crop::kSaturation), "TrackBarSaturation", &Saturation);
  col->addLayout(grid);
  reset_ = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:%1;\">%2</a>").arg(style::kAccentHover.name(), QString::fromUtf8(uitext::crop::kReset)),
                      side);
  reset_->setObjectName(QStringLiteral("LabelReset"));
  reset_->setAlignment(Qt::AlignRight);
  reset_->setCursor(Qt::PointingHandCursor);
  connect(reset_, &QLabel::linkActivated, this, [this] { ResetCorrection(); });
  col->addWidget(reset_);
  col->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  apply_ = new QPushButton(QString::fromUtf8(uitext::crop::kApply), side);
  apply_->setObjectName(QStringLiteral("ButtonApply"));
  apply_->setDefault(true);
  cancel_ = new QPushButton(QString::fromUtf8(uitext::dialog::kCancel), side);
  cancel_->setObjectName(QStringLiteral("BtnCancel"));
  cancel_->setAutoDefault(false);
  for (QPushButton* b : {apply_, cancel_}) b->setMinimumHeight(28);
  buttons->addWidget(apply_);
  buttons->addWidget(cancel_);
  col->addLayout(buttons);
  row->addWidget(side);

  // Shows the starting values without starting the timer; FormActivate makes the first correction.
  SetSliders(Brightness, Contrast, Saturation);
  connect(rotateLeft_, &QPushButton::clicked, this, [this] { Rotate(false); });
  connect(rotateRight_, &QPushButton::clicked, this, [this] { Rotate(true); });
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyAndClose(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  timer_.SetAction([this] { ApplyCorrection(); });
  // The band's start, for resizing that keeps its aspect.
  connect(view_, &TImage32View::mousePressed, this, [this](QMouseEvent*, TCustomLayer*) {
    // Kept for the whole drag, since OnResizing passes it to CropBandLimits as the rectangle the
    // drag began with.
    if (band_) dragStart_ = band_->Location();
  });
}

TFormFirstEditor::~TFormFirstEditor() {
  // The timer's action uses this dialog, so it must not run during the teardown.
  timer_.Stop();
  // The band goes before the layer it holds; the view frees the rest.
  if (band_) band_->SetChildLayer(nullptr);
}

// Takes two grid rows, caption and number above the slider, which is why the callers pass 0, 2 and
// 4. The number label is named after the slider plus "Value", and SetSliders finds it by that
// name. field must live as long as the slider, because the handler writes through it.
QSlider* TFormFirstEditor::AddSlider(QGridLayout* grid, int row, const QString& caption, const char* name,
                                     int* field) {
  auto* label = new QLabel(caption, this);
  auto* value = new QLabel(QStringLiteral("0"), this);
  value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setMinimumWidth(34);
  auto* s = new QSlider(Qt::Horizontal, this);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(-100, 100);
  s->setTickInterval(10);
  s->setTickPosition(QSlider::TicksBelow);
  s->setSingleStep(1);
  s->setPageStep(10);
  grid->addWidget(label, row, 0);
  grid->addWidget(value, row, 1);
  grid->addWidget(s, row + 1, 0, 1, 2);
  connect(s, &QSlider::valueChanged, this, [this, field, value](int v) {
    *field = v;
    value->setText(QString::number(v));
    timer_.Restart();
  });
  return s;
}

// Blocked signals keep the timer still, but they also keep the valueChanged handler from running,
// so the fields and labels are written here. The values are read back from the sliders, which hold
// them to -100..100: 150 becomes 100.
void TFormFirstEditor::SetSliders(int b, int c, int s) {
  const std::pair<QSlider*, int*> rows[] = {{brightness_, &Brightness}, {contrast_, &Contrast},
                                            {saturation_, &Saturation}};
  const int values[] = {b, c, s};
  for (int i = 0; i < 3; ++i) {
    {
      QSignalBlocker block(rows[i].first);
      rows[i].first->setValue(values[i]);
    }
    *rows[i].second = rows[i].first->value();
    if (auto* v = findChild<QLabel*>(rows[i].first->objectName() + QStringLiteral("Value")))
      v->setText(QString::number(rows[i].first->value()));
  }
}

void TFormFirstEditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!activated_) FormActivate();
}

// The order matters: the crop layer takes its size from the view's bitmap, and the code below
// needs the band and layer that StartCrop makes. An earlier crop is limited to the current
// picture; if nothing is left of it, the crop stays on the whole picture.
void TFormFirstEditor::FormActivate() {
  if (activated_) return;
  activated_ = true;
  ReloadStartBitmap();
  StartCrop();
  ApplyCorrection();
  if (!start_.FirstShow) {
    const TFloatRect loc = CropBandLimits(start_.Location, start_.Location, dsNone, false, OriginalBitmap.Width(),
                                          OriginalBitmap.Height());
    if (loc.Width() > 0 && loc.Height() > 0) {
      band_->SetLocation(loc);
      selection_->SetLocation(loc);
    }
  }
}

void TFormFirstEditor::ShowDimmed(const TBitmap32& picture) {
  // Dims a copy, so the caller's bitmap keeps its full brightness for later corrections and turns.
  TBitmap32 shown = picture;
  Bridge(shown, kCropDimAmount);
  view_->SetBitmap(std::move(shown));
}

void TFormFirstEditor::ReloadStartBitmap() {
  TWaitCursor wait;
  OriginalBitmap = TurnedBitmap(noCrop_, angle_);
  OriginalBitmap.Resampler = TResamplerKind::rkDraft;
  CurrentSteepImage = OriginalBitmap;
  ShowDimmed(OriginalBitmap);
}

TCropSelectionLayer* TFormFirstEditor::CreatePositionedLayer() {
  auto* layer = view_->Layers().Add<TCropSelectionLayer>();
  layer->SetScaled(true);
  layer->SetLocation(TFloatRect{0, 0, double(view_->Bitmap().Width()), double(view_->Bitmap().Height())});
  layer->SetMouseEvents(true);
  layer->OnMouseDown = [this](TCropSelectionLayer* l) { SetSelection(l); };
  return layer;
}

void TFormFirstEditor::StartCrop() {
  selection_ = CreatePositionedLayer();
  SetSelection(selection_);
}

// Moves the single band from one layer to another. The band is created at the first selection and
// later hidden and reused; nullptr leaves it hidden with no child, and CropLocation then falls
// back to selection_.
void TFormFirstEditor::SetSelection(TPositionedLayer* layer) {
  if (layer == selected_) return;
  if (band_) {
    band_->SetChildLayer(nullptr);
    band_->SetVisible(false);
  }
  selected_ = layer;
  if (!layer) return;
  if (band_) {
    band_->BringToFront();
  } else {
    band_ = view_->Layers().Add<TRubberbandLayerEx>();
    band_->MinWidth = 1;
    band_->MinHeight = 1;
    const std::string marker = ProgramPath(kBandMarkerFile);
    if (!marker.empty() && FileExists(marker)) {
      TBitmap32 bmp;
      if (LoadPictureToBitmap32(&bmp, marker, 0, 0)) band_->SetMarkerBitmap(bmp);
    }
    band_->OnResizing = [this](TRubberbandLayer& band, const TFloatRect&, TFloatRect& next) {
      // Shift keeps the proportions for as long as it is held, even when KeepAspect is off. The
      // limited rectangle goes back to the band through next.
      const bool proportional =
          band.KeepAspect || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
      next = CropBandLimits(dragStart_, next, band.DragState(), proportional, view_->Bitmap().Width(),
                            view_->Bitmap().Height());
    };
  }
  band_->SetChildLayer(layer);
  band_->SetVisible(true);
  band_->SetMouseEvents(true);
}

TFloatRect TFormFirstEditor::CropLocation() const {
  if (band_ && band_->ChildLayer()) return band_->Location();
  if (selection_) return selection_->Location();
  return TFloatRect{0, 0, double(OriginalBitmap.Width()), double(OriginalBitmap.Height())};
}

// Starts from OriginalBitmap each time so that corrections do not add up: brightness 10 followed
// by 20 gives 20, not 30. Stopping the timer drops a pending run that would repeat the work.
void TFormFirstEditor::ApplyCorrection() {
  timer_.Stop();
  TWaitCursor wait;
  CurrentSteepImage = OriginalBitmap;
  if (Brightness != 0 || Contrast != 0 || Saturation != 0)
    AdjustBCS32(&CurrentSteepImage, Brightness, Contrast, Saturation);
  ShowDimmed(CurrentSteepImage);
}

void TFormFirstEditor::Rotate(bool clockwise) {
  TWaitCursor wait;
  view_->BeginUpdate();
  // Read before the bitmaps turn, while the crop still fits their old width and height.
  const TFloatRect old = CropLocation();
  // The corrected picture turns with the photo: a turn needs no new
  // correction, and a correction still pending runs after its pause.
  const int step = clockwise ? 90 : 270;
  // A left turn is 270 degrees here but -90 for the callback and angle_. OriginalBitmap turns as
  // well, because the next correction starts from it.
  OriginalBitmap = TurnedBitmap(OriginalBitmap, step);
  OriginalBitmap.Resampler = TResamplerKind::rkDraft;
  CurrentSteepImage = TurnedBitmap(CurrentSteepImage, step);
  if (updateAngle_) updateAngle_(clockwise ? 90 : -90);
  angle_ = NextRotateAngle(angle_, clockwise ? 90 : -90);
  ShowDimmed(CurrentSteepImage);
  // Receives the size after the turn: a 600 x 400 picture passes 400 and 600.
  const TFloatRect turned =
      RotateCrop(old, !clockwise, double(OriginalBitmap.Width()), double(OriginalBitmap.Height()));
  if (selection_) selection_->SetLocation(turned);
  if (band_ && band_->ChildLayer()) band_->SetLocation(turned);
  view_->EndUpdate();
  view_->setFocus();
}

// QSlider emits valueChanged on a real change alone, so with all three at 0 already nothing is
// recomputed.
void TFormFirstEditor::ResetCorrection() {
  // Each slider restarts the pause as a user's change does.
  brightness_->setValue(0);
  contrast_->setValue(0);
  saturation_->setValue(0);
}

// Cuts the uncorrected picture, which leaves the correction to ApplyAndClose. EditorLocation is in
// pixels of the turned picture before the cut. The crop must be read before SetSelection(nullptr),
// which takes the band off its layer.
void TFormFirstEditor::EndCrop() {
  const TRect r = CropRectOf(CropLocation(), OriginalBitmap.Width(), OriginalBitmap.Height());
  CurrentSteepImage = CropBitmap(OriginalBitmap, r);
  OriginalBitmap = CurrentSteepImage;
  OriginalBitmap.DrawMode = TDrawMode::dmBlend;
  EditorLocation = r.IsEmpty() ? TFloatRect{0, 0, double(OriginalBitmap.Width()), double(OriginalBitmap.Height())}
                               : TFloatRect{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
  SetSelection(nullptr);
  // The band has let go of the layer by now, so it holds no pointer to the removed one.
  if (selection_) {
    view_->Layers().Remove(selection_);
    selection_ = nullptr;
  }
}

// Corrects here even if the timer was still waiting, since the sliders write their fields at once.
// PreviewImg must be filled before accept(), which runs done() and empties CurrentSteepImage.
void TFormFirstEditor::ApplyAndClose() {
  timer_.Stop();
  EndCrop();
  if (Brightness != 0 || Contrast != 0 || Saturation != 0)
    AdjustBCS32(&CurrentSteepImage, Brightness, Contrast, Saturation);
  PreviewImg = CurrentSteepImage;
  accept();
}

// Both accept() and reject() end here. The large working bitmaps are released, while PreviewImg,
// EditorLocation and the three correction values stay for the caller. activated_ stays true, so
// showing the same dialog again would not reload the picture.
void TFormFirstEditor::done(int r) {
  timer_.Stop();
  SetSelection(nullptr);
  view_->SetBitmap(TBitmap32());
  OriginalBitmap = TBitmap32();
  CurrentSteepImage = TBitmap32();
  QDialog::done(r);
}

}  // namespace vx
