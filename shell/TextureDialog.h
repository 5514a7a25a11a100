// TFormTxtTexture: the texture picker of the text page ("Каталог текстур"),
// the pictures of Data/Textures/Small beside the program as 80 x 80
// thumbnails without captions.  A double click acts as "ОК".  The caller
// takes SelectedFile() after an accepted run and applies it to the text
// layer.
#pragma once

#include <QDialog>
#include <string>

namespace vx {

class TThumbnailGrid;

class TFormTxtTexture : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTxtTexture(QWidget* parent = nullptr);

  // Selects the thumbnail of that file when it is shown (else the first).
  void SelectFile(const std::string& path);
  // The selected thumbnail's file; empty without one.
  std::string SelectedFile() const;
  TThumbnailGrid* TempView() const { return view_; }

 private:
  TThumbnailGrid* view_ = nullptr;
};

}  // namespace vx
