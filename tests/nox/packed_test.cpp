// CRC-32 and the packed container: layouts byte by byte, round trips, and
// hostile containers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nox/NoxCrc32.h"
#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"
#include "nox/support/NoxTestUtil.h"

using namespace nox;
namespace fs = std::filesystem;

namespace {

// Little-endian: the lowest byte comes first, so U32(12) gives 0C 00 00 00. The bytes are built by
// shifting, so the expected layouts do not depend on the byte order of the machine running the
// tests.
std::string U32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint8_t(v >> (8 * i)));
  return s;
}

// Each unit is written low byte first, with neither a byte order mark nor a terminating zero. The
// length therefore has to be stored separately, as a count of units and not of bytes.
std::string Utf16(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) {
    r += char(uint8_t(c));
    r += char(uint8_t(c >> 8));
  }
  return r;
}

// One file block as stored at offset `at`, with a name of UTF-16 units.
std::string FileBlock(size_t at, const std::u16string& name, const std::string& data) {
  // The payload is the name's unit count, the name, the data's byte count, then the data.
  std::string payload = U32(uint32_t(name.size())) + Utf16(name) + U32(uint32_t(data.size())) + data;
  // Three words precede the payload: the type, the payload's offset from the start of the
  // container (hence `at` + 12), and a size that counts 4 more than the payload. For "abcde" with
  // ten data bytes the payload is 4 + 10 + 4 + 10 = 28, so the size field holds 32.
  return U32(kNoxBlockFile) + U32(uint32_t(at + 12)) + U32(uint32_t(4 + payload.size())) + payload;
}

// A container with a correct header around the given blocks.
std::string Container(const std::string& blocks) {
  // The checksum covers the blocks alone, while the length field next to it also counts the 12
  // header bytes.
  uint32_t crc = Crc32Of(blocks.data(), blocks.size());
  return U32(kNoxPackedVersion) + U32(uint32_t(12 + blocks.size())) + U32(crc) + blocks;
}

// Blocks for the given names, each holding data "<i>".
std::string Blocks(const std::vector<std::u16string>& names) {
  std::string b;
  // The first block stands at 12, right behind the header, and each later one behind the blocks
  // already built. The stored data is "data0", "data1" and so on, which lets a test tell which
  // block a file came from.
  for (size_t i = 0; i < names.size(); ++i) b += FileBlock(12 + b.size(), names[i], "data" + std::to_string(i));
  return b;
}

// A block whose payload cannot be written.
class TFailingBlock : public TNoxPackedBlock {
  NOX_CLASS(TFailingBlock, TNoxPackedBlock)
 public:
  // Returning false makes the whole Pack fail, which AFailedPackKeepsTheOldContainer relies on.
  bool BlockPack(TNoxPackedStream&) override { return false; }
};

}  // namespace

TEST(NoxCrc32, StandardVectors) {
  EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Of("", 0), 0u);
  EXPECT_EQ(Crc32Of("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
  EXPECT_EQ(Crc32OfText(""), 0u);
  // UTF-16LE bytes of "1": 31 00.
  EXPECT_EQ(Crc32OfText("1"), Crc32Of("1\0", 2));
  // The letter is U+042F, so its UTF-16LE bytes are 2F 04. A checksum taken over its UTF-8 bytes
  // would differ.
  EXPECT_EQ(Crc32OfText("Я"), Crc32Of("\x2F\x04", 2));
  // The raw update: no initial value, no final complement; nil data unchanged.
  EXPECT_EQ(~Crc32Update(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0x1234u, nullptr, 5), 0x1234u);
  // Because the raw update leaves out the final complement, its result can be fed back in: "1234"
  // followed by "56789" must give the same value as the nine digits at once.
  uint32_t split = Crc32Update(Crc32Update(0xFFFFFFFFu, "1234", 4), "56789", 5);
  EXPECT_EQ(~split, 0xCBF43926u);
}

TEST(NoxCrc32, StreamFromItsPosition) {
  auto dir = noxtest::ScratchDir();
  std::string big(200000, '\0');
  // i * 7 alone would repeat every 256 bytes. The i >> 9 term shifts the pattern every 512 bytes,
  // so neighbouring stretches differ and a stretch read twice or left out changes the data.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + (i >> 9));
  noxtest::WriteAll(dir / "f", "skip" + big);
  std::FILE* f = std::fopen((dir / "f").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Moves past the four bytes of "skip". The expected sum covers `big` alone, so a stream checksum
  // that rewound to the start would not match.
  std::fseek(f, 4, SEEK_SET);
  EXPECT_EQ(Crc32OfStream(f), Crc32Of(big.data(), big.size()));
  std::fclose(f);
}

TEST(NoxPacked, LayoutsByteByByte) {
  auto dir = noxtest::ScratchDir();
  {
    TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
    ASSERT_TRUE(p->Pack(noxtest::Lib(dir / "empty.pak")));
    // With no blocks the length is just the 12-byte header, and the checksum of no bytes is 0.
    EXPECT_EQ(noxtest::ReadAll(dir / "empty.pak"), U32(0x00010000) + U32(12) + U32(0));
  }
  {
    TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
    // Passing the container as owner is what puts the block into it, so the result needs no
    // pointer of its own here.
    Create<TNoxPackedBlock>(p.get());
    ASSERT_TRUE(p->Pack(noxtest::Lib(dir / "plain.pak")));
    // A plain block has type 0 and no payload: its offset is 12 + 12 = 24 and its size field holds
    // the bare 4.
    std::string blocks = U32(0) + U32(24) + U32(4);
    EXPECT_EQ(noxtest::ReadAll(dir / "plain.pak"), Container(blocks));
    EXPECT_EQ(p->FileSize(), 24u);
  }
  {
    noxtest::WriteAll(dir / "src" / "ten.bin", "0123456789");
    TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
    auto* b = Create<TNoxPackedBlockFile>(p.get());
    b->SetSrcName(noxtest::Lib(dir / "src" / "ten.bin"));
    b->SetDstName("abcde");
    auto* missing = Create<TNoxPackedBlockFile>(p.get());
    missing->SetSrcName(noxtest::Lib(dir / "src" / "none.bin"));
    missing->SetDstName("Я");
    ASSERT_TRUE(p->Pack(noxtest::Lib(dir / "file.pak")));
    std::string expect = FileBlock(12, u"abcde", "0123456789");
    // The first block takes 12 + 28 = 40 bytes, so this one starts at 52. Its name is one unit,
    // and the data count is 0.
    expect += FileBlock(12 + expect.size(), u"Я", "");  // a missing source is an empty file
    EXPECT_EQ(noxtest::ReadAll(dir / "file.pak"), Container(expect));
    // 4 + (4 + 10 + 4 + 10): the same number as the size field in the container.
    EXPECT_EQ(b->BlockSize(), 32u);
    EXPECT_EQ(b->BlockOffset(), 24u);
    EXPECT_TRUE(p->FindBlockFile(noxtest::Lib(dir / "src" / "ten.bin")));
    EXPECT_TRUE(p->FindBlockFile(noxtest::Lib(dir / "src" / "ten.bin"), "abcde"));
    // The stored name is compared with regard to case, even though the source name matches.
    EXPECT_FALSE(p->FindBlockFile(noxtest::Lib(dir / "src" / "ten.bin"), "ABCDE"));
  }
}

TEST(NoxPacked, RoundTripWithSubFoldersAndShortensLongerFiles) {
  auto dir = noxtest::ScratchDir();
  noxtest::WriteAll(dir / "in" / "a.txt", "alpha");
  std::string big(150000, 'z');
  noxtest::WriteAll(dir / "in" / "big.bin", big);
  TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
  // One stored name uses a backslash and the other a slash. Both must separate folders when
  // unpacked, whatever the platform's own separator is.
  for (auto [src, dst] : {std::pair{"a.txt", "doc\\a.txt"}, std::pair{"big.bin", "Img/big.bin"}}) {
    auto* b = Create<TNoxPackedBlockFile>(p.get());
    b->SetSrcName(noxtest::Lib(dir / "in" / src));
    b->SetDstName(dst);
  }
  std::string pak = noxtest::Lib(dir / "p.pak");
  ASSERT_TRUE(p->Pack(pak));
  // This old file has 22 bytes and the packed one 5. Unless the target is cut to its new length,
  // the tail of the old text would remain behind "alpha".
  noxtest::WriteAll(dir / "out" / "doc" / "a.txt", "a much longer old file");
  TNoxPtr<TNoxPacked> q(Create<TNoxPacked>());
  ASSERT_TRUE(q->UnPack(pak, noxtest::Lib(dir / "out")));
  EXPECT_EQ(noxtest::ReadAll(dir / "out" / "doc" / "a.txt"), "alpha");
  EXPECT_EQ(noxtest::ReadAll(dir / "out" / "Img" / "big.bin"), big);
  ASSERT_EQ(q->Count(), 2);
  // Unpacking fills the container's list with the blocks read, and a name keeps the separator it
  // was stored with.
  EXPECT_EQ(static_cast<TNoxPackedBlockFile*>(q->Item(1))->DstName(), "Img/big.bin");
}

TEST(NoxPacked, DamagedContainersWriteNothing) {
  auto dir = noxtest::ScratchDir();
  std::string good = Container(Blocks({u"a.txt"}));
  // Each case breaks the agreement between the header and the bytes behind it, or leaves no full
  // header at all. Unpacking has to notice this before it creates the file.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"flipped", [&] {
         std::string s = good;
         // Byte 20 is the low byte of the first block's size field (12 header bytes, then type and
         // offset). The flip turns 27 into 26 while the header still carries the old checksum.
         s[20] ^= 1;
         return s;
       }()},
      {"appended", good + "x"},
      {"cut", good.substr(0, good.size() - 1)},
      {"short", good.substr(0, 7)},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    noxtest::WriteAll(dir / c.name, c.bytes);
    TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
    EXPECT_FALSE(p->UnPack(noxtest::Lib(dir / c.name), noxtest::Lib(dir / "out"))) << c.name;
    EXPECT_FALSE(fs::exists(dir / "out" / "a.txt")) << c.name;
  }
  TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
  EXPECT_FALSE(p->UnPack(noxtest::Lib(dir / "none.pak"), noxtest::Lib(dir / "out")));
}

TEST(NoxPacked, HostileNamesAreSkippedAndLaterBlocksStillExtracted) {
  auto dir = noxtest::ScratchDir();
  // This folder lies outside the target and can be reached from it only through the link, so a
  // file in it would prove that extraction followed the link.
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "out");
  fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "link");
  std::vector<std::u16string> names = {
      u"",                 // empty
      u"\\abs.txt",        // absolute
      u"/abs2.txt",        //
      u"C:evil.txt",       // drive
      u"..\\up.txt",       // parent
      u"a/../../up2.txt",  //
      u"sub\\..",          //
      std::u16string(u"nul\0x.txt", 9),
      u"link/inside.txt",  // through a symbolic link
      u"link",             // onto a symbolic link
      u"ok\\good.txt",
  };
  std::string pak = Container(Blocks(names));
  noxtest::WriteAll(dir / "h.pak", pak);
  TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
  // Skipped names do not count as a failure: the call succeeds and the walk goes on to the last
  // block.
  ASSERT_TRUE(p->UnPack(noxtest::Lib(dir / "h.pak"), noxtest::Lib(dir / "out")));
  // Skipped blocks stay in the list too, so the count is that of the names and not of the files
  // written.
  EXPECT_EQ(p->Count(), int(names.size()));
  // The good name has index 10 in the list, hence this content.
  EXPECT_EQ(noxtest::ReadAll(dir / "out" / "ok" / "good.txt"), "data10");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  // Nothing but the good file, the link and the folder we made lands anywhere.
  std::vector<std::string> found;
  // The iterator does not descend into symbolic links by default, so the link appears as a single
  // entry. No "out/sub" or "out/a" may show up either: a refused name must not leave its folders
  // behind.
  for (auto& e : fs::recursive_directory_iterator(dir)) found.push_back(e.path().lexically_relative(dir).string());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"elsewhere", "h.pak", "out", "out/link", "out/ok", "out/ok/good.txt"}));
}

TEST(NoxPacked, LengthsBeyondTheFileStopWithFailure) {
  auto dir = noxtest::ScratchDir();
  // The headers built by Container are correct in every case, so these blocks pass the checksum
  // and fail only when the block walk meets the bad length.
  struct Case {
    const char* name;
    std::string blocks;
  } cases[] = {
      // A name count far beyond the bytes left.
      {"name", U32(kNoxBlockFile) + U32(24) + U32(8) + U32(0x7FFFFFFF) + U32(0)},
      // A data length beyond the bytes left.
      {"data", U32(kNoxBlockFile) + U32(24) + U32(14) + U32(1) + Utf16(u"a") + U32(1000) + "xy"},
      // A block header cut short.
      {"header", U32(0) + U32(24)},
      // Stray bytes after the last block.
      {"tail", U32(0) + U32(24) + U32(4) + "ab"},
  };
  for (const Case& c : cases) {
    noxtest::WriteAll(dir / c.name, Container(c.blocks));
    TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
    EXPECT_FALSE(p->UnPack(noxtest::Lib(dir / c.name), noxtest::Lib(dir / "out"))) << c.name;
  }
  // is_empty throws for a path that does not exist, so the target folder must be there by now
  // although each unpack failed.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  // An unknown block type ends the walk without failure.
  std::string blocks = Blocks({u"first.txt"});
  blocks += U32(7) + "rest is ignored";
  // This block is well formed and carries its true offset. It stays unextracted only because the
  // walk ended at type 7 before it.
  blocks += FileBlock(12 + blocks.size(), u"never.txt", "x");
  noxtest::WriteAll(dir / "unknown", Container(blocks));
  TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
  EXPECT_TRUE(p->UnPack(noxtest::Lib(dir / "unknown"), noxtest::Lib(dir / "out")));
  EXPECT_TRUE(fs::exists(dir / "out" / "first.txt"));
  EXPECT_FALSE(fs::exists(dir / "out" / "never.txt"));
}

TEST(NoxPacked, AFailedPackKeepsTheOldContainer) {
  auto dir = noxtest::ScratchDir();
  std::string pak = noxtest::Lib(dir / "keep.pak");
  {
    TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
    Create<TNoxPackedBlock>(p.get());
    ASSERT_TRUE(p->Pack(pak));
  }
  std::string before = noxtest::ReadAll(dir / "keep.pak");
  TNoxPtr<TNoxPacked> p(Create<TNoxPacked>());
  Create<TNoxPackedBlock>(p.get());
  // The plain block comes first, so the failure strikes after an earlier block has already been
  // packed.
  Create<TFailingBlock>(p.get());
  EXPECT_FALSE(p->Pack(pak));
  EXPECT_EQ(noxtest::ReadAll(dir / "keep.pak"), before);
  // No temporary file is left behind.
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The listing must hold the old container alone, so a failed Pack also has to clear away
  // whatever it wrote on the side.
  EXPECT_EQ(names, std::vector<std::string>{"keep.pak"});
}
