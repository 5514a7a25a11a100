/*
 * Keeps decoded pictures in memory under a byte budget, so that loading an unchanged file again
 * skips the decoder. Load stamps the file and looks up its path; on a miss it decodes and passes a
 * copy to Insert, which evicts from the back of the list. One mutex guards list, index and byte
 * count, but decoding runs outside it.
 */
#include "effects/PictureCache.h"

#include <system_error>

#include "platform/ImageHelpers.h"

namespace vx {

namespace {

// Size and modification time of a regular file; false when it has none.
bool FileStamp(const std::filesystem::path& p, uintmax_t& size, int64_t& time) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  size = std::filesystem::file_size(p, ec);
  if (ec) return false;
  const auto t = std::filesystem::last_write_time(p, ec);
  if (ec) return false;
  time = int64_t(t.time_since_epoch().count());
  return true;
}

}  // namespace

TPictureCache::TPictureCache(size_t byteBudget) : budget_(byteBudget) {}

TStatus TPictureCache::Load(TBitmap32& bmp, const std::filesystem::path& fileName) {
  uintmax_t size = 0;
  int64_t time = 0;
  const std::string key = fileName.string();
  if (!FileStamp(fileName, size, time)) {
    // Missing or not a file: the loader gives its own error text.
    TBitmap32 fresh;
    TStatus loaded = LoadPictureToBitmap32(&fresh, fileName, 0, 0);
    bmp = std::move(fresh);
    return loaded;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(key);
    if (it != index_.end()) {
      Entry& e = *it->second;
      if (e.FileSize == size && e.FileTime == time) {
        // Splicing relinks the node without invalidating iterators, so the index entry stays
        // valid.
        lru_.splice(lru_.begin(), lru_, it->second);
        std::shared_ptr<const TBitmap32> pic = e.Picture;
        bmp = *pic;
        return {};
      }
    }
  }
  TBitmap32 fresh;
  // The stamp predates this read, so a file rewritten in between is kept under its old stamp and
  // decoded again next time.
  TStatus loaded = LoadPictureToBitmap32(&fresh, fileName, 0, 0);
  bmp = std::move(fresh);
  if (!loaded || bmp.Empty()) return loaded;
  Entry e;
  e.Path = key;
  e.FileSize = size;
  e.FileTime = time;
  e.Bytes = bmp.PixelCount() * sizeof(TColor32);
  // Inserting such a picture would evict all the others and then itself.
  if (e.Bytes > budget_) return loaded;
  e.Picture = std::make_shared<const TBitmap32>(bmp);
  Insert(std::move(e));
  return loaded;
}

void TPictureCache::Insert(Entry e) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = index_.find(e.Path);
  // Two threads can miss on the same path and both decode it; dropping the earlier entry keeps its
  // bytes from being counted twice.
  if (it != index_.end()) {
    bytes_ -= it->second->Bytes;
    lru_.erase(it->second);
    index_.erase(it);
  }
  bytes_ += e.Bytes;
  lru_.push_front(std::move(e));
  index_[lru_.front().Path] = lru_.begin();
  while (bytes_ > budget_ && !lru_.empty()) {
    bytes_ -= lru_.back().Bytes;
    // The key lives in the node, so it is erased from the index before the node goes.
    index_.erase(lru_.back().Path);
    lru_.pop_back();
  }
}

size_t TPictureCache::BytesHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

size_t TPictureCache::PicturesHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lru_.size();
}

void TPictureCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

TPictureCache& EffectPictureCache() {
  // 67,108,864 bytes: at four bytes a pixel, one 4096 x 4096 picture fills it exactly.
  static TPictureCache cache(size_t(64) << 20);
  return cache;
}

TStatus LoadEffectPicture(TBitmap32& bmp, const std::filesystem::path& fileName) {
  return EffectPictureCache().Load(bmp, fileName);
}

}  // namespace vx
