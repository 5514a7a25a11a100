// TTextPage: the main window's text page (PageText).  It adds text layers
// to the preview and edits the selected one: the text, the font box (the
// shipped fonts first), the size box with its zoom buttons, bold, italic,
// alignment, the solid, gradient or texture fill with their colour shapes,
// the gradient styles and the texture picker, the outline, opacity,
// rotation and shadow.  Every burst of control changes is written into the
// layer by one 150 ms timer and recorded as one history entry.
//
// The page reaches the window only through TTextPageHost, so it runs in
// tests on a bare preview control.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "shell/TextPageRules.h"
#include "shell/Timers.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace vx {

class TCustomLayer;
class TImage32View;
class TPhotoDocument;
class TQsShape;
class TTextLayer;
class TsQsSpinEdit;

struct TTextPageHost {
  // The preview whose layer collection holds the text layers.
  TImage32View* Preview = nullptr;
  // The window's selection and its one way of changing it (which calls
  // back ShowTextLayerParams and TextEditor).
  std::function<TCustomLayer*()> Selection;
  std::function<void(TCustomLayer*)> SetSelection;
  // The one history recording call.
  std::function<void()> HistoryAdd;
  // A new text layer was made (the window binds its mouse handling).
  std::function<void(TTextLayer&)> LayerCreated;
  // After a write: the selection band takes the layer's location.
  std::function<void()> LayerWritten;
  // The document's modified flags (ImageModifyed, LayerModifyed).
  TPhotoDocument* Document = nullptr;
  // The texture picker: the chosen file, nullopt when cancelled.  Unset: the
  // page runs TFormTxtTexture.
  std::function<std::optional<std::string>(const std::string& current)> ChooseTexture;
};

class TTextPage : public QWidget {
  Q_OBJECT
 public:
  explicit TTextPage(TTextPageHost host, QWidget* parent = nullptr);

  // --- operations ---
  void BtnAddTextClick();
  void ShowTextLayerParams();
  void TextEditor(bool enabled);
  void TimerSetTextParamTimer();
  void BtnDelTextLayerClick();
  // The fill buttons: 0 solid, 1 gradient, 2 texture.
  void RadioButtonText1Click(int which);
  void ButtonTextTextureClick();
  void ButtonTextZoom1Click();
  void ButtonTextZoom2Click();
  void TextResetRotateButtonClick();
  // The colour shapes: the dialog, then the shape's colour.
  void ShapeTextSolidMouseUp(TQsShape* shape);

  // The selected text layer, nullptr when the selection is none or another kind.
  TTextLayer* SelectedTextLayer() const;
  // What the controls hold now.
  TTextControls Controls() const;
  bool TextLoad() const { return textLoad_; }
  TCoalescingTimer& TimerSetTextParam() { return timer_; }
  // The font box's families, shipped fonts first; filled again by this.
  void FillFontList();

  // --- controls ---
  QPushButton* BtnAddText() const { return btnAdd_; }
  QPushButton* BtnDelTextLayer() const { return btnDel_; }
  QPlainTextEdit* EditText() const { return editText_; }
  QComboBox* FontsBoxText() const { return fonts_; }
  QComboBox* ComboBoxTextSize() const { return size_; }
  QToolButton* ButtonTextZoom1() const { return zoom1_; }
  QToolButton* ButtonTextZoom2() const { return zoom2_; }
  QToolButton* ButtonTextBold() const { return bold_; }
  QToolButton* ButtonTextItalic() const { return italic_; }
  QToolButton* ButtonTextAlign(int i) const { return align_[i - 1]; }  // 1..3
  QRadioButton* RadioButtonText(int i) const { return radio_[i - 1]; }  // 1..3
  TQsShape* ShapeTextSolid() const { return solid_; }
  TQsShape* ShapeTextGradient1() const { return grad1_; }
  TQsShape* ShapeTextGradient2() const { return grad2_; }
  QComboBox* ComboBoxTextGradient() const { return gradStyle_; }
  QPushButton* ButtonTextTexture() const { return texture_; }
  QLineEdit* EditTextTexture() const { return textureEdit_; }
  QSlider* TrackBarContureSize() const { return contur_; }
  TQsShape* QsShapeTextContur() const { return conturColor_; }
  QSlider* TrackBarTextOpacity() const { return opacity_; }
  QSlider* TextRotateBar() const { return rotate_; }
  TsQsSpinEdit* SpinEditTextAngle() const { return angle_; }
  QToolButton* TextResetRotateButton() const { return resetRotate_; }
  QCheckBox* TextShadowBox() const { return shadow_; }

 private:
  void Build();
  TQsShape* MakeShape(QWidget* parent, const char* name);
  // Any text control changed: the zoom buttons' states, mark and restart.
  void EditTextChange();
  void TextRotateBarChange();
  void SpinEditTextAngleChange();
  void SpinEditTextAngleExit();
  void UpdateZoomButtons();
  // Shows and enables the controls of the checked fill only.
  void UpdateFillControls();
  int CheckedFill() const;
  void SetControls(const TTextControls& c);
  void SetSizeText(const QString& text);
  // LayerModifyed := true and restart the timer.
  void MarkModified();
  void SetLayerModified(bool v);
  void SetImageModified();
  bool LayerModified() const;
  void FocusPreview();
  std::optional<std::string> RunTexturePicker(const std::string& current);

  TTextPageHost host_;
  TCoalescingTimer timer_;
  bool textLoad_ = false;
  bool enabled_ = false;

  QPushButton* btnAdd_ = nullptr;
  QPushButton* btnDel_ = nullptr;
  QPlainTextEdit* editText_ = nullptr;
  QComboBox* fonts_ = nullptr;
  QComboBox* size_ = nullptr;
  QToolButton* zoom1_ = nullptr;
  QToolButton* zoom2_ = nullptr;
  QToolButton* bold_ = nullptr;
  QToolButton* italic_ = nullptr;
  QToolButton* align_[3] = {};
  QButtonGroup* alignGroup_ = nullptr;
  QRadioButton* radio_[3] = {};
  TQsShape* solid_ = nullptr;
  TQsShape* grad1_ = nullptr;
  TQsShape* grad2_ = nullptr;
  QComboBox* gradStyle_ = nullptr;
  QPushButton* texture_ = nullptr;
  QLineEdit* textureEdit_ = nullptr;
  QSlider* contur_ = nullptr;
  QLabel* conturValue_ = nullptr;
  TQsShape* conturColor_ = nullptr;
  QSlider* opacity_ = nullptr;
  QLabel* opacityValue_ = nullptr;
  QSlider* rotate_ = nullptr;
  TsQsSpinEdit* angle_ = nullptr;
  QToolButton* resetRotate_ = nullptr;
  QCheckBox* shadow_ = nullptr;
  QList<QWidget*> controls_;  // every control TextEditor enables
};

}  // namespace vx
