// TFormEditPreset: the preset editor inside the main window's settings
// panel.  It lists the effects of the window's stack, adds (through the
// effect chooser), deletes, moves and switches them on and off, and shows
// the parameter page of the selected effect's kind.  It holds no effect of
// its own: every edit is stored at once into the stack (SaveCurrentParam)
// and the preview renders again.  The page controls stand for the plain
// record of shell/EffectParamsRules.h, which the two conversions read and
// write.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "effects/EffectsManager.h"
#include "shell/Controls.h"
#include "shell/EffectParamsRules.h"
#include "shell/Timers.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace vx {

class TFormCurves;
class TFormLevels;
class TQsShape;
class TThumbnailGrid;
class TsQsSpinEdit;

namespace delay {
inline constexpr int kEditorApplyMs = 200;         // the editor's sliders: store and render
inline constexpr int kColorCorrectionMs = 1000;    // colour-correction fields: render
}  // namespace delay

// What the editor calls in the main window.
struct TEditPresetHost {
  TEffectsManager* Effects = nullptr;
  std::function<bool()> HasPhoto;
  std::function<void()> DoPreview;
  // RestorePreview, the stack painted over it, the preview refreshed.
  std::function<void()> RepaintPreview;
  // The main window's parameter timer (500 ms, then DoPreview).
  std::function<void()> RestartParamTimer;
  std::function<TBitmap32()> PreviewBitmap;
  std::function<void(const TBitmap32&)> ShowInPreview;
  std::function<QSize()> PreviewControlSize;
  std::function<int()> SettingsPanelHeight;
  bool* ChangeParams = nullptr;
};


class TFormEditPreset : public QWidget {
  Q_OBJECT
 public:
  explicit TFormEditPreset(TEditPresetHost host, QWidget* parent = nullptr);
  ~TFormEditPreset() override;

  void SetOldSelectedIDX(int index) { oldSelectedIDX_ = index; }
  int OldSelectedIDX() const { return oldSelectedIDX_; }
  void UpdatePreset();
  void UpdateBtns();
  void ShowEffPage();
  void EffectParamsToForm(TImageEffect& effect);
  void SaveCurrentParam();
  // The main window opens the editor: the list, the first effect selected
  // and shown.
  void OpenEditor();

  // Commands of the buttons and the list.
  void BtnAddEffectClick();
  void BtnDeleteEffectApplyClick();
  void BtnPresetItemUpClick();
  void BtnPresetItemDownClick();
  // A click released at x on row `row` of the list.
  void ListClick(int row, int x);
  void SelectRow(int row);

  // Fills a thumbnail grid with the pictures of Data/Textures/Small (0),
  // All (1) or PhotoNoise (2); the first one selected.
  static void LoadImages(int mode, TThumbnailGrid& grid);

  // --- for tests and the main window ---
  const TEffectFormValues& Values() const { return values_; }
  QListWidget* ListBoxApplyedEffects() const { return list_; }
  QPushButton* BtnAddEffect() const { return btnAdd_; }
  QPushButton* BtnDeleteEffectApply() const { return btnDelete_; }
  QPushButton* BtnPresetItemUp() const { return btnUp_; }
  QPushButton* BtnPresetItemDown() const { return btnDown_; }
  QSlider* TrackBarCurrentAlpha() const { return alpha_; }
  QComboBox* ComboBoxBlendingMode() const { return blend_; }
  QWidget* PanelBlendMode() const { return panelBlend_; }
  QWidget* PanelCurrentAlpha() const { return panelAlpha_; }
  QStackedWidget* PageControlEffectsParams() const { return pages_; }
  TCoalescingTimer& TimerApplyEff() { return timerApply_; }
  TCoalescingTimer& TimerDLLColor() { return timerColor_; }
  TFormCurves* Curves() const { return curves_; }
  TFormLevels* Levels() const { return levels_; }
  // A page control by object name (the sliders carry their names).
  template <class T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  enum class TApply { Slider, Now, NowParamTimer, Color };
  void Changed(TApply how);
  void LoadControls();
  void BuildPages();
  void BuildShared();
  QVBoxLayout* NewPage(const char* name);
  QSlider* AddSlider(QVBoxLayout* page, const char* name, const char* caption, const TSliderRange& range,
                     int TEffectFormValues::*field, TApply how = TApply::Slider);
  QButtonGroup* AddRadios(QVBoxLayout* page, const char* caption, std::span<const char* const> names,
                          int TEffectFormValues::*field, TApply how = TApply::Now);
  QCheckBox* AddCheck(QVBoxLayout* page, const char* name, const char* text, bool TEffectFormValues::*field,
                      TApply how = TApply::Now);
  QComboBox* AddCombo(QVBoxLayout* page, const char* name, const char* caption, const std::vector<QString>& items,
                      int TEffectFormValues::*field, TApply how = TApply::Now);
  QComboBox* AddBlendCombo(QVBoxLayout* page, const char* name, const char* caption, int TEffectFormValues::*field);
  void AddMaskPictures(QVBoxLayout* page, const char* folder, int count, int TEffectFormValues::*field);
  TQsShape* AddColorShape(QWidget* parent, const char* name, int32_t TEffectFormValues::*field);
  void AddAlignment(QVBoxLayout* page, int TEffectFormValues::*h, int TEffectFormValues::*v, QWidget*& panel,
                    const char* left, const char* right, const char* top, const char* bottom);
  void BuildColorCorrectionPage();
  void UpdatePageStates();
  std::string ChooseImage(int mode, const std::string& current);
  TImageEffect* Selected() const;
  void FlushPendingStore();
  void MoveSelected(bool up);

  TEditPresetHost host_;
  TEffectFormValues values_;
  int oldSelectedIDX_ = -1;
  bool editControlParams_ = false;
  std::vector<std::function<void()>> loaders_;

  QListWidget* list_ = nullptr;
  QPushButton* btnAdd_ = nullptr;
  QPushButton* btnDelete_ = nullptr;
  QPushButton* btnUp_ = nullptr;
  QPushButton* btnDown_ = nullptr;
  QWidget* panelList_ = nullptr;
  QWidget* titleEffects_ = nullptr;
  QWidget* titleSettings_ = nullptr;
  QWidget* panelAlpha_ = nullptr;
  QSlider* alpha_ = nullptr;
  QWidget* panelBlend_ = nullptr;
  QComboBox* blend_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QWidget* curvesHost_ = nullptr;
  TFormCurves* curves_ = nullptr;
  TFormLevels* levels_ = nullptr;
  // Page controls with states of their own.
  QSlider* pixelSlider_ = nullptr;
  QWidget* maskControls_ = nullptr;
  QWidget* maskAlign_ = nullptr;
  QWidget* lightControls_ = nullptr;
  QWidget* lightAlign_ = nullptr;
  std::vector<QWidget*> secureControls_;
  QTabWidget* ccTabs_ = nullptr;
  std::vector<QWidget*> ccPages_;
  std::array<std::array<TsQsSpinEdit*, 8>, 4> ccEdits_{};
  std::array<std::array<QSlider*, 8>, 4> ccSliders_{};
  QStackedWidget* grainPages_ = nullptr;
  TThumbnailGrid* grainGrid_ = nullptr;
  TThumbnailGrid* textureGrid_ = nullptr;
  TQsShape* customColor_ = nullptr;
  QWidget* gradientView_ = nullptr;

  TCoalescingTimer timerApply_;
  TCoalescingTimer timerColor_;
};

}  // namespace vx
