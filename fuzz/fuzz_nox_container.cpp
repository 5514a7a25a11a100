// Unpacks hostile packed containers.  The first byte chooses the form: odd
// bytes take the rest as a whole container file, even bytes take it as the
// blocks of a container whose header (size and CRC) is made correct, so
// the block parser is reached past the checksum.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "nox/NoxCrc32.h"
#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"

namespace {

void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(uint8_t(v >> (8 * i)));
}

const std::filesystem::path& OutDir() {
  static const std::filesystem::path dir = fuzzsupport::ProcessTempPath("fuzz_nox_container");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::string bytes;
  std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    bytes = body;
  } else {
    PutU32(bytes, nox::kNoxPackedVersion);
    PutU32(bytes, uint32_t(12 + body.size()));
    PutU32(bytes, nox::Crc32Of(body.data(), body.size()));
    bytes += body;
  }
  std::error_code ec;
  std::filesystem::remove_all(OutDir(), ec);
  std::filesystem::path out = OutDir() / "out";
  std::filesystem::create_directories(out, ec);
  std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  {
    nox::TNoxPtr<nox::TNoxPacked> pack(nox::Create<nox::TNoxPacked>());
    pack->UnPackStream(f, bytes.size(), nox::LibraryPath(out.string()));
  }
  std::fclose(f);
  // Nothing may land outside the output folder.
  for (auto& e : std::filesystem::directory_iterator(OutDir(), ec))
    if (e.path() != out) __builtin_trap();
  std::filesystem::remove_all(OutDir(), ec);
  return 0;
}
