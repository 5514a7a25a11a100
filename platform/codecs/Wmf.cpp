// WMF through libwmf's gd device.  The picture is rendered at the size the
// hints give onto a transparent ground (libwmf's own ground is white), so
// whatever the file does not paint stays transparent, as with EMF.
//
// libwmf is driven with care:
// - every allocation of its own goes through a per-call pool, so whatever it
//   keeps after a refused file is released when the call ends;
// - the gd picture it hands back (allocated with plain malloc) is released
//   here after its pixels are copied;
// - one call at a time (the library keeps process-wide font state);
// - a record budget through its status call-back stops hostile files;
// - it runs only inside the helper program, under a deadline, after the
//   bitmap records were checked (WmfHelper.cpp);
// - when it refuses a file (a truncated one, or no fonts on the machine)
//   our own renderer in Metafile.cpp reads it instead.
#include <cstdlib>
#include <exception>
#include <mutex>
#include <unordered_set>

// Before libwmf, whose headers define short macros of common names.
#include "platform/codecs/Codecs.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>
// The layout of the picture that wmf_gd_image hands back.
#include <libwmf/gd/gd.h>

namespace vx::codecs {
namespace {

// Metafile records played (scan and play each count) before a file is
// refused as too complex.
constexpr uint64_t kWmfRecordBudget = 8u * 1000u * 1000u;

std::mutex& WmfMutex() {
  static std::mutex m;
  return m;
}

struct Pool {
  std::unordered_set<void*> live;
  uint64_t records = 0;
  // The largest single block the library may have: its record buffer is
  // sized from the header, which a hostile file can make huge.  Beyond
  // this the call fails as out of memory and the file is refused.
  size_t largest = 0;
  ~Pool() {
    for (void* p : live) std::free(p);
  }
};

void* PoolMalloc(void* ctx, size_t n) {
  auto* pool = static_cast<Pool*>(ctx);
  if (n > pool->largest) return nullptr;
  void* p = std::malloc(n ? n : 1);
  if (p) {
    try {
      pool->live.insert(p);
    } catch (const std::exception&) {
      std::free(p);
      return nullptr;
    }
  }
  return p;
}

void PoolFree(void* ctx, void* m) {
  if (!m) return;
  static_cast<Pool*>(ctx)->live.erase(m);
  std::free(m);
}

void* PoolRealloc(void* ctx, void* m, size_t n) {
  if (!m) return PoolMalloc(ctx, n);
  auto* pool = static_cast<Pool*>(ctx);
  if (n > pool->largest) return nullptr;
  // Out of the pool first: after a move the old address must not be used.
  pool->live.erase(m);
  void* p = std::realloc(m, n ? n : 1);
  const bool moved = p != nullptr;
  if (!p) p = m;  // the old block stays valid and goes back into the pool
  try {
    pool->live.insert(p);
  } catch (const std::exception&) {
    std::free(p);
    return nullptr;
  }
  return moved ? p : nullptr;
}

int Status(void* ctx, float) {
  auto* pool = static_cast<Pool*>(ctx);
  return ++pool->records > kWmfRecordBudget ? 1 : 0;
}

void (*g_gdBegin)(wmfAPI*) = nullptr;

// gd's device start creates the picture and paints it white; paint it
// transparent instead (gd alpha 127).  The picture lives in the first field
// of the device's private data until the device ends.
void BeginTransparent(wmfAPI* api) {
  g_gdBegin(api);
  wmf_gd_t* dd = WMF_GD_GetData(api);
  gdImage* im = dd && dd->gd_data ? *static_cast<gdImage**>(dd->gd_data) : nullptr;
  if (!im || !im->trueColor || !im->tpixels || im->sx != int(dd->width) || im->sy != int(dd->height)) return;
  for (int y = 0; y < im->sy; ++y) {
    int* row = im->tpixels[y];
    for (int x = 0; x < im->sx; ++x) row[x] = 0x7F000000;
  }
}

void ReleaseGdImage(gdImage* im) {
  if (!im) return;
  if (im->tpixels) {
    if (im->_tpixels) std::free(im->_tpixels);
    else
      for (int y = 0; y < im->sy; ++y) std::free(im->tpixels[y]);
    std::free(im->tpixels);
  }
  if (im->pixels) {
    for (int y = 0; y < im->sy; ++y) std::free(im->pixels[y]);
    std::free(im->pixels);
  }
  std::free(im->polyInts);
  std::free(im->style);
  if (im->clip) {
    std::free(im->clip->list);
    std::free(im->clip);
  }
  std::free(im);
}

class Api {
 public:
  explicit Api(Pool& pool) {
    wmfAPI_Options opt{};
    opt.function = wmf_gd_function;
    opt.context = &pool;
    opt.malloc = PoolMalloc;
    opt.realloc = PoolRealloc;
    opt.free = PoolFree;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_ALLOC | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR |
                                WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api_, flags, &opt) != wmf_E_None) {
      // A failed create has already released what it made.
      api_ = nullptr;
      Fail("Metafile library unavailable");
    }
    wmf_status_function(api_, &pool, Status);
  }
  ~Api() {
    if (!api_) return;
    if (wmf_gd_t* dd = WMF_GD_GetData(api_)) {
      ReleaseGdImage(static_cast<gdImage*>(dd->gd_image));
      dd->gd_image = nullptr;
    }
    if (open_) wmf_mem_close(api_);
    wmf_api_destroy(api_);
  }
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;
  wmfAPI* operator->() const { return api_; }
  wmfAPI* get() const { return api_; }
  bool open_ = false;

 private:
  wmfAPI* api_ = nullptr;
};

}  // namespace

TIEBitmap DecodeWmfLibraryHere(const uint8_t* d, size_t n, int widthHint, int heightHint) {
  if (!LooksLikeWmf(d, n)) Fail("Invalid metafile header");
  if (n > size_t(0x7FFFFFFF)) Fail("Metafile too large");
  std::lock_guard<std::mutex> lock(WmfMutex());
  Pool pool;
  pool.largest = (size_t(16) << 20) + 2 * n;
  Api api(pool);
  auto* fr = static_cast<wmfFunctionReference*>(api->function_reference);
  if (!fr || !fr->device_begin) Fail("Metafile library unavailable");
  if (fr->device_begin != BeginTransparent) {
    g_gdBegin = fr->device_begin;
    fr->device_begin = BeginTransparent;
  }
  // libwmf reads through the pointer only.
  if (wmf_mem_open(api.get(), const_cast<unsigned char*>(d), long(n)) != wmf_E_None) Fail("Invalid metafile");
  api.open_ = true;
  wmfD_Rect drawn;
  if (wmf_scan(api.get(), 0, &drawn) != wmf_E_None) Fail("Invalid metafile");
  // The frame in device units (points): the placeable header's box, else
  // what the records draw.  Natural size at 96 dots per inch.
  wmfD_Rect frame = drawn;
  const wmfPlaceableMetaHeader& ph = api->PlaceableMetaHeader;
  if (ph.Key == 0x9AC6CDD7u && ph.Inch > 0) {
    const double k = 72.0 / ph.Inch;
    double l = ph.Left, t = ph.Top, r = ph.Right, b = ph.Bottom;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    frame.TL.x = float(l * k), frame.TL.y = float(t * k), frame.BR.x = float(r * k), frame.BR.y = float(b * k);
  }
  const double nw = (double(frame.BR.x) - frame.TL.x) * 96 / 72, nh = (double(frame.BR.y) - frame.TL.y) * 96 / 72;
  int W, H;
  MetafileTargetSize(nw, nh, widthHint, heightHint, W, H);
  wmf_gd_t* dd = WMF_GD_GetData(api.get());
  if (!dd) Fail("Metafile library unavailable");
  dd->type = wmf_gd_image;
  dd->bbox = frame;
  dd->width = unsigned(W);
  dd->height = unsigned(H);
  if (wmf_play(api.get(), 0, &frame) != wmf_E_None) {
    Fail(pool.records > kWmfRecordBudget ? "Metafile too complex" : "Invalid metafile");
  }
  auto* im = static_cast<gdImage*>(dd->gd_image);
  if (!im || !im->trueColor || !im->tpixels || im->sx != W || im->sy != H) Fail("Invalid metafile");
  TIEBitmap out(W, H, TIEPixelFormat::ie24RGB);
  out.EnsureAlpha();
  for (int y = 0; y < H; ++y) {
    const int* s = im->tpixels[y];
    uint8_t* o = out.ScanLine(y);
    uint8_t* a = out.AlphaLine(y);
    for (int x = 0; x < W; ++x) {
      const uint32_t v = uint32_t(s[x]);
      o[3 * x] = uint8_t(v);
      o[3 * x + 1] = uint8_t(v >> 8);
      o[3 * x + 2] = uint8_t(v >> 16);
      // gd alpha: 0 opaque .. 127 transparent.
      const unsigned ga = (v >> 24) & 0x7F;
      a[x] = uint8_t(255 - (ga * 255 + 63) / 127);
    }
  }
  DropOpaqueAlpha(out);
  return out;
}

TIEBitmap DecodeWmf(const uint8_t* d, size_t n, int widthHint, int heightHint) {
  std::string why;
  try {
    return DecodeWmfLibrary(d, n, widthHint, heightHint);
  } catch (const PictureError& e) {
    why = e.what();
  }
  // Too complex for the library is too complex for us as well.
  if (why == "Metafile too complex" || why == "Picture too large") Fail(why);
  return DecodeWmfOwn(d, n, widthHint, heightHint);
}

}  // namespace vx::codecs
