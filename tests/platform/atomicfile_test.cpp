/*
 * Checks that atomic file writing either replaces the target completely or leaves it and its
 * folder as they were, and that each refusal gives the right reason. Tests that need a file size
 * limit run themselves again in a child process: there ChildCase() is set, the child lowers its
 * own limit, writes, and reports through its exit code, while the parent inspects the folder. The
 * child branch must come before the folder is set up, or the child would wipe what the parent
 * prepared.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ChildRun.h"
#include "platform/IEBitmap.h"
#include "platform/PictureFile.h"
#include "platform/TextFile.h"

namespace {

namespace fs = std::filesystem;
using vx::TWriteError;

// The folder is named after the running test, so tests do not share files, and a child running the
// same test gets the same path. It can be called only while a test runs.
std::string Dir() {
  return std::string(VELVIX_TEST_TMP) + "/atomicfile_" +
         testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next one starts.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// A missing file reads as an empty string.
std::string Get(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Lists every entry, so a leftover temporary file shows up whatever its name. Sorting is needed
// because the iteration order is unspecified.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each writer puts about 64 KB over the file "old.*" of the folder.
struct Writer {
  // Also the case name by which the child finds its writer.
  const char* name;
  const char* file;
  std::function<bool(const std::string&)> write;
};
const std::vector<Writer>& Writers() {
  static const std::vector<Writer> w = {
      {"bytes", "old.dat", [](const std::string& p) { return vx::WriteFileAtomically(p, std::string(65536, 'x')).Ok(); }},
      {"text list", "old.dat",
       [](const std::string& p) {
         // 4000 lines of 12 characters plus their line breaks, far beyond the 4096 bytes the child
         // allows.
         return vx::TryWriteTextFile(p, vx::TTextLines{std::vector<std::string>(4000, "line of text"),
                                                       vx::TTextEncoding::Utf8, true})
             .Ok();
       }},
      {"picture", "old.bmp",
       [](const std::string& p) { return vx::WritePictureFile(vx::TIEBitmap(150, 150), p).Ok(); }},
  };
  return w;
}

}  // namespace

// A write that fails half-way (here the file size limit, as on a full disk)
// keeps the old file byte for byte and leaves nothing else in the folder.
TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
  if (const char* c = vxtest::ChildCase()) {
    struct rlimit lim {4096, 4096};
    // By default this signal kills the process. When it is ignored, the write call fails with an
    // error that the writer has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &lim);
    for (const Writer& w : Writers())
      if (w.name == std::string(c)) std::_Exit(w.write(Dir() + "/" + w.file) ? 0 : 1);
    // Reached only when no writer has the requested name; 3 keeps that apart from 0 for a
    // successful write and 1 for a failed one.
    std::_Exit(3);
  }
  fs::remove_all(Dir());
  fs::create_directories(Dir());
  for (const Writer& w : Writers()) {
    const std::string old = Dir() + "/" + w.file;
    Put(old, "the old content");
    const vxtest::ChildResult r = vxtest::RunChild(w.name, 60);
    // Only exit code 1 counts: it means the writer noticed the failure and returned, not that it
    // was killed or got through.
    EXPECT_TRUE(r.Exited && r.ExitCode == 1) << w.name << " exit " << r.ExitCode << " signal " << r.Signal;
    EXPECT_EQ(Get(old), "the old content") << w.name;
    EXPECT_EQ(Entries(Dir()), std::vector<std::string>{w.file}) << w.name;
    // The next writer may use another file name, and its folder listing must contain that file
    // alone.
    fs::remove(old);
  }
  // The same writers succeed without the limit and replace the file.
  for (const Writer& w : Writers()) {
    const std::string old = Dir() + "/" + w.file;
    Put(old, "the old content");
    EXPECT_TRUE(w.write(old)) << w.name;
    // A size above 4096 confirms that the limit in the child really cut this writer short.
    EXPECT_GT(fs::file_size(old), 4096u) << w.name;
    EXPECT_EQ(Entries(Dir()), std::vector<std::string>{w.file}) << w.name;
    fs::remove(old);
  }
  fs::remove_all(Dir());
}

TEST(AtomicFile, WriteErrorOfTheFullDiskNamesIt) {
  if (vxtest::ChildCase()) {
    struct rlimit lim {100, 100};
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &lim);
    const vx::TStatus st = vx::WriteFileAtomically(Dir() + "/f", std::string(1000, 'x'));
    // The exit code is 0 only if the write failed and gave DiskFull as its kind, so reaching the
    // size limit has to count as a full disk.
    std::_Exit(!st && st.Write().Kind == TWriteError::DiskFull ? 0 : 1);
  }
  fs::remove_all(Dir());
  fs::create_directories(Dir());
  const vxtest::ChildResult r = vxtest::RunChild("full", 60);
  EXPECT_TRUE(r.Exited && r.ExitCode == 0);
  // There was no old file, so neither a partial target nor a temporary file may remain.
  EXPECT_TRUE(Entries(Dir()).empty());
  fs::remove_all(Dir());
}

// What is not a plain file is refused and left exactly as it was: nothing is
// opened (a FIFO would block), renamed over or unlinked.
TEST(AtomicFile, NonRegularTargetsAreRefusedAndKept) {
  const std::string d = Dir();
  fs::remove_all(d);
  // This also creates the parent folder d.
  fs::create_directories(d + "/folder.png");
  ASSERT_EQ(mkfifo((d + "/fifo.png").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", d + "/device-link.png");
  fs::create_symlink(d + "/nothing", d + "/dangling.png");
  struct Case {
    const char* name;
    TWriteError kind;
  } cases[] = {
      {"fifo.png", TWriteError::NotRegularFile},
      {"device-link.png", TWriteError::NotRegularFile},
      {"dangling.png", TWriteError::NotRegularFile},
      {"folder.png", TWriteError::IsFolder},
  };
  for (const Case& c : cases) {
    const std::string p = d + "/" + c.name;
    // The check alone, the byte writer and the picture writer must all give the same kind for a
    // target.
    EXPECT_EQ(vx::CheckOutputPath(p).Kind, c.kind) << c.name;
    const vx::TStatus bytes = vx::WriteFileAtomically(p, "data");
    EXPECT_FALSE(bytes) << c.name;
    EXPECT_EQ(bytes.Write().Kind, c.kind) << c.name;
    const vx::TStatus picture = vx::WritePictureFile(vx::TIEBitmap(2, 2), p, -1);
    EXPECT_FALSE(picture) << c.name;
    EXPECT_EQ(picture.Write().Kind, c.kind) << c.name;
    EXPECT_EQ(picture.Reason(), picture.Write().Reason()) << c.name;
  }
  EXPECT_TRUE(fs::is_fifo(d + "/fifo.png"));
  EXPECT_EQ(fs::read_symlink(d + "/device-link.png"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(d + "/dangling.png"), d + "/nothing");
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(d + "/nothing"));
  EXPECT_TRUE(fs::is_directory(d + "/folder.png"));
  EXPECT_EQ(Entries(d), (std::vector<std::string>{"dangling.png", "device-link.png", "fifo.png", "folder.png"}));
  fs::remove_all(d);
}

TEST(AtomicFile, ReasonsAndKeptPermissions) {
  const std::string d = Dir();
  fs::remove_all(d);
  fs::create_directories(d);
  EXPECT_EQ(vx::CheckOutputPath(d + "/no/such/x.png").Kind, TWriteError::NoFolder);
  EXPECT_EQ(vx::CheckOutputPath("").Kind, TWriteError::InvalidName);
  EXPECT_EQ(vx::CheckOutputPath(d + "/new.png").Kind, TWriteError::None);
  EXPECT_FALSE(fs::exists(d + "/new.png")) << "checking creates nothing";
  vx::TStatus st = vx::WriteFileAtomically(d + "/no/such/x.png", "x");
  EXPECT_FALSE(st);
  EXPECT_EQ(st.Write().Kind, TWriteError::NoFolder);
  EXPECT_EQ(st.Write().Reason(), "The folder does not exist.");
  EXPECT_EQ(st.Reason(), "The folder does not exist.");

  // An existing file keeps its permission bits; through a link the file is
  // replaced and the link stays.
  Put(d + "/kept", "old");
  // 0640 differs from the usual 0644 of a new file, so the bits survive only if the writer carries
  // them over to the replacement.
  ASSERT_EQ(chmod((d + "/kept").c_str(), 0640), 0);
  fs::create_symlink(d + "/kept", d + "/link");
  ASSERT_TRUE(vx::WriteFileAtomically(d + "/link", "new"));
  EXPECT_TRUE(fs::is_symlink(d + "/link"));
  EXPECT_EQ(Get(d + "/kept"), "new");
  struct stat sb {};
  ASSERT_EQ(stat((d + "/kept").c_str(), &sb), 0);
  // The mask drops the file type and keeps the permission bits.
  EXPECT_EQ(sb.st_mode & 07777, 0640u);

  // A name near the longest a folder holds still gets its temporary file.
  const std::string longName = d + "/" + std::string(250, 'n') + ".png";
  Put(longName, "old");
  // The name has 250 + 4 = 254 characters. Where 255 is the limit, a temporary name made by adding
  // a longer suffix would not fit.
  st = vx::WriteFileAtomically(longName, "new");
  EXPECT_TRUE(st) << st.Reason();
  EXPECT_EQ(Get(longName), "new");

  // Permissions mean nothing to the superuser.
  if (geteuid() != 0) {
    fs::create_directories(d + "/locked");
    Put(d + "/locked/old", "old");
    // Without write permission on the folder no entry can be created or renamed in it, even though
    // the old file itself is writable.
    ASSERT_EQ(chmod((d + "/locked").c_str(), 0555), 0);
    st = vx::WriteFileAtomically(d + "/locked/old", "new");
    EXPECT_FALSE(st);
    EXPECT_EQ(st.Write().Kind, TWriteError::NoAccess);
    EXPECT_EQ(Get(d + "/locked/old"), "old");
    EXPECT_EQ(vx::CheckOutputPath(d + "/locked/new").Kind, TWriteError::NoAccess);
    // Write permission must come back before the clean-up, or the file inside could not be
    // deleted.
    chmod((d + "/locked").c_str(), 0755);
  }
  fs::remove_all(d);
}
