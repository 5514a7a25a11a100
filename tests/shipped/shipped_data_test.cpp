// The generated Data/ and Resources/ tree: the folders and files the program
// reads by name, the presets and their lists, and the pictures' shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/ProjectFile.h"
#include "platform/ImageHelpers.h"
#include "platform/TextFile.h"
#include "shipped/ShippedFiles.h"

namespace {

using shipped::BinDir;
using shipped::ExistsExactCase;
namespace fs = std::filesystem;

// Checks the generated data tree against the rules the program's readers depend on: exact file
// names, list files that agree with the preset folders, and pictures of the expected shape. Every
// test first requires the tree and fails at once without it. The helpers take paths relative to
// the program folder, and ListPresets() supplies the presets that names, keywords, file references
// and effect stacks are compared with. Lists are mostly checked in both directions, so adding or
// renaming a preset means updating its display name and keywords too.
vx::TTextLines ReadLines(const std::string& rel) { return vx::ReadTextFile(BinDir() + rel); }

// key=value lines (key before the first '=').
std::map<std::string, std::string> ReadPairs(const std::string& rel) {
  // Only the first '=' splits, so a=b=c gives key a and value b=c. A line with '#' anywhere is
  // dropped, not just one that begins with it, and a repeated key keeps its last value.
  std::map<std::string, std::string> m;
  for (const std::string& l : ReadLines(rel).Lines) {
    const size_t eq = l.find('=');
    if (l.find('#') != std::string::npos || eq == std::string::npos) continue;
    m[l.substr(0, eq)] = l.substr(eq + 1);
  }
  return m;
}

vx::TBitmap32 LoadPicture(const std::string& path) {
  // A failed load is reported without ending the test, since a fatal check needs a function
  // returning void. The frame, clipart and mask loops therefore stop on Empty() before they read
  // pixels.
  vx::TBitmap32 b;
  std::string error;
  error = vx::LoadPictureToBitmap32(&b, path, 0, 0).Reason();
  EXPECT_TRUE(error.empty()) << path << ": " << error;
  return b;
}

TEST(ShippedData, FilesTheProgramReadsByNameExistWithThatCase) {
  REQUIRE_SHIPPED_DATA();
  // A plain existence test would accept the wrong letter case on a file system that ignores case.
  // ExistsExactCase() compares directory entries, so a wrong spelling fails on every machine.
  std::vector<std::string> files = {"Data/Textures/Small/353.jpg",
                                    "Data/Textures/Sunlight/Horizontal/32.jpg",
                                    "Data/Mask.png",
                                    "Data/marker2.png",
                                    "Resources/Images/Marker2.png",
                                    "Data/Presets/Names.dat",
                                    "Data/Presets/Favorites.dat",
                                    "Data/Presets/PremiumNames.dat",
                                    "Data/Keywords.dat",
                                    "Data/Images/Start/inf.dat"};
  for (int i = 0; i <= 2; ++i) files.push_back("Resources/Vignette/" + std::to_string(i) + ".jpg");
  for (int i = 0; i <= 5; ++i) files.push_back("Resources/OldPhoto/" + std::to_string(i) + ".jpg");
  for (int i = 1; i <= 8; ++i) files.push_back("Data/Images/Start/preview/prew_0" + std::to_string(i) + ".png");
  // The names come from the program's own font table, so a font added there needs its file here.
  for (const auto& f : vx::kPrivateFonts) files.push_back(std::string("Data/Fonts/") + f.File);
  for (const std::string& f : files) EXPECT_TRUE(ExistsExactCase(BinDir(), f)) << f;

  for (const char* d : {"All", "NewMask", "PhotoNoise", "Small", "Sunlight", "Toning"}) {
    const std::string rel = std::string("Data/Textures/") + d;
    // This check is fatal because fs::is_empty() throws on a path that does not exist.
    ASSERT_TRUE(ExistsExactCase(BinDir(), rel)) << rel;
    EXPECT_FALSE(fs::is_empty(BinDir() + rel)) << rel;
  }
}

TEST(ShippedData, FontsAreTrueTypeFiles) {
  REQUIRE_SHIPPED_DATA();
  for (const auto& f : vx::kPrivateFonts) {
    const std::string bytes = vx::ReadFileBytes(BinDir() + "Data/Fonts/" + f.File, size_t(64) << 20);
    ASSERT_GT(bytes.size(), 10000u) << f.File;
    // The expected four bytes begin with a zero byte, so the string needs its explicit length.
    // Without it the literal would end at once and give an empty string.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\1\0\0", 4)) << f.File;
  }
}

TEST(ShippedData, EveryCategoryOfTheGalleryHasEnoughNamedPresets) {
  REQUIRE_SHIPPED_DATA();
  const char* categories[] = {"01 Favorites", "02 BlackWhite", "03 Film",         "04 Styling",
                              "05 Vintage",   "06 Romance",    "07 Baby",         "08 Landscape",
                              "09 Cinema",    "10 Other",      "11 Architecture", "12 Tourism",
                              "13 Selfie",    "14 Studio",     "15 Underground",  "16 Animals"};
  std::map<std::string, int> count;
  std::set<std::string> keys;
  for (const auto& p : shipped::ListPresets()) {
    ++count[p.category];
    // Names must be unique across folders, not just within one, because the display-name lists use
    // the bare name without its category.
    EXPECT_TRUE(keys.insert(p.key).second) << "two presets named " << p.key;
  }
  // Indexing the map adds a missing category with count 0, so this loop reports it and the size
  // check after it reveals only surplus folders. ListPresets() returns files, so a folder without
  // presets goes unnoticed.
  for (const char* c : categories) EXPECT_GE(count[c], 12) << c;
  EXPECT_EQ(count.size(), 16u) << "a category folder the gallery does not know";

  // Every preset has a Russian display name in one of the two lists.
  auto names = ReadPairs("Data/Presets/Names.dat");
  const auto premium = ReadPairs("Data/Presets/PremiumNames.dat");
  EXPECT_FALSE(premium.empty());
  // Merges the premium list into the other one. emplace() refuses a key that is already there,
  // which exposes a preset named in both lists.
  for (const auto& [k, v] : premium) EXPECT_TRUE(names.emplace(k, v).second) << k << " named twice";
  for (const std::string& k : keys) {
    ASSERT_TRUE(names.count(k)) << "no display name for " << k;
    EXPECT_NE(names[k], k);
    // In UTF-8 the Russian letters begin with byte D0 or D1, so one such byte is enough to show
    // that the name is not purely Latin.
    EXPECT_NE(names[k].find_first_of("\xD0\xD1"), std::string::npos) << names[k] << " is not Russian";
  }
  // The opposite direction: a name left behind by a removed or renamed preset fails here.
  for (const auto& [k, v] : names) EXPECT_TRUE(keys.count(k)) << "a name for no preset: " << k;
}

TEST(ShippedData, ListFilesAreUtf8WithByteOrderMarkAndPointAtPresets) {
  REQUIRE_SHIPPED_DATA();
  for (const char* f : {"Data/Presets/Names.dat", "Data/Presets/PremiumNames.dat", "Data/Presets/Favorites.dat",
                        "Data/Keywords.dat", "Data/Images/Start/inf.dat"}) {
    const vx::TTextLines t = ReadLines(f);
    EXPECT_EQ(t.Encoding, vx::TTextEncoding::Utf8) << f;
    EXPECT_TRUE(t.Bom) << f;
    EXPECT_FALSE(t.Lines.empty()) << f;
  }
  // Favourites: paths below Data\Presets beginning with a backslash.
  const auto fav = ReadLines("Data/Presets/Favorites.dat").Lines;
  EXPECT_GE(fav.size(), 8u);
  for (const std::string& l : fav) {
    // The check is fatal because the next line reads the first character.
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], '\\') << l;
    EXPECT_TRUE(ExistsExactCase(BinDir() + "Data/Presets", l)) << l;
  }
  // Keywords: every preset, keyed by its path below the program folder.
  const auto kw = ReadPairs("Data/Keywords.dat");
  for (const auto& p : shipped::ListPresets()) {
    // The key must match byte for byte: a leading backslash, backslashes between the parts and the
    // extension. The loop after this one checks that each key in turn leads to an existing file.
    const std::string key = "\\Data\\Presets\\" + p.category + "\\" + p.key + ".eff";
    ASSERT_TRUE(kw.count(key)) << "no keywords for " << key;
    EXPECT_NE(kw.at(key).find_first_of("\xD0\xD1"), std::string::npos) << key;
  }
  for (const auto& [k, v] : kw) EXPECT_TRUE(ExistsExactCase(BinDir(), k)) << k;
}

TEST(ShippedData, StartScreenListNamesEightPresetsWithPreviews) {
  REQUIRE_SHIPPED_DATA();
  const auto lines = ReadLines("Data/Images/Start/inf.dat").Lines;
  ASSERT_GE(lines.size(), 8u);
  std::set<std::string> seen;
  for (size_t i = 0; i < 8; ++i) {
    const std::string& l = lines[i];
    // Returns the text between the first opening mark and the first closing mark. It is empty if
    // either is absent or they stand in the wrong order, so the fatal checks on cat and preset
    // also catch a malformed line.
    auto between = [&](const std::string& open, const std::string& close) {
      const size_t a = l.find(open), b = l.find(close);
      return (a == std::string::npos || b == std::string::npos || b < a)
                 ? std::string()
                 : l.substr(a + open.size(), b - a - open.size());
    };
    // Line i must carry number i + 1, the number that also picks its preview: the first line
    // belongs to prew_01.png.
    EXPECT_EQ(l.substr(0, l.find('=')), std::to_string(i + 1));
    const std::string cat = between("<cat>", "</cat>"), preset = between("<preset>", "</preset>");
    ASSERT_FALSE(cat.empty()) << l;
    ASSERT_FALSE(preset.empty()) << l;
    EXPECT_TRUE(ExistsExactCase(BinDir(), "Data/Presets/" + cat + "/" + preset)) << l;
    // A set refuses repeats, so the eight entries must come from eight different categories.
    EXPECT_TRUE(seen.insert(cat).second) << "two previews of " << cat;
    const vx::TBitmap32 prew =
        LoadPicture(BinDir() + "Data/Images/Start/preview/prew_0" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(prew.Width(), 180);
    EXPECT_EQ(prew.Height(), 120);
  }
}

// Every file a preset refers to: the texture and mask keys as stored.
TEST(ShippedData, EveryFileAPresetNamesExistsWithThatCase) {
  REQUIRE_SHIPPED_DATA();
  int references = 0;
  for (const auto& p : shipped::ListPresets()) {
    vx::TProjectFile file;
    file.SetFileName(p.path);
    file.OpenFile(true);
    // The lambda calls itself for child elements, which is why it is held in a std::function and
    // captured by reference; auto could not name itself here.
    std::function<void(const vx::TElementDocXML*)> walk = [&](const vx::TElementDocXML* e) {
      if ((e->Name == "EffImage" || e->Name == "MaskImage" || e->Name == "F") && !e->Text.empty()) {
        ++references;
        EXPECT_TRUE(ExistsExactCase(BinDir(), e->Text)) << p.path << ": " << e->Text;
        // Stored below the program folder, never as a path of this machine.
        EXPECT_EQ(e->Text.find(BinDir()), std::string::npos) << p.path << ": " << e->Text;
        // The position is optional, but if the element has one it must be -1, the value that marks
        // a picture as not embedded in the preset.
        const vx::TElementDocXML* pos = e->FindElement("BeginPos");
        if (pos) {
          EXPECT_EQ(pos->Text, "-1") << p.path << ": " << e->Text << " is embedded";
        }
      }
      for (const auto& c : e->Elements()) walk(c.get());
    };
    ASSERT_NE(file.GetRoot(), nullptr) << p.path;
    // The tree is walked before CloseFile(), as its root pointer comes from the file object.
    walk(file.GetRoot());
    file.CloseFile();
  }
  // Guards against a hollow success: if the element names changed, the walk would find nothing and
  // the checks inside it would never run.
  EXPECT_GT(references, 100);
}

TEST(ShippedData, PresetsUseEveryEffectKindAndMostBlendOperations) {
  REQUIRE_SHIPPED_DATA();
  std::set<int> kinds, blends;
  for (const auto& p : shipped::ListPresets()) {
    vx::TEffectsManager stack;
    ASSERT_NO_THROW(stack.LoadPresetFromFile(p.path)) << p.path;
    ASSERT_GT(stack.EffectsCount(), 0) << p.path;
    for (int i = 0; i < stack.EffectsCount(); ++i) {
      const vx::TImageEffect* e = stack.GetEffect(i);
      EXPECT_TRUE(e->Enabled) << p.path << " effect " << i;
      EXPECT_GT(e->MasterAlpha, 0) << p.path << " effect " << i;
      kinds.insert(e->EFType);
      // Mode 0 is left out, so the minimum of 21 counts distinct non-zero modes.
      if (e->BlendingMode) blends.insert(e->BlendingMode);
    }
  }
  // Kinds that are not registered are skipped, so only those the program can create need a preset.
  for (int k = 0; k < vx::kEffTypeCount; ++k)
    if (vx::EffectKindRegistered(vx::TEffTypes(k))) {
      EXPECT_TRUE(kinds.count(k)) << "no preset uses " << vx::EffTypeToStr(vx::TEffTypes(k));
    }
  EXPECT_GE(blends.size(), 21u);
}

TEST(ShippedData, FramesHaveATransparentMiddleInBothOrientations) {
  REQUIRE_SHIPPED_DATA();
  int wide = 0, high = 0;
  for (const auto& e : fs::directory_iterator(BinDir() + "Data/Borders")) {
    ASSERT_EQ(e.path().extension(), ".png") << e.path();
    const vx::TBitmap32 b = LoadPicture(e.path().string());
    ASSERT_FALSE(b.Empty()) << e.path();
    (b.Width() > b.Height() ? wide : high)++;
    // The photo shows through the middle of a frame, so its centre pixel must be fully
    // transparent.
    EXPECT_EQ(vx::AlphaComponent(b.Pixel(b.Width() / 2, b.Height() / 2)), 0) << e.path();
    // Something of the frame is drawn along the edges.
    int opaque = 0;
    // Samples row 2 and column 2 rather than the outermost pixels. Each comparison adds 0 or 1,
    // and a single pixel with alpha above 128 is enough.
    for (int x = 0; x < b.Width(); ++x) opaque += vx::AlphaComponent(b.Pixel(x, 2)) > 128;
    for (int y = 0; y < b.Height(); ++y) opaque += vx::AlphaComponent(b.Pixel(2, y)) > 128;
    EXPECT_GT(opaque, 0) << e.path();
  }
  EXPECT_GE(wide + high, 20);
  // A square frame would count as high. With equal counts, the minimum of 20 means at least ten of
  // each orientation.
  EXPECT_EQ(wide, high);
}

TEST(ShippedData, ClipartCategoriesHoldPicturesWithAlpha) {
  REQUIRE_SHIPPED_DATA();
  const char* folders[] = {"01 Winter",    "02 Romantic",  "03 Animals", "04 Auto",    "05 Beauty",
                           "06 Education", "07 Flowers",   "08 Foods",   "09 Medical", "10 Tourism",
                           "11 Sport",     "12 Technical", "13 Misc"};
  for (const char* f : folders) {
    const std::string dir = BinDir() + "Data/Clipart/" + f;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int n = 0;
    // Every entry in the folder must load as a picture, so a stray file of another kind fails the
    // test.
    for (const auto& e : fs::directory_iterator(dir)) {
      ++n;
      const vx::TBitmap32 b = LoadPicture(e.path().string());
      ASSERT_FALSE(b.Empty()) << e.path();
      EXPECT_EQ(vx::AlphaComponent(b.Pixel(0, 0)), 0) << e.path() << ": the corner is not clear";
      size_t opaque = 0;
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) opaque += vx::AlphaComponent(b.Pixel(x, y)) == 255;
      // More than a twentieth must be fully opaque: a 200 x 200 picture has 40000 pixels and needs
      // over 2000.
      EXPECT_GT(opaque, b.PixelCount() / 20) << e.path() << ": hardly anything drawn";
    }
    EXPECT_GE(n, 3) << dir;
  }
}

TEST(ShippedData, MasksCarryTheirMeaningInTheirBrightness) {
  REQUIRE_SHIPPED_DATA();
  // Vignette masks keep the middle (white) and darken the corners (black);
  // old-photo masks burn where they are bright, so their middle is dark.
  for (int i = 0; i <= 2; ++i) {
    const vx::TBitmap32 m = LoadPicture(BinDir() + "Resources/Vignette/" + std::to_string(i) + ".jpg");
    ASSERT_FALSE(m.Empty());
    // Green stands for brightness in these masks. The limits of 240 and 40 leave room for small
    // JPEG deviations from pure white and black.
    EXPECT_GT(vx::GreenComponent(m.Pixel(m.Width() / 2, m.Height() / 2)), 240) << i;
    EXPECT_LT(vx::GreenComponent(m.Pixel(1, 1)), 40) << i;
  }
  for (int i = 0; i <= 5; ++i) {
    const vx::TBitmap32 m = LoadPicture(BinDir() + "Resources/OldPhoto/" + std::to_string(i) + ".jpg");
    ASSERT_FALSE(m.Empty());
    // Adds up a block of 40 x 40 = 1600 pixels around the centre, so one noisy pixel cannot decide
    // the result. The picture must measure at least 40 pixels each way, or the block would leave
    // it.
    int sum = 0;
    for (int y = -20; y < 20; ++y)
      for (int x = -20; x < 20; ++x) sum += vx::GreenComponent(m.Pixel(m.Width() / 2 + x, m.Height() / 2 + y));
    EXPECT_LT(sum / 1600, 40) << i;
    EXPECT_GT(vx::GreenComponent(m.Pixel(1, 1)), 180) << i << ": the corner is not burnt";
  }
  const vx::TBitmap32 spot = LoadPicture(BinDir() + "Data/Mask.png");
  // Unlike the JPEG masks, this PNG is checked by its alpha: solid in the middle and clear in the
  // corner.
  EXPECT_EQ(vx::AlphaComponent(spot.Pixel(spot.Width() / 2, spot.Height() / 2)), 255);
  EXPECT_EQ(vx::AlphaComponent(spot.Pixel(0, 0)), 0);
}

}  // namespace
