/*
 * Builds the preset editor's controls and carries values between them and the effect list supplied
 * by the host. An edit of a page control goes into values_, and Changed decides how soon
 * SaveCurrentParam rebuilds the effect at oldSelectedIDX_ from those values. In the other
 * direction EffectParamsToForm fills values_ from an effect and runs loaders_, the closures the
 * builders registered to refresh their controls. While editControlParams_ is set nothing is
 * stored. Pending slider edits must be flushed before the selection is taken over, because
 * oldSelectedIDX_, not the list's current row, names the effect that is written.
 */
#include "shell/EditPreset.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "platform/ScopeExit.h"
#include "shell/Controls.h"
#include "shell/CurvesLevelsRules.h"
#include "shell/EditorDialogs.h"
#include "shell/GalleryRules.h"
#include "shell/Style.h"
#include "shell/ThumbnailGrid.h"
#include "shell/ToneDialogs.h"

namespace vx {

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
template <size_t N>
std::vector<QString> Texts(const std::array<const char*, N>& names) {
  std::vector<QString> out;
  for (const char* n : names) out.push_back(U(n));
  return out;
}
// Red sits in the lowest byte and blue in the third, the reverse of QRgb: 0x0000FF gives
// QColor(255, 0, 0). The top byte is ignored.
QColor FromWin(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Packs in the same order and leaves the top byte zero, so alpha is lost: (234, 26, 26) becomes
// 0x1A1AEA.
int32_t ToWin(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The list's rows: light ground when selected, the state mark at the left
// (on: a filled circle, off: a ring), the name from x + 29.
class TAppliedEffectsDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const bool selected = o.state & QStyle::State_Selected;
    const QColor light(180, 189, 204), dark(30, 30, 30);
    // The view paints its rows with one painter, so the pen, brush, font and render hint set below
    // have to be undone by the restore at the end.
    p->save();
    p->fillRect(o.rect, selected ? light : dark);
    p->setRenderHint(QPainter::Antialiasing);
    const bool on = i.data(Qt::UserRole).toBool();
    // The 14-pixel mark covers x 5 to 18 of the row, inside the band of 4 to 20 in which ListClick
    // switches the effect on or off. Moving one means moving the other.
    const QRect mark(o.rect.left() + 5, o.rect.center().y() - 7, 14, 14);
    p->setPen(QPen(on ? style::kAccent : (selected ? dark : light), 2));
    p->setBrush(on ? QBrush(style::kAccent) : Qt::NoBrush);
    p->drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (on) {
      p->setPen(QPen(style::kTextBright, 2));
      p->drawLine(mark.left() + 4, mark.center().y(), mark.center().x() - 1, mark.bottom() - 4);
      p->drawLine(mark.center().x() - 1, mark.bottom() - 4, mark.right() - 3, mark.top() + 4);
    }
    QFont f = o.font;
    f.setPointSize(10);
    p->setFont(f);
    p->setPen(selected ? dark : light);
    const QRect r = o.rect.adjusted(29, 3, -4, 0);
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width()));
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    // The width is left to the base class; the height is fixed at 24 so that the 14-pixel mark
    // fits whatever the font asks for.
    return QSize(QStyledItemDelegate::sizeHint(o, i).width(), 24);
  }
};

QPixmap Swatch(const QColor& c, int size = 16) {
  QPixmap pm(size, size);
  pm.fill(c);
  QPainter p(&pm);
  p.setPen(style::kBorder);
  // A one-pixel outline drawn by drawRect covers one pixel more than the given width and height,
  // so size - 1 keeps the right and bottom edges inside the pixmap.
  p.drawRect(0, 0, size - 1, size - 1);
  return pm;
}

QPixmap CustomColorIcon(int size = 16) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor cs[] = {QColor(234, 26, 26), QColor(25, 201, 25), QColor(29, 53, 234), QColor(249, 227, 29)};
  for (int k = 0; k < 4; ++k) {
    p.setBrush(cs[k]);
    p.setPen(Qt::NoPen);
    // Qt counts pie angles in sixteenths of a degree: each quarter spans 90 * 16 = 1440, and k = 2
    // starts at 2880, which is 180 degrees.
    p.drawPie(QRect(0, 0, size, size), k * 90 * 16, 90 * 16);
  }
  return pm;
}

// The toning gradient of the chosen style and colours.
class TGradientView : public QWidget {
 public:
  TGradientView(const TEffectFormValues& v, QWidget* parent) : QWidget(parent), v_(v) { setFixedHeight(36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A temporary effect object draws the strip from the current form values, so the list's own
    // effect is not touched. The style combo counts from 0 and the effect is given the index plus
    // one: the first style is passed as 1.
    TToning_Effect t;
    t.GradientType = v_.ToningStyleIndex + 1;
    t.ColorGR1 = v_.ToningGrad1;
    t.ColorGR2 = v_.ToningGrad2;
    TBitmap32 bmp;
    t.DrawGradient(bmp);
    QPainter p(this);
    p.fillRect(rect(), style::kPanelDark);
    if (!bmp.Empty()) {
      // The QImage wraps the bitmap's memory without copying it, so it must not outlive bmp; both
      // end with this block of painting.
      const QImage img(reinterpret_cast<const uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(), bmp.Width() * 4,
                       QImage::Format_RGB32);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(rect().adjusted(1, 1, -1, -1), img);
    }
    p.setPen(style::kBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  // A reference, not a copy: after a change in the form's values an update() is enough to show it.
  // The values must stay alive for as long as the view can be painted.
  const TEffectFormValues& v_;
};
}  // namespace


// --- construction ------------------------------------------------------------------------------

TFormEditPreset::TFormEditPreset(TEditPresetHost host, QWidget* parent)
    : QWidget(parent),
      host_(std::move(host)),
      timerApply_(delay::kEditorApplyMs, this),
      timerColor_(delay::kColorCorrectionMs, this) {
  setObjectName(QStringLiteral("FormEditPreset"));
  setWindowTitle(QString::fromUtf8(uitext::editor::kTitle));
  // BuildShared creates pages_, the stack that NewPage adds to, so it has to run before
  // BuildPages.
  BuildShared();
  BuildPages();
  pages_->setCurrentIndex(0);
  // Changed restarts this timer on slider edits, which gathers the quick steps of a drag into one
  // store and one preview. FlushPendingStore does the same work early when the selection is about
  // to be taken over.
  timerApply_.SetAction([this] {
    SaveCurrentParam();
    if (host_.DoPreview) host_.DoPreview();
  });
  // The colour timer runs after colour-correction edits only: a run right
  // after creation would store the shown effect through the sliders, which
  // round some stored values, and so rewrite a preset merely opened.
  timerColor_.SetAction([this] {
    // A flag already set means that another change is under way; this run is then dropped, not
    // postponed. Without a flag from the host a local one takes its place, so the code below needs
    // no second test.
    if (host_.ChangeParams && *host_.ChangeParams) return;
    bool dummy = false;
    bool& cp = host_.ChangeParams ? *host_.ChangeParams : dummy;
    cp = true;
    SaveCurrentParam();
    cp = false;
    if (host_.DoPreview) host_.DoPreview();
  });
}

TFormEditPreset::~TFormEditPreset() = default;

void TFormEditPreset::BuildShared() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  auto title = [this](const char* text, const char* name) {
    auto* l = new QLabel(U(text), this);
    l->setObjectName(QString::fromLatin1(name));
    l->setFixedHeight(26);
    l->setContentsMargins(10, 0, 0, 0);
    l->setStyleSheet(QStringLiteral("background-color: %1; color: %2; font-weight: 600;")
                         .arg(style::kPanelRaised.name(), style::kText.name()));
    return l;
  };
  titleEffects_ = title(uitext::editor::kEffects, "LabelEffects");
  col->addWidget(titleEffects_);
  panelList_ = new QWidget(this);
  panelList_->setObjectName(QStringLiteral("PanelEffectsList"));
  panelList_->setFixedHeight(168);
  auto* row = new QHBoxLayout(panelList_);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(6);
  list_ = new QListWidget(panelList_);
  list_->setObjectName(QStringLiteral("ListBoxApplyedEffects"));
  // setItemDelegate does not take ownership, so the list is made the delegate's parent and deletes
  // it.
  list_->setItemDelegate(new TAppliedEffectsDelegate(list_));
  // Mouse events of a list arrive at its viewport, not at the list widget. eventFilter needs the
  // release position from there to tell a click on the state mark from one on the name.
  list_->viewport()->installEventFilter(this);
  list_->setStyleSheet(QStringLiteral("QListWidget { background-color: #1E1E1E; }"));
  row->addWidget(list_, 1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(4);
  auto button = [this, buttons](const char* name, const char* text, const char* hint) {
    auto* b = new QPushButton(U(text), panelList_);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(U(hint));
    b->setFixedSize(34, 30);
    buttons->addWidget(b);
    return b;
  };
  btnAdd_ = button("BtnAddEffect", "+", uitext::editor::kAddEffect);
  btnDelete_ = button("BtnDeleteEffectApply", "−", uitext::editor::kDeleteEffect);
  btnUp_ = button("BtnPresetItemUp", "▲", uitext::editor::kMoveEffectUp);
  btnDown_ = button("BtnPresetItemDown", "▼", uitext::editor::kMoveEffectDown);
  buttons->addStretch(1);
  row->addLayout(buttons);
  col->addWidget(panelList_);
  titleSettings_ = title(uitext::editor::kEffectSettings, "LabelEffectSettings");
  col->addWidget(titleSettings_);

  panelAlpha_ = new QWidget(this);
  panelAlpha_->setObjectName(QStringLiteral("PanelCurrentAlpha"));
  auto* a = new QVBoxLayout(panelAlpha_);
  a->setContentsMargins(10, 4, 10, 4);
  a->setSpacing(2);
  auto* alphaLabel = new QLabel(QString::fromUtf8(uitext::editor::kStrength), panelAlpha_);
  alpha_ = new QSlider(Qt::Horizontal, panelAlpha_);
  alpha_->setObjectName(QStringLiteral("TrackBarCurrentAlpha"));
  alpha_->setRange(sliders::kCurrentAlpha.Min, sliders::kCurrentAlpha.Max);
  alpha_->setValue(sliders::kCurrentAlpha.Initial);
  a->addWidget(alphaLabel);
  a->addWidget(alpha_);
  panelAlpha_->setFixedHeight(50);
  col->addWidget(panelAlpha_);
  // The strength and blend controls lie outside the pages and register no loader.
  // EffectParamsToForm sets them itself, with their signals blocked.
  connect(alpha_, &QSlider::valueChanged, this, [this](int v) {
    values_.CurrentAlpha = v;
    Changed(TApply::Slider);
  });
  // The release counts as an edit too, so the store comes a full delay after the handle is let go.
  connect(alpha_, &QSlider::sliderReleased, this, [this] { Changed(TApply::Slider); });

  panelBlend_ = new QWidget(this);
  panelBlend_->setObjectName(QStringLiteral("PanelBlendMode"));
  auto* b = new QHBoxLayout(panelBlend_);
  b->setContentsMargins(10, 2, 10, 4);
  b->addWidget(new QLabel(QString::fromUtf8(uitext::editor::kBlendMode), panelBlend_));
  blend_ = new QComboBox(panelBlend_);
  blend_->setObjectName(QStringLiteral("ComboBoxBlendingMode"));
  blend_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  blend_->setMinimumContentsLength(8);
  for (const char* n : kBlendOperationNames) blend_->addItem(U(n));
  blend_->setCurrentIndex(0);
  blend_->view()->setMinimumWidth(260);
  b->addWidget(blend_, 1);
  panelBlend_->setFixedHeight(34);
  col->addWidget(panelBlend_);
  connect(blend_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Unlike the strength slider, a blend choice is a single step, so it is stored and previewed
    // at once.
    values_.BlendIndex = i;
    Changed(TApply::Now);
  });

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollBoxParams"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent on purpose of ownership: setWidget below hands the stack to the
  // scroll area, which deletes it.
  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("PageControlEffectsParams"));
  scroll_->setWidget(pages_);
  col->addWidget(scroll_, 1);

  connect(btnAdd_, &QPushButton::clicked, this, [this] { BtnAddEffectClick(); });
  connect(btnDelete_, &QPushButton::clicked, this, [this] { BtnDeleteEffectApplyClick(); });
  connect(btnUp_, &QPushButton::clicked, this, [this] { BtnPresetItemUpClick(); });
  connect(btnDown_, &QPushButton::clicked, this, [this] { BtnPresetItemDownClick(); });
  // Puts the state of an empty list in place: without a row, the delete, up and down buttons are
  // disabled and the strength and blend panels hidden.
  UpdateBtns();
}

// --- page building helpers ---------------------------------------------------------------------

QVBoxLayout* TFormEditPreset::NewPage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  auto* l = new QVBoxLayout(page);
  // The same side margins as the strength and blend rows above the pages.
  l->setContentsMargins(10, 8, 10, 8);
  l->setSpacing(4);
  // A page's number is the position of its NewPage call. ShowEffPage hands the number from
  // EffectPageOf straight to setCurrentIndex, so a page inserted in the middle would shift those
  // after it and show the wrong controls.
  pages_->addWidget(page);
  return l;
}

// Decides when an edit already written to values_ reaches the effect. Slider waits for the apply
// timer; Now stores and previews at once; NowParamTimer stores at once and leaves the rest to the
// host's timer; Color stores at once, and the colour timer then stores again and previews. While
// controls are being loaded the call does nothing, so showing an effect cannot rewrite it.
void TFormEditPreset::Changed(TApply how) {
  if (editControlParams_) return;
  switch (how) {
    case TApply::Slider: timerApply_.Restart(); break;
    case TApply::Now:
      SaveCurrentParam();
      if (host_.DoPreview) host_.DoPreview();
      break;
    case TApply::NowParamTimer:
      SaveCurrentParam();
      if (host_.RestartParamTimer) host_.RestartParamTimer();
      break;
    case TApply::Color:
      SaveCurrentParam();
      timerColor_.Restart();
      break;
  }
}

// Builds a captioned slider bound to one int of values_ through a member pointer. A move updates
// the number label, then the field, then calls Changed, which may read the field immediately; the
// loader registered below goes the opposite way.
QSlider* TFormEditPreset::AddSlider(QVBoxLayout* page, const char* name, const char* caption,
                                    const TSliderRange& range, int TEffectFormValues::*field, TApply how) {
  auto* head = new QHBoxLayout;
  auto* label = new QLabel(U(caption));
  auto* value = new QLabel(QString::number(range.Initial));
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setStyleSheet(QStringLiteral("color: %1").arg(style::kTextSoft.name()));
  head->addWidget(label);
  head->addWidget(value);
  auto* s = new QSlider(Qt::Horizontal);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(range.Min, range.Max);
  s->setValue(range.Initial);
  page->addLayout(head);
  page->addWidget(s);
  label->setBuddy(s);
  connect(s, &QSlider::valueChanged, this, [this, value, field, how](int v) {
    value->setText(QString::number(v));
    values_.*field = v;
    Changed(how);
  });
  connect(s, &QSlider::sliderReleased, this, [this, how] {
    // The delayed mode alone needs a push on release; the other modes have already stored at the
    // last value change.
    if (how == TApply::Slider) Changed(how);
  });
  connect(s, &QWidget::destroyed, label, [] {});
  // The two labels hang on the slider as properties, so eventFilter can grey them along with it
  // and the vignette page can hide them, without a member for each label.
  s->setProperty("valueLabel", QVariant::fromValue(static_cast<QObject*>(value)));
  // With signals blocked the handler above does not run, so the label is set by hand. It is read
  // back from the slider, which clamps to its range: a stored 150 under a maximum of 100 shows
  // 100, while values_ keeps 150 until the slider is moved.
  loaders_.push_back([this, s, value, field] {
    const QSignalBlocker b(s);
    s->setValue(values_.*field);
    value->setText(QString::number(s->value()));
  });
  // The label follows the slider's enabled state.
  s->installEventFilter(this);
  s->setProperty("captionLabel", QVariant::fromValue(static_cast<QObject*>(label)));
  return s;
}

QButtonGroup* TFormEditPreset::AddRadios(QVBoxLayout* page, const char* caption, std::span<const char* const> names,
                                         int TEffectFormValues::*field, TApply how) {
  if (caption) page->addWidget(new QLabel(U(caption)));
  auto* row = new QHBoxLayout;
  // Radio buttons with a common parent exclude each other by default. One group per row keeps rows
  // apart, so the horizontal and vertical choices made by AddAlignment stay independent.
  auto* group = new QButtonGroup(this);
  int id = 0;
  for (const char* n : names) {
    auto* r = new QRadioButton(U(n));
    // Ids count up from 0 in the order of the names and are stored as they are, so the order of
    // the names fixes the meaning of the stored values.
    group->addButton(r, id++);
    row->addWidget(r);
  }
  row->addStretch(1);
  page->addLayout(row);
  // idClicked comes from user clicks, not from setChecked, so refreshing the buttons does not come
  // back as an edit.
  connect(group, &QButtonGroup::idClicked, this, [this, field, how](int i) {
    values_.*field = i;
    Changed(how);
  });
  loaders_.push_back([this, group, field] {
    const QSignalBlocker b(group);
    // A value without a matching button gives null here; the buttons then stay as they were and
    // the stored value is not altered.
    if (QAbstractButton* btn = group->button(values_.*field)) btn->setChecked(true);
  });
  return group;
}

QCheckBox* TFormEditPreset::AddCheck(QVBoxLayout* page, const char* name, const char* text,
                                     bool TEffectFormValues::*field, TApply how) {
  auto* c = new QCheckBox(U(text));
  c->setObjectName(QString::fromLatin1(name));
  page->addWidget(c);
  connect(c, &QCheckBox::toggled, this, [this, field, how](bool on) {
    values_.*field = on;
    // Done before Changed, so controls that depend on the box are already enabled or disabled when
    // the store and preview run.
    UpdatePageStates();
    Changed(how);
  });
  loaders_.push_back([this, c, field] {
    const QSignalBlocker b(c);
    c->setChecked(values_.*field);
  });
  return c;
}

QComboBox* TFormEditPreset::AddCombo(QVBoxLayout* page, const char* name, const char* caption,
                                     const std::vector<QString>& items, int TEffectFormValues::*field, TApply how) {
  auto* row = new QHBoxLayout;
  if (caption) row->addWidget(new QLabel(U(caption)));
  auto* c = new QComboBox;
  c->setObjectName(QString::fromLatin1(name));
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(8);
  for (const QString& i : items) c->addItem(i);
  c->setCurrentIndex(0);
  row->addWidget(c, 1);
  page->addLayout(row);
  // Connected only after the items are in: the first addItem moves the index from -1 to 0, and the
  // handler would then run UpdatePageStates during construction, when controls of later pages do
  // not exist yet.
  connect(c, &QComboBox::currentIndexChanged, this, [this, field, how](int i) {
    values_.*field = i;
    UpdatePageStates();
    Changed(how);
  });
  loaders_.push_back([this, c, field] {
    const QSignalBlocker b(c);
    // An index outside the list, such as -1, is skipped: the combo goes on showing its present
    // item and values_ keeps the index.
    if (values_.*field >= 0 && values_.*field < c->count()) c->setCurrentIndex(values_.*field);
  });
  return c;
}

QComboBox* TFormEditPreset::AddBlendCombo(QVBoxLayout* page, const char* name, const char* caption,
                                          int TEffectFormValues::*field) {
  std::vector<QString> names;
  for (const char* n : kBlendOperationNames) names.push_back(U(n));
  QComboBox* c = AddCombo(page, name, caption, names, field);
  // The combo is sized for about 8 characters, so the popup list gets a minimum width of its own
  // instead of following that narrow box.
  c->view()->setMinimumWidth(260);
  return c;
}

// Lays the pictures out three to a row as checkable buttons, of which the group keeps one checked.
// The button id n is the stored value: n = 4 stands in row 1, column 1, loads 4.jpg and is named
// with the number 5, since files count from 0 and object names from 1.
void TFormEditPreset::AddMaskPictures(QVBoxLayout* page, const char* folder, int count, int TEffectFormValues::*field) {
  auto* grid = new QGridLayout;
  grid->setSpacing(6);
  auto* group = new QButtonGroup(this);
  const int perRow = 3;
  for (int n = 0; n < count; ++n) {
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("%1Mask%2").arg(QString::fromLatin1(folder)).arg(n + 1));
    b->setCheckable(true);
    b->setFixedSize(92, 64);
    b->setIconSize(QSize(86, 58));
    const QImage img = LoadThumbnailImage(ProgramPath("Resources/" + std::string(folder) + "/" +
                                                      std::to_string(n) + ".jpg"),
                                          86, 58);
    // A picture that cannot be loaded leaves a button with its number, so the mask can still be
    // chosen.
    if (!img.isNull()) b->setIcon(QPixmap::fromImage(img));
    else b->setText(QString::number(n + 1));
    group->addButton(b, n);
    grid->addWidget(b, n / perRow, n % perRow);
  }
  page->addLayout(grid);
  connect(group, &QButtonGroup::idClicked, this, [this, field](int i) {
    values_.*field = i;
    Changed(TApply::Now);
  });
  loaders_.push_back([this, group, field] {
    const QSignalBlocker b(group);
    if (QAbstractButton* btn = group->button(values_.*field)) btn->setChecked(true);
  });
}

// Builds a colour box bound to one packed colour of values_. A press opens the colour dialog with
// the present colour; cancelling it leaves the value, the box and the effect untouched.
TQsShape* TFormEditPreset::AddColorShape(QWidget* parent, const char* name, int32_t TEffectFormValues::*field) {
  auto* s = new TQsShape(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setFixedSize(48, 26);
  s->SetPenColor(style::kBorder);
  s->SetBrushColor(FromWin(values_.*field));
  connect(s, &TQsShape::mousePressed, this, [this, s, field](Qt::MouseButton) {
    const QColor initial = FromWin(values_.*field);
    const std::optional<QColor> c = ChooseColor(initial, this);
    if (!c) return;
    values_.*field = ToWin(*c);
    s->SetBrushColor(*c);
    // The box may be one end of the toning gradient, so the strip is repainted as well; for other
    // colours that repaint shows the same picture again.
    if (gradientView_) gradientView_->update();
    Changed(TApply::Now);
  });
  loaders_.push_back([this, s, field] { s->SetBrushColor(FromWin(values_.*field)); });
  return s;
}

// Puts two radio rows into a panel of their own and returns it through the reference, so
// UpdatePageStates can disable both rows together. Both lists of places need at least two entries,
// because the buttons with ids 0 and 1 are given object names without a null test.
void TFormEditPreset::AddAlignment(QVBoxLayout* page, int TEffectFormValues::*h, int TEffectFormValues::*v,
                                   QWidget*& panel, const char* left, const char* right, const char* top,
                                   const char* bottom) {
  panel = new QWidget;
  auto* l = new QVBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  QButtonGroup* gh = AddRadios(l, uitext::editor::kHorizontally, uitext::editor::kHorizontalPlaces, h, TApply::NowParamTimer);
  QButtonGroup* gv = AddRadios(l, uitext::editor::kVertically, uitext::editor::kVerticalPlaces, v, TApply::NowParamTimer);
  const char* hn[] = {left, right, nullptr};
  const char* vn[] = {top, bottom, nullptr};
  for (int i = 0; i < 2; ++i) {
    gh->button(i)->setObjectName(QString::fromLatin1(hn[i]));
    gv->button(i)->setObjectName(QString::fromLatin1(vn[i]));
  }
  page->addWidget(panel);
}

// --- the pages ---------------------------------------------------------------------------------

void TFormEditPreset::BuildPages() {
  using namespace sliders;
  using V = TEffectFormValues;
  // 0
  {
    QVBoxLayout* p = NewPage("sTabSheet7");
    auto* l = new QLabel(QString::fromUtf8(uitext::editor::kNoParameters));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1").arg(style::kTextSoft.name()));
    p->addWidget(l, 1);
  }
  // The reset function passed in changes values_ and nothing else. The controls are then refreshed
  // from there with storing switched off, and a single store and preview follow, instead of one
  // for each slider put back.
  auto resetButton = [this](QVBoxLayout* p, const char* name, std::function<void()> reset) {
    auto* b = new QPushButton(QString::fromUtf8(uitext::editor::kReset));
    b->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(b);
    p->addLayout(row);
    connect(b, &QPushButton::clicked, this, [this, reset] {
      reset();
      editControlParams_ = true;
      LoadControls();
      editControlParams_ = false;
      SaveCurrentParam();
      if (host_.DoPreview) host_.DoPreview();
    });
  };
  // 1
  {
    QVBoxLayout* p = NewPage("PageBCS");
    AddSlider(p, "TrackBarBrightness", uitext::editor::kBrightness, kBrightness, &V::Brightness);
    AddSlider(p, "TrackBarContrast", uitext::editor::kContrast, kContrast, &V::Contrast);
    AddSlider(p, "TrackBarSaturation", uitext::editor::kSaturation, kSaturation, &V::Saturation);
    resetButton(p, "ButtonClearBCS", [this] { values_.Brightness = values_.Contrast = values_.Saturation = 0; });
    p->addStretch(1);
  }
  // 2
  {
    QVBoxLayout* p = NewPage("PageHSL");
    AddSlider(p, "TrackBarHue", uitext::editor::kHue, kHue, &V::Hue);
    AddSlider(p, "TrackBarLightness", uitext::editor::kLightness, kLightness, &V::Lightness);
    resetButton(p, "ButtonClearHSL", [this] { values_.Hue = values_.Lightness = 0; });
    p->addStretch(1);
  }
  // 3
  {
    QVBoxLayout* p = NewPage("PageMosaic");
    AddSlider(p, "TrackBarMosaic1", uitext::editor::kMosaicCount, kMosaicCount, &V::MosaicCount);
    AddSlider(p, "TrackBarMosaic2", uitext::editor::kMosaicLine, kMosaicLine, &V::MosaicLine);
    AddRadios(p, uitext::editor::kMosaicCell, uitext::editor::kMosaicCells, &V::MosaicCell);
    p->addStretch(1);
  }
  // 4
  {
    QVBoxLayout* p = NewPage("PageEffectVignette");
    AddSlider(p, "TrackBarVignette2", uitext::editor::kOpacity, kVignetteOpacity, &V::VignetteOpacity);
    QSlider* size = AddSlider(p, "TrackBarVignette1", uitext::editor::kSize, kVignetteScale, &V::VignetteScale);
    // The scale slider is hidden with both its labels but remains bound to its value: its loader
    // still runs, and the reset button below puts the value back to 80.
    size->hide();
    if (auto* l = qobject_cast<QLabel*>(size->property("captionLabel").value<QObject*>())) l->hide();
    if (auto* l = qobject_cast<QLabel*>(size->property("valueLabel").value<QObject*>())) l->hide();
    AddMaskPictures(p, "Vignette", 3, &V::VignetteMask);
    // The reset covers opacity and scale; the chosen mask picture stays.
    resetButton(p, "ButtonClearVignette", [this] {
      values_.VignetteOpacity = 55;
      values_.VignetteScale = 80;
    });
    p->addStretch(1);
  }
  // 5
  {
    QVBoxLayout* p = NewPage("PageEffect3");
    AddMaskPictures(p, "OldPhoto", 6, &V::OldPhotoMask);
    p->addStretch(1);
  }
  // 6
  {
    QVBoxLayout* p = NewPage("sTabSheet8");
    // Kept as a member because UpdatePageStates disables it while the size is automatic and
    // SaveCurrentParam moves it to the size worked out there.
    pixelSlider_ = AddSlider(p, "TrackBarPizelizationX", uitext::editor::kPixelSize, kPixelSize, &V::PixelSize);
    AddCheck(p, "CheckBoxPizelizationAuto", uitext::editor::kPixelAuto, &V::PixelAuto);
    p->addStretch(1);
  }
  // 7
  {
    QVBoxLayout* p = NewPage("TabSheetShadowCorrection");
    auto* g1 = new QLabel(QString::fromUtf8(uitext::editor::kShadowGroup));
    g1->setStyleSheet(QStringLiteral("font-weight: 600"));
    p->addWidget(g1);
    AddSlider(p, "TrackBarLightenDarkAreas", uitext::editor::kLightenDark, kLightenDark, &V::LightenDark);
    AddSlider(p, "TrackBarDimmingLightAreas", uitext::editor::kDimmingLight, kDimmingLight, &V::DimmingLight);
    AddSlider(p, "TrackBarDetail", uitext::editor::kDetail, kDetail, &V::Detail);
    auto* g2 = new QLabel(QString::fromUtf8(uitext::editor::kMoreGroup));
    g2->setStyleSheet(QStringLiteral("font-weight: 600"));
    p->addWidget(g2);
    AddSlider(p, "TrackBarLightSaturation", uitext::editor::kSaturation, kShadowSaturation, &V::ShadowSaturation);
    AddSlider(p, "TrackBarRealism", uitext::editor::kRealism, kRealism, &V::Realism);
    AddSlider(p, "TrackBarDepthOfProcessing", uitext::editor::kDepth, kDepth, &V::Depth);
    AddCheck(p, "CheckBoxContrastEnhancement", uitext::editor::kContrastEnhancement, &V::ContrastEnhancement);
    p->addStretch(1);
  }
  // 8
  {
    QVBoxLayout* p = NewPage("TabSheetNewColorMask");
    auto* open = new QPushButton(QString::fromUtf8(uitext::editor::kChooseMask));
    open->setObjectName(QStringLiteral("BtnOpenNewMaskFile"));
    p->addWidget(open);
    connect(open, &QPushButton::clicked, this, [this] {
      // An empty result means the browser was cancelled, so the earlier picture stays. After a
      // choice the page states are refreshed, since the first picture is what enables the controls
      // below.
      const std::string f = ChooseImage(ibmMask, values_.MaskImage);
      if (f.empty()) return;
      values_.MaskImage = f;
      UpdatePageStates();
      Changed(TApply::Now);
    });
    // The controls that need a picture share this parent, so one setEnabled call in
    // UpdatePageStates covers them, while the button that chooses a picture stays usable.
    maskControls_ = new QWidget;
    auto* m = new QVBoxLayout(maskControls_);
    m->setContentsMargins(0, 0, 0, 0);
    AddCombo(m, "ListBoxNewCoolMaskEffect", nullptr, Texts(uitext::editor::kMaskEffects), &V::MaskEffectIndex);
    auto* fill = new QHBoxLayout;
    auto* rFill = new QRadioButton(QString::fromUtf8(uitext::editor::kFill));
    rFill->setObjectName(QStringLiteral("RadioButtonFillImage"));
    auto* rFit = new QRadioButton(QString::fromUtf8(uitext::editor::kFit));
    rFit->setObjectName(QStringLiteral("RadioButtonFitImage"));
    fill->addWidget(rFill);
    fill->addWidget(rFit);
    fill->addStretch(1);
    m->addLayout(fill);
    // The two buttons belong to no group; their common parent makes them exclusive. Listening to
    // the first one is enough, because choosing the fit button unchecks it and so sends
    // toggled(false).
    connect(rFill, &QRadioButton::toggled, this, [this](bool on) {
      values_.MaskFill = on;
      UpdatePageStates();
      Changed(TApply::Now);
    });
    loaders_.push_back([this, rFill, rFit] {
      // Both are blocked, since checking one unchecks the other, and that second change would
      // signal too.
      const QSignalBlocker b1(rFill), b2(rFit);
      (values_.MaskFill ? rFill : rFit)->setChecked(true);
    });
    AddAlignment(m, &V::MaskAlignH, &V::MaskAlignV, maskAlign_, "RadioButtonHLeft", "RadioButtonHRight",
                 "RadioButtonVUp", "RadioButtonVDown");
    p->addWidget(maskControls_);
    p->addStretch(1);
  }
  // 9
  {
    QVBoxLayout* p = NewPage("TabSheetBlur");
    AddSlider(p, "TrackBarBlurEff", uitext::editor::kValue, kBlurAmount, &V::BlurAmount);
    AddSlider(p, "TrackBarBlurAlpha", uitext::editor::kOpacity, kBlurAlpha, &V::BlurAlpha);
    p->addStretch(1);
  }
  // 10
  {
    QVBoxLayout* p = NewPage("TabSheetNoise");
    AddSlider(p, "TrackBarNoiseAmount", uitext::editor::kValue, kNoiseAmount, &V::NoiseAmount);
    AddCombo(p, "ComboBoxNoiseColor", uitext::editor::kNoiseType, Texts(uitext::editor::kNoiseColors), &V::NoiseColor);
    p->addStretch(1);
  }
  // 11
  {
    QVBoxLayout* p = NewPage("TabSheetFrameLoad");
    p->setContentsMargins(0, 0, 0, 0);
    // The page stays empty and serves as parent for the curves or levels frame that ShowEffPage
    // creates. Such a frame is placed by move(0, 0), not by the page's layout.
    curvesHost_ = p->parentWidget();
  }
  // 12
  BuildColorCorrectionPage();
  // 13
  {
    QVBoxLayout* p = NewPage("TabSheetPhotoNoise");
    AddCombo(p, "ComboBoxPhotoNoise", uitext::editor::kGrainType, Texts(uitext::editor::kGrainTypes), &V::GrainType);
    // The inner stack holds the amount slider at index 0 and the picture grid at index 1;
    // UpdatePageStates turns to the grid when GrainType is above 1.
    grainPages_ = new QStackedWidget;
    grainPages_->setObjectName(QStringLiteral("PageControlSettingPhotoNoise"));
    auto* s0 = new QWidget;
    auto* l0 = new QVBoxLayout(s0);
    l0->setContentsMargins(0, 0, 0, 0);
    AddSlider(l0, "TrackBarPhotoNoiseVal", uitext::editor::kValue, kGrain, &V::GrainValue);
    l0->addStretch(1);
    grainGrid_ = new TThumbnailGrid;
    grainGrid_->setObjectName(QStringLiteral("ImageEnMViewPhotoNoise"));
    grainGrid_->SetThumbnailSize(QSize(80, 80));
    grainGrid_->SetCellSize(QSize(88, 88));
    grainGrid_->SetShowCaptions(false);
    grainGrid_->setMinimumHeight(190);
    LoadImages(2, *grainGrid_);
    grainGrid_->SetGalleryLayout(true);
    grainPages_->addWidget(s0);
    grainPages_->addWidget(grainGrid_);
    p->addWidget(grainPages_, 1);
    // Connected after LoadImages, which selects the first picture, so that this selection is not
    // taken for a choice by the user.
    connect(grainGrid_, &TThumbnailGrid::itemSelected, this, [this](int i) {
      values_.GrainImage = grainGrid_->Item(i).FileName.toStdString();
      Changed(TApply::Now);
    });
    // The stored picture is found by comparing whole file names. When none matches, the grid keeps
    // the selection it had.
    loaders_.push_back([this] {
      for (int i = 0; i < grainGrid_->Count(); ++i)
        if (grainGrid_->Item(i).FileName.toStdString() == values_.GrainImage) grainGrid_->SetSelectedIndex(i);
    });
  }
  // 14
  {
    QVBoxLayout* p = NewPage("TabSheetSharpen");
    AddSlider(p, "TrackBarSharpen", uitext::editor::kValue, kSharpen, &V::SharpenValue);
    p->addStretch(1);
  }
  // 15
  {
    QVBoxLayout* p = NewPage("TabSheetLightEffects");
    auto* open = new QPushButton(QString::fromUtf8(uitext::editor::kChooseLight));
    open->setObjectName(QStringLiteral("ButtonLightEffOpenImage"));
    p->addWidget(open);
    connect(open, &QPushButton::clicked, this, [this] {
      const std::string f = ChooseImage(ibmLight, values_.LightImage);
      if (f.empty()) return;
      values_.LightImage = f;
      UpdatePageStates();
      Changed(TApply::Now);
    });
    lightControls_ = new QWidget;
    auto* m = new QVBoxLayout(lightControls_);
    m->setContentsMargins(0, 0, 0, 0);
    m->setSpacing(4);
    auto* fill = new QHBoxLayout;
    auto* rFill = new QRadioButton(QString::fromUtf8(uitext::editor::kFill));
    rFill->setObjectName(QStringLiteral("RadioButtonLightEffFill"));
    auto* rFit = new QRadioButton(QString::fromUtf8(uitext::editor::kFit));
    rFit->setObjectName(QStringLiteral("RadioButtonLightEffFit"));
    fill->addWidget(rFill);
    fill->addWidget(rFit);
    fill->addStretch(1);
    // Makes a checkable button at the end of the fill row, so the calls below fix the order. The
    // member pointer is captured by value, because the handlers live on after this helper has
    // gone.
    auto flip = [this, fill](const char* name, const char* text, const char* hint, bool TEffectFormValues::*f) {
      auto* b = new QToolButton;
      b->setObjectName(QString::fromLatin1(name));
      b->setText(U(text));
      b->setToolTip(U(hint));
      b->setCheckable(true);
      b->setFixedSize(30, 26);
      fill->addWidget(b);
      connect(b, &QToolButton::toggled, this, [this, f](bool on) {
        values_.*f = on;
        Changed(TApply::NowParamTimer);
      });
      loaders_.push_back([this, b, f] {
        const QSignalBlocker bl(b);
        b->setChecked(values_.*f);
      });
    };
    flip("BtnSunlightFlipV", "⇅", uitext::editor::kFlipVertically, &V::FlipV);
    flip("BtnSunlightFlipH", "⇆", uitext::editor::kFlipHorizontally, &V::FlipH);
    m->addLayout(fill);
    connect(rFill, &QRadioButton::toggled, this, [this](bool on) {
      values_.LightFill = on;
      UpdatePageStates();
      Changed(TApply::Now);
    });
    loaders_.push_back([this, rFill, rFit] {
      const QSignalBlocker b1(rFill), b2(rFit);
      (values_.LightFill ? rFill : rFit)->setChecked(true);
    });
    AddAlignment(m, &V::LightAlignH, &V::LightAlignV, lightAlign_, "RadioButtonLightEffHLeft",
                 "RadioButtonLightEffHRight", "RadioButtonLightEffVTop", "RadioButtonLightEffHBottom");
    AddSlider(m, "TrackBarSunlightMaskZoom", uitext::editor::kScale, kLightZoom, &V::LightZoom);
    AddSlider(m, "TrackBarMaskSaturation", uitext::editor::kSaturation, kLightSaturation, &V::LightSaturation);
    auto* secure = new QLabel(QString::fromUtf8(uitext::editor::kProtectGroup));
    secure->setStyleSheet(QStringLiteral("font-weight: 600"));
    m->addWidget(secure);
    AddCheck(m, "CheckBoxrSecureImageNewMask", uitext::editor::kProtect, &V::UseSecure,
             TApply::NowParamTimer);
    // Each AddSlider call appends to the layout as it is evaluated, and a braced list is evaluated
    // from left to right, so the sliders stand in the order size, x, y. They are kept together
    // because UpdatePageStates enables them with UseSecure.
    secureControls_ = {
        AddSlider(m, "TrackBarSecureImageNewMaskSize", uitext::editor::kSize, kSecureSize, &V::SecureSize, TApply::NowParamTimer),
        AddSlider(m, "TrackBarSecureImageNewMaskX", uitext::editor::kProtectX, kSecureX, &V::SecureX, TApply::NowParamTimer),
        AddSlider(m, "TrackBarSecureImageNewMaskY", uitext::editor::kProtectY, kSecureY, &V::SecureY, TApply::NowParamTimer)};
    p->addWidget(lightControls_);
    p->addStretch(1);
  }
  // 16
  {
    QVBoxLayout* p = NewPage("TabSheetDFColorize");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(uitext::editor::kColor)));
    auto* c = new QComboBox;
    c->setObjectName(QStringLiteral("ComboBoxColorize"));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
    c->setIconSize(QSize(16, 16));
    for (const TColorPreset& cp : kColorPresets) c->addItem(QIcon(Swatch(FromWin(cp.Color))), U(cp.Name));
    // The custom entry goes in last, so its index equals the number of presets. The handler below
    // recognises it by kCustomColorIndex, which has to stay equal to that number.
    c->addItem(QIcon(CustomColorIcon()), U(uitext::editor::kCustomColor));
    row->addWidget(c, 1);
    customColor_ = AddColorShape(nullptr, "ShapeEditColor", &V::CustomColor);
    row->addWidget(customColor_);
    p->addLayout(row);
    connect(c, &QComboBox::currentIndexChanged, this, [this](int i) {
      values_.ColorizeIndex = i;
      values_.CustomColorShown = i == kCustomColorIndex;
      UpdatePageStates();
      // Leaves before the next step, so a change made while the controls are being loaded cannot
      // open the colour dialog.
      if (editControlParams_) return;
      // Picking the custom entry acts like a press on the colour box and opens its dialog at once.
      // If the dialog is cancelled the old colour stays, yet the entry remains chosen and is
      // stored by the call below. Picking the same entry again changes no index, so the box itself
      // is the way back to the dialog.
      if (i == kCustomColorIndex) emit customColor_->mousePressed(Qt::LeftButton);
      Changed(TApply::Now);
    });
    loaders_.push_back([this, c] {
      const QSignalBlocker b(c);
      if (values_.ColorizeIndex >= 0 && values_.ColorizeIndex < c->count()) c->setCurrentIndex(values_.ColorizeIndex);
    });
    AddBlendCombo(p, "ComboRender", uitext::editor::kBlendModes, &V::ColorizeBlendIndex);
    p->addStretch(1);
  }
  // 17
  {
    QVBoxLayout* p = NewPage("TabSheet_HighPass");
    AddSlider(p, "TrackBarHighPassCoef", uitext::editor::kValue, kHighPass, &V::HighPassValue);
    p->addStretch(1);
  }
  // 18
  {
    QVBoxLayout* p = NewPage("TabSheetTonerize");
    AddBlendCombo(p, "ComboBoxToningMode", nullptr, &V::ToningBlendIndex);
    auto* group = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    auto* r1 = new QRadioButton(QString::fromUtf8(uitext::editor::kToningSolid));
    r1->setObjectName(QStringLiteral("RadioButtonToning1"));
    auto* r2 = new QRadioButton(QString::fromUtf8(uitext::editor::kToningGradient));
    r2->setObjectName(QStringLiteral("RadioButtonToning2"));
    auto* r3 = new QRadioButton(QString::fromUtf8(uitext::editor::kToningImage));
    r3->setObjectName(QStringLiteral("RadioButtonToning3"));
    // The ids are the stored ToningType values; the handler of the open button below relies on 2
    // being the image type.
    group->addButton(r1, 0);
    group->addButton(r2, 1);
    group->addButton(r3, 2);
    grid->addWidget(r1, 0, 0);
    grid->addWidget(AddColorShape(nullptr, "ShapeToning1Color", &V::ToningColor), 0, 1, Qt::AlignLeft);
    grid->addWidget(r2, 1, 0);
    auto* gradRow = new QHBoxLayout;
    gradRow->setSpacing(6);
    gradRow->addWidget(AddColorShape(nullptr, "ShapeToningGrad1", &V::ToningGrad1));
    gradRow->addWidget(AddColorShape(nullptr, "ShapeToningGrad2", &V::ToningGrad2));
    gradRow->addStretch(1);
    grid->addLayout(gradRow, 1, 1);
    p->addLayout(grid);
    std::vector<QString> styles;
    for (const char* n : kGradientStyleNames) styles.push_back(U(n));
    QComboBox* st = AddCombo(p, "ComboBoxToningGradStyle", nullptr, styles, &V::ToningStyleIndex);
    st->view()->setMinimumWidth(220);
    // The view gets values_ itself, so it paints from whatever the form holds at that moment and
    // needs no setter.
    gradientView_ = new TGradientView(values_, nullptr);
    gradientView_->setObjectName(QStringLiteral("GradientToning"));
    p->addWidget(gradientView_);
    // A second slot on the same combo. Slots run in the order of connection, so the one from
    // AddCombo has already written ToningStyleIndex when the repaint is asked for.
    connect(st, &QComboBox::currentIndexChanged, gradientView_, [this] { gradientView_->update(); });
    auto* imgRow = new QHBoxLayout;
    imgRow->addWidget(r3);
    auto* open = new QPushButton(QString::fromUtf8(uitext::editor::kOpenImage));
    open->setObjectName(QStringLiteral("BtnToningImage"));
    imgRow->addWidget(open, 1);
    p->addLayout(imgRow);
    connect(group, &QButtonGroup::idClicked, this, [this](int i) {
      values_.ToningType = i;
      Changed(TApply::Now);
    });
    loaders_.push_back([this, group] {
      const QSignalBlocker b(group);
      if (QAbstractButton* btn = group->button(values_.ToningType)) btn->setChecked(true);
      // The strip has no loader of its own; its repaint is attached to this one, so a newly shown
      // effect also brings its gradient.
      gradientView_->update();
    });
    connect(open, &QPushButton::clicked, this, [this, r3] {
      const std::string f = ChooseImage(ibmToning, values_.ToningImage);
      if (f.empty()) return;
      values_.ToningImage = f;
      // Opening a picture implies the image type, so the type is set with it and the radio button
      // is made to agree; one store then covers both changes.
      values_.ToningType = 2;
      {
        const QSignalBlocker b(r3);
        r3->setChecked(true);
      }
      Changed(TApply::Now);
    });
    p->addStretch(1);
  }
  // 19
  {
    QVBoxLayout* p = NewPage("TabSheetTexturize");
    p->addWidget(new QLabel(QString::fromUtf8(uitext::editor::kTextureType)));
    AddBlendCombo(p, "ComboBoxTexturizeMode", nullptr, &V::TextureBlendIndex);
    textureGrid_ = new TThumbnailGrid;
    textureGrid_->setObjectName(QStringLiteral("ImageEnMViewTexturize"));
    textureGrid_->SetThumbnailSize(QSize(84, 84));
    textureGrid_->SetCellSize(QSize(92, 92));
    textureGrid_->SetShowCaptions(false);
    // The first picture of this grid is also used later: EffectParamsToForm passes its file name
    // along, or an empty one if the folder gave no pictures.
    LoadImages(0, *textureGrid_);
    textureGrid_->SetGalleryLayout(true);
    p->addWidget(textureGrid_, 1);
    connect(textureGrid_, &TThumbnailGrid::itemSelected, this, [this](int i) {
      values_.TextureImage = textureGrid_->Item(i).FileName.toStdString();
      Changed(TApply::Now);
    });
    loaders_.push_back([this] {
      for (int i = 0; i < textureGrid_->Count(); ++i)
        if (textureGrid_->Item(i).FileName.toStdString() == values_.TextureImage) textureGrid_->SetSelectedIndex(i);
    });
    AddSlider(p, "TrackBarTexturizeSize", uitext::editor::kScale, kTextureSize, &V::TextureSize);
    AddSlider(p, "TrackBarSaturationMaskTexturize", uitext::editor::kSaturation, kTextureSaturation, &V::TextureSaturation);
  }
}

void TFormEditPreset::BuildColorCorrectionPage() {
  QVBoxLayout* p = NewPage("TabSheetDLLParams");
  auto* top = new QHBoxLayout;
  auto* bw = new QCheckBox(QString::fromUtf8(uitext::editor::kBlackWhite));
  bw->setObjectName(QStringLiteral("CheckBoxBW"));
  top->addWidget(bw);
  top->addStretch(1);
  auto* clear = new QPushButton(QString::fromUtf8(uitext::editor::kReset));
  clear->setObjectName(QStringLiteral("BtnClearDDLColors"));
  top->addWidget(clear);
  p->addLayout(top);
  ccTabs_ = new QTabWidget;
  ccTabs_->setObjectName(QStringLiteral("PageControlDLL"));
  const char* prefixes[] = {"Hue", "Saturation", "Lightness", "BW"};
  // One array of eight values for each tab, in the order of the prefixes. The tab number t also
  // indexes ccEdits_ and ccSliders_, and UpdatePageStates counts on number 3 being the
  // black-and-white tab.
  std::array<int, 8> TEffectFormValues::*fields[] = {&TEffectFormValues::CcHue, &TEffectFormValues::CcSaturation,
                                                     &TEffectFormValues::CcLightness, &TEffectFormValues::CcBW};
  for (int t = 0; t < 4; ++t) {
    auto* tab = new QWidget;
    auto* g = new QGridLayout(tab);
    g->setContentsMargins(6, 6, 6, 6);
    g->setVerticalSpacing(3);
    for (int i = 0; i < 8; ++i) {
      auto* name = new QLabel(U(kColorRangeNames[size_t(i)]));
      auto* e = new TsQsSpinEdit;
      e->setObjectName(QStringLiteral("QsSpinEdit%1%2").arg(QString::fromLatin1(prefixes[t])).arg(i + 1));
      e->SetMinValue(-100);
      e->SetMaxValue(100);
      e->SetValue(0);
      e->setFixedSize(64, 22);
      // Focus events go to the line edit inside the spin edit, so the filter is installed there.
      // The property leads from that inner widget back to the spin edit it belongs to.
      e->Editor()->installEventFilter(this);
      e->Editor()->setProperty("ccEdit", QVariant::fromValue(static_cast<QObject*>(e)));
      auto* s = new QSlider(Qt::Horizontal);
      s->setObjectName(QStringLiteral("TrackBar%1%2").arg(QString::fromLatin1(prefixes[t])).arg(i + 1));
      s->setRange(-100, 100);
      g->addWidget(name, i, 0);
      g->addWidget(e, i, 1);
      g->addWidget(s, i, 2);
      ccEdits_[size_t(t)][size_t(i)] = e;
      ccSliders_[size_t(t)][size_t(i)] = s;
      auto field = fields[t];
      // Slider and field write to each other, each time with the other one's signals blocked.
      // Without that a single edit would bounce back and be stored twice.
      connect(s, &QSlider::valueChanged, this, [this, e, field, i](int v) {
        (values_.*field)[size_t(i)] = v;
        {
          const QSignalBlocker b(e);
          e->SetValue(v);
        }
        Changed(TApply::Color);
      });
      connect(e, &TsBaseSpinEdit::changed, this, [this, e, s, field, i] {
        if (editControlParams_) return;
        if (host_.ChangeParams && *host_.ChangeParams) return;
        // A lone minus or an empty text in one of the 32 fields means that typing is not finished,
        // so nothing is taken over yet. When the focus leaves that field, eventFilter turns its
        // text into a number.
        for (const auto& row : ccEdits_)
          for (TsQsSpinEdit* x : row)
            if (x && (x->TextTrim() == QStringLiteral("-") || x->TextTrim().isEmpty())) return;
        // The slider and values_ take the clamped number, while the text is left as typed so that
        // the cursor is not disturbed; eventFilter tidies it when the focus leaves.
        const int v = sliders::kColorCorrection.Clamp(e->Value());
        {
          const QSignalBlocker b(s);
          s->setValue(v);
        }
        (values_.*field)[size_t(i)] = v;
        Changed(TApply::Color);
      });
    }
    ccTabs_->addTab(tab, U(uitext::editor::kColorCorrectionTabs[size_t(t)]));
    ccPages_.push_back(tab);
  }
  // Each pair is blocked as a whole before either half is set, so neither handler writes back into
  // values_ or starts the colour timer.
  loaders_.push_back([this, fields] {
    for (size_t t = 0; t < 4; ++t)
      for (size_t i = 0; i < 8; ++i) {
        const int v = (values_.*fields[t])[i];
        const QSignalBlocker b1(ccSliders_[t][i]), b2(ccEdits_[t][i]);
        ccSliders_[t][i]->setValue(v);
        ccEdits_[t][i]->SetValue(v);
      }
  });
  p->addWidget(ccTabs_, 1);
  connect(bw, &QCheckBox::toggled, this, [this](bool on) {
    values_.CcBWChecked = on;
    UpdatePageStates();
    Changed(TApply::Color);
  });
  loaders_.push_back([this, bw] {
    const QSignalBlocker b(bw);
    bw->setChecked(values_.CcBWChecked);
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    // Clears the arrays of the hidden tabs too, but leaves the black-and-white box as it is. The
    // store and preview then run directly, without waiting for the colour timer.
    values_.CcHue = values_.CcSaturation = values_.CcLightness = values_.CcBW = {};
    editControlParams_ = true;
    LoadControls();
    editControlParams_ = false;
    SaveCurrentParam();
    if (host_.DoPreview) host_.DoPreview();
  });
}

// Sets enabled states, tabs and visibility from values_, for several pages at once and whichever
// page is showing. It therefore must not run before BuildPages has created those controls. It
// stores nothing itself.
void TFormEditPreset::UpdatePageStates() {
  // Pixelize: the size slider only without the automatic size.
  pixelSlider_->setEnabled(!values_.PixelAuto);
  // Mask and light pages: controls only with a picture; alignment only when fitted.
  maskControls_->setEnabled(!values_.MaskImage.empty());
  maskAlign_->setEnabled(!values_.MaskFill);
  lightControls_->setEnabled(!values_.LightImage.empty());
  lightAlign_->setEnabled(!values_.LightFill);
  for (QWidget* w : secureControls_) w->setEnabled(values_.UseSecure);
  // Colour correction: the black-and-white tab alone, or the other three.
  const bool bw = values_.CcBWChecked;
  for (int t = 0; t < 4; ++t) ccTabs_->setTabVisible(t, bw ? t == 3 : t != 3);
  // Hiding the current tab makes Qt move to another one, so the wanted tab is set outright: 3 for
  // black and white, otherwise 0. A reload of the controls therefore also returns to the first tab
  // of the chosen kind.
  ccTabs_->setCurrentIndex(bw ? 3 : 0);
  // Film grain: the picture grid for the realistic grain.
  grainPages_->setCurrentIndex(values_.GrainType > 1 ? 1 : 0);
  customColor_->setVisible(values_.CustomColorShown);
}

bool TFormEditPreset::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_->viewport() && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint pos = me->position().toPoint();
    // The list moves its current row on the press, so at the release currentRow() already names
    // the pressed row. A release below the last row gives row -1, which ListClick does not act on
    // as a click.
    ListClick(list_->indexAt(pos).row(), pos.x());
  } else if (e->type() == QEvent::FocusOut && watched->property("ccEdit").isValid()) {
    // Leaving a colour-correction field: anything but a whole number in
    // -100..100 (a lone "-", "-0", 150) becomes 0.
    auto* edit = qobject_cast<TsQsSpinEdit*>(watched->property("ccEdit").value<QObject*>());
    if (edit && !(host_.ChangeParams && *host_.ChangeParams)) {
      bool ok = false;
      const int v = edit->TextTrim().toInt(&ok);
      const int to = !ok || v < -100 || v > 100 ? 0 : v;
      // The text is compared, not the number: "007" parses as 7 but differs from "7" and is
      // rewritten, while "7" is left alone and causes no store.
      if (edit->TextTrim() != QString::number(to)) {
        {
          // The model writes only a value it does not hold already.
          const QSignalBlocker b(edit);
          // A short detour over a different number, 1 when the target is 0 and 0 for other
          // targets, makes the next SetValue a real change that refreshes the text. Just the
          // detour is silent; the final value is set with signals on, so the changed handler can
          // pick it up.
          edit->SetValue(to == 0 ? 1 : 0);
        }
        edit->SetValue(to);
      }
    }
  } else if (e->type() == QEvent::EnabledChange) {
    if (auto* s = qobject_cast<QSlider*>(watched))
      for (const char* prop : {"captionLabel", "valueLabel"})
        if (auto* l = qobject_cast<QWidget*>(s->property(prop).value<QObject*>())) l->setEnabled(s->isEnabled());
  }
  // The event is passed on after each of these branches, so the watched widgets still handle it
  // themselves.
  return QWidget::eventFilter(watched, e);
}

// --- the editor's work -------------------------------------------------------------------------

TImageEffect* TFormEditPreset::Selected() const {
  // A list row doubles as an index into the host's effects. The row is checked against the
  // effects' count, so with no list, no selection or a row past the end the result is null, and
  // callers test for that.
  const int row = list_->currentRow();
  return host_.Effects && row >= 0 && row < host_.Effects->EffectsCount() ? host_.Effects->GetEffect(row) : nullptr;
}

// Runs the loaders in the order the controls were built, then the states that depend on the loaded
// values. Callers set editControlParams_ first, because the loaders of the picture grids select an
// item without blocking signals.
void TFormEditPreset::LoadControls() {
  for (auto& l : loaders_) l();
  UpdatePageStates();
}

void TFormEditPreset::UpdatePreset() {
  // Clearing and refilling moves the current row several times; with signals blocked nobody takes
  // that for a selection.
  const QSignalBlocker b(list_);
  list_->clear();
  if (host_.Effects)
    for (int i = 0; i < host_.Effects->EffectsCount(); ++i) {
      auto* item = new QListWidgetItem(QString::fromStdString(host_.Effects->GetEffName(i)) + QLatin1Char(' '), list_);
      item->setData(Qt::UserRole, host_.Effects->GetEffState(i));
    }
  // clear() has dropped the current row, and it is put back from oldSelectedIDX_. Callers that
  // want another row selected set that field before the call, as deleting and moving do, or call
  // SelectRow afterwards.
  if (oldSelectedIDX_ >= 0 && oldSelectedIDX_ < list_->count()) list_->setCurrentRow(oldSelectedIDX_);
  UpdateBtns();
}

// With a single row both move buttons are disabled, as row 0 is the first and the last at once.
void TFormEditPreset::UpdateBtns() {
  const int row = list_->currentRow(), n = list_->count();
  const bool sel = row >= 0 && row < n;
  btnDelete_->setEnabled(sel);
  btnUp_->setEnabled(sel && row > 0);
  btnDown_->setEnabled(sel && row < n - 1);
  panelAlpha_->setVisible(sel);
  // The blend panel is hidden here but not shown again, because that depends on the effect's
  // ShowBlendMode, which EffectParamsToForm looks at.
  if (!sel) panelBlend_->setVisible(false);
}

void TFormEditPreset::SelectRow(int row) {
  const QSignalBlocker b(list_);
  list_->setCurrentRow(row);
}

void TFormEditPreset::FlushPendingStore() {
  // The last slider edit belongs to the effect shown: store it before the
  // selection moves on.
  if (timerApply_.IsPending()) {
    // Stopped first, so the timer cannot fire later and store the same edit into the effect
    // selected next.
    timerApply_.Stop();
    const int row = list_->currentRow();
    SaveCurrentParam();
    // SaveCurrentParam takes the row over itself, but not when it returns early, for instance
    // while there is no photo. Setting it here covers both cases.
    oldSelectedIDX_ = row;
    if (host_.DoPreview) host_.DoPreview();
  }
}

// Turns to the page of the selected effect, sets its height and rebuilds the curves or levels
// frame from scratch. It runs after EffectParamsToForm, which shows or hides the blend panel,
// because that panel's height enters the sum below.
void TFormEditPreset::ShowEffPage() {
  setUpdatesEnabled(false);
  // The room left for the page. With a height of 800 and the fixed heights 168, 26, 26 and 50, it
  // is 800 - 270 - 10 = 520 pixels, or 486 with the 34-pixel blend row.
  int avail = (host_.SettingsPanelHeight ? host_.SettingsPanelHeight() : height()) - panelList_->height() -
              titleEffects_->height() - titleSettings_->height() - panelAlpha_->height() - 10;
  // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
  // form as a whole is not on screen yet, and the row would then be left out of the sum.
  if (!panelBlend_->isHidden()) avail -= panelBlend_->height();
  // The frames belong to the effect shown before, so both go on each call, and the pointers are
  // cleared because at most one of them is set again below. Deleting a null pointer does nothing.
  delete curves_;
  curves_ = nullptr;
  delete levels_;
  levels_ = nullptr;
  TImageEffect* e = Selected();
  int page = 0, h = avail;
  if (!host_.Effects || host_.Effects->EffectsCount() == 0) {
    h = 150;
  } else if (e) {
    const TEffectPage p = EffectPageOf(e->EFType);
    page = p.Page;
    // A height of 0 from the table means that the page takes the room there is.
    h = p.Height > 0 ? p.Height : avail;
    if (e->EFType == eftTexturize_Effect) {
      // The room grows with the texture grid: three thumbnails a row.
      const int th = textureGrid_->CellSize().height();
      // With 31 textures and cells 92 pixels high this gives 30 / 3 * 92 + 300 = 1220. An empty
      // grid and a single texture both give 300; max keeps the empty one from going negative.
      avail = int(std::lround(double(std::max(0, textureGrid_->Count() - 1)) / 3.0 * th)) + 300;
    }
  }
  pages_->setCurrentIndex(page);
  if (e && (e->EFType == eftCurvesEffect || e->EFType == eftLevelsEffect)) {
    TToneDialogHost th;
    th.PreviewBitmap = host_.PreviewBitmap;
    th.ShowInPreview = host_.ShowInPreview;
    // The frame stores its edits through this form, so they pass the same checks and land in the
    // same effect as edits of the other pages.
    th.SaveCurrentParam = [this] { SaveCurrentParam(); };
    th.DoPreview = host_.DoPreview;
    if (e->EFType == eftCurvesEffect) {
      curves_ = new TFormCurves(th, curvesHost_);
      curves_->move(0, 0);
      curves_->LoadStartParams();
      curves_->FrameShow();
      curves_->show();
      auto* ce = dynamic_cast<TCurvesEffect*>(e);
      // An effect already marked hands its curves over through SharedCurves, so the copy has to
      // come before the frame reads them. One shown for the first time is marked instead and
      // starts with its channels reset.
      if (ce && ce->Preload()) {
        CopyCurvesData(ce->Curves(), SharedCurves());
        curves_->CopyCurveParamsFromMain();
      } else if (ce) {
        ce->SetPreload(true);
        curves_->ResetAllChannels();
      }
    } else {
      levels_ = new TFormLevels(th, curvesHost_);
      levels_->move(0, 0);
      levels_->FrameCreate();
      levels_->FrameShow();
      levels_->show();
      if (auto* le = dynamic_cast<TLevelsEffect*>(e)) {
        // The effect's levels are written straight into the frame's tool, so UpdateLevels has to
        // follow to bring the display up to date.
        le->ActiveLevels().PasteTo(*levels_->LevelsTool());
        levels_->UpdateLevels(levelsflag::kAll);
      }
    }
  }
  // The larger height wins: a low page still fills the room, and a higher one scrolls.
  pages_->setFixedHeight(std::max(h, avail));
  setUpdatesEnabled(true);
}

// Shows an effect in the form without storing anything. The flag is cleared by the scope guard, so
// it cannot stay set and block later stores, even if the function is left by an exception.
void TFormEditPreset::EffectParamsToForm(TImageEffect& effect) {
  editControlParams_ = true;
  const TScopeExit done([this] { editControlParams_ = false; });
  const std::string first =
      textureGrid_->Count() > 0 ? textureGrid_->Item(0).FileName.toStdString() : std::string();
  // The qualifier selects the free function; the bare name would find this member function
  // instead.
  vx::EffectParamsToForm(effect, values_, first);
  LoadControls();
  TImageEffect* sel = Selected();
  // The effect passed in need not be the selected object itself: BtnAddEffectClick passes its
  // temporary. So the kinds are compared, not the pointers.
  if (sel && sel->EFType == effect.EFType) {
    const QSignalBlocker b(alpha_);
    alpha_->setValue(values_.CurrentAlpha);
  }
  if (sel && sel->ShowBlendMode) {
    const QSignalBlocker b(blend_);
    blend_->setCurrentIndex(values_.BlendIndex);
    panelBlend_->setVisible(true);
  } else {
    panelBlend_->setVisible(false);
  }
}

// Writes the form's values to the effect at oldSelectedIDX_, which may differ from the current row
// right after a click. Without effects, without a valid index or without a photo it returns and
// the edit stays in values_. A call made during a store or a load returns as well, which prevents
// recursion.
void TFormEditPreset::SaveCurrentParam() {
  if (editControlParams_ || !host_.Effects || oldSelectedIDX_ < 0 || oldSelectedIDX_ >= host_.Effects->EffectsCount())
    return;
  if (host_.HasPhoto && !host_.HasPhoto()) return;
  editControlParams_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // However the store ends, the selection is taken over and the cursor restored.
  const TScopeExit done([this] {
    oldSelectedIDX_ = list_->currentRow();
    editControlParams_ = false;
    QApplication::restoreOverrideCursor();
  });
  TImageEffect* target = host_.Effects->GetEffect(oldSelectedIDX_);
  // The automatic size depends on the preview's size at the moment of storing, so it is worked out
  // here, before the effect is built. The slider follows with signals blocked, as this is not a
  // user's edit.
  if (target->EFType == eftPixelizedEffect && values_.PixelAuto && host_.PreviewControlSize) {
    const QSize size = host_.PreviewControlSize();
    ApplyAutoPixelSize(values_, size.width(), size.height());
    const QSignalBlocker b(pixelSlider_);
    pixelSlider_->setValue(values_.PixelSize);
  }
  // The on/off state is set by the mark in the list, not by a page control. It is read before the
  // effect is replaced and carried over, so storing a parameter cannot switch an effect on or off.
  const bool enabled = target->Enabled;
  std::unique_ptr<TImageEffect> built = EffectParamsFromForm(target->EFType, values_, true, target);
  built->Enabled = enabled;
  // The pointer is merely lent: built is destroyed when this function returns, so the list must
  // not hold on to it.
  host_.Effects->UpdEffect(oldSelectedIDX_, built.get());
}

// Fills the form for a newly opened preset and selects its first effect. The host's flag is held
// during the load so that the colour-correction fields and the colour timer treat it as no edit.
// With an empty list the index becomes -1, which keeps SaveCurrentParam from storing.
void TFormEditPreset::OpenEditor() {
  UpdatePreset();
  if (list_->count() > 0) SelectRow(0);
  bool dummy = false;
  bool& cp = host_.ChangeParams ? *host_.ChangeParams : dummy;
  cp = true;
  const TScopeExit done([&cp] { cp = false; });
  SetOldSelectedIDX(list_->currentRow());
  if (TImageEffect* e = Selected()) {
    EffectParamsToForm(*e);
  }
  ShowEffPage();
  UpdateBtns();
}

void TFormEditPreset::ListClick(int row, int x) {
  // The list has already moved to the clicked row, while oldSelectedIDX_ still names the effect
  // just edited. After a slider edit on row 0 and a click on row 2, this stores into 0; the next
  // line then moves the index to 2. The other order would put the edit into the wrong effect.
  FlushPendingStore();
  oldSelectedIDX_ = list_->currentRow();
  if (row >= 0 && row == list_->currentRow() && host_.Effects && row < host_.Effects->EffectsCount()) {
    if (x > 3 && x <= 20) {
      host_.Effects->ChangeStateEff(row);
      // The item's own mark is updated in place, so the list need not be rebuilt and the selection
      // stays.
      if (QListWidgetItem* it = list_->item(row)) it->setData(Qt::UserRole, host_.Effects->GetEffState(row));
      if (host_.DoPreview) host_.DoPreview();
    }
    list_->viewport()->update();
    if (TImageEffect* e = Selected()) EffectParamsToForm(*e);
    ShowEffPage();
  }
  UpdateBtns();
}

void TFormEditPreset::BtnAddEffectClick() {
  TFormEffectsList chooser(this);
  if (RunDialog(chooser) == QDialog::Accepted && host_.Effects && (!host_.HasPhoto || host_.HasPhoto())) {
    // Edits of the effect shown so far are stored before the list grows and the index moves to the
    // new row. On an empty list the index is -1 and the store does nothing.
    FlushPendingStore();
    SaveCurrentParam();
    const TEffTypes kind = chooser.SelectedKind();
    std::unique_ptr<TImageEffect> temp = CreateDefEffByType(kind);
    // A kind that yields no effect, or an effect the list refuses, leaves the list and the
    // selection unchanged.
    if (temp && host_.Effects->AddEffect(temp.get())) {
      UpdatePreset();
      SelectRow(list_->count() - 1);
      // SelectRow blocks the list's signals and does not touch this index, so it is set by hand;
      // the store further down would otherwise overwrite the effect selected before.
      oldSelectedIDX_ = list_->currentRow();
      EffectParamsToForm(*temp);
      ShowEffPage();
      {
        const QSignalBlocker b(alpha_);
        // The strength comes from the effect now in the list, not from the temporary. Reading it
        // back from the slider gives values_ the clamped number that is shown.
        alpha_->setValue(host_.Effects->GetEffect(oldSelectedIDX_)->MasterAlpha);
        values_.CurrentAlpha = alpha_->value();
      }
      // Writes the form back into the new effect at once, so that the list holds what the controls
      // show.
      SaveCurrentParam();
      UpdateBtns();
      if (host_.DoPreview) host_.DoPreview();
    }
  }
  // Reached after a cancelled dialog too, so the focus goes to the parameter area in either case.
  if (scroll_) scroll_->setFocus();
}

void TFormEditPreset::BtnDeleteEffectApplyClick() {
  const int row = list_->currentRow();
  if (host_.Effects && row >= 0 && row < host_.Effects->EffectsCount()) {
    // A pending store belongs to the effect that goes.
    timerApply_.Stop();
    host_.Effects->DeleteEffect(row);
    // The row above (or the first one) is selected, and the controls show
    // it, so the next store writes the effect they show.
    const int n = host_.Effects->EffectsCount();
    // Deleting row 2 selects row 1; deleting row 0 selects the effect that moved up into row 0;
    // deleting the last one left gives -1. It is set before UpdatePreset, which restores the
    // selection from it.
    oldSelectedIDX_ = n == 0 ? -1 : std::max(0, row - 1);
    UpdatePreset();
    if (host_.RepaintPreview) host_.RepaintPreview();
    if (TImageEffect* e = Selected()) EffectParamsToForm(*e);
  }
  ShowEffPage();
  UpdateBtns();
}

void TFormEditPreset::BtnPresetItemUpClick() { MoveSelected(true); }
void TFormEditPreset::BtnPresetItemDownClick() { MoveSelected(false); }

void TFormEditPreset::MoveSelected(bool up) {
  const int row = list_->currentRow();
  if (!host_.Effects || row < 0) return;
  // A pending edit has to be stored while the effect is still at its old index; after the move it
  // would go to the neighbour that took its place.
  FlushPendingStore();
  const int idx = up ? host_.Effects->PresetItemUp(row) : host_.Effects->PresetItemDown(row);
  // A negative index means that nothing was moved, so the selection stays as it is.
  if (idx < 0) return;
  // The index follows the effect, so the same effect stays selected and the controls need no
  // reload; the store below writes it at its new place.
  oldSelectedIDX_ = idx;
  UpdatePreset();
  if (host_.RepaintPreview) host_.RepaintPreview();
  SaveCurrentParam();
  list_->viewport()->update();
  UpdateBtns();
}

// Runs the image browser with the present picture preselected. The mode and the picture are set
// before FillCatalog, so that they are in place when it fills. Cancelling gives an empty string,
// which the callers take as no change.
std::string TFormEditPreset::ChooseImage(int mode, const std::string& current) {
  TFormImageBrowser browser(this);
  browser.LoadFromParam = mode;
  browser.SelectImage = current;
  browser.FillCatalog();
  if (RunDialog(browser) != QDialog::Accepted) return {};
  return browser.SelectedFile();
}

void TFormEditPreset::LoadImages(int mode, TThumbnailGrid& grid) {
  const char* folders[] = {"Data/Textures/Small/", "Data/Textures/All/", "Data/Textures/PhotoNoise/"};
  // A mode outside 0 to 2 falls back to the first folder instead of reading past the array.
  const std::string folder = ProgramPath(folders[mode >= 0 && mode <= 2 ? mode : 0]);
  grid.BeginUpdate();
  grid.Clear();
  const QSize t = grid.ThumbnailSize();
  for (const auto& p : ImageBrowserPictures(folder)) {
    TThumbnailItem item;
    item.Image = LoadThumbnailImage(p.string(), t.width(), t.height());
    // The full path is kept, because the handlers store this name in values_ and the loaders
    // compare it with the stored one to find the selected picture.
    item.FileName = QString::fromStdString(p.string());
    item.State = 2;
    grid.AddItem(item);
  }
  grid.EndUpdate();
  // A grid that received no pictures is left without a selection.
  if (grid.Count() > 0) grid.SetSelectedIndex(0);
}

}  // namespace vx
