// The curves panel TFormCurves and the levels panel TFormLevels, embedded in
// the preset editor's parameter page while a curves or levels effect is
// edited.  Each works on a copy of the preview, shows its result there and
// hands its values to the editor through the process-wide curves record and
// levels set; the editor stores them (SaveCurrentParam) and the main window
// renders again (DoPreview).
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "effects/GimpCurves.h"
#include "effects/GimpHistogram.h"
#include "effects/GimpLevels.h"
#include "effects/GimpLevelsSet.h"
#include "platform/Bitmap32.h"
#include "shell/CurvesLevelsRules.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace vx {

class TsQsSpinEdit;
class TsQsDecimalSpinEdit;

// What the panels call outside themselves.
struct TToneDialogHost {
  std::function<TBitmap32()> PreviewBitmap;                 // a copy of the shown preview
  std::function<void(const TBitmap32&)> ShowInPreview;      // the panel's own result, shown at once
  std::function<void()> SaveCurrentParam;                   // the editor stores the shown effect
  std::function<void()> DoPreview;                          // the main window renders again
};

// A picture control: paints a bitmap (opaque) at its top left and reports
// the mouse in the bitmap's coordinates.
class TBitmapPane : public QWidget {
  Q_OBJECT
 public:
  explicit TBitmapPane(QWidget* parent = nullptr);
  TBitmap32 Bitmap;
  // Where the bitmap's top left lies in the control.
  QPoint Offset;
  bool Stretch = false;
  std::function<void(QPoint, Qt::MouseButton)> OnDown;
  std::function<void(QPoint, bool pressed)> OnMove;
  std::function<void(QPoint)> OnUp;
  void Changed() { update(); }
  QPoint ToBitmap(const QPoint& p) const { return p - Offset; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};

class TFormCurves : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCurves(TToneDialogHost host, QWidget* parent = nullptr);
  ~TFormCurves() override;

  void LoadStartParams();
  void FrameShow();
  void FrameClose();
  // The tool's curves into SharedCurves, and back (channel 0, all redrawn).
  void CopyCurveParams();
  void CopyCurveParamsFromMain();
  static void CopyCurves(const TCurves& CopyFrom, TCurves& CopyTo) { CopyCurvesData(CopyFrom, CopyTo); }
  // "Сбросить все".
  void ResetAllChannels();

  TGimpCurvesTool32* Tool() const { return tool_.get(); }
  TBitmapPane* Graph() const { return graph_; }
  QComboBox* ChannelBox() const { return channel_; }
  QToolButton* SmoothButton() const { return smooth_; }
  QToolButton* FreeButton() const { return free_; }
  bool Drawing() const { return drawing_; }

 private:
  void Redraw(int flags);
  void MouseDown(QPoint p);
  void MouseMove(QPoint p, bool pressed);
  void MouseUp();
  void Finish();

  TToneDialogHost host_;
  std::unique_ptr<TGimpCurvesTool32> tool_;
  bool drawing_ = false;
  TBitmap32 source_, dest_;
  TCurveLimits limits_;
  TCurvePoint last_;
  QComboBox* channel_ = nullptr;
  QPushButton* resetChannel_ = nullptr;
  QPushButton* resetAll_ = nullptr;
  QToolButton* smooth_ = nullptr;
  QToolButton* free_ = nullptr;
  QToolButton* linear_ = nullptr;
  QToolButton* log_ = nullptr;
  TBitmapPane* graph_ = nullptr;
  TBitmapPane* xrange_ = nullptr;
  TBitmapPane* yrange_ = nullptr;
};

// UpdateLevels flags.
namespace levelsflag {
inline constexpr int kLowInput = 1, kGamma = 2, kHighInput = 4, kLowOutput = 8, kHighOutput = 16;
inline constexpr int kInputBar = 32, kOutputBar = 64, kInputMarks = 128, kOutputMarks = 256;
inline constexpr int kInput = kInputBar | kInputMarks;  // 160
inline constexpr int kAll = 4095;
}  // namespace levelsflag

class TFormLevels : public QWidget {
  Q_OBJECT
 public:
  explicit TFormLevels(TToneDialogHost host, QWidget* parent = nullptr);
  ~TFormLevels() override;

  void FrameCreate();
  void FrameShow();
  void FrameClose();
  void UpdateLevels(int flags);

  TGimpLevelsTool32* LevelsTool() const { return tool_.get(); }
  TGimpHistogram32* Histogram() const { return hist_.get(); }
  TBitmapPane* InputBar() const { return inputBar_; }
  TBitmapPane* OutputBar() const { return outputBar_; }
  TsQsSpinEdit* EditLowInput() const { return lowIn_; }
  TsQsSpinEdit* EditHighInput() const { return highIn_; }
  TsQsDecimalSpinEdit* EditGammaValue() const { return gamma_; }
  TsQsSpinEdit* EditLowOutput() const { return lowOut_; }
  TsQsSpinEdit* EditHighOutput() const { return highOut_; }
  QComboBox* ChannelBox() const { return channel_; }
  QPushButton* ButtonAuto() const { return auto_; }
  QTimer& TimerUpdateImage() { return timer_; }

 private:
  void BarDown(bool input, QPoint p);
  void BarMove(bool input, QPoint p);
  void BarUp();
  void DragTo(int X, bool input);
  void EditChanged(int which);
  void Changed(int flags);
  void ShowHistogram();

  TToneDialogHost host_;
  std::unique_ptr<TGimpLevelsTool32> tool_;
  std::unique_ptr<TGimpColorBar32> colorBar_;
  std::unique_ptr<TGimpHistogram32> hist_;
  TBitmap32 inputColorBar_, outputColorBar_;
  bool drawing_ = false;
  bool canChange_ = true;
  int mark_ = 0;
  QTimer timer_;
  QComboBox* channel_ = nullptr;
  QPushButton* resetChannel_ = nullptr;
  QPushButton* resetAll_ = nullptr;
  QPushButton* auto_ = nullptr;
  TBitmapPane* histogram_ = nullptr;
  TBitmapPane* inputBar_ = nullptr;
  TBitmapPane* outputBar_ = nullptr;
  TsQsSpinEdit* lowIn_ = nullptr;
  TsQsSpinEdit* highIn_ = nullptr;
  TsQsDecimalSpinEdit* gamma_ = nullptr;
  TsQsSpinEdit* lowOut_ = nullptr;
  TsQsSpinEdit* highOut_ = nullptr;
};

}  // namespace vx
