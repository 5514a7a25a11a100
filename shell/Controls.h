// The program's own small controls: the picture button TImageButton, the
// integer and decimal spin edits TsQsSpinEdit and TsQsDecimalSpinEdit, and
// the colour swatch TQsShape.  Their rules live in ControlsRules.h.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

#include "shell/ControlsRules.h"

class QLineEdit;
class QToolButton;

namespace vx {

// A button drawn from pictures: a normal, pressed, hovered and disabled
// picture for each of two sets (the second while Down), a background, a
// right icon and a caption.
class TImageButton : public QWidget {
  Q_OBJECT
 public:
  explicit TImageButton(QWidget* parent = nullptr);

  TAlignment AlignImages() const { return align_; }
  void SetAlignImages(TAlignment a);
  QString Text() const { return text_; }
  // A line break ('\r' or '\n') switches to multi-line measuring.
  void SetText(const QString& t);
  int OffsetTextX() const { return offTextX_; }
  int OffsetTextY() const { return offTextY_; }
  void SetOffsetTextX(int v);
  void SetOffsetTextY(int v);
  bool OffsetTextWithDown() const { return offTextWithDown_; }
  void SetOffsetTextWithDown(bool v);
  void SetIconRigth(const QPixmap& p);
  const QPixmap& IconRigth() const { return icon_; }
  void SetOffsetIconRigthX(int v);
  void SetOffsetIconRigthY(int v);
  void SetOffsetImageX(int v);
  void SetOffsetImageY(int v);

  // Pictures of the first set (index by TButtonPicture) and of the second.
  void SetPicture(TButtonPicture which, bool secondSet, const QPixmap& p);
  const QPixmap& Picture(TButtonPicture which, bool secondSet) const;
  void SetNormalImage(const QPixmap& p) { SetPicture(TButtonPicture::Normal, false, p); }
  void SetDownImage(const QPixmap& p) { SetPicture(TButtonPicture::Pressed, false, p); }
  void SetMoveImage(const QPixmap& p) { SetPicture(TButtonPicture::Hovered, false, p); }
  void SetDisabledImage(const QPixmap& p) { SetPicture(TButtonPicture::Disabled, false, p); }
  void SetNormalImage2(const QPixmap& p) { SetPicture(TButtonPicture::Normal, true, p); }
  void SetDownImage2(const QPixmap& p) { SetPicture(TButtonPicture::Pressed, true, p); }
  void SetMoveImage2(const QPixmap& p) { SetPicture(TButtonPicture::Hovered, true, p); }
  void SetDisabledImage2(const QPixmap& p) { SetPicture(TButtonPicture::Disabled, true, p); }
  void SetBackgroundImage(const QPixmap& p);

  bool Down() const { return down_; }
  void SetDown(bool d);
  bool IsHovered() const { return hovered_; }
  bool IsPressed() const { return pressed_; }
  // The picture that paints now.
  TButtonPicture CurrentPicture() const;

  QSize sizeHint() const override { return QSize(32, 32); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  bool Inside(const QPoint& p) const;
  TAlignment align_ = TAlignment::taCenter;
  QString text_;
  bool multiLine_ = false;
  int offTextX_ = 0, offTextY_ = 0;
  bool offTextWithDown_ = false;
  QPixmap icon_;
  int offIconX_ = 0, offIconY_ = 0, offImageX_ = 0, offImageY_ = 0;
  QPixmap pictures_[8];
  QPixmap background_;
  bool down_ = false, hovered_ = false, pressed_ = false;
};

// The edit with up and down buttons that both spin edits build on.
class TsBaseSpinEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TsBaseSpinEdit(QWidget* parent = nullptr);

  QLineEdit* Editor() const { return edit_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }
  bool ReadOnly() const;
  void SetReadOnly(bool r);
  // The editor-enabled option: off, typing is refused (the buttons still work).
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool e) { editorEnabled_ = e; }

  // Called instead of the default step when assigned.
  std::function<void()> OnUpClick;
  std::function<void()> OnDownClick;

  // The clicks of the two buttons (read-only beeps).
  void ClickUp();
  void ClickDown();
  QString Text() const;

 signals:
  // Every change of the text, typed or written.
  void changed();
  // The editor lost the focus (after the value was held to the range).
  void left();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* e) override;

  virtual void StepUp() = 0;
  virtual void StepDown() = 0;
  virtual void WheelStep(int delta) = 0;
  virtual void Leave() = 0;
  virtual bool KeyAllowed(QChar key) const = 0;
  // The editor's text was edited by the user.
  virtual void UserEdited(const QString& text, int caret) = 0;
  // The model's text and caret into the editor.
  void ShowText(const QString& text, int caret);
  bool Focused() const;

 private:
  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  bool editorEnabled_ = true;
  bool updating_ = false;
};

class TsQsSpinEdit : public TsBaseSpinEdit {
  Q_OBJECT
 public:
  explicit TsQsSpinEdit(QWidget* parent = nullptr);

  int Value() const { return model_.Value(); }
  void SetValue(int v);
  int Increment() const { return model_.Increment; }
  void SetIncrement(int v) { model_.Increment = v; }
  int MinValue() const { return model_.MinValue; }
  int MaxValue() const { return model_.MaxValue; }
  void SetMinValue(int v) { model_.MinValue = v; }
  void SetMaxValue(int v) { model_.MaxValue = v; }
  QString AddChar() const { return model_.AddChar(); }
  void SetAddChar(const QString& s);
  // Writes the text as typing does (the suffix rule applies).
  void SetText(const QString& text);
  QString TextTrim() const;
  const TIntSpinModel& Model() const { return model_; }

 protected:
  void StepUp() override;
  void StepDown() override;
  void WheelStep(int delta) override;
  void Leave() override;
  bool KeyAllowed(QChar key) const override;
  void UserEdited(const QString& text, int caret) override;

 private:
  void Sync();
  TIntSpinModel model_;
};

class TsQsDecimalSpinEdit : public TsBaseSpinEdit {
  Q_OBJECT
 public:
  // The decimal separator defaults to the locale's.
  explicit TsQsDecimalSpinEdit(QWidget* parent = nullptr);
  TsQsDecimalSpinEdit(QChar decimalSeparator, QWidget* parent);

  double Value();
  void SetValue(double v);
  double Increment() const { return model_.Increment; }
  void SetIncrement(double v) { model_.Increment = v; }
  double MinValue() const { return model_.MinValue(); }
  double MaxValue() const { return model_.MaxValue(); }
  void SetMinValue(double v) { model_.SetMinValue(v); }
  void SetMaxValue(double v) { model_.SetMaxValue(v); }
  int DecimalPlaces() const { return model_.DecimalPlaces(); }
  void SetDecimalPlaces(int d);
  QString AddChar() const { return model_.AddChar(); }
  void SetAddChar(const QString& s);
  QString TextTrim() const;
  const TDecimalSpinModel& Model() const { return model_; }

 protected:
  void StepUp() override;
  void StepDown() override;
  void WheelStep(int delta) override;
  void Leave() override;
  bool KeyAllowed(QChar key) const override;
  void UserEdited(const QString& text, int caret) override;

 private:
  void Sync();
  TDecimalSpinModel model_;
};

// A colour swatch: the standard shape, painted in the inactive colours while
// disabled.
class TQsShape : public QWidget {
  Q_OBJECT
 public:
  explicit TQsShape(QWidget* parent = nullptr);

  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType s);
  QColor PenColor() const { return pen_; }
  void SetPenColor(const QColor& c);
  int PenWidth() const { return penWidth_; }
  void SetPenWidth(int w);
  QColor BrushColor() const { return brush_; }
  void SetBrushColor(const QColor& c);
  QColor InactivePen() const { return inactivePen_; }
  void SetInactivePen(const QColor& c);
  QColor InactiveBrush() const { return inactiveBrush_; }
  void SetInactiveBrush(const QColor& c);

  QSize sizeHint() const override { return QSize(65, 65); }

 signals:
  void mousePressed(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  TShapeType shape_ = TShapeType::stRectangle;
  QColor pen_ = Qt::black;
  int penWidth_ = 1;
  QColor brush_ = Qt::white;
  QColor inactivePen_;
  QColor inactiveBrush_;
};

// The colour dialog: the chosen colour, nullopt when cancelled.  Tests
// answer it through the hook instead.
std::optional<QColor> ChooseColor(const QColor& initial, QWidget* parent);
using TColorDialogHook = std::function<std::optional<QColor>(const QColor& initial)>;
void SetColorDialogHookForTesting(TColorDialogHook hook);

}  // namespace vx
