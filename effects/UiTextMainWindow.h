// Texts of the main window: its panels, menu, pages and title bar, and the
// questions and messages it shows (part of the text table, UiText.h).
#pragma once

#include <array>

namespace vx::uitext {

// --- the main window: its captions, and the questions and messages of the
// window, the start screen, the preset dialogs and the effect engine -------
namespace main {
inline constexpr const char* kNewText = "Новый текст";
inline constexpr const char* kResetAllEffects = "Сбросить все эффекты";
inline constexpr const char* kRemoveFrame = "Удалить рамку";
inline constexpr const char* kRemoveAllText = "Удалить весь текст";
inline constexpr const char* kRemoveAllClipart = "Удалить весь клипарт";
inline constexpr const char* kSaveChangesQuestion = "Изображение было изменено. Сохранить изменения?";
inline constexpr const char* kClearEffectsQuestion = "Очистить все эффекты?";
inline constexpr const char* kClearEffectsAndDesignQuestion = "Очистить все эффекты и оформление?";
inline constexpr const char* kDeleteLayerQuestion = "Вы хотите удалить выбранный слой?";
inline constexpr const char* kDeleteAllTextLayersQuestion = "Вы хотите удалить все текстовые слои?";
inline constexpr const char* kDeleteAllPicturesQuestion = "Вы хотите удалить все добавленные изображения?";
inline constexpr const char* kDeleteFrameQuestion = "Вы хотите удалить рамку?";
inline constexpr const char* kPresetNameRequired = "Вы должны ввести имя сохраняемого пресета";
inline constexpr const char* kPresetNeedsEffects = "Для сохранения пресета, добавьте эффекты";
// Followed by a blank and the path of the missing file.
inline constexpr const char* kFileNotFound = "Не найден используемый файл:";
// A picture a render needs (mask, texture) that is there but cannot be read.
inline constexpr const char* kFileUnreadable = "Не удалось прочитать используемый файл:";
inline constexpr const char* kSelectPresetToDelete = "Выберите пресет для удаления";
inline constexpr const char* kDeletePresetQuestion = "Вы хотите удалить пресет %s?";  // the preset's name
// A photo that could not be read, when the reader gives no reason.
inline constexpr const char* kInvalidImageFormat = "Invalid image format";
inline constexpr const char* kFileNotSupported = "Данный файл не поддерживается, выберите другой файл.";
inline constexpr const char* kNoPrinters = "Нет принтеров для печати";
// A save or print asked for while the final image is being made, or with no photo.
inline constexpr const char* kSaveInProgress = "Изображение уже сохраняется, подождите.";
inline constexpr const char* kNothingToSave = "Нет изображения для сохранения.";
// The suggested name of the saved result: the photo's name followed by this.
inline constexpr const char* kSavedNameSuffix = "_с_эффектами";
// The save dialog's filter, one entry per written format.
inline constexpr const char* kSaveFilter = "JPEG (*.jpg);;PNG (*.png);;BMP (*.bmp);;TIFF (RGB) (*.tif);;GIF (*.gif)";
inline constexpr const char* kSaveCaption = "Сохранить изображение";
inline constexpr const char* kPrintCaption = "Печать";
inline constexpr const char* kOverwriteQuestion = "Файл %s уже существует. Заменить его?";
inline constexpr const char* kOverallStrength = "Общая сила эффектов - %s";  // the strength
inline constexpr const char* kSearchPlaceholder = "Поиск эффектов...";
// The preset gallery: its empty search result and user category, and the
// user preset's menu command.
inline constexpr const char* kNoSearchResults = "Ничего не найдено. Попробуйте другое слово.";
inline constexpr const char* kNoUserPresets = "Здесь пока нет ваших пресетов.";
inline constexpr const char* kDeletePresetCommand = "Удалить пресет";
inline constexpr const char* kMaximize = "Развернуть";
inline constexpr const char* kRestore = "Восстановить";
// The top and bottom panels.
inline constexpr const char* kReplacePhoto = "Заменить фото";
inline constexpr const char* kReplacePhotoHint = "Открыть фото (Ctrl+O)";
inline constexpr const char* kRecentFiles = "Недавние файлы";
inline constexpr const char* kSave = "Сохранить";
inline constexpr const char* kCompareHint = "Сравнить с оригиналом";
inline constexpr const char* kEditor = "Редактор";
inline constexpr const char* kEditorHint = "Кадрирование, поворот и коррекция (Ctrl+E)";
// The four pages (effects, frames, text, clipart): the page buttons as built
// and the "Вид" menu; the buttons then show them in capitals.
inline constexpr std::array<const char*, 4> kPages = {"Эффекты", "Рамки", "Текст", "Клипарт"};
inline constexpr std::array<const char*, 4> kPageButtons = {"ЭФФЕКТЫ", "РАМКИ", "ТЕКСТ", "КЛИПАРТ"};
// The effects page: between the gallery and the preset editor.
inline constexpr const char* kShowEffectSettings = "Настройки эффекта";
inline constexpr const char* kBackToPresets = "Вернуться к пресетам";
inline constexpr const char* kSavePreset = "Сохранить пресет";  // a link under the preset editor
// The title bar's buttons.
inline constexpr const char* kMinimize = "Свернуть";
inline constexpr const char* kClose = "Закрыть";
}  // namespace main

// --- the main menu (the title bar's menu labels and their commands) -------
namespace menu {
inline constexpr const char* kFile = "Файл";
inline constexpr const char* kEdit = "Правка";
inline constexpr const char* kEditor = "Редактор";
inline constexpr const char* kView = "Вид";  // its entries are main::kPages
inline constexpr const char* kHelp = "Справка";
// "Файл"
inline constexpr const char* kOpenPhoto = "Открыть фото";
inline constexpr const char* kRecentFiles = "Недавние файлы";
inline constexpr const char* kSave = "Сохранить";
inline constexpr const char* kPrint = "Печать";
inline constexpr const char* kSettings = "Настройки программы";
inline constexpr const char* kExit = "Выход";
// "Правка"
inline constexpr const char* kUndo = "Отменить";
inline constexpr const char* kRedo = "Повторить";
inline constexpr const char* kClearAll = "Очистить все";
// "Редактор"
inline constexpr const char* kEditEffect = "Настроить эффект";
inline constexpr const char* kAddText = "Добавить текст";
inline constexpr const char* kAddClipart = "Добавить клипарт";
inline constexpr const char* kAddFrame = "Добавить рамку для фото";
inline constexpr const char* kOpenEditor = "Открыть редактор";
// "Справка"
inline constexpr const char* kOnlineHelp = "Онлайн Справка";
inline constexpr const char* kSite = "Сайт программы";
inline constexpr const char* kCheckUpdates = "Проверить обновление...";
inline constexpr const char* kSupport = "Техническая поддержка";
inline constexpr const char* kSuggestFeature = "Предложить новую функцию";
inline constexpr const char* kAbout = "О программе...";
}  // namespace menu

// --- the frames and clipart pages, the clipart options under the preview and
// the picture layer's menu --------------------------------------------------
namespace layers {
inline constexpr const char* kFramesTitle = "Рамки для фото";
inline constexpr const char* kFramesHint = "Щелкните 2 раза для применения рамки";
inline constexpr const char* kAddFrame = "Добавить рамку";
inline constexpr const char* kClipartHint = "Щелкните 2 раза для добавления клипарта";
inline constexpr const char* kAddClipart = "Добавить клипарт";
inline constexpr const char* kDelete = "Удалить";
inline constexpr const char* kKeepAspect = "Сохранять пропорции";
inline constexpr const char* kGrayscale = "Чёрно-белое";
inline constexpr const char* kOpacity = "Прозрачность:";
inline constexpr const char* kDeleteLayer = "Удалить слой";
}  // namespace layers

// --- the text page ------------------------------------------------------------
namespace textpage {
inline constexpr const char* kAddText = "Добавить текст";
inline constexpr const char* kDelete = "Удалить";
inline constexpr const char* kText = "Текст:";
inline constexpr const char* kFont = "Шрифт:";
inline constexpr const char* kBigger = "Увеличить размер";
inline constexpr const char* kSmaller = "Уменьшить размер";
// The style buttons show a letter each.
inline constexpr const char* kBoldLetter = "Ж";
inline constexpr const char* kBold = "Полужирный";
inline constexpr const char* kItalicLetter = "К";
inline constexpr const char* kItalic = "Курсив";
// Left, centre, right.
inline constexpr std::array<const char*, 3> kAlignments = {"По левому краю", "По центру", "По правому краю"};
// Colour, gradient, texture.
inline constexpr std::array<const char*, 3> kFills = {"Заливка цветом", "Градиент", "Текстура"};
inline constexpr const char* kChooseTexture = "Выбрать...";
inline constexpr const char* kFill = "Заливка:";
inline constexpr const char* kOutlineWidth = "Толщина линии:";
inline constexpr const char* kOutlineColor = "Цвет контура:";
inline constexpr const char* kOpacity = "Прозрачность:";
inline constexpr const char* kRotation = "Поворот:";
inline constexpr const char* kResetRotation = "Сбросить поворот";
inline constexpr const char* kShadow = "Показывать тень";
}  // namespace textpage

// --- the question on opening another photo over effects and design --------
namespace replacephoto {
inline constexpr const char* kQuestion = "Применить текущие эффекты и оформление к новой фотографии?";
inline constexpr const char* kRemember = "Запомнить и больше не спрашивать";
}  // namespace replacephoto

// --- the undo history -------------------------------------------------------
namespace history {
inline constexpr const char* kUndo = "Отменить";
inline constexpr const char* kRedo = "Повторить";
inline constexpr const char* kUndoHint = "Отменить (Ctrl+Z)";
inline constexpr const char* kRedoHint = "Повторить (Ctrl+Y)";
// A recorded step that cannot be read back: nothing was changed.
inline constexpr const char* kStepUnreadable = "Не удалось восстановить это состояние изображения.";
}  // namespace history

}  // namespace vx::uitext
