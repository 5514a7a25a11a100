// The main window's side of the crop and correction editor.
#include "shell/CropEditor.h"
#include "shell/EditorDialogs.h"
#include "shell/MainWindow.h"

namespace vx {

TCropEditorValues TMainWindow::CropEditorValues() const {
  TCropEditorValues v;
  v.RotateAngle = RotateAngle;
  v.B = EditorB;
  v.C = EditorC;
  v.S = EditorS;
  v.Location = EditorLocation;
  v.FirstShow = EditorFirstShow;
  return v;
}

void TMainWindow::UpdateAngle(int rotate) { RotateAngle = NextRotateAngle(RotateAngle, rotate); }

void TMainWindow::BtnEditImageClick() {
  if (!OriginalBitmap || OriginalBitmap->Empty()) return;
  // The editor works on the uncropped preview-size photo the first render made.
  if (OriginalNoCropBitmap.Empty()) RestorePreview();
  const int oldAngle = RotateAngle;
  const TCropEditorValues start = CropEditorStartValues(CropEditorValues());
  RotateAngle = start.RotateAngle;
  TFormFirstEditor editor(OriginalNoCropBitmap, start, [this](int r) { UpdateAngle(r); }, this);
  if (RunDialog(editor) == QDialog::Accepted) {
    EditorB = editor.Brightness;
    EditorC = editor.Contrast;
    EditorS = editor.Saturation;
    EditorLocation = editor.EditorLocation;
    PreviewImg = std::move(editor.PreviewImg);
    PreviewImg.Resampler = TResamplerKind::rkLinear;
    EditorFirstShow = false;
    ImageModifyed = true;
    DoPreview();
  } else {
    RotateAngle = oldAngle;
  }
}

}  // namespace vx
