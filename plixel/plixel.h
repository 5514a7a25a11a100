/*
 * Plixel: the native pixel library of Velvix.
 *
 * Two pure operations on caller-owned 32-bit pixel buffers.  A buffer holds
 * width x height pixels, rows top to bottom with no gap between rows; each
 * pixel is the bytes blue, green, red, alpha in memory order (a little-endian
 * 32-bit value 0xAARRGGBB).
 *
 * The library keeps no global state, starts no threads and allocates nothing
 * that outlives a call; both operations may be called from any thread, also
 * concurrently on different buffers.  Null pointers and empty or negative
 * sizes make a call do nothing.
 */
#ifndef PLIXEL_PLIXEL_H
#define PLIXEL_PLIXEL_H

#include <stdint.h>

#define PLIXEL_CALL
#define PLIXEL_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Parameters of adjust_sh, all percentages as signed 32-bit integers.  The
 * record has seven fields; adjust_sh reads the first six.
 */
typedef struct AdjustShParams {
  int32_t highlight_dimming; /* [0] how much bright areas are dimmed */
  int32_t shadow_lightening; /* [1] how much dark areas are lightened; off when <= 0 */
  int32_t local_mean_weight; /* [2] how far the local mean replaces the pixel's own mean */
  int32_t highlight_colour;  /* [3] colour kept in the highlight step */
  int32_t shadow_colour;     /* [4] colour kept in the shadow step */
  int32_t gain_limit;        /* [5] limit of both gains: (value / 10 + 1) / 3 */
  int32_t caller_extra;      /* [6] the caller's own value; not read */
} AdjustShParams;

/*
 * Shadow and highlight correction.  On entry `target` holds a blurred copy of
 * `source` of the same size; on return it holds the corrected image, each
 * pixel keeping the alpha of the source pixel.  The buffers must not overlap.
 * A result that is not a number becomes 0, +infinity 255, -infinity 0.
 */
PLIXEL_API void PLIXEL_CALL adjust_sh(const uint32_t *source, uint32_t *target, int32_t width,
                                      int32_t height, const AdjustShParams *params);

/*
 * Separable Gaussian blur in place: every row, then every column; edge pixels
 * repeat outward; alpha is kept.  A sigma of 0, below 0 or not a number leaves
 * the image unchanged, as does a failure to get the working buffers.
 */
PLIXEL_API void PLIXEL_CALL blur32(uint32_t *pixels, uint32_t width, uint32_t height, double sigma);

/*
 * The two passes of blur32 over a part of the image each, for a caller that
 * splits the work over threads of its own: blur32_rows blurs rows
 * [first, last) along the row, blur32_columns columns [first, last) down the
 * column (reading and writing only those columns).  blur32_rows over every
 * row, then blur32_columns over every column, in any split into disjoint
 * ranges, give exactly the bytes of blur32; the column ranges may start
 * only once every row is done.  Column ranges that start at multiples of 32
 * go fastest.  Ranges are cut to the image; an empty range, or what makes
 * blur32 do nothing, does nothing.
 */
PLIXEL_API void PLIXEL_CALL blur32_rows(uint32_t *pixels, uint32_t width, uint32_t height, double sigma,
                                        uint32_t first, uint32_t last);
PLIXEL_API void PLIXEL_CALL blur32_columns(uint32_t *pixels, uint32_t width, uint32_t height,
                                           double sigma, uint32_t first, uint32_t last);

#ifdef __cplusplus
}
#endif

#endif /* PLIXEL_PLIXEL_H */
