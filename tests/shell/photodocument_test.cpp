// The photo document without any window: edits tell observers once, the
// preview sources are made from the photo once per photo, and the history
// slot records and clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ImageHelpers.h"
#include "shell/MainWindowRules.h"
#include "shell/PhotoDocument.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

TBitmap32 Photo(int w, int h) {
  TBitmap32 b;
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = 0xFF000000u | uint32_t(x * 7 % 256) << 16 | uint32_t(y * 5 % 256) << 8;
  return b;
}

using vx::test::SamePixels;

struct TRecorder {
  std::vector<TDocumentChanges> calls;
  explicit TRecorder(TPhotoDocument& doc) {
    doc.Observe([this](TDocumentChanges w) { calls.push_back(w); });
  }
};

TEST(PhotoDocument, AnEditTellsObserversOnceWithTheUnionOfItsChanges) {
  TPhotoDocument doc;
  TRecorder rec(doc);
  {
    TPhotoDocument::TEditScope edit(doc);
    doc.SetPhoto(Photo(40, 30));
    doc.SetFileName("/photos/a.jpg");
    {
      TPhotoDocument::TEditScope inner(doc);
      doc.SetModified(true);
      doc.AddHistory("h0");
    }
    EXPECT_TRUE(rec.calls.empty()) << "an inner scope's end is not the edit's end";
  }
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0], dcPhoto | dcPreviewSource | dcFileName | dcModified | dcHistory);

  // Outside a scope every change is told at once; a value set to what it
  // already is, and an empty scope, tell nothing.
  rec.calls.clear();
  doc.SetModified(true);
  doc.SetFileName("/photos/a.jpg");
  doc.ResetCropConfirmation();  // EditorFirstShow is still true
  { TPhotoDocument::TEditScope nothing(doc); }
  EXPECT_TRUE(rec.calls.empty());
  doc.EffectsChanged();
  doc.SetModified(false);
  EXPECT_EQ(rec.calls, (std::vector<TDocumentChanges>{dcEffects, dcModified}));
  EXPECT_FALSE(doc.ImageModifyed);
}

TEST(PhotoDocument, AnObserverRemovedWhileOthersAreToldIsNotCalled) {
  TPhotoDocument doc;
  int second = 0, first = 0;
  int secondId = 0;
  doc.Observe([&](TDocumentChanges) {
    ++first;
    doc.Unobserve(secondId);
  });
  secondId = doc.Observe([&](TDocumentChanges) { ++second; });
  doc.Changed(dcCrop);
  doc.Changed(dcCrop);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
}

TEST(PhotoDocument, PreviewSourcesAreMadeOncePerPhoto) {
  struct TCase {
    int w, h;
    bool fast;
  } cases[] = {{300, 200, true}, {200, 300, true}, {300, 200, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fast ? " fast" : " full"));
    TPhotoDocument doc;
    doc.PrewSize = TPoint{120, 90};
    const TBitmap32 photo = Photo(c.w, c.h);
    doc.SetPhoto(TBitmap32(photo));
    EXPECT_EQ(doc.OriginalBitmap->Resampler, TResamplerKind::rkLinear);
    TRecorder rec(doc);
    doc.MakePreviewSource(c.fast);
    TBitmap32 expected;
    if (c.fast) {
      TBitmap32 linear = photo;
      linear.Resampler = TResamplerKind::rkLinear;
      const TPoint box = PreviewFitBox(c.w, c.h, doc.PrewSize);
      ResizeBitmap32(&linear, &expected, box.X, true, box.Y);
      EXPECT_LE(expected.Width(), c.w > c.h ? 120 : 90);
    } else {
      expected = photo;
    }
    EXPECT_TRUE(SamePixels(doc.PreviewImg, expected));
    EXPECT_TRUE(SamePixels(doc.OriginalNoCropBitmap, expected));
    EXPECT_EQ(doc.PreviewImg.Resampler, TResamplerKind::rkLinear);
    EXPECT_EQ(doc.OriginalNoCropBitmap.Resampler, TResamplerKind::rkLinear);
    EXPECT_EQ(rec.calls, (std::vector<TDocumentChanges>{dcPreviewSource}));

    // A crop replaced the preview source: the uncropped one stays, and
    // nothing is made again.
    doc.PreviewImg = Photo(10, 10);
    doc.MakePreviewSource(c.fast);
    EXPECT_EQ(doc.PreviewImg.Width(), 10);
    EXPECT_TRUE(SamePixels(doc.OriginalNoCropBitmap, expected));
    EXPECT_EQ(rec.calls.size(), 1u);

    // A new photo empties both, so they are made from it.
    doc.SetPhoto(Photo(c.h, c.w));
    EXPECT_TRUE(doc.PreviewImg.Empty());
    EXPECT_TRUE(doc.OriginalNoCropBitmap.Empty());
  }
  // Without a photo nothing is made.
  TPhotoDocument empty;
  empty.MakePreviewSource(true);
  EXPECT_FALSE(empty.HasPhoto());
  EXPECT_TRUE(empty.PreviewImg.Empty());
  EXPECT_TRUE(empty.OriginalNoCropBitmap.Empty());
}

TEST(PhotoDocument, HistoryRecordsAndClears) {
  TPhotoDocument doc;
  TRecorder rec(doc);
  doc.AddHistory("a");
  doc.AddHistoryIfChanged("a");  // the editor changed nothing
  doc.AddHistoryIfChanged("b");
  ASSERT_EQ(doc.History.Count(), 2);
  THistorySnapshot first, second;
  ASSERT_TRUE(ReadHistorySnapshot(doc.History.Entry(0), first));
  ASSERT_TRUE(ReadHistorySnapshot(doc.History.Entry(1), second));
  EXPECT_EQ(first.EffectStr, "a");
  EXPECT_EQ(second.EffectStr, "b");
  doc.ClearHistory();
  doc.ClearHistory();  // already the one empty entry: nothing to tell
  EXPECT_EQ(doc.History.Count(), 1);
  EXPECT_EQ(doc.History.Entry(0), "");
  EXPECT_EQ(rec.calls, (std::vector<TDocumentChanges>{dcHistory, dcHistory, dcHistory}));
}

}  // namespace
}  // namespace vx
