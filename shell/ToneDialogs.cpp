/*
 * Shows the curves and levels panels and turns mouse and field input into changes of their tone
 * tools. Each panel has a tool object that exists only from FrameShow to FrameClose; the handlers
 * test for it, so input outside that span does nothing. Edits go to the tool first and are drawn
 * in TBitmapPane pictures, then copied to the shared parameters, after which the host is told to
 * save and to preview. The curves panel does this directly at the end of an edit, the levels panel
 * after a short pause. LoadStartParams has to run before the curves panel's FrameShow, which
 * builds its tool from the bitmap fetched there.
 */
#include "shell/ToneDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "effects/UiText.h"
#include "shell/Controls.h"
#include "shell/Style.h"

namespace vx {

namespace {
// The ground of the pictures' margins and of the marks.
const QColor& kToneGround = style::kWindow;
// Takes the colour's red, green and blue and forces the alpha byte to FF, so the bar ground is
// opaque whatever alpha the style colour has.
TColor32 BarFace() { return 0xFF000000u | (uint32_t(style::kPanelRaised.rgb()) & 0xFFFFFFu); }

// The position in the box is handed to the tools as the channel number, so the names must stay in
// the tools' channel order.
void FillChannels(QComboBox* box) {
  for (const char* n : uitext::tone::kChannels) box->addItem(QString::fromUtf8(n));
  box->setCurrentIndex(0);
}

}  // namespace

// --- picture control ---------------------------------------------------------------------------

TBitmapPane::TBitmapPane(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TBitmapPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kToneGround);
  if (Bitmap.Empty()) return;
  // The image only wraps the bitmap's pixels without copying them, which is enough because it is
  // drawn before the function returns. RGB32 ignores the alpha byte, so the picture shows opaque.
  const QImage img(reinterpret_cast<const uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(),
                   Bitmap.Width() * 4, QImage::Format_RGB32);
  if (Stretch)
    p.drawImage(rect().adjusted(Offset.x(), Offset.y(), -Offset.x(), -Offset.y()), img);
  else
    p.drawImage(Offset, img);
}

void TBitmapPane::mousePressEvent(QMouseEvent* e) {
  if (OnDown) OnDown(ToBitmap(e->position().toPoint()), e->button());
}
void TBitmapPane::mouseMoveEvent(QMouseEvent* e) {
  // Tracking is on, so this also comes with no button held; the flag tells the receiver which case
  // it is.
  if (OnMove) OnMove(ToBitmap(e->position().toPoint()), e->buttons() != Qt::NoButton);
}
void TBitmapPane::mouseReleaseEvent(QMouseEvent* e) {
  if (OnUp) OnUp(ToBitmap(e->position().toPoint()));
}

// --- curves ------------------------------------------------------------------------------------

TFormCurves::TFormCurves(TToneDialogHost host, QWidget* parent) : QWidget(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("FormCurves"));
  setFixedSize(285, 403);

  channel_ = new QComboBox(this);
  channel_->setObjectName(QStringLiteral("cmbbxCurvesChannel"));
  FillChannels(channel_);
  channel_->setGeometry(8, 8, 186, 26);
  resetChannel_ = new QPushButton(QString::fromUtf8(uitext::tone::kCurvesResetChannel), this);
  resetChannel_->setObjectName(QStringLiteral("sBitBtn1"));
  resetChannel_->setToolTip(QString::fromUtf8(uitext::tone::kCurvesResetChannelHint));
  resetChannel_->setGeometry(200, 8, 77, 26);

  yrange_ = new TBitmapPane(this);
  yrange_->setObjectName(QStringLiteral("img32YRange"));
  yrange_->setGeometry(6, 42, 12, 260);
  yrange_->Offset = QPoint(0, 2);
  graph_ = new TBitmapPane(this);
  graph_->setObjectName(QStringLiteral("img32Graph"));
  // 260 pixels hold the 256 pixel graph plus 2 on each side. The two range strips use the same 2
  // pixel offset along their long side, which keeps them level with the graph; a changed size or
  // offset has to be changed in all three.
  graph_->setGeometry(21, 42, 260, 260);
  graph_->Offset = QPoint(2, 2);
  graph_->setCursor(Qt::CrossCursor);
  xrange_ = new TBitmapPane(this);
  xrange_->setObjectName(QStringLiteral("img32XRange"));
  xrange_->setGeometry(21, 305, 260, 12);
  xrange_->Offset = QPoint(2, 0);

  auto* label = new QLabel(QString::fromUtf8(uitext::tone::kSmoothness), this);
  label->setObjectName(QStringLiteral("sLabel1"));
  label->setGeometry(8, 329, 170, 26);
  auto makeToggle = [this](const char* name, const QString& text, const QString& hint, int x) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setGeometry(x, 329, 44, 26);
    return b;
  };
  smooth_ = makeToggle("spdbtnSmoothCurve", QStringLiteral("∿"), QString::fromUtf8(uitext::tone::kSmoothEditing), 185);
  free_ = makeToggle("spdbtnFreeCurve", QStringLiteral("✎"), QString::fromUtf8(uitext::tone::kFreeEditing), 233);
  smooth_->setChecked(true);
  resetAll_ = new QPushButton(QString::fromUtf8(uitext::tone::kCurvesResetAll), this);
  resetAll_->setObjectName(QStringLiteral("btnCurvesResetAllChannels"));
  resetAll_->setGeometry(8, 367, 269, 28);
  // The histogram scale choice stays hidden, as the panel has always had it.
  linear_ = new QToolButton(this);
  linear_->setObjectName(QStringLiteral("spdbtnLinearHistogram"));
  linear_->setToolTip(QString::fromUtf8(uitext::tone::kLinearHistogram));
  linear_->setCheckable(true);
  linear_->setAutoExclusive(true);
  linear_->setChecked(true);
  linear_->hide();
  log_ = new QToolButton(this);
  log_->setObjectName(QStringLiteral("spdbtnLogHistogram"));
  log_->setToolTip(QString::fromUtf8(uitext::tone::kLogHistogram));
  log_->setCheckable(true);
  log_->setAutoExclusive(true);
  log_->hide();

  connect(channel_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!tool_) return;
    tool_->prty_Channel(i);
    Redraw(7);
  });
  // Switching the curve type redraws the panel but does not call Finish, so the host is not asked
  // to save or preview here.
  auto typeChanged = [this] {
    if (!tool_) return;
    tool_->prty_CurveType(free_->isChecked() ? GIMP_CURVE_FREE : GIMP_CURVE_SMOOTH);
    Redraw(5);
  };
  connect(smooth_, &QToolButton::clicked, this, typeChanged);
  connect(free_, &QToolButton::clicked, this, typeChanged);
  auto scaleChanged = [this] {
    if (!tool_) return;
    tool_->prty_Scale(log_->isChecked() ? GIMP_HISTOGRAM_SCALE_LOGARITHMIC : GIMP_HISTOGRAM_SCALE_LINEAR);
    Redraw(4);
  };
  connect(linear_, &QToolButton::clicked, this, scaleChanged);
  connect(log_, &QToolButton::clicked, this, scaleChanged);
  connect(resetChannel_, &QPushButton::clicked, this, [this] {
    if (!tool_) return;
    tool_->Curves_Current_Channel_Reset();
    Redraw(5);
    Finish();
  });
  connect(resetAll_, &QPushButton::clicked, this, [this] { ResetAllChannels(); });

  graph_->OnDown = [this](QPoint p, Qt::MouseButton) { MouseDown(p); };
  graph_->OnMove = [this](QPoint p, bool pressed) { MouseMove(p, pressed); };
  graph_->OnUp = [this](QPoint) { MouseUp(); };
}

TFormCurves::~TFormCurves() = default;

// Fetches the bitmap to work on, or an empty one when the host supplies none, and sizes the three
// pictures that Redraw draws into. It also drops the tool, so the panel stays inactive until
// FrameShow makes a new one.
void TFormCurves::LoadStartParams() {
  source_ = host_.PreviewBitmap ? host_.PreviewBitmap() : TBitmap32();
  dest_ = source_;
  graph_->Bitmap.SetSize(256, 256);
  xrange_->Bitmap.SetSize(256, 12);
  yrange_->Bitmap.SetSize(12, 256);
  for (TBitmapPane* p : {graph_, xrange_, yrange_}) p->Bitmap.Clear(0xFF000000u);
  tool_.reset();
  drawing_ = false;
}

void TFormCurves::FrameShow() {
  tool_ = std::make_unique<TGimpCurvesTool32>(source_);
  // The tool works on its own copy of the shared curves; CopyCurveParams takes the result back.
  CopyCurves(SharedCurves(), tool_->Curves());
  {
    // Blocked so that resetting the controls does not run their handlers, which would redraw for
    // every change; the single Redraw below covers them together.
    const QSignalBlocker b1(channel_), b2(linear_), b3(log_), b4(smooth_), b5(free_);
    channel_->setCurrentIndex(0);
    linear_->setChecked(true);
    smooth_->setChecked(true);
  }
  Redraw(7);
}

void TFormCurves::FrameClose() { tool_.reset(); }

void TFormCurves::CopyCurveParams() {
  if (tool_) CopyCurves(tool_->Curves(), SharedCurves());
}

// Loads the shared curves into the open panel, for a change made outside it. It does not call
// Finish, so the host is not asked to save or preview what it already has.
void TFormCurves::CopyCurveParamsFromMain() {
  if (!tool_) return;
  CopyCurves(SharedCurves(), tool_->Curves());
  {
    const QSignalBlocker b(channel_);
    channel_->setCurrentIndex(0);
  }
  // The box's signal was blocked, so its handler did not pass the channel on and the tool has to
  // be told directly.
  tool_->prty_Channel(0);
  Redraw(7);
}

void TFormCurves::ResetAllChannels() {
  if (!tool_) return;
  tool_->Curves_All_Channel_Reset();
  Redraw(5);
  Finish();
}

void TFormCurves::Redraw(int flags) {
  if (!tool_) return;
  tool_->curves_update(flags, &graph_->Bitmap, &xrange_->Bitmap, &yrange_->Bitmap);
  graph_->Changed();
  xrange_->Changed();
  yrange_->Changed();
}

// Starts an edit at the pressed place. On a smooth curve f_grab_point holds the point that
// CurvesSmoothPress picked, on a free curve the x last drawn at; MouseMove relies on the same
// distinction.
void TFormCurves::MouseDown(QPoint P) {
  if (!tool_) return;
  const int ch = tool_->prty_Channel();
  if (ch < 0 || ch >= kCurveChannels) return;
  const TCurvePoint p = CurvesGraphPoint(P.x(), P.y(), graph_->Bitmap.Width(), graph_->Bitmap.Height());
  TCurves& c = tool_->Curves();
  if (c.curve_type[ch] == GIMP_CURVE_SMOOTH) {
    tool_->f_grab_point = CurvesSmoothPress(c, ch, p, limits_);
    tool_->f_leftmost = limits_.leftmost;
    tool_->f_rightmost = limits_.rightmost;
  } else {
    CurvesFreePress(c, ch, p);
    tool_->f_grab_point = p.x;
    tool_->f_last = p.y;
  }
  last_ = p;
  // The curve has to be recalculated from the changed points before Redraw shows it.
  curves_calculate_curve(c, ch);
  Redraw(5);
  // Set only after the checks above have passed, so a press on an invalid channel begins no drag.
  drawing_ = true;
}

void TFormCurves::MouseMove(QPoint P, bool) {
  if (!tool_) return;
  const int ch = tool_->prty_Channel();
  if (ch < 0 || ch >= kCurveChannels) return;
  const TCurvePoint p = CurvesGraphPoint(P.x(), P.y(), graph_->Bitmap.Width(), graph_->Bitmap.Height());
  TCurves& c = tool_->Curves();
  const bool smooth = c.curve_type[ch] == GIMP_CURVE_SMOOTH;
  if (!drawing_) {
    if (smooth && tool_->f_grab_point == -1)
      graph_->setCursor(CurvesSlotFree(c, ch, CurvesClosestPoint(c, ch, p.x)) ? Qt::SizeAllCursor : Qt::CrossCursor);
    return;
  }
  if (smooth) {
    // After a drag step has returned -1 there is nothing left to move, and further moves are
    // ignored until the next press.
    if (tool_->f_grab_point == -1) return;
    tool_->f_grab_point = CurvesSmoothDrag(c, ch, tool_->f_grab_point, limits_, p);
    curves_calculate_curve(c, ch);
  } else {
    if (tool_->f_grab_point == -1) return;
    // The helper gets the previous place and the new one, so a fast drag is drawn as a stretch and
    // not as single spots: with events at x = 100 and x = 108 it receives both ends, and the next
    // stretch begins at 108.
    CurvesFreeDrag(c, ch, TCurvePoint{tool_->f_grab_point, tool_->f_last}, p);
    tool_->f_grab_point = p.x;
    tool_->f_last = p.y;
  }
  last_ = p;
  Redraw(5);
}

void TFormCurves::MouseUp() {
  if (!tool_ || !drawing_) return;
  drawing_ = false;
  graph_->setCursor(Qt::CrossCursor);
  // Back to "nothing grabbed", the state the hover branch of MouseMove tests for.
  tool_->f_grab_point = -1;
  Finish();
}

// Completes an edit: shows the curves on the panel's own bitmap at once, then stores them and
// tells the host. It runs once per edit and not per mouse move, because it maps the whole bitmap
// and starts a preview.
void TFormCurves::Finish() {
  if (!tool_) return;
  if (!source_.Empty()) {
    tool_->gimp_curves_tool_map(dest_);
    if (host_.ShowInPreview) host_.ShowInPreview(dest_);
  }
  // Has to come before the two host calls: they are handed no curves, and until here the shared
  // ones still hold the values from before the edit.
  CopyCurveParams();
  if (host_.SaveCurrentParam) host_.SaveCurrentParam();
  if (host_.DoPreview) host_.DoPreview();
}

// --- levels ------------------------------------------------------------------------------------

TFormLevels::TFormLevels(TToneDialogHost host, QWidget* parent) : QWidget(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("FormLevels"));
  setFixedSize(281, 327);

  auto* lc = new QLabel(QString::fromUtf8(uitext::tone::kChannel), this);
  lc->setObjectName(QStringLiteral("LabelChannel"));
  lc->setGeometry(8, 8, 50, 26);
  channel_ = new QComboBox(this);
  channel_->setObjectName(QStringLiteral("ComboBoxChannel"));
  FillChannels(channel_);
  channel_->setGeometry(58, 8, 92, 26);
  resetChannel_ = new QPushButton(QString::fromUtf8(uitext::tone::kLevelsResetChannel), this);
  resetChannel_->setObjectName(QStringLiteral("ButtonResetChannel"));
  resetChannel_->setGeometry(156, 8, 117, 26);

  auto* li = new QLabel(QString::fromUtf8(uitext::tone::kInputLevels), this);
  li->setObjectName(QStringLiteral("LabelInputLevels"));
  li->setGeometry(8, 40, 200, 18);
  histogram_ = new TBitmapPane(this);
  histogram_->setObjectName(QStringLiteral("ImageHistogram"));
  histogram_->setGeometry(8, 60, 265, 86);
  histogram_->Offset = QPoint(5, 4);
  histogram_->Stretch = true;
  inputBar_ = new TBitmapPane(this);
  inputBar_->setObjectName(QStringLiteral("ImageInputBar"));
  inputBar_->setGeometry(13, 148, 255, 22);
  auto makeEdit = [this](const char* name, int x, int y) {
    auto* e = new TsQsSpinEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->SetMinValue(0);
    e->SetMaxValue(255);
    e->setGeometry(x, y, 62, 24);
    return e;
  };
  lowIn_ = makeEdit("EditLowInput", 10, 174);
  gamma_ = new TsQsDecimalSpinEdit(this);
  gamma_->setObjectName(QStringLiteral("EditGammaValue"));
  gamma_->SetIncrement(0.1);
  gamma_->SetDecimalPlaces(2);
  gamma_->SetMinValue(kLevelsGammaMin);
  gamma_->SetMaxValue(kLevelsGammaMax);
  gamma_->setGeometry(108, 174, 66, 24);
  highIn_ = makeEdit("EditHighInput", 209, 174);

  auto* lo = new QLabel(QString::fromUtf8(uitext::tone::kOutputLevels), this);
  lo->setObjectName(QStringLiteral("LabelOutputLevels"));
  lo->setGeometry(8, 206, 200, 18);
  outputBar_ = new TBitmapPane(this);
  outputBar_->setObjectName(QStringLiteral("ImageOutputBar"));
  outputBar_->setGeometry(10, 226, 260, 22);
  lowOut_ = makeEdit("EditLowOutput", 10, 252);
  highOut_ = makeEdit("EditHighOutput", 209, 252);

  resetAll_ = new QPushButton(QString::fromUtf8(uitext::tone::kLevelsResetAll), this);
  resetAll_->setObjectName(QStringLiteral("ButtonAllReset"));
  resetAll_->setGeometry(8, 291, 130, 28);
  auto_ = new QPushButton(QString::fromUtf8(uitext::tone::kAuto), this);
  auto_->setObjectName(QStringLiteral("ButtonAuto"));
  auto_->setGeometry(143, 291, 130, 28);

  timer_.setObjectName(QStringLiteral("TimerUpdateImage"));
  timer_.setSingleShot(true);
  timer_.setInterval(100);
  // Changed restarts this timer, so a run of changes leads to one save and one preview: changes at
  // 0, 40 and 80 ms fire once, at about 180 ms. The shared levels are filled first, as the host
  // calls carry no values.
  connect(&timer_, &QTimer::timeout, this, [this] {
    timer_.stop();
    if (tool_) SharedLevels().Assign(*tool_);
    if (host_.SaveCurrentParam) host_.SaveCurrentParam();
    if (host_.DoPreview) host_.DoPreview();
  });

  // The numbers name the field for EditChanged: 0 to 2 are the input side with gamma in the
  // middle, 3 and 4 the output side.
  connect(lowIn_, &TsBaseSpinEdit::changed, this, [this] { EditChanged(0); });
  connect(gamma_, &TsBaseSpinEdit::changed, this, [this] { EditChanged(1); });
  connect(highIn_, &TsBaseSpinEdit::changed, this, [this] { EditChanged(2); });
  connect(lowOut_, &TsBaseSpinEdit::changed, this, [this] { EditChanged(3); });
  connect(highOut_, &TsBaseSpinEdit::changed, this, [this] { EditChanged(4); });
  connect(channel_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!tool_) return;
    tool_->prty_Channel(i);
    // Changing the channel alters what is shown but no level, so this does not go through Changed
    // and starts no preview.
    UpdateLevels(levelsflag::kAll);
    ShowHistogram();
  });
  connect(resetChannel_, &QPushButton::clicked, this, [this] {
    if (!tool_) return;
    tool_->gimp_levels_channel_reset();
    Changed(levelsflag::kAll);
  });
  connect(resetAll_, &QPushButton::clicked, this, [this] {
    if (!tool_) return;
    tool_->gimp_levels_tool_reset();
    Changed(levelsflag::kAll);
  });
  connect(auto_, &QPushButton::clicked, this, [this] {
    if (!tool_) return;
    tool_->gimp_levels_stretch(hist_.get());
    Changed(levelsflag::kAll);
  });
  inputBar_->OnDown = [this](QPoint p, Qt::MouseButton) { BarDown(true, p); };
  inputBar_->OnMove = [this](QPoint p, bool) { BarMove(true, p); };
  inputBar_->OnUp = [this](QPoint) { BarUp(); };
  outputBar_->OnDown = [this](QPoint p, Qt::MouseButton) { BarDown(false, p); };
  outputBar_->OnMove = [this](QPoint p, bool) { BarMove(false, p); };
  outputBar_->OnUp = [this](QPoint) { BarUp(); };
}

TFormLevels::~TFormLevels() = default;

void TFormLevels::FrameCreate() {
  tool_.reset();
  colorBar_.reset();
  hist_.reset();
  drawing_ = false;
  canChange_ = true;
  inputColorBar_ = TBitmap32();
  outputColorBar_ = TBitmap32();
  // The tool is already gone here, so a change signal from the field is ignored by EditChanged.
  gamma_->SetValue(1.0);
}

void TFormLevels::FrameShow() {
  const TBitmap32 copy = host_.PreviewBitmap ? host_.PreviewBitmap() : TBitmap32();
  // These sizes come first because the colour bars and the histogram map below are derived from
  // them.
  inputBar_->Bitmap.SetSize(inputBar_->width(), 20);
  outputBar_->Bitmap.SetSize(outputBar_->width(), 20);
  // The subtracted 10 and 8 are twice the pane's offset of (5, 4), so the picture fills the
  // stretched area of 255 x 78 one to one.
  histogram_->Bitmap.SetSize(histogram_->width() - 10, histogram_->height() - 8);
  // Three pixels stay free at either end, so a mark at the very end of the scale still has room;
  // an input bar 255 wide has a gradient 249 wide.
  inputColorBar_.SetSize(inputBar_->Bitmap.Width() - 6, 12);
  outputColorBar_.SetSize(outputBar_->Bitmap.Width() - 6, 12);
  inputColorBar_.DrawMode = TDrawMode::dmOpaque;
  outputColorBar_.DrawMode = TDrawMode::dmOpaque;
  {
    const QSignalBlocker b(channel_);
    channel_->setCurrentIndex(0);
  }
  tool_ = std::make_unique<TGimpLevelsTool32>(copy);
  colorBar_ = std::make_unique<TGimpColorBar32>();
  hist_ = std::make_unique<TGimpHistogram32>();
  hist_->prty_LineColor(0xFF000000u | (uint32_t(style::kTextSoft.rgb()) & 0xFFFFFFu));
  hist_->prty_BackgroundColor(0xFF000000u | (uint32_t(style::kPanelDark.rgb()) & 0xFFFFFFu));
  hist_->prty_scale(GIMP_HISTOGRAM_SCALE_LOGARITHMIC);
  hist_->prty_HistogramMap().SetSize(histogram_->Bitmap.Width(), histogram_->Bitmap.Height());
  // The counts must be there before ShowHistogram draws them, and the Auto button uses the same
  // histogram later.
  hist_->gimp_histogram_calculate(copy);
  ShowHistogram();
  UpdateLevels(levelsflag::kAll);
}

void TFormLevels::FrameClose() {
  // Stopped first, because a late timeout would still call the host to save and preview after the
  // panel has closed.
  timer_.stop();
  tool_.reset();
  colorBar_.reset();
  hist_.reset();
}

void TFormLevels::ShowHistogram() {
  if (!hist_ || !tool_) return;
  hist_->gimp_histogram_view_expose(tool_->prty_Channel());
  histogram_->Bitmap = hist_->prty_HistogramMap();
  histogram_->Changed();
}

// Brings the fields and bars into line with the tool; the flags choose which parts. It neither
// stores the levels nor starts the timer, so it can be called during a drag.
void TFormLevels::UpdateLevels(int flags) {
  using namespace levelsflag;
  if (!tool_) return;
  // The input bar below is drawn from these tables, so they have to be recalculated first.
  tool_->gimp_levels_calculate_transfers();
  // While this is false EditChanged ignores the fields' signals; otherwise setting a field here
  // would count as user input, write back to the tool and call this function again.
  canChange_ = false;
  if (flags & kLowInput) lowIn_->SetValue(tool_->prty_Levels_Low_Input());
  if (flags & kGamma) gamma_->SetValue(tool_->prty_Levels_Gamma());
  if (flags & kHighInput) highIn_->SetValue(tool_->prty_Levels_High_Input());
  if (flags & kLowOutput) lowOut_->SetValue(tool_->prty_Levels_Low_Output());
  if (flags & kHighOutput) highOut_->SetValue(tool_->prty_Levels_High_Output());
  canChange_ = true;
  const int ch = tool_->prty_Channel();
  colorBar_->prty_Channel(ch);
  const TLevels& lv = tool_->Levels();
  if (flags & kInputBar) {
    // This wipes the whole picture including the rows of the marks, so a caller that passes
    // kInputBar needs kInputMarks too.
    inputBar_->Bitmap.Clear(BarFace());
    // Channels 1 to 3 show each colour through its own table; any other valid channel uses its
    // single table for all three.
    if (ch >= 1 && ch <= 3)
      colorBar_->gimp_color_bar_set_buffers(lv.f_input[1].data(), lv.f_input[2].data(), lv.f_input[3].data());
    else if (ch >= 0 && ch < TLevels::kChannels) {
      const uint8_t* t = lv.f_input[size_t(ch)].data();
      colorBar_->gimp_color_bar_set_buffers(t, t, t);
    }
    colorBar_->gimp_color_bar_expose(inputColorBar_);
    inputBar_->Bitmap.Draw(3, 0, inputColorBar_);
  }
  if (flags & kOutputBar) {
    outputBar_->Bitmap.Clear(BarFace());
    colorBar_->prty_Half_Process(false);
    colorBar_->prty_Channel(ch);
    colorBar_->gimp_color_bar_expose(outputColorBar_);
    outputBar_->Bitmap.Draw(3, 0, outputColorBar_);
  }
  if (flags & kInputMarks) {
    TBitmap32& b = inputBar_->Bitmap;
    // Clears only from row 12 down, where the old marks are; the 12 rows of gradient above stay as
    // they are.
    b.FillRect(TRect{0, 12, b.Width(), b.Height()}, BarFace());
    tool_->levels_input_area_expose(b, 3);
  }
  if (flags & kOutputMarks) {
    TBitmap32& b = outputBar_->Bitmap;
    b.FillRect(TRect{0, 12, b.Width(), b.Height()}, BarFace());
    tool_->levels_output_area_expose(b, 3);
  }
  inputBar_->Changed();
  outputBar_->Changed();
}

void TFormLevels::Changed(int flags) {
  UpdateLevels(flags);
  timer_.start();
}

void TFormLevels::EditChanged(int which) {
  // Lets through only input by the user while the panel is open.
  if (!canChange_ || !tool_) return;
  TLevelsChannel ch = LevelsChannelOf(*tool_);
  if (which == 1) {
    const double g = gamma_->Value();
    // A value outside the field's range, as can occur halfway through typing, is left alone and
    // the tool keeps its last good one.
    if (g < gamma_->MinValue() || g > gamma_->MaxValue()) return;
    ch.gamma = g;
  } else {
    TsQsSpinEdit* e = which == 0 ? lowIn_ : which == 2 ? highIn_ : which == 3 ? lowOut_ : highOut_;
    const int v = e->Value();
    if (v < e->MinValue() || v > e->MaxValue()) return;
    (which == 0 ? ch.lowInput : which == 2 ? ch.highInput : which == 3 ? ch.lowOutput : ch.highOutput) = v;
  }
  // The channel was read whole and is written back whole, so the four values not edited keep their
  // settings.
  SetLevelsChannel(*tool_, ch);
  Changed(which <= 2 ? levelsflag::kInput : levelsflag::kOutputMarks);
}

void TFormLevels::BarDown(bool input, QPoint p) {
  if (!tool_) return;
  const auto& pos = tool_->SliderPos();
  // The marks share one position list: three for the input bar from index 0, two for the output
  // bar from index 3. The choice is made once per press, so the drag keeps its mark even when it
  // comes close to another.
  mark_ = input ? LevelsNearestMark(pos, 0, 3, p.x()) : LevelsNearestMark(pos, 3, 2, p.x());
  drawing_ = true;
  // Moves the mark to the pointer at once, so a plain click works without any mouse move.
  DragTo(p.x(), input);
}

void TFormLevels::BarMove(bool input, QPoint p) {
  // Moves also arrive with no button held; drawing_ is what tells a drag from hovering.
  if (drawing_) DragTo(p.x(), input);
}

void TFormLevels::DragTo(int X, bool input) {
  if (!tool_) return;
  TLevelsChannel ch = LevelsChannelOf(*tool_);
  const int width = input ? inputBar_->width() : outputBar_->width();
  // False means there is nothing to apply, so the tool and the pictures are left untouched.
  if (!LevelsDragMark(ch, mark_, X, width, tool_->SliderPos())) return;
  SetLevelsChannel(*tool_, ch);
  // Calls UpdateLevels and not Changed, so the fields and marks follow the pointer while the save
  // and preview wait for BarUp.
  UpdateLevels(input ? levelsflag::kInput : levelsflag::kOutputMarks);
}

void TFormLevels::BarUp() {
  // A release without a press that began a drag must not start a save and preview.
  if (!drawing_) return;
  drawing_ = false;
  Changed(levelsflag::kAll);
}

}  // namespace vx
