// The user's own presets: the dialog TFormSavePreset, which saves the
// current effect stack as a user preset (the file, its preview picture and
// its display name), and the keywords panel PanelPresetKeyWords, where the
// keywords of the selected preset are shown, edited and applied.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "effects/EffectsManager.h"
#include "platform/Bitmap32.h"

class QLineEdit;
class QPushButton;

namespace vx {

class TCardKeywords;

// What the save dialog needs of its caller.
struct TSavePresetHost {
  TEffectsManager* Effects = nullptr;  // the stack saved
  // The photo the preview picture is rendered from, and the preview's
  // width (pixel sizes of the effects refer to it).
  std::shared_ptr<const TBitmap32> Photo;
  int PreviewWidth = 0;
  std::string UserDir;                 // the per-user folder, ending with '/'; empty: none
  std::string DriveSerial;             // the system drive's serial as decimal text
  std::function<int32_t()> TickCount;  // SystemTickCount unless a test sets it
};

class TFormSavePreset : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSavePreset(TSavePresetHost host, QWidget* parent = nullptr);

  QLineEdit* EditPresetName() const { return name_; }
  QPushButton* ButtonSave() const { return save_; }
  QPushButton* ButtonCancel() const { return cancel_; }

  // "Сохранить": a blank name is refused with the message and the dialog
  // stays; else the preset, its preview picture and its display name are
  // written and the dialog closes with OK.  A preset that cannot be written
  // is reported and the dialog stays.  True when saved; a display name that
  // cannot be stored is reported, the preset staying saved (a list of names
  // that cannot be read is then left as it is).
  bool SavePreset();
  // The preset file written by the last save.
  const std::string& SavedFile() const { return saved_; }

 private:
  TSavePresetHost host_;
  QLineEdit* name_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::string saved_;
};

// The keywords of the selected preset: the edit shows them, "Применить"
// stores the edit's text for the preset and writes the keyword list.
class TPresetKeywordsPanel : public QWidget {
  Q_OBJECT
 public:
  // currentPreset: the selected preset's file (empty: none).  changed: the
  // gallery repaints its keyword signs.
  TPresetKeywordsPanel(TCardKeywords& keywords, std::function<std::string()> currentPreset,
                       std::function<void()> changed, QWidget* parent = nullptr);

  QLineEdit* EditPresetKeyWordEditor() const { return edit_; }
  QPushButton* ButtonApply() const { return apply_; }
  // The edit shows the preset's keywords.
  void ShowFor(const std::string& presetFile);
  // "Применить" (sBitBtn7Click).
  void ApplyKeywords();

 private:
  TCardKeywords& keywords_;
  std::function<std::string()> current_;
  std::function<void()> changed_;
  QLineEdit* edit_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace vx
