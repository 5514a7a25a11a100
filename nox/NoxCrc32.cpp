/*
 * Computes CRC-32 over buffers, text and streams with zlib's crc32, whose interface complements
 * the value on entry and on exit. Crc32Update undoes both to offer the raw step, and the other
 * functions add the initial value and the final complement around it.
 */
#include "nox/NoxCrc32.h"

#include <zlib.h>

#include <vector>

#include "platform/Utf.h"

namespace nox {

uint32_t Crc32Update(uint32_t Crc, const void* Data, size_t Length) {
  if (!Data) return Crc;
  uLong c = ~uLong(Crc) & 0xFFFFFFFFu;
  const Bytef* p = static_cast<const Bytef*>(Data);
  while (Length > 0) {
    // zlib takes the length as a uInt, so longer data goes in pieces of at most 1 GiB; 3 GiB takes
    // three rounds.
    uInt piece = Length > 0x40000000u ? 0x40000000u : uInt(Length);
    c = crc32(c, p, piece);
    p += piece;
    Length -= piece;
  }
  return ~uint32_t(c);
}

uint32_t Crc32Of(const void* Data, size_t Length) { return ~Crc32Update(0xFFFFFFFFu, Data, Length); }

uint32_t Crc32OfText(const std::string& Text) {
  std::string bytes = vx::Utf16ToBytesLE(vx::Utf8ToUtf16(Text));
  return Crc32Of(bytes.data(), bytes.size());
}

uint32_t Crc32OfStream(std::FILE* Stream) {
  if (!Stream) return 0;
  std::vector<unsigned char> buf(65535);
  uint32_t c = 0xFFFFFFFFu;
  while (true) {
    size_t n = std::fread(buf.data(), 1, buf.size(), Stream);
    if (n > 0) c = Crc32Update(c, buf.data(), n);
    if (n < buf.size()) {
      // A short read means the end or an error, and only ferror tells them apart. An empty stream
      // also gives 0, so 0 alone does not prove a failure.
      if (std::ferror(Stream)) return 0;
      break;
    }
  }
  return ~c;
}

void Crc32BuildTable() { (void)crc32(0, nullptr, 0); }

}  // namespace nox
