// Rules of the effect chooser and the picture catalogue that need no
// window: the chooser's kinds in their order, the catalogue's folder by
// mode, its categories, their display names and the preselection.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"

namespace vx {

// The type tags the effect chooser lists, in its order.
inline constexpr std::array<const char*, 24> kChooserTags = {
    "eftBCSEffect",         "eftHSLEffect",          "eftVignetteEffect",        "eftOldPhotoEffect",
    "eftGrayScaleEffect",   "eftShadowCorrectionEffect", "eftNewCoolMaskEffect", "eftCurvesEffect",
    "eftLevelsEffect",      "eftDLLCorrectionR_Effect", "eftPhotoNoise_Effect",  "eftNewCoolLight_Effect",
    "eftColorize_Effect",   "eftHighPass_Effect",    "eftToning_Effect",         "eftTexturize_Effect",
    "eftMosaicEffect",      "eftNegativeEffect",     "eftEmbossEffect",          "eftMonochromeEffect",
    "eftPixelizedEffect",   "eftJitterEffect",       "eftBlurEffect",            "eftSharpen_Effect"};

// The catalogue's modes: 0 masks, 1 light pictures, 2 toning pictures, 3
// and above all textures.
enum TImageBrowserMode { ibmMask = 0, ibmLight = 1, ibmToning = 2, ibmTextures = 3 };
// The folder below the program folder ("Data/Textures/NewMask/", ...).
std::string ImageBrowserFolder(int mode);
// Whether the category list is shown (not for masks and light pictures).
bool ImageBrowserShowsCategories(int mode);
// "All" is shown as "Основные", "Classic" as "Классические"; others as they are.
std::string CategoryDisplayName(const std::string& folderName);

// The catalogue's categories: the sub-folders of `folder` whose names are
// longer than 2 characters, by name.  A folder without such sub-folders is
// its own one category (the empty name).
std::vector<std::string> ImageBrowserCategories(const std::filesystem::path& folder);
// The picture files of one category folder, by name.
std::vector<std::filesystem::path> ImageBrowserPictures(const std::filesystem::path& categoryFolder);
// The category holding `selectImage`: the one named like the last folder of
// its directory; 0 when none is (or nothing is preselected).
int PreselectedCategory(const std::vector<std::string>& categories, const std::string& selectImage);
// The picture whose file name equals that of `selectImage`; else 0 (the
// first), -1 without pictures.
int PreselectedPicture(const std::vector<std::filesystem::path>& pictures, const std::string& selectImage);

}  // namespace vx
