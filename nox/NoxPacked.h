// The packed container: one file that carries a document together with the
// files it refers to.
//
// Layout (little-endian 32-bit unsigned integers):
//   0  version (0x00010000 written; any value read)
//   4  total file size
//   8  CRC-32 of every byte from offset 12 to the end
//   12 blocks, one after the other:
//        B+0 type (0 plain, 0x80000001 file), B+4 payload offset (B+12),
//        B+8 block size (bytes from B+8 to the block's end), B+12 payload
//   file block payload: n, n UTF-16LE code units of the stored name, d,
//   d bytes of data.
//
// Unpacking treats the file as hostile: every count and length is checked
// against the bytes left; a stored name is written only when it stays inside
// the output folder (no empty, absolute, drive or ".." names, no NUL, no
// symbolic link on the way); a refused name skips its data and the next
// block is still extracted.  Packing writes a temporary file beside the
// target and renames it into place, so a failed write keeps the old file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "nox/NoxObject.h"

namespace nox {

constexpr uint32_t kNoxPackedVersion = 0x00010000u;
constexpr uint32_t kNoxBlockPlain = 0;
constexpr uint32_t kNoxBlockFile = 0x80000001u;

// What a block reads from and writes to: the container file, its size, and
// while unpacking the output folder (an open directory).
struct TNoxPackedStream {
  std::FILE* File = nullptr;
  uint64_t Size = 0;  // bytes in the container (unpacking)
  int OutDir = -1;    // output folder (unpacking)

  uint64_t Position() const;
  uint64_t Left() const;
  bool Seek(uint64_t pos);
  bool ReadU32(uint32_t& v);
  bool WriteU32(uint32_t v);
  bool Write(const void* data, size_t n);
};

class TNoxPackedBlock : public TNoxObject {
  NOX_CLASS(TNoxPackedBlock, TNoxObject)

 public:
  uint32_t BlockType() const { return mBlockType; }
  void SetBlockType(uint32_t v) { mBlockType = v; }
  uint32_t BlockOffset() const { return mBlockOffset; }
  uint32_t BlockSize() const { return mBlockSize; }
  uint32_t BlockSizeOf() const { return mBlockSizeOf; }

  virtual bool Pack(TNoxPackedStream& Stream);
  virtual bool BlockPack(TNoxPackedStream& Stream);
  // Reads the block after its type field.  Throws ENoxError when the
  // container is cut short (no later block can be found then).
  virtual bool UnPack(TNoxPackedStream& Stream, const std::string& OutPath);
  virtual bool BlockUnPack(TNoxPackedStream& Stream, const std::string& OutPath);

 protected:
  uint32_t mBlockType = kNoxBlockPlain;
  uint32_t mBlockOffset = 0;
  uint32_t mBlockSize = 0;
  uint32_t mBlockSizeOf = 12;
};

class TNoxPackedBlockFile : public TNoxPackedBlock {
  NOX_CLASS(TNoxPackedBlockFile, TNoxPackedBlock)

 public:
  const std::string& SrcName() const { return mSrcName; }
  void SetSrcName(const std::string& v) { mSrcName = v; }
  const std::string& DstName() const { return mDstName; }
  void SetDstName(const std::string& v) { mDstName = v; }

  bool BlockPack(TNoxPackedStream& Stream) override;
  bool BlockUnPack(TNoxPackedStream& Stream, const std::string& OutPath) override;

 protected:
  void Construct() override;

 private:
  std::string mSrcName;
  std::string mDstName;
};

// True when a stored name may be written below an output folder: not empty,
// no NUL, not beginning with a separator, no ":", no ".." component.
bool IsSafeStoredName(const std::string& Name);

class TNoxPacked : public TNoxObjectList {
  NOX_CLASS(TNoxPacked, TNoxObjectList)

 public:
  // More blocks than this in one container are refused.
  static constexpr int kMaxBlocks = 65536;

  uint32_t Version() const { return mVersion; }
  void SetVersion(uint32_t v) { mVersion = v; }
  uint32_t FileSize() const { return mFileSize; }
  uint32_t Crc() const { return mCrc; }

  bool Pack(const std::string& FileName);
  bool UnPack(const std::string& FileName, const std::string& OutPath);
  // The same on an open container of Size bytes (positioned anywhere).
  bool UnPackStream(std::FILE* File, uint64_t Size, const std::string& OutPath);

  bool FindBlockFile(const std::string& SrcName) const;
  bool FindBlockFile(const std::string& SrcName, const std::string& DstName) const;

 private:
  uint32_t mVersion = kNoxPackedVersion;
  uint32_t mFileSize = 0;
  uint32_t mCrc = 0;
};

}  // namespace nox
