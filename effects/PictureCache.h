// The pictures that effects lay over a photo (masks, light and mask
// textures, tiles, toning pictures, film grain) decoded once per file and
// shared by every render of the process: the thumbnail renderer's items of
// one category mostly load the same few files.
//
// A picture comes out exactly as LoadPictureToBitmap32 gives it at its own
// size (no size hints); each caller gets its own copy to change.  A file is
// known by its path, size and modification time, so a rewritten file is
// decoded again.  Only successful loads are kept; the cache holds at most
// its byte budget of pixels, dropping the least recently used pictures
// first.  Thread-safe: the decode runs outside the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Bitmap32.h"
#include "platform/Status.h"

namespace vx {

class TPictureCache {
 public:
  explicit TPictureCache(size_t byteBudget);
  TPictureCache(const TPictureCache&) = delete;
  TPictureCache& operator=(const TPictureCache&) = delete;

  // As LoadPictureToBitmap32(&fresh, fileName, 0, 0) into a new bitmap,
  // which then replaces bmp (draw properties included).
  TStatus Load(TBitmap32& bmp, const std::filesystem::path& fileName);

  size_t BytesHeld() const;
  size_t PicturesHeld() const;
  void Clear();

 private:
  struct Entry {
    std::string Path;
    uintmax_t FileSize = 0;
    int64_t FileTime = 0;
    std::shared_ptr<const TBitmap32> Picture;
    size_t Bytes = 0;
  };
  void Insert(Entry e);

  const size_t budget_;
  mutable std::mutex mutex_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
};

// The process-wide cache of effect pictures (64 MiB of pixels).
TPictureCache& EffectPictureCache();

// An effect's picture at its own size through EffectPictureCache().
TStatus LoadEffectPicture(TBitmap32& bmp, const std::filesystem::path& fileName);

}  // namespace vx
