/*
 * Edits the text layer selected on the photo. A change in a control goes through EditTextChange or
 * a handler of its own to MarkModified, which raises the document's LayerModifyed flag and
 * restarts a timer; TimerSetTextParamTimer then writes all controls into the layer and adds one
 * history step. In the other direction ShowTextLayerParams fills the controls from the layer, with
 * textLoad_ set so that the handlers do not take this for an edit. The checked fill and enabled_
 * together decide which fill controls can be used. The page reaches the document, preview,
 * selection and history through the host's members, which are tested before use.
 */
#include "shell/TextPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/DirList.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "shell/Controls.h"
#include "shell/EditorDialogs.h"
#include "shell/EffectParamsRules.h"
#include "shell/MessageDialog.h"
#include "shell/PhotoDocument.h"
#include "shell/PreviewLayers.h"
#include "shell/PreviewView.h"
#include "shell/Style.h"
#include "shell/TextureDialog.h"

namespace vx {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
// The lowest byte is red, as in a Windows COLORREF: 0x1B41BF gives red 191, green 65 and blue 27.
QColor FromWin(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// The inverse of FromWin. Alpha is dropped, so a colour that passes through a layer comes back
// opaque.
uint32_t ToWin(const QColor& c) { return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16); }

// The alignment buttons' pictures: four lines of different lengths, set to
// the left, the centre or the right.
QIcon AlignIcon(int align) {
  QPixmap pm(18, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const int widths[] = {16, 10, 14, 8};
  for (int i = 0; i < 4; ++i) {
    const int w = widths[i];
    // The lines keep one pixel free on either side of the 18. The line of width 10 starts at 1, 4
    // or 7 for left, centre and right.
    const int x = align == 1 ? 1 : align == 2 ? (18 - w) / 2 : 17 - w;
    p.fillRect(x, 2 + i * 4, w, 2, style::kText);
  }
  return QIcon(pm);
}

// The reset button's picture: an arc with an arrow head.
QIcon ResetRotateIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(style::kText, 1.6));
  // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one starts at
  // the top and runs three quarters round to the right; the arrow tip at (8, 2.5) is the point
  // where it starts.
  p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
  const QPointF tip(8, 2.5);
  p.setBrush(style::kText);
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({tip + QPointF(-3.5, -2.6), tip + QPointF(1.8, 0), tip + QPointF(-3.5, 3.2)}));
  return QIcon(pm);
}

QLabel* Caption(const char* text, QWidget* parent) {
  auto* l = new QLabel(U(text), parent);
  l->setObjectName(QStringLiteral("TextPageCaption"));
  return l;
}

QFrame* Separator(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFixedHeight(1);
  // The line is the background of a frame one pixel high, so the frame's own border is switched
  // off.
  f->setStyleSheet(QStringLiteral("background:%1; border:none;").arg(style::kBorder.name()));
  return f;
}

}  // namespace

// Build creates the widgets that everything after it uses. The solid fill must be checked before
// UpdateFillControls, which reads the radio buttons to decide what to show. Checking it here does
// not run the fill handler, because that listens to clicks.
TTextPage::TTextPage(TTextPageHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), timer_(delay::kTextSettingsMs) {
  setObjectName(QStringLiteral("PageText"));
  Build();
  timer_.SetAction([this] { TimerSetTextParamTimer(); });
  // At start-up the solid fill is chosen and the controls are disabled.
  radio_[0]->setChecked(true);
  UpdateFillControls();
  TextEditor(false);
  // The delete button is not in controls_, so TextEditor leaves it alone and it is switched off
  // separately.
  btnDel_->setEnabled(false);
}

// The swatch's brush colour is the stored value itself: Controls() reads it and SetControls()
// writes it. Being added to controls_ makes the swatch follow TextEditor.
TQsShape* TTextPage::MakeShape(QWidget* parent, const char* name) {
  auto* s = new TQsShape(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setFixedSize(44, 22);
  s->SetPenColor(style::kBorder);
  s->SetBrushColor(Qt::white);
  s->SetInactiveBrush(FromWin(0x3F3F3F));
  s->SetInactivePen(style::kInactiveBorder);
  s->setCursor(Qt::PointingHandCursor);
  connect(s, &TQsShape::mousePressed, this, [this, s](Qt::MouseButton b) {
    if (b == Qt::LeftButton) ShapeTextSolidMouseUp(s);
  });
  controls_ << s;
  return s;
}

// Creates the widgets with their starting values first and connects the handlers last, so that
// setting up does not mark the document as modified or start the timer. A control that TextEditor
// is to switch on and off must be added to controls_.
void TTextPage::Build() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(12, 10, 12, 10);
  col->setSpacing(7);

  // Add and delete.
  auto* addRow = new QHBoxLayout;
  addRow->setSpacing(6);
  btnAdd_ = new QPushButton(U(uitext::textpage::kAddText), this);
  btnAdd_->setObjectName(QStringLiteral("BtnAddText"));
  btnAdd_->setMinimumHeight(30);
  btnAdd_->setDefault(true);
  btnDel_ = new QPushButton(U(uitext::textpage::kDelete), this);
  btnDel_->setObjectName(QStringLiteral("BtnDelTextLayer"));
  btnDel_->setMinimumHeight(30);
  addRow->addWidget(btnAdd_, 3);
  addRow->addWidget(btnDel_, 2);
  col->addLayout(addRow);

  // The text.
  col->addWidget(Caption(uitext::textpage::kText, this));
  editText_ = new QPlainTextEdit(this);
  editText_->setObjectName(QStringLiteral("EditText"));
  editText_->setFixedHeight(74);
  editText_->setTabChangesFocus(true);
  col->addWidget(editText_);
  controls_ << editText_;

  // Font, size, zoom, style, alignment.
  col->addWidget(Caption(uitext::textpage::kFont, this));
  fonts_ = new QComboBox(this);
  fonts_->setObjectName(QStringLiteral("FontsBoxText"));
  fonts_->setMaxVisibleItems(18);
  col->addWidget(fonts_);
  controls_ << fonts_;

  auto* fontRow = new QHBoxLayout;
  fontRow->setSpacing(4);
  size_ = new QComboBox(this);
  size_->setObjectName(QStringLiteral("ComboBoxTextSize"));
  size_->setEditable(true);
  size_->setInsertPolicy(QComboBox::NoInsert);
  for (int s : kTextSizeEntries) size_->addItem(QString::number(s));
  // The pattern also accepts no digits at all, so the field can be emptied while typing. Code that
  // reads the size must therefore cope with an empty text.
  size_->lineEdit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(kTextSizeDigits)), size_));
  size_->lineEdit()->setMaxLength(kTextSizeDigits);
  size_->setFixedWidth(64);
  fontRow->addWidget(size_);
  controls_ << size_;
  // Takes the member pointer by reference and fills it in, then puts the button into the row and
  // into controls_. The order of the calls is the order on screen.
  const auto tool = [&](QToolButton*& b, const char* name, const QString& text, const char* tip, bool checkable) {
    b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(U(tip));
    b->setCheckable(checkable);
    b->setFixedSize(28, 26);
    fontRow->addWidget(b);
    controls_ << b;
  };
  tool(zoom1_, "ButtonTextZoom1", QStringLiteral("A+"), uitext::textpage::kBigger, false);
  tool(zoom2_, "ButtonTextZoom2", QStringLiteral("A−"), uitext::textpage::kSmaller, false);
  fontRow->addSpacing(4);
  tool(bold_, "ButtonTextBold", U(uitext::textpage::kBoldLetter), uitext::textpage::kBold, true);
  tool(italic_, "ButtonTextItalic", U(uitext::textpage::kItalicLetter), uitext::textpage::kItalic, true);
  QFont bf = bold_->font();
  bf.setBold(true);
  bold_->setFont(bf);
  QFont itf = italic_->font();
  itf.setItalic(true);
  italic_->setFont(itf);
  fontRow->addSpacing(4);
  alignGroup_ = new QButtonGroup(this);
  alignGroup_->setExclusive(true);
  const char* alignNames[] = {"ButtonTextAlign1", "ButtonTextAlign2", "ButtonTextAlign3"};
  for (int i = 0; i < 3; ++i) {
    tool(align_[i], alignNames[i], QString(), uitext::textpage::kAlignments[size_t(i)], true);
    align_[i]->setIcon(AlignIcon(i + 1));
    // The ids 1 to 3 are the Align values of TTextControls; 0 is left for no button checked.
    alignGroup_->addButton(align_[i], i + 1);
  }
  fontRow->addStretch(1);
  col->addLayout(fontRow);

  col->addWidget(Separator(this));

  // Fill.
  auto* fill = new QGridLayout;
  fill->setHorizontalSpacing(6);
  fill->setVerticalSpacing(6);
  const char* radioNames[] = {"RadioButtonText1", "RadioButtonText2", "RadioButtonText3"};
  auto* fillGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    radio_[i] = new QRadioButton(U(uitext::textpage::kFills[size_t(i)]), this);
    radio_[i]->setObjectName(QString::fromLatin1(radioNames[i]));
    fillGroup->addButton(radio_[i], i);
    controls_ << radio_[i];
    // Row 2 belongs to the gradient style box added further down, so the third radio button goes
    // to row 3, beside the texture button.
    fill->addWidget(radio_[i], i == 2 ? 3 : i, 0);
  }
  solid_ = MakeShape(this, "ShapeTextSolid");
  auto* solidRow = new QHBoxLayout;
  solidRow->addWidget(solid_);
  solidRow->addStretch(1);
  fill->addLayout(solidRow, 0, 1);
  auto* gradRow = new QHBoxLayout;
  gradRow->setSpacing(4);
  grad1_ = MakeShape(this, "ShapeTextGradient1");
  grad2_ = MakeShape(this, "ShapeTextGradient2");
  gradRow->addWidget(grad1_);
  gradRow->addWidget(grad2_);
  gradRow->addStretch(1);
  fill->addLayout(gradRow, 1, 1);
  texture_ = new QPushButton(U(uitext::textpage::kChooseTexture), this);
  texture_->setObjectName(QStringLiteral("ButtonTextTexture"));
  texture_->setFixedWidth(92);
  controls_ << texture_;
  auto* texRow = new QHBoxLayout;
  texRow->addWidget(texture_);
  texRow->addStretch(1);
  fill->addLayout(texRow, 3, 1);
  // The gradient's style under its colours, indented like the radio texts.
  gradStyle_ = new QComboBox(this);
  gradStyle_->setObjectName(QStringLiteral("ComboBoxTextGradient"));
  for (const char* name : kGradientStyleNames) gradStyle_->addItem(U(name));
  gradStyle_->setMaxVisibleItems(23);
  controls_ << gradStyle_;
  auto* styleRow = new QHBoxLayout;
  styleRow->setContentsMargins(20, 0, 0, 0);
  styleRow->addWidget(gradStyle_);
  fill->addLayout(styleRow, 2, 0, 1, 2);
  fill->setColumnStretch(1, 1);
  col->addWidget(Caption(uitext::textpage::kFill, this));
  col->addLayout(fill);
  // This hidden field is in no layout. It holds the path of the chosen texture, from where
  // Controls() takes it when the layer is written.
  textureEdit_ = new QLineEdit(this);
  textureEdit_->setObjectName(QStringLiteral("EditTextTexture"));
  textureEdit_->setVisible(false);

  col->addWidget(Separator(this));

  // Outline.
  auto* outline = new QGridLayout;
  outline->setHorizontalSpacing(8);
  outline->setVerticalSpacing(6);
  outline->addWidget(Caption(uitext::textpage::kOutlineWidth, this), 0, 0);
  contur_ = new QSlider(Qt::Horizontal, this);
  contur_->setObjectName(QStringLiteral("TrackBarContureSize"));
  contur_->setRange(0, kTextContureMax);
  contur_->setValue(kTextContureInitial);
  contur_->setPageStep(1);
  contur_->setTickPosition(QSlider::TicksBelow);
  contur_->setTickInterval(1);
  controls_ << contur_;
  conturValue_ = new QLabel(QString::number(kTextContureInitial), this);
  conturValue_->setFixedWidth(28);
  conturValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  outline->addWidget(contur_, 0, 1);
  outline->addWidget(conturValue_, 0, 2);
  outline->addWidget(Caption(uitext::textpage::kOutlineColor, this), 1, 0);
  conturColor_ = MakeShape(this, "QsShapeTextContur");
  outline->addWidget(conturColor_, 1, 1, Qt::AlignLeft);
  outline->addWidget(Caption(uitext::textpage::kOpacity, this), 2, 0);
  opacity_ = new QSlider(Qt::Horizontal, this);
  opacity_->setObjectName(QStringLiteral("TrackBarTextOpacity"));
  opacity_->setRange(0, 255);
  opacity_->setPageStep(16);
  controls_ << opacity_;
  opacityValue_ = new QLabel(QStringLiteral("0"), this);
  opacityValue_->setFixedWidth(28);
  opacityValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  outline->addWidget(opacity_, 2, 1);
  outline->addWidget(opacityValue_, 2, 2);
  outline->setColumnStretch(1, 1);
  col->addLayout(outline);

  col->addWidget(Separator(this));

  // Rotation.
  col->addWidget(Caption(uitext::textpage::kRotation, this));
  auto* rotRow = new QHBoxLayout;
  rotRow->setSpacing(6);
  rotate_ = new QSlider(Qt::Horizontal, this);
  rotate_->setObjectName(QStringLiteral("TextRotateBar"));
  rotate_->setRange(-kTextAngleLimit, kTextAngleLimit);
  rotate_->setPageStep(15);
  controls_ << rotate_;
  angle_ = new TsQsSpinEdit(this);
  angle_->setObjectName(QStringLiteral("SpinEditTextAngle"));
  angle_->SetMinValue(-kTextAngleLimit);
  angle_->SetMaxValue(kTextAngleLimit);
  angle_->SetAddChar(U("°"));
  angle_->SetValue(0);
  angle_->setFixedWidth(74);
  controls_ << angle_;
  resetRotate_ = new QToolButton(this);
  resetRotate_->setObjectName(QStringLiteral("TextResetRotateButton"));
  resetRotate_->setIcon(ResetRotateIcon());
  resetRotate_->setToolTip(U(uitext::textpage::kResetRotation));
  resetRotate_->setFixedSize(28, 26);
  controls_ << resetRotate_;
  rotRow->addWidget(rotate_, 1);
  rotRow->addWidget(angle_);
  rotRow->addWidget(resetRotate_);
  col->addLayout(rotRow);

  shadow_ = new QCheckBox(U(uitext::textpage::kShadow), this);
  shadow_->setObjectName(QStringLiteral("TextShadowBox"));
  controls_ << shadow_;
  col->addWidget(shadow_);
  col->addStretch(1);

  FillFontList();

  // The change handlers.
  connect(btnAdd_, &QPushButton::clicked, this, [this] { BtnAddTextClick(); });
  connect(btnDel_, &QPushButton::clicked, this, [this] { BtnDelTextLayerClick(); });
  connect(editText_, &QPlainTextEdit::textChanged, this, [this] {
    // At most kTextMaxLength characters.
    const QString t = editText_->toPlainText();
    // The signal is blocked while the text is cut, otherwise setPlainText would enter this handler
    // again. The cursor is put back at the end because setPlainText moves it to the start. size()
    // counts UTF-16 units, so a character outside the basic plane counts as two.
    if (t.size() > kTextMaxLength) {
      QSignalBlocker block(editText_);
      editText_->setPlainText(t.left(kTextMaxLength));
      editText_->moveCursor(QTextCursor::End);
    }
    EditTextChange();
  });
  connect(fonts_, &QComboBox::currentTextChanged, this, [this] { EditTextChange(); });
  connect(size_, &QComboBox::currentTextChanged, this, [this] { EditTextChange(); });
  connect(bold_, &QToolButton::toggled, this, [this] { EditTextChange(); });
  connect(italic_, &QToolButton::toggled, this, [this] { EditTextChange(); });
  // A change of alignment toggles two buttons, the old one off and the new one on. Reacting to the
  // second alone gives one change.
  connect(alignGroup_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) EditTextChange();
  });
  connect(gradStyle_, &QComboBox::currentIndexChanged, this, [this] { EditTextChange(); });
  connect(contur_, &QSlider::valueChanged, this, [this](int v) {
    conturValue_->setText(QString::number(v));
    EditTextChange();
  });
  connect(opacity_, &QSlider::valueChanged, this, [this](int v) {
    opacityValue_->setText(QString::number(v));
    EditTextChange();
  });
  connect(shadow_, &QCheckBox::toggled, this, [this] { EditTextChange(); });
  connect(zoom1_, &QToolButton::clicked, this, [this] { ButtonTextZoom1Click(); });
  connect(zoom2_, &QToolButton::clicked, this, [this] { ButtonTextZoom2Click(); });
  // clicked is used and not toggled, so that checking a button from code, as SetControls does,
  // cannot open the texture picker.
  for (int i = 0; i < 3; ++i)
    connect(radio_[i], &QRadioButton::clicked, this, [this, i] { RadioButtonText1Click(i); });
  connect(texture_, &QPushButton::clicked, this, [this] { ButtonTextTextureClick(); });
  connect(rotate_, &QSlider::valueChanged, this, [this] { TextRotateBarChange(); });
  connect(angle_, &TsQsSpinEdit::changed, this, [this] { SpinEditTextAngleChange(); });
  connect(angle_, &TsQsSpinEdit::left, this, [this] { SpinEditTextAngleExit(); });
  connect(resetRotate_, &QToolButton::clicked, this, [this] { TextResetRotateButtonClick(); });
}

// Rebuilds the list from the font files in the program's folder and the families Qt knows, and
// then selects the former family again. It can be called again on a filled box.
void TTextPage::FillFontList() {
  std::vector<std::string> system;
  for (const QString& f : QFontDatabase::families()) system.push_back(f.toStdString());
  TDirListFilter filter;
  filter.Extensions = {".ttf", ".otf"};
  const auto shipped = ListDirectoryPaths(ProgramPath("Data/Fonts/"), filter);
  const QString current = fonts_->currentText();
  // Clearing and filling the box changes its current text several times. Without the blocker each
  // change would count as an edit of the layer's font.
  QSignalBlocker block(fonts_);
  fonts_->clear();
  for (const std::string& family : TextFontList(shipped, system)) {
    const QString name = Q(family);
    fonts_->addItem(name);
    // Each family is shown in its own face.
    QFont f(name);
    f.setPointSize(10);
    fonts_->setItemData(fonts_->count() - 1, f, Qt::FontRole);
  }
  // MatchFixedString ignores case. If the former family is gone, or there was none, the first
  // entry is taken.
  const int i = fonts_->findText(current, Qt::MatchFixedString);
  fonts_->setCurrentIndex(i >= 0 ? i : 0);
}

// Gives null when there is no selection, when another kind of layer is selected, or when the text
// layer's Tag is not 1. Callers ask again each time and keep no pointer, since the selection can
// change between events.
TTextLayer* TTextPage::SelectedTextLayer() const {
  TCustomLayer* s = host_.Selection ? host_.Selection() : nullptr;
  auto* t = dynamic_cast<TTextLayer*>(s);
  return t && t->Tag == 1 ? t : nullptr;
}

int TTextPage::CheckedFill() const {
  for (int i = 0; i < 3; ++i)
    if (radio_[i]->isChecked()) return i;
  return 0;
}

// A snapshot of the whole page, not just of what changed. The angle is read from the slider
// because the spin edit can be empty while the user types.
TTextControls TTextPage::Controls() const {
  TTextControls c;
  c.Text = editText_->toPlainText().toStdString();
  c.FontName = fonts_->currentText().toStdString();
  c.SizeText = size_->currentText().toStdString();
  c.Bold = bold_->isChecked();
  c.Italic = italic_->isChecked();
  c.Align = 0;
  for (int i = 0; i < 3; ++i)
    if (align_[i]->isChecked()) c.Align = i + 1;
  c.ContureSize = contur_->value();
  c.ContureColor = ToWin(conturColor_->BrushColor());
  // The radio button's index is cast straight to the enum, so the order of the buttons must match
  // the enum's values. SetControls relies on the same match in reverse.
  c.Fill = TGR32_TextFillMode(CheckedFill());
  c.SolidColor = ToWin(solid_->BrushColor());
  c.GradientColor1 = ToWin(grad1_->BrushColor());
  c.GradientColor2 = ToWin(grad2_->BrushColor());
  // A combo box without a selection has index -1, which becomes the first style here.
  c.GradientStyle = std::max(0, gradStyle_->currentIndex());
  c.TextureFile = textureEdit_->text().toStdString();
  c.Opacity = opacity_->value();
  c.Angle = rotate_->value();
  c.Shadow = shadow_->isChecked();
  return c;
}

// A size in the list is selected, and the text is then written in either case, so a size outside
// the list is shown as well.
void TTextPage::SetSizeText(const QString& text) {
  const int i = size_->findText(text);
  if (i >= 0) size_->setCurrentIndex(i);
  size_->setEditText(text);
}

// Setting the controls fires their change signals, so the caller has to set textLoad_ first, as
// ShowTextLayerParams does. Otherwise a half-filled page would be taken for an edit.
void TTextPage::SetControls(const TTextControls& c) {
  const QString text = Q(c.Text);
  // An equal text is not set again, because setPlainText resets the cursor and the undo steps of
  // the edit field.
  if (editText_->toPlainText() != text) editText_->setPlainText(text);
  const QString font = Q(c.FontName);
  int fi = fonts_->findText(font, Qt::MatchFixedString);
  if (fi < 0 && !font.isEmpty()) {
    // A family the system does not list (the renderer's own fallback):
    // kept, so writing the controls back does not change the font.
    fonts_->addItem(font);
    fi = fonts_->count() - 1;
  }
  if (fi >= 0) fonts_->setCurrentIndex(fi);
  SetSizeText(Q(c.SizeText));
  bold_->setChecked(c.Bold);
  italic_->setChecked(c.Italic);
  // Any other value leaves the alignment buttons as they were; the exclusive group unchecks the
  // former button.
  if (c.Align >= 1 && c.Align <= 3) align_[c.Align - 1]->setChecked(true);
  contur_->setValue(c.ContureSize);
  conturColor_->SetBrushColor(FromWin(c.ContureColor));
  // There is no range check here: Fill must be 0 to 2, the indexes of radio_.
  radio_[int(c.Fill)]->setChecked(true);
  solid_->SetBrushColor(FromWin(c.SolidColor));
  grad1_->SetBrushColor(FromWin(c.GradientColor1));
  grad2_->SetBrushColor(FromWin(c.GradientColor2));
  gradStyle_->setCurrentIndex(c.GradientStyle);
  textureEdit_->setText(Q(c.TextureFile));
  shadow_->setChecked(c.Shadow);
  rotate_->setValue(c.Angle);
  // The value comes from the slider, which has already limited it to its range. It has to be
  // copied by hand, since TextRotateBarChange does nothing during loading.
  angle_->SetValue(rotate_->value());
  opacity_->setValue(c.Opacity);
}

void TTextPage::UpdateZoomButtons() {
  const std::string s = size_->currentText().toStdString();
  zoom1_->setEnabled(enabled_ && TextZoomBiggerEnabled(s));
  zoom2_->setEnabled(enabled_ && TextZoomSmallerEnabled(s));
}

// Hides the controls of the two fills not chosen and shows those of the chosen one. Call it after
// any change of the radio buttons made from code.
void TTextPage::UpdateFillControls() {
  const int fill = CheckedFill();
  const auto show = [this](QWidget* w, bool on) {
    w->setVisible(on);
    w->setEnabled(on && enabled_);
  };
  show(solid_, fill == 0);
  show(grad1_, fill == 1);
  show(grad2_, fill == 1);
  show(gradStyle_, fill == 1);
  show(texture_, fill == 2);
}

// First sets every control alike, then narrows the fill controls to the chosen fill, so the order
// matters. With the gradient checked and enabled true, the solid swatch and the texture button are
// switched on by the loop and off again below it. Visibility is left to UpdateFillControls.
void TTextPage::TextEditor(bool enabled) {
  enabled_ = enabled;
  for (QWidget* w : controls_) w->setEnabled(enabled);
  const int fill = CheckedFill();
  solid_->setEnabled(enabled && fill == 0);
  grad1_->setEnabled(enabled && fill == 1);
  grad2_->setEnabled(enabled && fill == 1);
  gradStyle_->setEnabled(enabled && fill == 1);
  texture_->setEnabled(enabled && fill == 2);
  UpdateZoomButtons();
}

// Listeners are told only when the flag really changes, so dragging a slider sends one notice and
// not one for each step.
void TTextPage::SetLayerModified(bool v) {
  if (!host_.Document || host_.Document->LayerModifyed == v) return;
  host_.Document->LayerModifyed = v;
  host_.Document->Changed(dcModified);
}

bool TTextPage::LayerModified() const { return host_.Document && host_.Document->LayerModifyed; }

// Marks the document itself, used when a layer is added or deleted. LayerModifyed, by contrast,
// stands for control changes that have no history step yet.
void TTextPage::SetImageModified() {
  if (host_.Document) host_.Document->SetModified(true);
}

// The flag tells the timer's handler that there is something to record; restarting the timer
// gathers quick changes into one write and one history step.
void TTextPage::MarkModified() {
  SetLayerModified(true);
  timer_.Restart();
}

void TTextPage::FocusPreview() {
  if (host_.Preview) host_.Preview->setFocus();
}

// The zoom buttons follow the size text even while a layer is being loaded, so they are updated
// before the return.
void TTextPage::EditTextChange() {
  UpdateZoomButtons();
  // Filling the controls from a layer changes nothing in it.
  if (textLoad_) return;
  MarkModified();
}

void TTextPage::ShowTextLayerParams() {
  TTextLayer* layer = SelectedTextLayer();
  if (!layer) return;
  textLoad_ = true;
  // The destructor clears the flag on any way out. If filling the controls threw an exception and
  // the flag stayed set, later edits would be ignored.
  struct TLoadEnd {
    bool& flag;
    ~TLoadEnd() { flag = false; }
  } end{textLoad_};
  SetControls(TextControlsFromLayer(*layer, Controls()));
  UpdateFillControls();
  UpdateZoomButtons();
}

// Creates a text layer in the middle of the visible part of the photo, selects it and shows its
// values in the page. The history step comes last, when the layer is complete.
void TTextPage::BtnAddTextClick() {
  if (!host_.Preview) return;
  SetImageModified();
  SetLayerModified(false);
  if (host_.SetSelection) host_.SetSelection(nullptr);
  TImage32View* view = host_.Preview;
  // The centre of the view is converted to photo coordinates, so the text appears where the user
  // is looking, whatever the zoom and scroll position.
  const QPointF centre = view->ControlToBitmap(QPointF(view->width() / 2.0, view->height() / 2.0));
  const double x = centre.x() - kNewTextOffsetX, y = centre.y() - kNewTextOffsetY;
  auto* layer = view->Layers().Add<TTextLayer>();
  // The rectangle starts with no size, x,y to x,y; the layer is laid out by the AdaptiveText call
  // below.
  layer->SetLocation(TFloatRect{x, y, x, y});
  layer->OriginalText = kNewText;
  layer->Text.SetFillSolid(kNewTextColor);
  // SelectedTextLayer accepts only layers with this tag, so it must be set before the layer is
  // selected and its parameters are shown.
  layer->Tag = 1;
  layer->Bitmap.MasterAlpha = 255;
  layer->Text.SetShadowEnable(false);
  layer->Text.SetCoreAngle(0);
  layer->Text.SetFontStyle(0);
  layer->Text.SetContureEnable(true);
  // The outline's width and colour are taken over from the page, while the other settings start
  // from fixed values.
  layer->Text.SetContureLength(contur_->value());
  layer->Text.SetContureColor(WinColorToColor32(ToWin(conturColor_->BrushColor())));
  layer->RepaintText();
  if (host_.LayerCreated) host_.LayerCreated(*layer);
  if (host_.SetSelection) host_.SetSelection(layer);
  layer->Text.SetFontHeight(kNewTextFontHeight);
  layer->AdaptiveText(layer->Location());
  {
    // Without the blocker the new size would reach EditTextChange as an edit by the user and mark
    // the layer as modified.
    QSignalBlocker block(size_);
    SetSizeText(QString::number(RoundHalfEven(layer->Text.FontHeight())));
  }
  ShowTextLayerParams();
  FocusPreview();
  // A timer still running from an earlier edit would write the page into the new layer a moment
  // later, so it is stopped before the step is recorded.
  timer_.Stop();
  if (host_.HistoryAdd) host_.HistoryAdd();
}

// Runs when the timer fires and is also called directly after a texture is chosen, hence the Stop
// at the start. Without a selected text layer nothing is written, but a raised flag is still
// recorded and cleared.
void TTextPage::TimerSetTextParamTimer() {
  timer_.Stop();
  // The flag decides whether a history step is added. Clearing it afterwards makes a second run
  // without a new edit add nothing.
  const auto record = [this] {
    if (LayerModified()) {
      if (host_.HistoryAdd) host_.HistoryAdd();
      SetLayerModified(false);
    }
  };
  if (TTextLayer* layer = SelectedTextLayer()) {
    try {
      TTextFiles files;
      // The file check and the fallback texture are passed in, so WriteTextControls gets both from
      // here.
      files.Exists = [](const std::string& f) { return FileExists(f); };
      files.FallbackTexture = ProgramDir() + kTextFallbackTexture;
      WriteTextControls(Controls(), *layer, files);
      if (host_.LayerWritten) host_.LayerWritten();
    } catch (const std::exception&) {
      // The change the user made is recorded all the same.
      record();
      throw;
    }
  }
  record();
}

// Nothing happens without a selected text layer or unless the question is answered with yes. The
// history step is added once the layer is gone, so it records the state without it.
void TTextPage::BtnDelTextLayerClick() {
  TTextLayer* layer = SelectedTextLayer();
  if (!layer) return;
  if (ShowMessageBox(uitext::main::kDeleteLayerQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The selection lets go first, so nothing points at the freed layer.
  if (host_.SetSelection) host_.SetSelection(nullptr);
  delete layer;
  if (host_.Preview) host_.Preview->update();
  SetImageModified();
  if (host_.HistoryAdd) host_.HistoryAdd();
}

// A host with a ChooseTexture function replaces the dialog, and its answer is passed on unchanged.
// From the dialog, both cancelling and accepting without a file give nullopt, so callers have one
// case for "nothing chosen".
std::optional<std::string> TTextPage::RunTexturePicker(const std::string& current) {
  if (host_.ChooseTexture) return host_.ChooseTexture(current);
  TFormTxtTexture dlg(this);
  dlg.SelectFile(current);
  if (RunDialog(dlg) != QDialog::Accepted) return std::nullopt;
  const std::string file = dlg.SelectedFile();
  if (file.empty()) return std::nullopt;
  return file;
}

// The path goes into the hidden field first, because the direct call at the end writes the
// controls back into the layer and reads it from there. The choice is applied at once and does not
// wait for the timer.
void TTextPage::ButtonTextTextureClick() {
  const std::optional<std::string> file = RunTexturePicker(textureEdit_->text().toStdString());
  if (!file) return;
  textureEdit_->setText(Q(*file));
  if (TTextLayer* layer = SelectedTextLayer()) layer->Text.SetFillTextureName(*file);
  SetLayerModified(true);
  TimerSetTextParamTimer();
}

void TTextPage::RadioButtonText1Click(int which) {
  if (which < 0 || which > 2) return;
  // The button has already changed when the click arrives, so the former fill is read from the
  // layer. Without a layer it counts as solid.
  int previous = 0;
  if (TTextLayer* layer = SelectedTextLayer()) previous = int(layer->Text.FillMode());
  radio_[which]->setChecked(true);
  if (which == 2) {
    TTextLayer* layer = SelectedTextLayer();
    // The picker opens only if the layer has no texture yet. Cancelling it returns to the former
    // fill, since a texture fill without a file has nothing to show.
    if (layer && layer->Text.FillTextureName().empty()) {
      const std::optional<std::string> file = RunTexturePicker(std::string());
      if (file) {
        textureEdit_->setText(Q(*file));
        // The layer is looked up again because the dialog ran its own event loop, during which the
        // selection may have changed.
        if ((layer = SelectedTextLayer())) layer->Text.SetFillTextureName(*file);
      } else {
        radio_[previous]->setChecked(true);
        radio_[previous]->setFocus();
      }
    }
  }
  UpdateFillControls();
  // A new fill is a change of the layer like any other.
  if (TTextLayer* layer = SelectedTextLayer(); layer && int(layer->Text.FillMode()) != CheckedFill()) {
    SetLayerModified(true);
  }
  // The timer runs even if the fill stayed the same, for instance after a cancelled picker. The
  // controls are then written, but no history step follows unless the flag is set.
  timer_.Restart();
}

// The next size is worked out from the text in the field and not from the list index, so it also
// works from a typed size that the list does not hold.
void TTextPage::ButtonTextZoom1Click() {
  SetSizeText(QString::number(TextZoomBigger(size_->currentText().toStdString())));
  UpdateZoomButtons();
  MarkModified();
}

void TTextPage::ButtonTextZoom2Click() {
  SetSizeText(QString::number(TextZoomSmaller(size_->currentText().toStdString())));
  UpdateZoomButtons();
  MarkModified();
}

void TTextPage::TextRotateBarChange() {
  if (textLoad_) return;
  // The slider and the spin edit set each other, and comparing the values first ends the exchange:
  // moving the slider to 30 sets the spin edit to 30, whose handler finds the slider already
  // there. An empty field is refilled even if its value is equal.
  if (angle_->Value() != rotate_->value() || angle_->Text().isEmpty()) angle_->SetValue(rotate_->value());
  MarkModified();
}

void TTextPage::SpinEditTextAngleChange() {
  if (textLoad_) return;
  if (rotate_->value() != angle_->Value()) rotate_->setValue(angle_->Value());
  MarkModified();
}

void TTextPage::SpinEditTextAngleExit() {
  if (textLoad_) return;
  if (angle_->TextTrim().isEmpty()) angle_->SetText(QStringLiteral("-180") + angle_->AddChar());
}

void TTextPage::TextResetRotateButtonClick() {
  // If the slider moves, its handler raises the modified flag. If it already stands at 0, setValue
  // sends no signal.
  if (!textLoad_) {
    rotate_->setValue(0);
    angle_->SetValue(0);
    timer_.Restart();
  }
  FocusPreview();
}

void TTextPage::ShapeTextSolidMouseUp(TQsShape* shape) {
  if (!shape) return;
  // An empty result means the chooser was cancelled; the swatch and the layer then stay as they
  // are. Otherwise the new colour reaches the layer through the timer, like other edits.
  const std::optional<QColor> c = ChooseColor(shape->BrushColor(), this);
  if (!c) return;
  shape->SetBrushColor(*c);
  MarkModified();
}

}  // namespace vx
