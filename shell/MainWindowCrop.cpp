// The main window's side of the crop and correction editor.
#include "shell/CropEditor.h"
#include "shell/EditorDialogs.h"
#include "shell/MainWindow.h"

namespace vx {

// Opens the photo editor on the document's stored angle and corrections and writes the outcome
// back. While the dialog runs, turns reach the document through UpdateAngle, whereas brightness,
// contrast, saturation, location and the new preview picture are copied after it is accepted. A
// cancelled dialog has only the angle to put back.
TCropEditorValues TMainWindow::CropEditorValues() const {
  const TPhotoDocument& d = Document();
  TCropEditorValues v;
  v.RotateAngle = d.RotateAngle;
  v.B = d.EditorB;
  v.C = d.EditorC;
  v.S = d.EditorS;
  v.Location = d.EditorLocation;
  v.FirstShow = d.EditorFirstShow;
  return v;
}

void TMainWindow::UpdateAngle(int rotate) {
  TPhotoDocument& d = Document();
  d.RotateAngle = NextRotateAngle(d.RotateAngle, rotate);
  d.Changed(dcCrop);
}

void TMainWindow::BtnEditImageClick() {
  TPhotoDocument& d = Document();
  if (!d.HasPhoto()) return;
  // The editor works on the uncropped preview-size photo the first render made.
  if (d.OriginalNoCropBitmap.Empty()) RestorePreview();
  const int oldAngle = d.RotateAngle;
  const TCropEditorValues start = CropEditorStartValues(CropEditorValues());
  // UpdateAngle steps from the document's angle, not from the editor's, so both must hold the same
  // start angle before the dialog runs.
  d.RotateAngle = start.RotateAngle;
  TFormFirstEditor editor(d.OriginalNoCropBitmap, start, [this](int r) { UpdateAngle(r); }, this);
  if (RunDialog(editor) == QDialog::Accepted) {
    TPhotoDocument::TEditScope scope(d);
    d.EditorB = editor.Brightness;
    d.EditorC = editor.Contrast;
    d.EditorS = editor.Saturation;
    d.EditorLocation = editor.EditorLocation;
    d.PreviewImg = std::move(editor.PreviewImg);
    d.PreviewImg.Resampler = TResamplerKind::rkLinear;
    d.EditorFirstShow = false;
    d.Changed(dcCrop | dcCorrections | dcPreviewSource);
    d.SetModified(true);
    DoPreview();
  } else if (d.RotateAngle != oldAngle) {
    d.RotateAngle = oldAngle;
    d.Changed(dcCrop);
  }
}

}  // namespace vx
