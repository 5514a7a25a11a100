// Texts of the preset editor: its effect list and shared controls, the
// parameter page of each effect kind, and the name tables its lists show
// (part of the text table, UiText.h).
#pragma once

#include <array>

namespace vx::uitext::editor {

// --- the window, the effect list and the controls over every page ----------
inline constexpr const char* kTitle = "Настройки пресета";
inline constexpr const char* kEffects = "Эффекты";
inline constexpr const char* kAddEffect = "Добавить эффект";
inline constexpr const char* kDeleteEffect = "Удалить выбранный эффект из списка";
inline constexpr const char* kMoveEffectUp = "Переместить выбранный эффект в списке выше на одну позицию";
inline constexpr const char* kMoveEffectDown = "Переместить выбранный эффект в списке ниже на одну позицию";
inline constexpr const char* kEffectSettings = "Настройки эффекта";
inline constexpr const char* kStrength = "Сила эффекта";
inline constexpr const char* kBlendMode = "Режим смешивания";

// --- captions shared by the pages --------------------------------------------
inline constexpr const char* kNoParameters = "Нет параметров";
inline constexpr const char* kReset = "Сброс";
inline constexpr const char* kValue = "Значение:";
inline constexpr const char* kOpacity = "Прозрачность:";
inline constexpr const char* kSaturation = "Насыщенность:";
inline constexpr const char* kScale = "Масштаб:";
inline constexpr const char* kSize = "Размер:";
// How a picture (mask, light) covers the photo.
inline constexpr const char* kFill = "Заполнение";
inline constexpr const char* kFit = "Умещение";
// Where a fitted picture sits: left, right, centre; top, bottom, centre.
inline constexpr const char* kHorizontally = "По горизонтали:";
inline constexpr std::array<const char*, 3> kHorizontalPlaces = {"Слева", "Справа", "Центр"};
inline constexpr const char* kVertically = "По вертикали:";
inline constexpr std::array<const char*, 3> kVerticalPlaces = {"Сверху", "Снизу", "Центр"};

// --- brightness, contrast, saturation ---------------------------------------
inline constexpr const char* kBrightness = "Яркость:";
inline constexpr const char* kContrast = "Контраст:";
// --- hue and lightness --------------------------------------------------------
inline constexpr const char* kHue = "Цветовой тон:";
inline constexpr const char* kLightness = "Свечение:";
// --- mosaic -------------------------------------------------------------------
inline constexpr const char* kMosaicCount = "Количество ячеек:";
inline constexpr const char* kMosaicLine = "Толщина контура:";
inline constexpr const char* kMosaicCell = "Форма ячейки:";
inline constexpr std::array<const char*, 3> kMosaicCells = {"Ромб", "Квадрат", "Многоугольник"};
// --- pixelisation -------------------------------------------------------------
inline constexpr const char* kPixelSize = "Размер ячейки:";
inline constexpr const char* kPixelAuto = "Авто - на основе размера изображения";
// --- shadow correction --------------------------------------------------------
inline constexpr const char* kShadowGroup = "Настройки теней:";
inline constexpr const char* kLightenDark = "Осветление:";
inline constexpr const char* kDimmingLight = "Затемнение:";
inline constexpr const char* kDetail = "Детализация:";
inline constexpr const char* kMoreGroup = "Дополнительно:";
inline constexpr const char* kRealism = "Реалистичность:";
inline constexpr const char* kDepth = "Глубина:";
inline constexpr const char* kContrastEnhancement = "Усиление контраста";
// --- mask with effects ---------------------------------------------------------
inline constexpr const char* kChooseMask = "Выбрать маску из файла";
// How the mask is merged, in the effect's order.
inline constexpr std::array<const char*, 3> kMaskEffects = {"Add", "Softlight", "Screen"};
// --- noise --------------------------------------------------------------------
inline constexpr const char* kNoiseType = "Тип шума";
inline constexpr std::array<const char*, 3> kNoiseColors = {"Белый", "Черный", "Цветной"};
// --- film grain ---------------------------------------------------------------
inline constexpr const char* kGrainType = "Тип зерна:";
inline constexpr std::array<const char*, 3> kGrainTypes = {"Грубое зерно", "Мелкое зерно", "Реалистичное зерно"};
// --- light effects -------------------------------------------------------------
inline constexpr const char* kChooseLight = "Выбрать световой эффект";
inline constexpr const char* kFlipVertically = "Отразить по вертикали";
inline constexpr const char* kFlipHorizontally = "Отразить по горизонтали";
inline constexpr const char* kProtectGroup = "Защита области изображения";
inline constexpr const char* kProtect = "Защитить изображение от изменения";
inline constexpr const char* kProtectX = "По X:";
inline constexpr const char* kProtectY = "По Y:";
// --- colorize -------------------------------------------------------------------
inline constexpr const char* kColor = "Цвет:";
inline constexpr const char* kBlendModes = "Режимы смешивания:";
// --- toning ---------------------------------------------------------------------
inline constexpr const char* kToningSolid = "Сплошное";
inline constexpr const char* kToningGradient = "Градиентное";
inline constexpr const char* kToningImage = "Изображение";
inline constexpr const char* kOpenImage = "Открыть изображение";
// --- texturize ------------------------------------------------------------------
inline constexpr const char* kTextureType = "Выберите тип текстурирования:";
// --- colour correction ------------------------------------------------------------
inline constexpr const char* kBlackWhite = "Черно - белое";
// Its tabs: hue, saturation, lightness, black and white.
inline constexpr std::array<const char*, 4> kColorCorrectionTabs = {"Тон", "Насыщенность", "Освещенность",
                                                                     "Черно-белое"};
// The eight colour ranges each tab sets.
inline constexpr std::array<const char*, 8> kColorRanges = {"Красный", "Оранжевый", "Желтый",    "Зеленый",
                                                            "Аквамарин", "Синий",   "Пурпурный", "Малиновый"};

// --- name tables ------------------------------------------------------------------
// Blend operations by number (list position = number).
inline constexpr std::array<const char*, 43> kBlendOperations = {
    "Обычное", "Сложение", "Вычитание", "Деление", "Умножение", "Режим OR", "Режим AND", "Режим XOR",
    "Максимально светлое", "Минимально темное", "Среднее", "Осветление", "Негатив", "Исключение", "Перекрытие",
    "Жесткий свет", "Мягкий свет", "Режим XFader", "Осветление основы", "Затемнение основы",
    "Осветление основы - Инверсия", "Затемнение основы - Инверсия", "Мягкое осветление", "Мягкое затемнение",
    "Отражение", "Свечение", "Замораживание", "Поглощение", "Субстрактивный", "Интерполяция", "Отпечаток",
    "Красный", "Зеленый", "Синий", "Цветовой тон", "Насыщенность", "Цветность", "Светимость",
    "Стерео - черно-белое", "Стерео - цветное", "Стерео - цвет Дюбуа", "Стерео - выравнивание",
    "Стерео - случайное"};

// The colorize page's colours, in list order (their values are the shell's
// colour table), then the entry for a colour of the user's choice.
inline constexpr std::array<const char*, 20> kColorPresets = {
    "Тёплый фильтр 85", "Тёплый фильтр LBA", "Тёплый фильтр 81", "Холодный фильтр 80", "Холодный фильтр LBB",
    "Холодный фильтр 82", "Красный",         "Оранжевый",        "Жёлтый",             "Зелёный",
    "Голубой",          "Синий",             "Фиолетовый",       "Пурпурный",          "Сепия",
    "Глубокий красный", "Глубокий синий",    "Глубокий изумрудный", "Глубокий жёлтый", "Под водой"};
inline constexpr const char* kCustomColor = "Прочее";

// Gradient styles of toning and of text fills; entry index + 1 is the style's
// number.
inline constexpr std::array<const char*, 23> kGradientStyles = {
    "Радиальный центральный", "Радиальный верхний", "Радиальный нижний", "Радиальный левый",
    "Радиальный правый", "Радиальный угловой 1", "Радиальный угловой 2", "Радиальный угловой 3",
    "Радиальный угловой 4", "Горизонтальный", "Вертикальный", "Отражённый горизонтальный",
    "Отражённый вертикальный", "Диагональный линейный вперёд", "Диагональный линейный назад",
    "Диагональный отражённый вперёд", "Диагональный отражённый назад", "Стрела направо", "Стрела налево",
    "Стрела вверх", "Стрела вниз", "В форме алмаза", "В форме бабочки"};

}  // namespace vx::uitext::editor
