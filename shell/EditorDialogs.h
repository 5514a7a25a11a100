// The preset editor's dialogs and two dialogs of the main window's menu: the
// effect chooser TFormEffectsList, the picture catalogue TFormImageBrowser,
// the about box TFormAbout and the settings dialog TFormSettings.
#pragma once

#include <QDialog>
#include <QImage>
#include <QStyledItemDelegate>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"
#include "shell/EditorDialogsRules.h"
#include "shell/Settings.h"

class QCheckBox;
class QHBoxLayout;
class QListWidget;
class QPushButton;

namespace vx {

class TThumbnailGrid;

// Runs a dialog modally; tests put a hook in place of the modal loop.
using TDialogRunHook = std::function<int(QDialog&)>;
void SetDialogRunHookForTesting(TDialogRunHook hook);
int RunDialog(QDialog& dialog);

// A picture file as a thumbnail fitted into w x h (null when it does not load).
QImage LoadThumbnailImage(const std::string& path, int w, int h);
// Appends one item per picture (its thumbnail at the view's thumbnail size,
// its path as the file name, no caption).
void AddPictureThumbnails(TThumbnailGrid* view, const std::vector<std::filesystem::path>& pictures);

// The right-aligned default and cancel ("Отмена") buttons of a dialog; the
// default one accepts unless `accepts` is false (its caller then connects it
// itself).
QHBoxLayout* OkCancelRow(QDialog* d, const QString& okText, QPushButton** okOut = nullptr, bool accepts = true);

// The effect chooser's rows: the display name on the light selected ground
// or the dark one, 20 pixels high.
class TEffectsListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override;
};

class TFormEffectsList : public QDialog {
  Q_OBJECT
 public:
  explicit TFormEffectsList(QWidget* parent = nullptr);
  QListWidget* ListBoxEffects() const { return list_; }
  // The chosen row's type tag and kind.
  std::string SelectedTag() const;
  TEffTypes SelectedKind() const { return StrToEffType(SelectedTag()); }

 private:
  QListWidget* list_ = nullptr;
};

class TFormImageBrowser : public QDialog {
  Q_OBJECT
 public:
  explicit TFormImageBrowser(QWidget* parent = nullptr);

  int LoadFromParam = 0;
  std::string SelectImage;
  int SelectCat = 0;

  // Fills the categories and shows the preselected one (call after setting
  // the fields; the dialog also does it when first shown).
  void FillCatalog();
  void ShowCategory(int index);
  // The selected thumbnail's file; empty without one.
  std::string SelectedFile() const;

  QListWidget* PuBox() const { return cats_; }
  TThumbnailGrid* TempView() const { return view_; }
  const std::vector<std::string>& StaBox() const { return staBox_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::vector<std::string> staBox_;
  std::string folder_;
  bool filled_ = false;
  QListWidget* cats_ = nullptr;
  TThumbnailGrid* view_ = nullptr;
};

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* parent = nullptr);
};

// The two switches of the settings dialog; "Применить" writes them back.
class TFormSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSettings(TProgramSettings& settings, QWidget* parent = nullptr);
  QCheckBox* CheckBoxFastSpeed() const { return fast_; }
  QCheckBox* CheckBoxAutoNews() const { return news_; }
  QPushButton* ApplyButton() const { return apply_; }

 private:
  TProgramSettings& settings_;
  QCheckBox* fast_ = nullptr;
  QCheckBox* news_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace vx
