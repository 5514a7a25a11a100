// Keywords of the presets and the user presets: keys of shipped and user
// presets, seeding and saving the keyword list, applying keywords, the
// keyword search, the user preset's file name rule, and the window's road
// of saving a user preset, finding it by name and keyword and deleting it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <fstream>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "shell/Keywords.h"
#include "platform/ImageHelpers.h"
#include "shell/EditorDialogs.h"
#include "shell/Gallery.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/Settings.h"
#include "shell/ThumbnailGrid.h"
#include "shell/UserPresets.h"
#include "shell/UserPresetsRules.h"
#include "support/TestApp.h"
#include <set>

namespace vx {
namespace {

namespace fs = std::filesystem;

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(VELVIX_TEST_TMP) / "keywords" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    prog = root.string() + "/prog/";
    user = root.string() + "/user/";
    fs::create_directories(prog + "Data/Presets/05 Vintage");
  }
  std::string Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  void Shipped(const std::vector<std::string>& lines, TTextEncoding enc = TTextEncoding::Utf8, bool bom = true) {
    WriteTextFile(prog + "Data/Keywords.dat", lines, enc, bom);
  }
  fs::path root;
  std::string prog, user;
};

TEST_F(Folders, KeysOfShippedAndUserPresetsAndTheFilesTheyName) {
  TCardKeywords k(prog, user);
  struct Case {
    std::string path, key;
  };
  const Case cases[] = {
      {prog + "Data/Presets/05 Vintage/sepia.eff", "\\Data\\Presets\\05 Vintage\\sepia.eff"},
      {user + "UserPresets/1234567.eff", "~\\UserPresets\\1234567.eff"},
      {"/elsewhere/a.eff", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(k.KeyOf(c.path), c.key) << c.path;
    if (!c.key.empty()) {
      EXPECT_EQ(k.PathOfKey(c.key), c.path) << c.key;
    }
  }
  // Keys from the user-editable file name no file outside their folder.
  for (const char* bad : {"\\..\\..\\etc\\passwd", "\\Data\\..\\..\\x.eff", "~\\..\\x.eff", "\\\\server\\share\\a.eff",
                          "\\C:\\Windows\\a.eff", "Data\\Presets\\a.eff", "~\\", "", "\\/etc/passwd"})
    EXPECT_EQ(k.PathOfKey(bad), "") << bad;
}

TEST_F(Folders, SeedReadApplyAndSaveInTheEncodingRead) {
  const std::string sepia = Touch(prog + "Data/Presets/05 Vintage/sepia.eff");
  Shipped({"\\Data\\Presets\\05 Vintage\\sepia.eff=тепло, Ретро"}, TTextEncoding::Ansi, false);
  {
    TCardKeywords k(prog, user);
    EXPECT_TRUE(k.LoadedFromFile());
    EXPECT_TRUE(FileExists(user + "Keywords.dat"));
    EXPECT_EQ(k.ShowKeywords(sepia), "тепло, Ретро");
    EXPECT_TRUE(k.IsKeywordsApply(sepia));
    const std::string other = prog + "Data/Presets/05 Vintage/other.eff";
    EXPECT_FALSE(k.IsKeywordsApply(other));
    // An empty text on a preset without a line adds the line; on one with
    // a line it removes it.  Blank keywords do not count as keywords.
    k.ApplyNewKeywords(other, "");
    EXPECT_EQ(k.KeyList().back(), "\\Data\\Presets\\05 Vintage\\other.eff=");
    k.ApplyNewKeywords(other, "  ");
    EXPECT_FALSE(k.IsKeywordsApply(other));
    k.ApplyNewKeywords(other, "");
    EXPECT_EQ(k.KeyList().size(), 1u);
    k.ApplyNewKeywords(sepia, "осень");
    EXPECT_EQ(k.KeyList().front(), "\\Data\\Presets\\05 Vintage\\sepia.eff=осень");
  }  // written at the end, in the code page it was read in
  const TTextLines back = ReadTextFile(user + "Keywords.dat");
  EXPECT_EQ(back.Encoding, TTextEncoding::Ansi);
  EXPECT_EQ(back.Lines, (std::vector<std::string>{"\\Data\\Presets\\05 Vintage\\sepia.eff=осень"}));
  // The user's file now wins over the shipped one.
  Shipped({"\\Data\\Presets\\05 Vintage\\sepia.eff=другое"});
  TCardKeywords again(prog, user);
  EXPECT_EQ(again.ShowKeywords(sepia), "осень");
}

TEST_F(Folders, AFailedSeedLeavesTheShippedFileForTheNextStart) {
  const std::string sepia = Touch(prog + "Data/Presets/05 Vintage/sepia.eff");
  Shipped({"\\Data\\Presets\\05 Vintage\\sepia.eff=тепло"});
  // The per-user folder cannot be made: a file stands in its place.
  Touch(root.string() + "/blocked");
  {
    TCardKeywords k(prog, root.string() + "/blocked/");
    EXPECT_FALSE(k.LoadedFromFile());
    EXPECT_TRUE(k.KeyList().empty());
    EXPECT_FALSE(k.SaveKW());
  }
  // A folder that exists but could not take the copy: no empty file is
  // written over the missing one at the end, so the next start seeds.
  fs::create_directories(user);
  fs::permissions(user, fs::perms::owner_read | fs::perms::owner_exec);
  const bool readOnly = !TryWriteFileBytes(user + "probe", "x");
  {
    TCardKeywords k(prog, user);
    if (readOnly) {
      EXPECT_FALSE(k.LoadedFromFile());
    }
  }
  fs::permissions(user, fs::perms::owner_all);
  EXPECT_FALSE(readOnly && FileExists(user + "Keywords.dat"));
  TCardKeywords next(prog, user);
  EXPECT_TRUE(next.LoadedFromFile());
  EXPECT_EQ(next.ShowKeywords(sepia), "тепло");
}

TEST_F(Folders, SearchNeedsEveryWordAndDropsMissingFiles) {
  const std::string a = Touch(prog + "Data/Presets/05 Vintage/a.eff");
  const std::string b = Touch(prog + "Data/Presets/05 Vintage/b.eff");
  const std::string u = Touch(user + "UserPresets/42.eff");
  Shipped({"\\Data\\Presets\\05 Vintage\\a.eff=Тёплый закат, море", "\\Data\\Presets\\05 Vintage\\b.eff=закат",
           "\\Data\\Presets\\05 Vintage\\gone.eff=закат, море", "\\..\\..\\escape.eff=закат, море",
           "~\\UserPresets\\42.eff=мой ЗАКАТ, море"});
  TCardKeywords k(prog, user);
  struct Case {
    const char* text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"закат, море", {a, u}},    // both words, any case; the missing file and the escaping key dropped
      {"  ЗАКАТ   море ", {a, u}},  // extra blanks lose no word
      {"закат", {a, b, u}},
      {",.;:?!", {}},              // punctuation only finds nothing
      {"", {}},
      {"мор", {a, u}},             // substrings
      {"небо", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(k.Search(c.text), c.want) << c.text;
  EXPECT_EQ(KeywordSearchWords(" a,b  c. "), (std::vector<std::string>{"ab", "c"}));
}

TEST(UserPresetFile, SerialAndTickAndTheBumpWhileTaken) {
  std::set<std::string> taken = {"/u/UserPresets/7771000.eff", "/u/UserPresets/7771001.eff"};
  const auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
  EXPECT_EQ(UserPresetFileName("/u/UserPresets/", "777", 999, exists), "/u/UserPresets/777999.eff");
  EXPECT_EQ(UserPresetFileName("/u/UserPresets/", "777", 1000, exists), "/u/UserPresets/7771002.eff");
  EXPECT_EQ(UserPresetFileName("/u/UserPresets/", "9", -5, exists), "/u/UserPresets/9-5.eff");
  EXPECT_EQ(UserPresetFileName("/u/UserPresets/", "9", 2147483647, [](const std::string& p) {
              return p == "/u/UserPresets/92147483647.eff";
            }),
            "/u/UserPresets/9-2147483648.eff");
  EXPECT_TRUE(IsPresetNameBlank("   "));
  EXPECT_TRUE(IsPresetNameBlank(""));
  EXPECT_FALSE(IsPresetNameBlank(" a "));
}


// --- the window ---------------------------------------------------------------------------------

// The display name goes to the user's Names.dat after the preset is written:
// a list that cannot be written or read leaves the preset saved and says so,
// and one that cannot be read is not written over (it names other presets).
TEST_F(Folders, APresetWhoseNameCannotBeStoredIsSavedAndSaysSo) {
  testsupport::OwnedTestApp();
  TEffectsManager effects;
  effects.CreateEffByType(eftNegativeEffect)->Enabled = true;
  TSavePresetHost host;
  host.Effects = &effects;
  host.UserDir = user;
  host.DriveSerial = "77";
  int32_t tick = 100;
  host.TickCount = [&] { return tick++; };
  const std::string names = user + "Names.dat";
  std::vector<std::string> messages;
  SetMessageBoxHook([&](TMessageForm& m) {
    messages.push_back(m.Text().toStdString());
    return int(IDOK);
  });
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"a folder in its place", [&] { fs::create_directories(names); },
       std::string(uitext::files::kWriteFailed) + " " + names + "\n" + uitext::files::kIsFolder},
      {"too large to read", [&] { std::ofstream(names) << "x"; fs::resize_file(names, kMaxTextFileSize + 1); },
       std::string(uitext::main::kFileUnreadable) + " " + names},
  };
  for (const Case& c : cases) {
    fs::remove_all(user);
    fs::create_directories(user);
    c.make();
    messages.clear();
    TFormSavePreset f(host);
    f.EditPresetName()->setText(QStringLiteral("Закат"));
    EXPECT_TRUE(f.SavePreset()) << c.name;
    EXPECT_TRUE(FileExists(f.SavedFile())) << c.name;
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
  }
  EXPECT_EQ(fs::file_size(names), kMaxTextFileSize + 1) << "the unreadable list is left as it was";
  SetMessageBoxHook({});
}

// Keywords applied from the panel are kept for the run; when the list cannot
// be written the user hears so.
TEST_F(Folders, KeywordsThatCannotBeWrittenAreAppliedAndSaySo) {
  testsupport::OwnedTestApp();
  const std::string sepia = Touch(prog + "Data/Presets/05 Vintage/sepia.eff");
  Shipped({"\\Data\\Presets\\05 Vintage\\sepia.eff=тепло"});
  std::vector<std::string> messages;
  SetMessageBoxHook([&](TMessageForm& m) {
    messages.push_back(m.Text().toStdString());
    return int(IDOK);
  });
  {
    TCardKeywords k(prog, user);
    ASSERT_TRUE(k.LoadedFromFile());
    // A folder in the list's place: the write is refused.
    fs::remove(k.KeyListPath());
    fs::create_directories(k.KeyListPath());
    int changed = 0;
    TPresetKeywordsPanel panel(k, [&] { return sepia; }, [&] { ++changed; });
    panel.EditPresetKeyWordEditor()->setText(QStringLiteral("осень"));
    panel.ApplyKeywords();
    EXPECT_EQ(k.ShowKeywords(sepia), "осень");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(messages, std::vector<std::string>{std::string(uitext::files::kWriteFailed) + " " + k.KeyListPath() +
                                                 "\n" + uitext::files::kIsFolder});
  }
  SetMessageBoxHook({});
}

TEST_F(Folders, SaveAUserPresetFindItByNameAndKeywordAndDeleteIt) {
  testsupport::OwnedTestApp();
  fs::create_directories(prog + "Data/Presets/03 Film");
  {
    TEffectsManager m;
    m.CreateEffByType(eftNegativeEffect)->Enabled = true;
    m.SavePresetToFile(prog + "Data/Presets/03 Film/neg.eff");
  }
  setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
  SetProgramDirForTesting(prog);
  SetSettingsFolderForTesting(QString::fromStdString((root / "settings").string()));
  TBitmap32 photo(60, 40);
  photo.Clear(0xFF336699u);
  const std::string photoFile = root.string() + "/a.png";
  ASSERT_TRUE(SaveBitmap32ToFile(&photo, photoFile));
  std::vector<std::string> messages;
  SetMessageBoxHook([&](TMessageForm& m) {
    messages.push_back(m.Text().toStdString());
    return int(IDYES);
  });
  {
    TMainWindowOptions o;
    o.StartPhoto = QString::fromStdString(photoFile);
    o.ScreenSize = QSize(800, 600);
    TMainWindow w(o);
    ASSERT_TRUE(w.Start());
    // Nothing to save yet.
    w.LabelSavePresetClick();
    ASSERT_EQ(messages, (std::vector<std::string>{uitext::main::kPresetNeedsEffects}));
    messages.clear();
    w.Document().Effects.LoadPresetFromFile(prog + "Data/Presets/03 Film/neg.eff");
    // Two saves in one millisecond: the second file takes the next count.
    w.TickCountForTesting = [] { return int32_t(5000); };
    std::vector<std::string> saved;
    for (const char* name : {" Мой закат ", "Второй"}) {
      SetDialogRunHookForTesting([&, name](QDialog& d) {
        auto& f = dynamic_cast<TFormSavePreset&>(d);
        f.EditPresetName()->setText(QStringLiteral("   "));
        EXPECT_FALSE(f.SavePreset());  // blanks only: the message, nothing saved
        f.EditPresetName()->setText(QString::fromUtf8(name));
        if (f.SavePreset()) f.accept();
        saved.push_back(f.SavedFile());
        return d.result();
      });
      w.LabelSavePresetClick();
    }
    SetDialogRunHookForTesting({});
    EXPECT_EQ(messages, (std::vector<std::string>(2, uitext::main::kPresetNameRequired)));
    const std::string dir = w.Catalog().UserPresetsFolder() + "/";
    const std::string serial = SystemDriveSerial().toStdString();
    ASSERT_EQ(saved, (std::vector<std::string>{dir + serial + "5000.eff", dir + serial + "5001.eff"}));
    EXPECT_TRUE(FileExists(ChangeFileExt(saved[0], ".jpg")));
    EXPECT_EQ(ReadUtf8Lines(w.Catalog().UserNamesFile()).back(), serial + "5001=Второй");
    EXPECT_EQ(w.Catalog().DisplayName(saved[0]), " Мой закат ");  // stored as typed
    // The user's presets are shown with the new one selected.
    TPresetGallery* g = w.BrowserImages();
    EXPECT_EQ(g->CategoryCaption(), "Мои эффекты");
    ASSERT_EQ(g->ItemCount(), 2);
    EXPECT_EQ(g->GetCurrentPresetFileName(), saved[1]);
    // Keywords for the first: the panel applies them and writes the list.
    g->SelectItem(0);
    w.PanelPresetKeyWords()->EditPresetKeyWordEditor()->setText(QStringLiteral("Море, лето"));
    w.PanelPresetKeyWords()->ApplyKeywords();
    EXPECT_TRUE(w.Keywords().IsKeywordsApply(saved[0]));
    EXPECT_EQ(ReadTextFile(w.Keywords().KeyListPath()).Lines,
              (std::vector<std::string>{"~\\UserPresets\\" + serial + "5000.eff=Море, лето"}));
    // Found by keyword and by name.
    const auto found = [&](const char* text) {
      g->SearchBox()->setText(QString::fromUtf8(text));
      g->RunSearchNow();
      std::vector<std::string> items;
      for (int i = 0; i < g->ItemCount(); ++i) items.push_back(g->ItemFileName(i));
      return items;
    };
    EXPECT_EQ(found("лето"), (std::vector<std::string>{saved[0]}));
    EXPECT_EQ(found("закат"), (std::vector<std::string>{saved[0]}));
    EXPECT_EQ(found("второй"), (std::vector<std::string>{saved[1]}));
    // Deleted from the user's category: file, picture and name go.
    g->SearchBox()->clear();
    g->SwitchToCategory(g->CategoryCount() - 1);
    g->SelectItem(0);
    g->DeleteSelectedPreset();
    EXPECT_FALSE(FileExists(saved[0]));
    EXPECT_FALSE(FileExists(ChangeFileExt(saved[0], ".jpg")));
    EXPECT_EQ(g->ItemCount(), 1);
    EXPECT_EQ(found("лето"), (std::vector<std::string>{}));
  }
  SetMessageBoxHook({});
  SetProgramDirForTesting("");
}

}  // namespace
}  // namespace vx
