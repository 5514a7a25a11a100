/*
 * Writes a new user preset to disk and edits the keywords of the selected one. Saving goes in
 * order of importance: the .eff file, a .jpg picture rendered beside it, then a line in Names.dat
 * that ties the file's base name to the typed name. A failure of the first step makes the save
 * fail and keeps the dialog open; trouble with the names list only brings a warning. The keywords
 * panel asks its caller for the current preset, changes the shared keyword list, saves it and then
 * tells the caller.
 */
#include "shell/UserPresets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "effects/UiText.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "shell/Keywords.h"
#include "shell/MessageDialog.h"
#include "shell/UserPresetsRules.h"

namespace vx {

// --- TFormSavePreset ----------------------------------------------------------------------------

TFormSavePreset::TFormSavePreset(TSavePresetHost host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("FormSavePreset"));
  setWindowTitle(QString::fromUtf8(uitext::userpresets::kSaveTitle));
  setModal(true);
  setFixedSize(380, 132);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 14);
  col->setSpacing(8);
  auto* label = new QLabel(QString::fromUtf8(uitext::userpresets::kEnterName), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("EditPresetName"));
  name_->setMaxLength(100);
  label->setBuddy(name_);
  col->addWidget(label);
  col->addWidget(name_);
  col->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  save_ = new QPushButton(QString::fromUtf8(uitext::userpresets::kSave), this);
  save_->setObjectName(QStringLiteral("ButtonSave"));
  save_->setDefault(true);
  save_->setMinimumWidth(96);
  cancel_ = new QPushButton(QString::fromUtf8(uitext::dialog::kCancel), this);
  cancel_->setObjectName(QStringLiteral("ButtonCancel"));
  // A Qt button with auto-default on becomes the default when it gets the focus; off here, Enter
  // keeps meaning Save.
  cancel_->setAutoDefault(false);
  cancel_->setMinimumWidth(96);
  row->addWidget(save_);
  row->addWidget(cancel_);
  col->addLayout(row);
  connect(save_, &QPushButton::clicked, this, [this] {
    // The dialog closes only on true, so after a refused or failed save the typed name is still
    // there for another try.
    if (SavePreset()) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

bool TFormSavePreset::SavePreset() {
  const std::string name = name_->text().toStdString();
  if (IsPresetNameBlank(name)) {
    ShowMessageBox(uitext::main::kPresetNameRequired, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // Stays empty when there is no user folder; appending anyway would give the relative path
  // "UserPresets/", which depends on the working directory.
  const std::string folder = host_.UserDir.empty() ? std::string() : host_.UserDir + "UserPresets/";
  std::string file;
  std::string reason;
  if (folder.empty() || !ForceDirectories(ExcludeTrailingSeparator(folder))) {
    reason = folder.empty() ? std::string("no per-user folder") : "Cannot create folder \"" + folder + "\".";
  } else {
    const int32_t tick = host_.TickCount ? host_.TickCount() : SystemTickCount();
    // The typed name plays no part in the file name, so it may hold characters a path cannot. With
    // serial "12" and tick 500 the file is 12500.eff, or 12501.eff if that one exists.
    file = UserPresetFileName(folder, host_.DriveSerial, tick, [](const std::string& p) { return FileExists(p); });
    if (file.empty()) reason = "no free file name";
  }
  // An empty reason means that the folder and the file name are both settled. A std::exception
  // from the save is turned into text here, so it takes the same error path as the earlier
  // failures.
  if (reason.empty()) {
    try {
      // Effects is a plain pointer used without a null check: the caller must set it and keep the
      // manager alive while the dialog can save.
      host_.Effects->SavePresetToFile(file);
    } catch (const std::exception& e) {
      reason = e.what();
    }
  }
  if (!reason.empty()) {
    ShowMessageBox(std::string(uitext::userpresets::kNotSaved) + "\n" + reason, MB_OK | MB_ICONERROR);
    return false;
  }
  // Set only once the preset is written, so a failed attempt leaves the previous value.
  saved_ = file;
  // The preview picture beside it; the preset is whole without it.
  if (host_.Photo && !host_.Photo->Empty()) {
    TRenderContext context;
    context.PreviewWidth = host_.PreviewWidth;
    host_.Effects->SavePreview(host_.Photo.get(), ChangeFileExt(file, ".jpg"), host_.Photo->Width(),
                               host_.Photo->Height(), context);
  }
  // The display name, as typed, in the user's Names.dat.
  const std::string namesFile = host_.UserDir + "Names.dat";
  // The preset stands without it, but the user hears that it will show
  // under its file name.  A list that cannot be read is not written over:
  // it holds the names of the other presets.
  std::vector<std::string> names;
  // A missing list is no error: names stays empty and the write below starts a new file.
  if (FileExists(namesFile)) {
    TResult<TTextLines> read = TryReadTextFile(namesFile, TTextEncoding::Utf8);
    if (!read) {
      ShowMessageBox(std::string(uitext::main::kFileUnreadable) + " " + namesFile, MB_OK | MB_ICONWARNING);
      // True although the name was not stored, because the preset file already exists; false would
      // keep the dialog open and invite a second copy.
      return true;
    }
    names = std::move(read->Lines);
  }
  // The key is the file's base name, giving a line such as "12500=My preset". The whole list is
  // written back with this line last.
  names.push_back(ExtractFileNameNoExt(file) + "=" + name);
  if (const TStatus written = TryWriteTextFile(namesFile, TTextLines{names, TTextEncoding::Utf8, true}); !written)
    ShowMessageBox(uitext::files::WriteFailedText(namesFile, written.Write().Kind), MB_OK | MB_ICONWARNING);
  return true;
}

// --- TPresetKeywordsPanel -----------------------------------------------------------------------

TPresetKeywordsPanel::TPresetKeywordsPanel(TCardKeywords& keywords, std::function<std::string()> currentPreset,
                                           std::function<void()> changed, QWidget* parent)
    : QWidget(parent), keywords_(keywords), current_(std::move(currentPreset)), changed_(std::move(changed)) {
  // The keyword list is held by reference, so it must outlive the panel.
  setObjectName(QStringLiteral("PanelPresetKeyWords"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(6);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("EditPresetKeyWordEditor"));
  edit_->setPlaceholderText(QString::fromUtf8(uitext::userpresets::kEnterKeywords));
  edit_->setToolTip(QString::fromUtf8(uitext::userpresets::kEnterKeywords));
  apply_ = new QPushButton(QString::fromUtf8(uitext::userpresets::kApplyKeywords), this);
  apply_->setObjectName(QStringLiteral("sBitBtn7"));
  // Inside a dialog, Enter in the edit could otherwise click this button as well as emit
  // returnPressed, applying the keywords twice.
  apply_->setAutoDefault(false);
  // The edit as tall as the button beside it.
  edit_->setFixedHeight(apply_->sizeHint().height());
  row->addWidget(edit_, 1);
  row->addWidget(apply_);
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyKeywords(); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { ApplyKeywords(); });
}

void TPresetKeywordsPanel::ShowFor(const std::string& presetFile) {
  edit_->setText(QString::fromStdString(keywords_.ShowKeywords(presetFile)));
}

void TPresetKeywordsPanel::ApplyKeywords() {
  // Asked at the moment of applying, so the text goes to the preset selected now, even if ShowFor
  // was last called for another.
  const std::string preset = current_ ? current_() : std::string();
  if (preset.empty()) {
    ShowMessageBox(uitext::userpresets::kSelectPreset, MB_OK | MB_ICONINFORMATION);
    return;
  }
  keywords_.ApplyNewKeywords(preset, edit_->text().toStdString());
  // Applied for this run either way; the user hears when they will not be
  // kept.
  if (const TStatus saved = keywords_.SaveKW(); !saved)
    ShowMessageBox(uitext::files::WriteFailedText(keywords_.KeyListPath(), saved.Write().Kind),
                   MB_OK | MB_ICONWARNING);
  // Runs after a failed write too, since the list in memory has already changed.
  if (changed_) changed_();
}

}  // namespace vx
