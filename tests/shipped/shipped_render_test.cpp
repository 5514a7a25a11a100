// Every shipped preset renders through the command-line renderer on a
// sample photo and changes it; a few also at the photo's full size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/ImageHelpers.h"
#include "platform/TextFile.h"
#include "shipped/ShippedFiles.h"

namespace {

namespace fs = std::filesystem;
using shipped::BinDir;

std::string Quote(const std::string& s) {
  std::string q(1, '\'');
  for (char c : s) {
    if (c == '\'') {
      q.append("'\\''");
    } else {
      q.push_back(c);
    }
  }
  q.push_back('\'');
  return q;
}

vx::TBitmap32 Load(const std::string& path) {
  vx::TBitmap32 b;
  std::string error;
  error = vx::LoadPictureToBitmap32(&b, path, 0, 0).Reason();
  return b;
}

// Number of pixels whose colour differs.
long Differing(const vx::TBitmap32& a, const vx::TBitmap32& b) {
  if (!a.SameSize(b)) return -1;
  long n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += (a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF);
  return n;
}

// Mean difference of the red, green and blue levels (0..255).
double MeanDifference(const vx::TBitmap32& a, const vx::TBitmap32& b) {
  if (!a.SameSize(b) || a.Empty()) return -1;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
      for (int shift : {0, 8, 16}) sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
    }
  return sum / (3.0 * double(a.PixelCount()));
}

// Two presets of one category must look different to a user on a real
// photo, not merely differ in a few pixels: at least this many levels on
// average.
constexpr double kLeastVisibleDifference = 6.0;

struct Job {
  std::string preset, photo, output, log;
  int previewWidth = 0;
  int status = -1;
};

// Runs the renderer for every job, a few processes at a time.
void RunAll(std::vector<Job>& jobs) {
  std::atomic<size_t> next{0};
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < jobs.size();) {
        Job& j = jobs[i];
        std::string cmd = Quote(BinDir() + "velvix-render");
        if (j.previewWidth) {
          cmd.append(" --preview-width ");
          cmd.append(std::to_string(j.previewWidth));
        }
        for (const std::string* arg : {&j.photo, &j.preset, &j.output}) {
          cmd.push_back(' ');
          cmd.append(Quote(*arg));
        }
        cmd.append(" > ");
        cmd.append(Quote(j.log));
        cmd.append(" 2>&1");
        j.status = std::system(cmd.c_str());
      }
    });
  for (auto& t : pool) t.join();
}

class ShippedRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shipped::DataPresent()) << "no generated data in " << BinDir() << " (build the target velvix_data)";
    ASSERT_TRUE(fs::exists(BinDir() + "velvix-render")) << "build the target velvix-render";
    dir_ = std::string(VELVIX_TEST_TMP) + "/shipped-render-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::string dir_;
};

// Every preset renders on a painted scene (exact input) and on a shipped
// photograph of its category, changes it, and no two presets of one
// category give the same picture on either.
TEST_F(ShippedRender, EveryPresetChangesThePhotoAndNoTwoOfACategoryLookAlike) {
  struct Ground {
    const char* folder;
    std::string (*pick)(const std::string&);
  };
  const Ground grounds[] = {{"TestScenes", shipped::SceneFor}, {"Samples", shipped::PhotoFor}};
  std::vector<Job> jobs;
  for (const Ground& g : grounds)
    for (const auto& p : shipped::ListPresets()) {
      Job j;
      j.preset = p.path;
      j.photo = BinDir() + g.folder + "/preview/" + g.pick(p.category) + ".png";
      j.output = dir_ + "/" + g.folder + "-" + p.key + ".png";
      j.log = dir_ + "/" + g.folder + "-" + p.key + ".log";
      // Pixel lengths of the presets are meant for a preview this wide.
      j.previewWidth = 800;
      jobs.push_back(j);
    }
  ASSERT_GE(jobs.size(), 2u * 16u * 12u);
  RunAll(jobs);
  std::map<std::string, std::vector<std::pair<std::string, vx::TBitmap32>>> byGroundAndCategory;
  for (const Job& j : jobs) {
    ASSERT_EQ(j.status, 0) << j.preset << ": " << vx::ReadFileBytes(j.log);
    const vx::TBitmap32 in = Load(j.photo), out = Load(j.output);
    ASSERT_FALSE(out.Empty()) << j.output;
    const long changed = Differing(in, out);
    ASSERT_GE(changed, 0) << j.preset << ": the size changed";
    EXPECT_GT(changed, long(in.PixelCount() / 20)) << j.preset << " leaves " << j.photo << " (almost) as it was";
    const std::string group = fs::path(j.photo).parent_path().parent_path().filename().string() + " " +
                              fs::path(j.preset).parent_path().filename().string();
    byGroundAndCategory[group].emplace_back(j.preset, out);
  }
  for (const auto& [group, outs] : byGroundAndCategory)
    for (size_t a = 0; a < outs.size(); ++a)
      for (size_t b = a + 1; b < outs.size(); ++b) {
        EXPECT_GT(Differing(outs[a].second, outs[b].second), long(outs[a].second.PixelCount() / 20))
            << outs[a].first << " and " << outs[b].first << " look the same on " << group;
        if (group.rfind("Samples", 0) == 0) {
          EXPECT_GE(MeanDifference(outs[a].second, outs[b].second), kLeastVisibleDifference)
              << outs[a].first << " and " << outs[b].first << " look alike on the photo of " << group;
        }
      }
}

TEST_F(ShippedRender, ShowcasePresetsRenderTheFullSizePhoto) {
  // The start screen's presets, at the photo's full size (pixel lengths then
  // scale from the preview), from the JPEG photos a user would open.
  std::vector<Job> jobs;
  const auto lines = vx::ReadTextFile(BinDir() + "Data/Images/Start/inf.dat").Lines;
  ASSERT_GE(lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const std::string& l = lines[i];
    const size_t c0 = l.find("<cat>") + 5, c1 = l.find("</cat>"), p0 = l.find("<preset>") + 8, p1 = l.find("</preset>");
    const std::string cat = l.substr(c0, c1 - c0), preset = l.substr(p0, p1 - p0);
    Job j;
    j.preset = BinDir() + "Data/Presets/" + cat + "/" + preset;
    j.photo = BinDir() + "Samples/" + shipped::PhotoFor(cat) + ".jpg";
    j.output = dir_ + "/full" + std::to_string(i) + ".png";
    j.log = dir_ + "/full" + std::to_string(i) + ".log";
    j.previewWidth = 240;
    jobs.push_back(j);
  }
  RunAll(jobs);
  for (const Job& j : jobs) {
    ASSERT_EQ(j.status, 0) << j.preset << ": " << vx::ReadFileBytes(j.log);
    const vx::TBitmap32 in = Load(j.photo), out = Load(j.output);
    EXPECT_GT(Differing(in, out), long(in.PixelCount() / 20)) << j.preset;
  }
}

}  // namespace
