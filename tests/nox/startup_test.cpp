// The library's start-up and finalization: the classes found by name, the
// global objects, the clipboard formats, each step once, and everything
// released in reverse order.  One test: the steps run once per process.
#include <gtest/gtest.h>

#include <algorithm>

#include "nox/NoxClipboard.h"
#include "nox/NoxCore.h"
#include "nox/NoxIni.h"
#include "nox/NoxManagerFolder.h"
#include "nox/NoxStartup.h"
#include "nox/NoxUtils.h"
#include "platform/Paths.h"

using namespace nox;

TEST(NoxStartup, StartsOnceAndFinalizesInReverse) {
  EXPECT_EQ(NoxLanguage(), nullptr);
  startup();
  const size_t classes = NoxClassCount();
  startup();  // a second call runs nothing again
  EXPECT_EQ(NoxClassCount(), classes);

  for (const char* name : {"TNoxPacked", "TNoxGraphic3", "TNoxObjectList2", "TNoxEffectBleed", "TNoxFilterMask",
                           "TNoxEffectCollection", "TNoxFillPolygon", "TNoxFormatPrint", "TNoxStrokePolygon",
                           "TNoxText", "TNoxGridAngle", "TNoxLayer", "TNoxLayerCollection", "TNoxPageCollection", "TNoxView", "TNoxViewCorner", "TNoxPage", "TNoxLayerText", "TNoxLayerClipart", "TNoxLayerCurve", "TNoxIni", "TNoxLang", "TNoxObject"})
    EXPECT_NE(FindNoxClass(name), nullptr) << name;
  for (const char* name : {"TNoxObject4", "TNoxObject5", "TNoxObject6"}) EXPECT_EQ(FindNoxClass(name), nullptr) << name;

  std::vector<std::string> units = StartedUnits();
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.front(), "NoxCrc32");
  EXPECT_EQ(units.back(), "NoxUtils");
  EXPECT_LT(std::find(units.begin(), units.end(), "NoxPacked"), std::find(units.begin(), units.end(), "NoxObject"));

  // The folder manager: one base root, the program's data folder.
  ASSERT_EQ(NoxManagerFolder().FolderBase().size(), 1u);
  const std::string& root = NoxManagerFolder().FolderBase()[0];
  EXPECT_EQ(root.substr(root.size() - 5), "Data\\");
  EXPECT_TRUE(NoxManagerFolder().FolderAdvance().empty());
  EXPECT_TRUE(NoxManagerFolder().FolderTemp().empty());

  // The counter starts at 0 before the language object, the first object.
  ASSERT_NE(NoxLanguage(), nullptr);
  const std::string& langName = NoxLanguage()->UniqueName();
  EXPECT_EQ(langName.substr(langName.size() - 2), "_1") << langName;

  EXPECT_NE(NoxPageFormat(), 0u);
  EXPECT_NE(NoxLayerFormat(), 0u);
  EXPECT_NE(NoxPageFormat(), NoxLayerFormat());
  EXPECT_EQ(vx::Clipboard().FormatName(NoxPageFormat()), "NoxExt - Page Collection");
  EXPECT_EQ(vx::Clipboard().FormatName(NoxLayerFormat()), "NoxExt - Layer Collection");

  // Fonts: sorted without regard to case, each family once.
  EXPECT_EQ(FontFamilyCharset(), 204);
  const auto& fonts = FontFamilyList();
  for (size_t i = 1; i < fonts.size(); ++i) EXPECT_LT(vx::CompareTextUtf8(fonts[i - 1], fonts[i]), 0) << fonts[i];

  shutdown();
  EXPECT_EQ(NoxLanguage(), nullptr);
  EXPECT_EQ(NoxClassCount(), 0u);
  EXPECT_TRUE(FontFamilyList().empty());
  EXPECT_TRUE(StartedUnits().empty());
  startup();  // finalized: nothing starts again
  EXPECT_EQ(NoxClassCount(), 0u);
}
