// Texts of the program's dialogs: the start screen, the about, settings,
// update and news boxes, the preset dialogs, the effect list and catalogues,
// the crop editor and the tone curves and levels (part of the text table,
// UiText.h).
#pragma once

#include <array>

namespace vx::uitext {

// --- start screen and the open-photo dialog ---------------------------------
namespace start {
inline constexpr const char* kTitle = "Приветствие";
inline constexpr const char* kClose = "Закрыть";
// "%s" is the product's name.
inline constexpr const char* kWelcome = "Добро пожаловать в %s";
inline constexpr const char* kSubtitle = "Уникальные эффекты для преображения ваших фотографий!";
inline constexpr const char* kOpenPhoto = "Открыть фото";
inline constexpr const char* kRecentFiles = "Недавние файлы";
inline constexpr const char* kOnlineTutorial = "Онлайн учебник";
// The open-photo dialog: its title and filters, each "NAME (PATTERNS)"; the
// first lists every format, the families follow in this order.
inline constexpr const char* kOpenTitle = "Открыть фото";
inline constexpr const char* kAllFormats = "Все форматы";
struct TFileFamily {
  const char* Name;
  const char* Patterns;
};
inline constexpr std::array<TFileFamily, 18> kFileFamilies = {{
    {"TIFF изображения", "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif"},
    {"GIF изображения", "*.gif"},
    {"JPEG изображения", "*.jpg;*.jpeg;*.jpe;*.jif"},
    {"PaintBrush", "*.pcx"},
    {"Windows Bitmap", "*.bmp;*.dib;*.rle"},
    {"Windows Icon", "*.ico"},
    {"Windows Cursor", "*.cur"},
    {"PNG изображения", "*.png"},
    {"DICOM Bitmap", "*.dcm;*.dic;*.dicom"},
    {"Windows метафайл", "*.wmf"},
    {"Enhanced Windows метафайл", "*.emf"},
    {"Targa Bitmap", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
    {"Portable Pixmap, GrayMap, BitMap", "*.pxm;*.ppm;*.pgm;*.pbm"},
    {"Wireless Bitmap", "*.wbmp"},
    {"JPEG2000", "*.jp2"},
    {"JPEG2000 Code Stream", "*.j2k;*.jpc;*.j2c"},
    {"Multipage PCX", "*.dcx"},
    {"Photoshop PSD", "*.psd"},
}};
}  // namespace start

// --- about box ----------------------------------------------------------------
namespace about {
inline constexpr const char* kVersion = "Версия";
inline constexpr const char* kCopyright = "Авторские права";
inline constexpr const char* kClose = "Закрыть";
inline constexpr const char* kTitle = "О программе...";
// "%s" is the product's name.
inline constexpr const char* kIntro =
    "«%s» — удобный редактор для обработки фотоснимков. Улучшайте любимые фотографии буквально за пару "
    "щелчков мыши:";
inline constexpr std::array<const char*, 3> kFeatures = {"▪ Сотни эффектов: винтажные, детские, свадебные и т.д.",
                                                         "▪ Добавление и гибкая настройка текста",
                                                         "▪ Встроенные коллекции рамок и клипартов"};
inline constexpr const char* kSite = "Сайт программы";
inline constexpr const char* kSupport = "Техническая поддержка";
}  // namespace about

// --- update dialog ------------------------------------------------------------
namespace update {
inline constexpr const char* kClose = "Закрыть";
inline constexpr const char* kDownload = "Скачать обновление";
inline constexpr const char* kCheckFailed = "Не удалось проверить обновления...";
inline constexpr const char* kUpToDate = "Вы используете самую последнюю версию.";
inline constexpr const char* kTitle = "Обновление";
inline constexpr const char* kChecking = "Проверка наличия обновлений...";
inline constexpr const char* kNewVersion = "Доступна новая версия для скачивания...";
inline constexpr const char* kRemindLater = "Напомнить позже";
}  // namespace update

// --- news dialog --------------------------------------------------------------
namespace news {
inline constexpr const char* kClose = "Закрыть";
inline constexpr const char* kCaption = "Новости Zor Software";
inline constexpr const char* kFollow = "Следить за новыми продуктами и акциями";
inline constexpr const char* kMore = "Подробнее...";
}  // namespace news

// --- the image catalogue (masks, light effects and textures of the preset
// editor) and the text page's texture picker ------------------------------
namespace textures {
// The catalogue's groups: its "All" and "Classic" folders.
inline constexpr const char* kBasic = "Основные";
inline constexpr const char* kClassic = "Классические";
inline constexpr std::array<const char*, 2> kGroups = {kBasic, kClassic};
inline constexpr const char* kCatalogTitle = "Каталог изображений";
// The text page's picker.
inline constexpr const char* kPickerTitle = "Каталог текстур";
inline constexpr const char* kNoTextures = "Нет текстур";
inline constexpr const char* kPickerOK = "ОК";  // written in Cyrillic letters
}  // namespace textures

// --- settings -----------------------------------------------------------------
namespace settings {
inline constexpr const char* kTitle = "Настройки";
inline constexpr const char* kGeneral = "Основное:";
inline constexpr const char* kFastSpeed = "Уменьшать изображение для увеличения скорости обработки";
inline constexpr const char* kFollowNews = news::kFollow;
inline constexpr const char* kApply = "Применить";
}  // namespace settings

// --- saving a user preset and the keywords panel under the gallery ----------
namespace userpresets {
inline constexpr const char* kSaveTitle = "Сохранение пресета";
inline constexpr const char* kEnterName = "Введите имя пресета:";
inline constexpr const char* kSave = "Сохранить";
// Followed by a new line and the reason.
inline constexpr const char* kNotSaved = "Не удалось сохранить пресет.";
inline constexpr const char* kEnterKeywords = "Введите ключевые слова";  // the keywords field's hint
inline constexpr const char* kApplyKeywords = "Применить";
inline constexpr const char* kSelectPreset = "Выберите пресет";
}  // namespace userpresets

// --- the list of effects to add to a preset ----------------------------------
namespace effectlist {
inline constexpr const char* kTitle = "Список эффектов";
inline constexpr const char* kApply = "Применить";
}  // namespace effectlist

// --- crop and correction editor --------------------------------------------
namespace crop {
inline constexpr const char* kTitle = "Кадрирование и редактирование фото";
inline constexpr const char* kTurn = "Поворот";
inline constexpr const char* kRotateLeft = "Повернуть -90°";
inline constexpr const char* kRotateRight = "Повернуть +90°";
inline constexpr const char* kCorrection = "Коррекция";
inline constexpr const char* kBrightness = "Яркость";
inline constexpr const char* kContrast = "Контраст";
inline constexpr const char* kSaturation = "Насыщенность";
inline constexpr const char* kReset = "Сбросить";  // a link under the sliders
inline constexpr const char* kApply = "Применить";
}  // namespace crop

// --- tone curves and levels pages ---------------------------------------------
namespace tone {
// Both pages' channel lists: lightness, red, green, blue.
inline constexpr std::array<const char*, 4> kChannels = {"Яркость", "Красный", "Зелёный", "Синий"};
// Curves.
inline constexpr const char* kCurvesResetChannel = "Сброс";
inline constexpr const char* kCurvesResetChannelHint = "Сброс канала";
inline constexpr const char* kSmoothness = "Настройка плавности";
inline constexpr const char* kSmoothEditing = "Плавное редактирование";
inline constexpr const char* kFreeEditing = "Свободное редактирование";
inline constexpr const char* kCurvesResetAll = "Сбросить все";
inline constexpr const char* kLinearHistogram = "Linear";
inline constexpr const char* kLogHistogram = "Logarithmic";
// Levels.
inline constexpr const char* kChannel = "Канал:";
inline constexpr const char* kLevelsResetChannel = "Сбросить канал";
inline constexpr const char* kInputLevels = "Уровни на входе:";
inline constexpr const char* kOutputLevels = "Уровни на выходе:";
inline constexpr const char* kLevelsResetAll = "Сброс уровней";
inline constexpr const char* kAuto = "Авто";
}  // namespace tone

}  // namespace vx::uitext
