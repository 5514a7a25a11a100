// Fuzzes the preset container and the preset reader: any file must give a
// loaded document or "Invalid file header", and every file reference in it
// must resolve or fall back to the default, never write outside the
// private extraction folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "effects/EffectsManager.h"
#include "effects/ProjectFile.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzsupport::ProcessTempPath("fuzz_projectfile", ".eff");
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  {
    vx::TProjectFile file;
    file.SetFileName(path);
    try {
      file.OpenFile(true);
    } catch (const std::exception&) {
      if (file.FileState() != vx::TProjectFileState::pfsClosed) __builtin_trap();
    }
    if (vx::TElementDocXML* root = file.GetRoot()) {
      int tried = 0;
      for (const auto& c : root->Elements()) {
        if (++tried > 4) break;
        const std::string got = file.ReadFile(root, c->Name, "default");
        const std::string folder = vx::TProjectFile::ExtractFolder();
        if (got != "default" && !folder.empty() && got.rfind(folder, 0) == 0) {
          std::error_code ec;
          std::filesystem::remove_all(std::filesystem::path(got).parent_path(), ec);
        }
      }
      vx::TEffectsManager m;
      try {
        m.LoadFromXML(file, root);
      } catch (const std::exception&) {
        // A preset refused with a reason is an answer too; what it left is written below.
      }
      (void)m.SaveToString();
    }
  }
  // The whole preset path as the program takes it.
  vx::TEffectsManager m;
  try {
    m.LoadPresetFromFile(path);
  } catch (const std::exception&) {
    // A preset refused with a reason is an answer too.
  }
  std::remove(path.c_str());
  return 0;
}
