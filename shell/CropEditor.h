// TFormFirstEditor: the crop and correction editor.  The user crops the
// photo with a band over its preview-size copy, turns it in quarter turns
// and sets its brightness, contrast and saturation.  The area outside the
// crop is shown dimmed.  "Применить" hands back the cropped, corrected
// preview picture and the crop rectangle; the turns go to the caller as
// they happen (UpdateAngle), so Cancel means the caller puts its angle back.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/Bitmap32.h"
#include "shell/CropEditorRules.h"
#include "shell/PreviewLayers.h"
#include "shell/PreviewView.h"
#include "shell/Timers.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace vx {

// The crop area: paints the dimmed picture under it brought back to its own
// brightness; a press selects it.
class TCropSelectionLayer : public TPositionedLayer {
 public:
  explicit TCropSelectionLayer(TLayerCollection& owner) : TPositionedLayer(owner) {}
  std::function<void(TCropSelectionLayer*)> OnMouseDown;
  void Paint(TBitmap32& buffer) override;
  void MouseDown(const TLayerMouseEvent& e) override;
};

// The correction's pause after the last slider change.
inline constexpr int kCropCorrectionMs = 450;

class TFormFirstEditor : public QDialog {
  Q_OBJECT
 public:
  // noCropPreview: the main window's uncropped preview-size photo (read
  // while the editor runs).  start: the angle, crop, correction and whether
  // the editor was applied before.  updateAngle: the caller's UpdateAngle
  // (+90 or -90 at each turn).
  TFormFirstEditor(const TBitmap32& noCropPreview, const TCropEditorValues& start,
                   std::function<void(int)> updateAngle, QWidget* parent = nullptr);
  ~TFormFirstEditor() override;

  int Brightness = 0, Contrast = 0, Saturation = 0;
  TBitmap32 OriginalBitmap;     // turned, uncorrected
  TBitmap32 CurrentSteepImage;  // corrected (after "Применить": cropped too)

  // Set by "Применить": the preview picture and the crop rectangle.
  TBitmap32 PreviewImg;
  TFloatRect EditorLocation{};
  int RotateAngle() const { return angle_; }

  // The opening steps (run by the first show; tests may call them).
  void FormActivate();
  void ReloadStartBitmap();
  void StartCrop();
  void EndCrop();
  void SetSelection(TPositionedLayer* layer);
  TCropSelectionLayer* CreatePositionedLayer();
  // The correction step: the sliders' values on a copy of OriginalBitmap.
  void ApplyCorrection();
  // "Повернуть +90°" (clockwise) and "Повернуть -90°".
  void Rotate(bool clockwise);
  // "Сбросить": the three sliders back to 0.
  void ResetCorrection();
  // "Применить".
  void ApplyAndClose();

  TImage32View* Cropos() const { return view_; }
  TRubberbandLayerEx* RBLayer() const { return band_; }
  TCropSelectionLayer* FSelection() const { return selection_; }
  QSlider* TrackBarBrightness() const { return brightness_; }
  QSlider* TrackBarContrast() const { return contrast_; }
  QSlider* TrackBarSaturation() const { return saturation_; }
  QPushButton* BtnRotateLeft() const { return rotateLeft_; }
  QPushButton* BtnRotateRight() const { return rotateRight_; }
  QPushButton* ButtonApply() const { return apply_; }
  QPushButton* BtnCancel() const { return cancel_; }
  QLabel* ResetLink() const { return reset_; }
  TCoalescingTimer& TimerChange() { return timer_; }
  // The crop rectangle shown now (the band's location).
  TFloatRect CropLocation() const;
  // Sets the three sliders without running their change handlers.
  void SetSliders(int b, int c, int s);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  QSlider* AddSlider(QGridLayout* grid, int row, const QString& caption, const char* name, int* field);
  void ShowDimmed(const TBitmap32& picture);

  const TBitmap32& noCrop_;
  TCropEditorValues start_;
  std::function<void(int)> updateAngle_;
  int angle_ = 0;
  bool activated_ = false;
  TFloatRect dragStart_{};
  TImage32View* view_ = nullptr;
  TCropSelectionLayer* selection_ = nullptr;
  TRubberbandLayerEx* band_ = nullptr;
  TPositionedLayer* selected_ = nullptr;
  QSlider* brightness_ = nullptr;
  QSlider* contrast_ = nullptr;
  QSlider* saturation_ = nullptr;
  QPushButton* rotateLeft_ = nullptr;
  QPushButton* rotateRight_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* reset_ = nullptr;
  TCoalescingTimer timer_{kCropCorrectionMs};
};

}  // namespace vx
