/*
 * Runs the built velvix-render binary as a child process and checks its exit status, its printed
 * text and the picture files it writes. Each test builds its inputs in its own temporary folder,
 * mostly with the engine's own savers, hands quoted paths to RunTool and reads a result picture
 * back with Load. Expected pixels come from the inputs or from the same engine code run in
 * process. The status is asserted before an output picture is loaded, so that a failed run shows
 * the tool's own message first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include <cstdio>
#include <string>

#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "support/EngineFakes.h"

using namespace vx;

namespace {

struct RunResult {
  // Stays -1 when the shell could not be started or the child did not exit normally, which matches
  // none of the expected codes 0, 1 and 2.
  int status = -1;
  std::string output;  // stdout and stderr
};

// Inside single quotes the shell treats only the closing quote as special, so each quote in s
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'. An empty s
// still gives one (empty) argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The tool under a generous deadline, so that a hang fails the test
// instead of stalling it; `prefix` is shell text run before it.
RunResult RunTool(const std::string& args, const std::string& prefix = "") {
  RunResult r;
  // exec puts timeout in the place of the shell, so pclose sees its status directly. args goes in
  // as it is, so callers must quote each path themselves, and prefix must end with its own
  // separator.
  const std::string cmd =
      prefix + "exec timeout -s KILL 60 " + Quote(std::string(VELVIX_BIN_DIR) + "/velvix-render") + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // Only after end of file: a child blocked on a full pipe would never finish, and pclose waits
  // for it. The wait status holds an exit code only after a normal exit.
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A failed load is only recorded, because a fatal assertion cannot be used in a function that
// returns a value. The bitmap is returned regardless, so callers assert its size before they read
// pixels.
TBitmap32 Load(const std::string& path) {
  TBitmap32 b;
  std::string error;
  error = LoadPictureToBitmap32(&b, path, 0, 0).Reason();
  EXPECT_EQ(error, "") << path;
  return b;
}

}  // namespace

TEST(RenderTool, RendersAPresetWrittenByTheEngine) {
  vxtest::TempDir dir;
  const TBitmap32 photo = vxtest::TestPicture(12, 8);
  ASSERT_TRUE(SaveBitmap32ToFile(&photo, dir.File("photo.png")));

  // An empty preset at 100 % gives the photo back; written by the engine itself.
  TEffectsManager empty;
  empty.SavePresetToFile(dir.File("empty.eff"));
  RunResult r = RunTool(Quote(dir.File("photo.png")) + " " + Quote(dir.File("empty.eff")) + " " + Quote(dir.File("out.png")));
  ASSERT_EQ(r.status, 0) << r.output;
  TBitmap32 out = Load(dir.File("out.png"));
  ASSERT_TRUE(out.SameSize(photo));
  EXPECT_TRUE(std::equal(out.Bits(), out.Bits() + out.PixelCount(), photo.Bits()));

  // A preset with an effect renders exactly what the engine renders in process.
  TEffectsManager m;
  m.CreateEffByType(eftNegativeEffect)->MasterAlpha = 200;
  m.CreateEffByType(eftGrayScaleEffect)->BlendingMode = 11;
  m.SavePresetToFile(dir.File("p.eff"));
  TEffectsManager in;
  in.LoadPresetFromFile(dir.File("p.eff"));
  // Must mirror the --strength 40 given to the tool below, as Preview = 6 mirrors --preview-width
  // 6; changing one side alone makes the pictures differ.
  in.SetAlpha(40);
  TBitmap32 expected = photo;
  {
    vxtest::TestRender mw;
    mw.Preview = 6;
    mw.Photo = photo;
    in.OnPaint(expected, mw.Context());
  }
  r = RunTool("--strength 40 --preview-width 6 " + Quote(dir.File("photo.png")) + " " + Quote(dir.File("p.eff")) + " " +
          Quote(dir.File("out.bmp")));
  ASSERT_EQ(r.status, 0) << r.output;
  out = Load(dir.File("out.bmp"));
  ASSERT_TRUE(out.SameSize(expected));
  // The mask drops the alpha byte, so only the three colour bytes have to survive the BMP file.
  for (size_t i = 0; i < out.PixelCount(); ++i)
    ASSERT_EQ(out.Bits()[i] & 0x00FFFFFFu, expected.Bits()[i] & 0x00FFFFFFu) << i;
}

// Each case runs the tool once. A wrong command line must give status 2 and the usage text; a file
// that cannot be read or written must give status 1. The message may stand anywhere in the output.
TEST(RenderTool, ErrorsInTheProgramsOwnWords) {
  vxtest::TempDir dir;
  const TBitmap32 photo = vxtest::TestPicture(4, 4);
  ASSERT_TRUE(SaveBitmap32ToFile(&photo, dir.File("photo.png")));
  TEffectsManager m;
  m.SavePresetToFile(dir.File("p.eff"));
  vxtest::WriteAll(dir.File("bad.eff"), "not a preset");
  {
    // Written by the engine's own project writer but with a Project element, so it passes the
    // header check that stops bad.eff and must be refused as not being a preset.
    TProjectFile other;
    other.SetFileName(dir.File("other.eff"));
    other.OpenFile(false);
    other.AddElementXML("Project", nullptr);
    other.FlushXML();
  }
  const std::string photoArg = Quote(dir.File("photo.png"));

  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"", 2, "usage:"},
      {photoArg + " " + Quote(dir.File("p.eff")), 2, "usage:"},
      {"--strength 101 " + photoArg + " a b", 2, "usage:"},
      {"--strength x " + photoArg + " a b", 2, "usage:"},
      {"--bogus " + photoArg + " a b", 2, "usage:"},
      {Quote(dir.File("none.png")) + " " + Quote(dir.File("p.eff")) + " " + Quote(dir.File("o.png")), 1,
       "Не найден используемый файл: " + dir.File("none.png")},
      {photoArg + " " + Quote(dir.File("none.eff")) + " " + Quote(dir.File("o.png")), 1,
       "Не найден используемый файл: " + dir.File("none.eff")},
      {photoArg + " " + Quote(dir.File("bad.eff")) + " " + Quote(dir.File("o.png")), 1, "Invalid file header"},
      {photoArg + " " + Quote(dir.File("other.eff")) + " " + Quote(dir.File("o.png")), 1,
       "Файл не является пресетом: " + dir.File("other.eff")},
      {Quote(dir.File("bad.eff")) + " " + Quote(dir.File("p.eff")) + " " + Quote(dir.File("o.png")), 1,
       "Данный файл не поддерживается"},
      {"--frame " + Quote(dir.File("noframe.png")) + " " + photoArg + " " + Quote(dir.File("p.eff")) + " " +
           Quote(dir.File("o.png")),
       1, "Не найден используемый файл: " + dir.File("noframe.png")},
      {photoArg + " " + Quote(dir.File("p.eff")) + " " + Quote(dir.File("no/dir/o.png")), 1,
       "Ошибка: " + dir.File("no/dir/o.png") + " (Папка не найдена)"},
      {photoArg + " " + Quote(dir.File("p.eff")) + " " + Quote(dir.File("o.xyz")), 1,
       "Ошибка: " + dir.File("o.xyz") + " (Неизвестное расширение файла)"},
      // A FIFO is refused at once instead of blocking the render.
      {photoArg + " " + Quote(dir.File("p.eff")) + " " + Quote(dir.File("fifo.png")), 1,
       "Ошибка: " + dir.File("fifo.png") + " (Это не обычный файл)"},
      {photoArg + " " + Quote(dir.File("p.eff")) + " " + Quote(dir.Path()), 1, "Ошибка: "},
  };
  // The table holds only the path, so the FIFO has to exist before the loop. Opening a FIFO for
  // writing waits for a reader, and there is none here: a tool that opened it would hang until the
  // timeout.
  ASSERT_EQ(mkfifo(dir.File("fifo.png").c_str(), 0644), 0);
  for (const auto& c : cases) {
    RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.xyz")));
}

// On a full disk (a file size limit here) the error names it and the old
// output stays as it was.
TEST(RenderTool, FullDiskKeepsTheOldOutput) {
  vxtest::TempDir dir;
  const TBitmap32 photo = vxtest::TestPicture(64, 64);
  ASSERT_TRUE(SaveBitmap32ToFile(&photo, dir.File("photo.png")));
  TEffectsManager m;
  m.SavePresetToFile(dir.File("p.eff"));
  vxtest::WriteAll(dir.File("out.bmp"), "old");
  // An ignored signal stays ignored across exec, so a write past the limit fails with an error
  // instead of killing the tool by SIGXFSZ. The limit of 4 blocks is at most 4096 bytes, while 64
  // x 64 pixels need 12288 even at 3 bytes each. The inputs are written beforehand by the test
  // process, which has no such limit.
  RunResult r = RunTool(Quote(dir.File("photo.png")) + " " + Quote(dir.File("p.eff")) + " " + Quote(dir.File("out.bmp")),
                        "trap '' XFSZ; ulimit -f 4; ");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("(Недостаточно места на диске)"), std::string::npos) << r.output;
  EXPECT_EQ(vxtest::ReadAll(dir.File("out.bmp")), "old");
  // photo.png, p.eff, out.bmp: no temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 3);
}

// The preset is empty and the photo is black, so the checked pixel can only get its colour from
// the opaque frame drawn over it.
TEST(RenderTool, FrameIsDrawn) {
  vxtest::TempDir dir;
  TBitmap32 photo(6, 4);
  photo.Clear(0xFF000000u);
  TBitmap32 frame(6, 4);
  frame.Clear(0xFFFF8000u);
  ASSERT_TRUE(SaveBitmap32ToFile(&photo, dir.File("photo.png")));
  ASSERT_TRUE(SaveBitmap32ToFile(&frame, dir.File("frame.png")));
  TEffectsManager m;
  m.SavePresetToFile(dir.File("p.eff"));
  RunResult r = RunTool("--frame " + Quote(dir.File("frame.png")) + " " + Quote(dir.File("photo.png")) + " " +
                    Quote(dir.File("p.eff")) + " " + Quote(dir.File("o.png")));
  ASSERT_EQ(r.status, 0) << r.output;
  TBitmap32 out = Load(dir.File("o.png"));
  ASSERT_EQ(out.Width(), 6);
  EXPECT_EQ(out.Pixel(3, 2), 0xFFFF8000u);
}
