// The parts of the shipped-data generator.  `root` is the output folder
// with a trailing '/'; every part writes below it and throws
// std::runtime_error when a file cannot be written.
#pragma once

#include <string>
#include <vector>

#include "platform/Bitmap32.h"

namespace vxgen {

// Data/Textures/**, Data/Mask.png, Resources/Vignette, Resources/OldPhoto,
// the selection handles.
void WriteTextures(const std::string& root);
// Data/Borders (frames) and Data/Clipart.
void WriteArt(const std::string& root);
// Samples/: the photographs taken from the wallpaper folder `wallpapers`
// (Debian's plasma-workspace-wallpapers), with their licence notice;
// TestScenes/: the painted scenes for tests that need exact input.  Each
// with a 240-pixel-wide PNG in preview/.
void WriteSamples(const std::string& root, const std::string& wallpapers);
// One painted scene by name ("portrait", "landscape", "architecture", "lowlight").
vx::TBitmap32 MakeSample(const std::string& name);
// A sample by name: a painted scene, or a photograph already written below
// root by WriteSamples.
vx::TBitmap32 LoadSample(const std::string& root, const std::string& name);
// Data/Presets/**, the name lists, Data/Keywords.dat, the start screen.
// `recipes` is the folder of the recipe files.
void WritePresets(const std::string& root, const std::string& recipes);
// Data/Fonts: the free fonts copied from `fontDirs` (searched in order).
void WriteFonts(const std::string& root, const std::vector<std::string>& fontDirs);

}  // namespace vxgen
