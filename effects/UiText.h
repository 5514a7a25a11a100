// The program's interface texts, product words and web addresses: one table
// of read-only constants, grouped by window in namespaces.  Every caption,
// hint, title, question, message, menu entry and list of names shown by the
// engine and the shell comes from here.  This header holds the product, the
// addresses, the effect, category and file texts and the message dialog; the
// windows' own texts are in the headers it includes: UiTextMainWindow.h (the
// main window, its menu and pages), UiTextPresetEditor.h (the preset editor)
// and UiTextDialogs.h (every other dialog).
//
// All texts are UTF-8.  Texts with "%s" take one argument through FormatText.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "effects/UiTextDialogs.h"
#include "effects/UiTextMainWindow.h"
#include "effects/UiTextPresetEditor.h"
#include "platform/AtomicFile.h"

namespace vx::uitext {

// --- product ----------------------------------------------------------------
namespace product {
// Window and dialog titles, the about box, the update dialog, the error report.
inline constexpr const char* kTitle = "Glimmora";
// The application key: registry key, per-user data folder, news matching.
inline constexpr const char* kAppKey = "Glimmora";
// The maker's folder (per-user data folder, registry).
inline constexpr const char* kMakerFolder = "Zor Software";
inline constexpr const char* kVersion = "4.15";
// About box.
inline constexpr const char* kCopyright = "\u00A9 2026 Zor Software. Все права защищены.";
}  // namespace product

// --- web addresses --------------------------------------------------------
namespace address {
// The product's web site (about box, main menu); paths below are on it.
inline constexpr const char* kProductSiteRoot = "https://www.glimmora.example";
inline constexpr const char* kSupport = "/support.php";          // about box, error report, main menu
inline constexpr const char* kTutorial = "/tutorial.php";        // start screen, main menu
inline constexpr const char* kUpdates = "/updates.txt";          // update check
inline constexpr const char* kDownload = "/download.php";        // main menu
inline constexpr const char* kDownloadUpdate = "/download.php";  // update dialog
inline constexpr const char* kWelcome = "/welcome.php";          // first-run page of the start screen
inline constexpr const char* kAddNewFeature = "/add-new-feature.php";  // main menu

// The maker's web site (news check); paths below are on it.
inline constexpr const char* kMakerSiteRoot = "https://www.zorsoftware.example";
inline constexpr const char* kNewsText = "/news/news.dat";
inline constexpr const char* kNewsPicture = "/news/news.png";
}  // namespace address

// A full address: the site root and a path beginning with '/' (a slash
// doubled at the junction is avoided; a path without one gets one).
inline std::string MakeUrl(std::string_view root, std::string_view path) {
  std::string url(root);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (path.empty()) return url + "/";
  if (path.front() != '/') url += '/';
  url += path;
  return url;
}
inline std::string ProductUrl(std::string_view path) { return MakeUrl(address::kProductSiteRoot, path); }
inline std::string MakerUrl(std::string_view path) { return MakeUrl(address::kMakerSiteRoot, path); }

// A text with one "%s": the first "%s" replaced by `arg` (a text without one
// is returned unchanged).
inline std::string FormatText(std::string_view text, std::string_view arg) {
  std::string out(text);
  size_t p = out.find("%s");
  if (p != std::string::npos) out.replace(p, 2, arg);
  return out;
}

// --- effect names, one for each of the 31 effect kinds, in kind order ------
namespace effects {
inline constexpr const char* kAutoLevels = "Автоматическое улучшение";           // 0
inline constexpr const char* kBCS = "Яркость, контраст, насыщенность";           // 1
inline constexpr const char* kHSL = "Цветовой тон";                              // 2
inline constexpr const char* kMosaic = "Эффект мозайки";                         // 3
inline constexpr const char* kVignette = "Виньетирование";                       // 4
inline constexpr const char* kOldPhoto = "Старое кино";                          // 5
inline constexpr const char* kGrayScale = "Оттенки серого";                      // 6
inline constexpr const char* kNegative = "Негатив";                              // 7
inline constexpr const char* kEmboss = "Эффект рельефа";                         // 8
inline constexpr const char* kMonochrome = "Эффект гравюры";                     // 9
inline constexpr const char* kFlipH = "Отразить по горизонтали";                 // 10
inline constexpr const char* kFlipV = "Отразить по вертикали";                   // 11
inline constexpr const char* kPixelized = "Пикселизация";                        // 12
inline constexpr const char* kLightness = "Осветление";                          // 13
inline constexpr const char* kDarkness = "Затемнение";                           // 14
inline constexpr const char* kJitter = "Эффект спрея";                           // 15
inline constexpr const char* kRotateChannel = "Аватар";                          // 16
inline constexpr const char* kShadowCorrection = "Коррекция теней";              // 17
inline constexpr const char* kNewCoolMask = "Маска с эффектами";                 // 18
inline constexpr const char* kBlur = "Размытие";                                 // 19
inline constexpr const char* kNoise = "Шум";                                     // 20
inline constexpr const char* kCurves = "Кривые";                                 // 21
inline constexpr const char* kLevels = "Уровни";                                 // 22
inline constexpr const char* kDLLCorrection = "Коррекция цветов";                // 23
inline constexpr const char* kPhotoNoise = "Пленочное зерно";                    // 24
inline constexpr const char* kSharpen = "Резкость";                              // 25
inline constexpr const char* kNewCoolLight = "Световые эффекты";                 // 26
inline constexpr const char* kColorize = "Колоризация";                          // 27
inline constexpr const char* kHighPass = "Контурная резкость";                   // 28
inline constexpr const char* kToning = "Тонирование";                            // 29
inline constexpr const char* kTexturize = "Текстурирование";                     // 30

inline constexpr int kCount = 31;
// Indexed by the effect kind's ordinal.
inline constexpr std::array<const char*, kCount> kNames = {
    kAutoLevels, kBCS,       kHSL,      kMosaic,     kVignette,      kOldPhoto,         kGrayScale, kNegative,
    kEmboss,     kMonochrome, kFlipH,   kFlipV,      kPixelized,     kLightness,        kDarkness,  kJitter,
    kRotateChannel, kShadowCorrection, kNewCoolMask, kBlur, kNoise, kCurves, kLevels, kDLLCorrection,
    kPhotoNoise, kSharpen,   kNewCoolLight, kColorize, kHighPass,    kToning,           kTexturize};
}  // namespace effects

// --- preset and clipart categories ------------------------------------------
namespace categories {
// Suffix of category folder names.
inline constexpr const char* kWithEffectsSuffix = "_с_эффектами";

// Clipart categories (the full list in kClipart).
inline constexpr const char* kClipartAll = "Все";
inline constexpr const char* kClipartAnimals = "Животные";
inline constexpr const char* kClipartCars = "Авто";
inline constexpr const char* kClipartBeauty = "Красота";
inline constexpr const char* kClipartEducation = "Образование";
inline constexpr const char* kClipartFlowers = "Цветы";
inline constexpr const char* kClipartFood = "Еда";
inline constexpr const char* kClipartMedical = "Медицинские";
inline constexpr const char* kClipartMisc = "Разные";
inline constexpr const char* kClipartRomance = "Романтика";
inline constexpr const char* kClipartSport = "Спорт";
inline constexpr const char* kClipartTechnology = "Техника";
inline constexpr const char* kClipartTourism = "Туризм";
inline constexpr const char* kClipartWinter = "Зима, Новый год";
inline constexpr std::array<const char*, 14> kClipart = {
    kClipartAll,     kClipartAnimals, kClipartCars,  kClipartBeauty,  kClipartEducation,
    kClipartFlowers, kClipartFood,    kClipartMedical, kClipartMisc,  kClipartRomance,
    kClipartSport,   kClipartTechnology, kClipartTourism, kClipartWinter};

// Preset categories (the full list in kPresets).
inline constexpr const char* kPresetBaby = "Детские";
inline constexpr const char* kPresetFavorites = "Избранное";
inline constexpr const char* kPresetBlackWhite = "Чёрно-белое";
inline constexpr const char* kPresetFilm = "Фотоплёнки";
inline constexpr const char* kPresetStyling = "Стилизация";
inline constexpr const char* kPresetVintage = "Винтаж";
inline constexpr const char* kPresetRomance = "Свадебные";
inline constexpr const char* kPresetLandscape = "Пейзаж";
inline constexpr const char* kPresetOther = "Разное";
inline constexpr const char* kPresetCinema = "Кинематограф";
inline constexpr const char* kPresetUser = "Мои эффекты";
inline constexpr const char* kPresetArchitecture = "Архитектура";
inline constexpr const char* kPresetTourism = "Туризм";
inline constexpr const char* kPresetSelfie = "Селфи";
inline constexpr const char* kPresetStudio = "Студийные";
inline constexpr const char* kPresetUnderground = "Андеграунд";
inline constexpr const char* kPresetAnimals = "Животные";
inline constexpr std::array<const char*, 17> kPresets = {
    kPresetBaby,   kPresetFavorites, kPresetBlackWhite,   kPresetFilm,    kPresetStyling, kPresetVintage,
    kPresetRomance, kPresetLandscape, kPresetOther,       kPresetCinema,  kPresetUser,    kPresetArchitecture,
    kPresetTourism, kPresetSelfie,   kPresetStudio,       kPresetUnderground, kPresetAnimals};

// The category shown while keyword search results are listed.
inline constexpr const char* kSearchResults = "Результаты поиска";
}  // namespace categories

// --- why a file could not be read or written (the engine and the tools) -----
namespace files {
// Reasons shown after the path of the file: "Ошибка: PATH (reason)".
inline constexpr const char* kNoFolder = "Папка не найдена";
inline constexpr const char* kNoAccess = "Нет доступа";
inline constexpr const char* kDiskFull = "Недостаточно места на диске";
inline constexpr const char* kUnknownExtension = "Неизвестное расширение файла";
inline constexpr const char* kNotRegularFile = "Это не обычный файл";
inline constexpr const char* kIsFolder = "Это папка";
inline constexpr const char* kWriteFailed = "Не удалось записать файл";
// Followed by a blank and the path of the file.
inline constexpr const char* kNotAPreset = "Файл не является пресетом:";
// "%s" is the largest number of effects a preset may hold; followed by a
// blank and the path of the file.
inline constexpr const char* kTooManyEffects = "В пресете больше %s эффектов:";
// The saved result: "%s" is the path; the reason follows on the next line.
inline constexpr const char* kSaveFailed = "Не удалось сохранить изображение в файл %s";

// The reason a write failed, in the program's words.
inline const char* WriteReason(TWriteError kind) {
  switch (kind) {
    case TWriteError::NoFolder: return kNoFolder;
    case TWriteError::NoAccess: return kNoAccess;
    case TWriteError::DiskFull: return kDiskFull;
    case TWriteError::IsFolder: return kIsFolder;
    case TWriteError::NotRegularFile: return kNotRegularFile;
    default: return kWriteFailed;
  }
}
// A data file of the program that could not be written: "Не удалось записать
// файл PATH", and the reason on the next line when the failure names one.
inline std::string WriteFailedText(const std::string& path, TWriteError kind) {
  std::string text = std::string(kWriteFailed) + " " + path;
  const char* why = WriteReason(kind);
  if (why != kWriteFailed) text += std::string("\n") + why;
  return text;
}
}  // namespace files

// --- failures the engine reports -------------------------------------------------
namespace failures {
// The colour-correction library: "%s" is the system's error code; the
// reason follows on the next line.
inline constexpr const char* kSystemError = "Системная ошибка. Код: %s.";
// After the library's path and ": ".
inline constexpr const char* kLibraryMissing = "файл не найден";
// After the library's path and ": "; followed by a blank and the function's name.
inline constexpr const char* kNoFunction = "нет функции";
// No per-user data folder could be named.
inline constexpr const char* kNoUserDataDir = "Ошибка при получении пути к папке \"Application Data\"";
}  // namespace failures

// --- message dialog -----------------------------------------------------------
namespace dialog {
// Captions by message type.
inline constexpr const char* kWarning = "Предупреждение";
inline constexpr const char* kError = "Ошибка";
inline constexpr const char* kInformation = "Информация";
inline constexpr const char* kConfirmation = "Соглашение";
// Button captions.
inline constexpr const char* kYes = "Да";
inline constexpr const char* kNo = "Нет";
inline constexpr const char* kOK = "OK";
inline constexpr const char* kCancel = "Отмена";
inline constexpr const char* kHelp = "Справка";
inline constexpr const char* kAbort = "Прервать";
inline constexpr const char* kRetry = "Повторить";
inline constexpr const char* kIgnore = "Игнорировать";
inline constexpr const char* kAll = "Все";
inline constexpr const char* kNoToAll = "Нет для всех";
inline constexpr const char* kYesToAll = "Да для всех";
inline constexpr const char* kClose = "Закрыть";
}  // namespace dialog

}  // namespace vx::uitext
