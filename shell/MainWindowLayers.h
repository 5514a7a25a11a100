// The main window's frames and clipart pages and what they share with the
// text page: the page control and its buttons, the frame gallery, the
// clipart categories and gallery with the clipart options, the selection
// of a layer with its rubber band, the gallery drag onto the preview with
// its overlay, and the layer positions kept while the preview is rebuilt.
// The window's operations on them are TMainWindow members
// (MainWindowLayers.cpp); this holds their controls and state.
#pragma once

#include <QPoint>
#include <QString>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "shell/ClipartRules.h"
#include "shell/Timers.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace vx {

class TDragDropForm;
class TPositionedLayer;
class TRubberbandLayerEx;
class TTextPage;
class TThumbnailGrid;

// The frames and clipart galleries' thumbnail box: a frame or a clipart
// picture fitted into it on the dark ground.
inline constexpr int kLayerThumbWidth = 96;
inline constexpr int kLayerThumbHeight = 96;
// The rubber band's least width and height.
inline constexpr int kRubberbandMinSize = 20;

struct TLayerPages {
  // The page control (tabs hidden): 0 effects, 1 frames, 2 text, 3 clipart.
  QStackedWidget* PageControl = nullptr;
  QWidget* Pages[kMainPageCount] = {};
  QPushButton* PageButtons[kMainPageCount] = {};
  QPushButton* BtnClearAllEffects = nullptr;
  // The bottom centre panel: the active page's commands.
  QWidget* BottomCentre = nullptr;
  QStackedWidget* BottomPages = nullptr;

  // The text page (its own controls and timer).
  TTextPage* TextPage = nullptr;

  // Frames.
  TThumbnailGrid* ImageEnMViewBorders = nullptr;
  QPushButton* BtnAddFrame = nullptr;
  QPushButton* BtnDeleteFrame = nullptr;

  // Clipart.
  std::vector<std::string> ClipartCategories;
  // "ALL" followed by the categories (ListBoxClipartCategoryesList).
  std::vector<std::string> CategoryList;
  int CategoryIndex = -1;
  QMenu* PopupMenuClipartCategoryes = nullptr;
  QPushButton* BtnClipartCategoryList = nullptr;
  QToolButton* BtnBackClipartCat = nullptr;
  QToolButton* BtnNextClipartCat = nullptr;
  TThumbnailGrid* ImageEnMViewClipart = nullptr;
  QPushButton* BtnAddClipart = nullptr;
  QPushButton* BtnDelClipartLayer = nullptr;
  QCheckBox* KeepAsp = nullptr;
  QCheckBox* GrayOpt = nullptr;
  QLabel* LabelClipartTransparent = nullptr;
  QSlider* TrackBarClipartOpacity = nullptr;
  TCoalescingTimer TimerSetImageParam{delay::kImageSettingsMs};

  // The preview's layer popup menu ("Удалить слой", Del).
  QMenu* PopupMenuImageLayer = nullptr;
  QAction* PI_DelCurrLayer = nullptr;
  bool LayerMenuActive = false;  // the preview's popup menu is PopupMenuImageLayer

  // Selection.
  TPositionedLayer* FSelection = nullptr;
  TRubberbandLayerEx* RBLayer = nullptr;
  int RemovedListener = 0;
  std::vector<TFloatRect> LayerArr;

  // Gallery drag state.
  bool DragDrop = false;
  int ImageIndex = -1;
  QPoint OldPos;
  int MouseDx = 0, MouseDy = 0;
  TThumbnailGrid* DragSource = nullptr;
  TDragDropForm* DragForm = nullptr;
};

}  // namespace vx
