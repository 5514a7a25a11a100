// Images, textures and pictures: loading with size hints and crops, caches,
// proportions, saving, tiling, picture modes and file references in
// documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nox/NoxGraphicEx.h"
#include "nox/NoxImage.h"
#include "nox/NoxManagerFolder.h"
#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxTestUtil.h"
#include "platform/PictureFile.h"

using namespace nox;
namespace fs = std::filesystem;
using noxtest::Lib;

namespace {

// A picture whose pixel (x, y) has red x, green y (mod 256), blue 9.
std::string WritePicture(const fs::path& p, int w, int h, uint8_t alpha = 255) {
  // The alpha plane is made only for a picture that is not opaque; without EnsureAlpha there would
  // be no AlphaLine to write to.
  vx::TIEBitmap ie(w, h);
  if (alpha != 255) ie.EnsureAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Three bytes a pixel in the order blue, green, red. The cast wraps red as well as green: in
      // a picture 600 wide, column 256 has red 0 again.
      uint8_t* px = ie.ScanLine(y) + 3 * x;
      px[0] = 9;
      px[1] = uint8_t(y);
      px[2] = uint8_t(x);
      if (alpha != 255) ie.AlphaLine(y)[x] = alpha;
    }
  // Callers name folders that do not exist yet, such as base/tex, so they are made before the file
  // is written.
  fs::create_directories(p.parent_path());
  EXPECT_TRUE(vx::WritePictureFile(ie, p));
  return Lib(p);
}

}  // namespace

TEST(NoxImage, CacheLoadsCroppedPixelsOnlyWhileOpen) {
  fs::path dir = noxtest::ScratchDir();
  TNoxPtr<TNoxImage> img(Create<TNoxImage>());
  img->SetFileName(WritePicture(dir / "p.png", 200, 100));
  img->SetCrop({0.25, 0, 0.75, 2});  // bottom clamped to 1
  EXPECT_EQ(img->Crop(), (TFloatRect{0.25, 0, 0.75, 1}));
  vx::TBitmap32 surface(10, 10);
  surface.Resampler = vx::TResamplerKind::rkLinear;
  surface.DrawMode = vx::TDrawMode::dmBlend;
  // The crop keeps columns 50 to 149 of the 200, so the cached bitmap is 100 x 100. The 50 x 50
  // rectangle does not shrink this PNG.
  img->BeginCache(&surface, TRect{0, 0, 50, 50});
  ASSERT_EQ(img->Bitmap().Width(), 100);
  ASSERT_EQ(img->Bitmap().Height(), 100);
  // Red 50 shows that the first cached column is source column 0.25 x 200 = 50.
  EXPECT_EQ(img->Bitmap().Pixel(0, 0), vx::Color32(50, 0, 9));
  // The cached bitmap takes the resampler and the draw mode of the surface it is opened for.
  EXPECT_EQ(img->Bitmap().Resampler, vx::TResamplerKind::rkLinear);
  EXPECT_EQ(img->Bitmap().DrawMode, vx::TDrawMode::dmBlend);
  img->BeginCache(&surface, TRect{0, 0, 5, 5});  // nested: the same pixels
  // Closing the inner cache keeps the pixels; the EndCache that matches the first BeginCache
  // releases them.
  img->EndCache();
  EXPECT_EQ(img->Bitmap().Width(), 100);
  img->EndCache();
  EXPECT_TRUE(img->Bitmap().Empty());
  // A surface that is no bitmap loads nothing.
  img->BeginCache(nullptr, TRect{0, 0, 5, 5});
  EXPECT_TRUE(img->Bitmap().Empty());
  img->EndCache();
}

TEST(NoxImage, CroppedLoadsWidenTheRequestedSize) {
  fs::path dir = noxtest::ScratchDir();
  // The content does not matter here, only the size: a JPEG can be decoded directly at a half, a
  // quarter or an eighth.
  vx::TIEBitmap ie(800, 800);
  ASSERT_TRUE(vx::WritePictureFile(ie, dir / "big.jpg"));
  TNoxPtr<TNoxImage> img(Create<TNoxImage>());
  img->SetFileName(Lib(dir / "big.jpg"));
  img->SetCrop({0, 0, 0.5, 0.5});
  // 100 x 100 asked with half the picture kept: widened to (2 - 0.5) x 100
  // = 150, decoded at a quarter (200 x 200) and cropped to 100 x 100.
  ASSERT_TRUE(img->ReloadImageEn(TPoint{100, 100}, true));
  EXPECT_EQ(img->Bitmap().Width(), 100);
  // With false the request is neither widened nor cropped, so 800 / 8 = 100 already meets it. In
  // the call above an eighth would fall short of 150, hence the quarter.
  ASSERT_TRUE(img->ReloadImageEn(TPoint{100, 100}, false));
  EXPECT_EQ(img->Bitmap().Width(), 100);  // an eighth
  // Without a size the picture is decoded in full, and false leaves the crop out although it is
  // still set.
  ASSERT_TRUE(img->ReloadImageEn(false));
  EXPECT_EQ(img->Bitmap().Width(), 800);
}

TEST(NoxImage, FailedLoadsAreListedOnce) {
  fs::path dir = noxtest::ScratchDir();
  noxtest::WriteAll(dir / "broken.png", "not a picture");
  // The list is shared by all images, so entries left by earlier loads must go before its exact
  // content is compared.
  ClearNoxFailedImages();
  TNoxPtr<TNoxImage> img(Create<TNoxImage>());
  const std::string name = Lib(dir / "broken.png");
  EXPECT_FALSE(img->LoadImageEn(name, false));
  EXPECT_FALSE(img->LoadImageEn(name, TPoint{10, 10}, true));
  EXPECT_TRUE(img->Bitmap().Empty());
  EXPECT_EQ(NoxFailedImages(), std::vector<std::string>{name});
  EXPECT_EQ(img->FileName(), "");  // a failed load does not take the name
  EXPECT_EQ(img->LoadImageEnSize(name), (TPoint{0, 0}));
  EXPECT_FALSE(img->ReloadImageEn(false));  // no name
}

TEST(NoxImage, ApplyToFitsTheLocationOrTheCrop) {
  fs::path dir = noxtest::ScratchDir();
  TNoxPtr<TNoxGraphic1> obj(Create<TNoxGraphic1>());
  TNoxPtr<TNoxImage> img(Create<TNoxImage>());
  // Setting the name does not need the file, which is written only further down.
  img->SetFileName(Lib(dir / "later.png"));
  img->ApplyTo(obj.get());  // unreadable: nothing changes
  EXPECT_EQ(obj->Location(), (TFloatRect{0, 0, 100, 100}));
  EXPECT_EQ(img->ImageSize(), (TPoint{0, 0}));
  WritePicture(dir / "later.png", 200, 100);
  img->ApplyTo(obj.get());  // read again now
  EXPECT_EQ(img->ImageSize(), (TPoint{200, 100}));
  // The 2:1 picture keeps the width of 100 and gets the height 50, centred in the old square: 25
  // to 75.
  EXPECT_EQ(obj->Location(), (TFloatRect{0, 25, 100, 75}));

  obj->SetLocation({0, 0, 100, 100});
  img->SetAutoCrop(true);
  img->ApplyTo(obj.get());
  // AutoCrop works the other way round: the square location stays and the picture loses its sides.
  // Half the width is kept, from (1 - 0.5) / 2 = 0.25 to 0.75.
  EXPECT_EQ(img->Crop(), (TFloatRect{0.25, 0, 0.75, 1}));
  EXPECT_EQ(obj->Location(), (TFloatRect{0, 0, 100, 100}));
  img->SetAutoCrop(false);
  img->SetAutoProp(false);
  obj->SetLocation({0, 0, 10, 10});
  img->ApplyTo(obj.get());
  EXPECT_EQ(obj->Location(), (TFloatRect{0, 0, 10, 10}));
  img->ApplyTo(img.get());  // not a placed object
  // A new name forgets the size.
  img->SetFileName(Lib(dir / "other.png"));
  EXPECT_EQ(img->ImageSize(), (TPoint{0, 0}));
}

TEST(NoxImage, SavingScalesWritesQualityAndAlphaAndLeavesNothingOnFailure) {
  fs::path dir = noxtest::ScratchDir();
  TNoxPtr<TNoxImage> img(Create<TNoxImage>());
  ASSERT_TRUE(img->LoadImageEn(WritePicture(dir / "src.png", 600, 200, 128), false));
  // Saving makes the missing folder "out" and scales in proportion: 600 x 200 becomes 300 x 100.
  ASSERT_TRUE(img->SaveImageEn(Lib(dir / "out" / "small.png"), 300, nullptr));
  vx::PictureReadResult r = vx::ReadPictureFile(dir / "out" / "small.png");
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.Bitmap.Width(), 300);
  EXPECT_EQ(r.Bitmap.Height(), 100);
  EXPECT_FALSE(r.Bitmap.HasAlphaChannel());  // colour only without Alpha
  EXPECT_EQ(img->Bitmap().Width(), 600);     // the picture itself is kept

  TNoxPtr<TNoxImageParam> prop(Create<TNoxImageParam>());
  prop->Alpha = true;
  ASSERT_TRUE(img->SaveImageEn(Lib(dir / "alpha.png"), prop.get()));
  r = vx::ReadPictureFile(dir / "alpha.png");
  ASSERT_TRUE(r.Bitmap.HasAlphaChannel());
  EXPECT_EQ(r.Bitmap.AlphaAt(5, 5), 128);

  // A higher Compress means better quality and a larger file, so 5 must give less than half the
  // size of 98.
  prop->JPEG.Compress = 5;
  ASSERT_TRUE(img->SaveImageEn(Lib(dir / "low.jpg"), prop.get()));
  prop->JPEG.Compress = 98;
  ASSERT_TRUE(img->SaveImageEn(Lib(dir / "high.jpg"), prop.get()));
  EXPECT_LT(fs::file_size(dir / "low.jpg") * 2, fs::file_size(dir / "high.jpg"));

  // Failures leave no file: an unknown format, a folder that cannot be
  // made, an empty picture.
  EXPECT_FALSE(img->SaveImageEn(Lib(dir / "x.unknown"), nullptr));
  EXPECT_FALSE(fs::exists(dir / "x.unknown"));
  // A plain file now stands where the folder would have to be, so the folder cannot be made.
  noxtest::WriteAll(dir / "file", "x");
  EXPECT_FALSE(img->SaveImageEn(Lib(dir / "file" / "y.png"), nullptr));
  img->Unload();
  EXPECT_FALSE(img->SaveImageEn(Lib(dir / "z.png"), nullptr));
  EXPECT_FALSE(fs::exists(dir / "z.png"));
}

TEST(NoxImage, TextureTilesAndPictureTargets) {
  struct {
    int bw, bh, iw, ih;
    float scale;
    int tw, th, cols, rows;
  } tiles[] = {
      {200, 100, 100, 100, 0.1f, 20, 20, 10, 5},  // 11 x 6 draws
      {200, 100, 100, 50, 0.5f, 100, 50, 2, 2},
      {10, 10, 100, 100, 0.01f, 0, 0, 0, 0},      // rounds to nothing
      {10, 10, 100, 100, 1e9f, 0, 0, 0, 0},       // past the bound
      {50, 50, 100, 100, 2.0f, 100, 100, 1, 1},   // larger than the buffer
  };
  for (const auto& c : tiles) {
    // The expected tile width is the scale times the buffer width, and the height follows the
    // picture. In the second case 200 x 0.5 = 100 and 100 x 50 / 100 = 50, which gives 2 columns
    // and 2 rows.
    TNoxTextureTiles t = TextureTiles(c.bw, c.bh, c.iw, c.ih, c.scale);
    EXPECT_EQ(t.TileWidth, c.tw);
    EXPECT_EQ(t.TileHeight, c.th);
    EXPECT_EQ(t.Columns, c.cols);
    EXPECT_EQ(t.Rows, c.rows);
  }
  struct {
    TNoxPictureMode mode;
    TRect r;
  } targets[] = {{pm_Stretch, {0, 0, 200, 100}}, {pm_Center, {50, 0, 150, 100}}, {pm_Fit, {0, -50, 200, 150}}};
  // Buffer size first, then picture size. pm_Center leaves (200 - 100) / 2 = 50 on each side.
  // pm_Fit fills the buffer: the square grows to 200 x 200 and starts at (100 - 200) / 2 = -50.
  for (const auto& c : targets) EXPECT_EQ(PictureTarget(c.mode, 200, 100, 100, 100), c.r);
  // A picture without width has no proportions to scale by, so the target is empty.
  EXPECT_TRUE(PictureTarget(pm_Fit, 200, 100, 0, 100).IsEmpty());
}

TEST(NoxImage, TextureAndPictureDrawOverTheBuffer) {
  fs::path dir = noxtest::ScratchDir();
  const std::string name = WritePicture(dir / "t.png", 100, 100);
  TNoxPtr<TNoxTexture> tex(Create<TNoxTexture>());
  tex->SetFileName(name);
  vx::TBitmap32 buf(200, 100);
  tex->Draw(buf);
  // 20 x 20 tiles of the picture reduced five times; the last partial
  // column and row are covered too.
  EXPECT_EQ(buf.Pixel(0, 0), buf.Pixel(20, 40));
  // The two points lie nine tiles apart across (180) and four down (80), so they show the same
  // spot of the picture.
  EXPECT_EQ(buf.Pixel(7, 3), buf.Pixel(187, 83));
  EXPECT_EQ(buf.Pixel(199, 99), buf.Pixel(19, 19));
  // Guards the comparisons above, which a buffer of one colour would also pass.
  EXPECT_NE(buf.Pixel(0, 0), buf.Pixel(19, 19));
  EXPECT_TRUE(tex->Bitmap().Empty());  // released after drawing

  TNoxPtr<TNoxPicture> pic(Create<TNoxPicture>());
  pic->SetFileName(name);
  pic->SetMode(pm_Fit);
  vx::TBitmap32 b2(200, 100);
  pic->Draw(b2);  // drawn beyond the top and bottom, clipped
  // The picture is doubled and starts 50 rows above the buffer, so the top row shows source row 50
  // / 2 = 25, which is also its green value.
  EXPECT_EQ(vx::GreenComponent(b2.Pixel(100, 0)), 25);
  EXPECT_EQ(vx::AlphaComponent(b2.Pixel(0, 99)), 255);
  pic->SetMode(pm_Center);
  vx::TBitmap32 b3(200, 100);
  pic->Draw(b3);
  EXPECT_EQ(b3.Pixel(10, 10), 0u);  // outside the centred picture
  EXPECT_EQ(b3.Pixel(50, 0), vx::Color32(0, 0, 9));
}

TEST(NoxImage, PrepareSurfaceHandsOverColoursWithoutAlpha) {
  fs::path dir = noxtest::ScratchDir();
  TNoxPtr<TNoxImage> img(Create<TNoxImage>());
  ASSERT_TRUE(img->LoadImageEn(WritePicture(dir / "s.png", 4, 4), false));
  vx::TBitmap32 surface(6, 6);
  surface.Clear(0xFFFFFFFFu);
  surface.Resampler = vx::TResamplerKind::rkKernel;
  img->PrepareSurface(surface, TFloatRect{});
  // The colour arrives with alpha 0, although the picture is opaque.
  EXPECT_EQ(surface.Pixel(3, 2), vx::Color32(3, 2, 9, 0));
  // Outside the 4 x 4 picture the surface is cleared as well; none of the white stays.
  EXPECT_EQ(surface.Pixel(5, 5), 0u);
  // The resampler goes the other way, from the surface to the image's bitmap.
  EXPECT_EQ(img->Bitmap().Resampler, vx::TResamplerKind::rkKernel);
  img->SetEnable(false);
  surface.Clear(0xFFFFFFFFu);
  img->PrepareSurface(surface, TFloatRect{});
  EXPECT_EQ(surface.Pixel(0, 0), 0xFFFFFFFFu);
}

TEST(NoxImage, DocumentsStoreReferencesThroughTheFolderManager) {
  fs::path dir = noxtest::ScratchDir();
  noxtest::RootsScope roots(Lib(dir / "base") + "\\", Lib(dir / "temp") + "\\");
  const std::string inBase = WritePicture(dir / "base" / "tex" / "a.png", 8, 8);
  const std::string outside = WritePicture(dir / "else" / "b.png", 8, 8);

  TNoxPtr<TNoxTexture> tex(Create<TNoxTexture>());
  tex->SetFileName(outside);
  tex->SetScale(0.25f);
  tex->SetCrop({0.1, 0, 1, 1});
  TNoxXml xml;
  ASSERT_TRUE(tex->Save(xml));
  EXPECT_EQ(xml.Root().Attribute("FileName"), outside);  // full path, backslashes
  EXPECT_EQ(xml.Root().Attribute("Scale"), "0.25");

  // In a container: an outside file is packed under the CRC name.
  TNoxPtr<TNoxPacked> pack(Create<TNoxPacked>());
  TNoxXml packed;
  ASSERT_TRUE(tex->Save(packed, pack.get()));
  const std::string crcName = packed.Root().Attribute("FileName");
  EXPECT_EQ(crcName, PackedFileName(outside));
  EXPECT_EQ(crcName.size(), 8 + std::string("b.png").size());
  EXPECT_EQ(crcName.substr(8), "b.png");
  // The lower-case b of "b.png" is not in the set, so position 8 proves that the eight characters
  // before it are all upper-case hexadecimal digits.
  EXPECT_EQ(crcName.find_first_not_of("0123456789ABCDEF"), 8u);
  EXPECT_TRUE(pack->FindBlockFile(outside, crcName));
  // A file in a root is stored relative and not packed.
  tex->SetFileName(inBase);
  TNoxXml rel;
  TNoxPtr<TNoxPacked> pack2(Create<TNoxPacked>());
  ASSERT_TRUE(tex->Save(rel, pack2.get()));
  EXPECT_EQ(rel.Root().Attribute("FileName"), "tex\\a.png");
  EXPECT_EQ(pack2->Count(), 0);

  // Reading: a relative name resolves in the roots; the rest is refused,
  // kept for saving and never opened.
  TNoxPtr<TNoxTexture> back(Create<TNoxTexture>());
  ASSERT_TRUE(back->Load(rel));
  EXPECT_EQ(back->FileName(), inBase);
  EXPECT_FALSE(back->FileRefused());
  EXPECT_FLOAT_EQ(back->Scale(), 0.25f);
  // The crop comes back in single precision, so 0.1 has to be compared as a float.
  EXPECT_EQ(back->Crop(), (TFloatRect{float(0.1), 0, 1, 1}));
  // A full path outside the roots, a relative path climbing out of them, and a name inside them
  // with no file behind it.
  for (const std::string& hostile : {outside, std::string("..\\else\\b.png"), std::string("tex\\missing.png")}) {
    TNoxXml doc;
    doc.Root().SetName("TNoxTexture");
    doc.Root().AddAttribute("FileName", hostile);
    // Loading the document still succeeds; only the file reference is refused.
    ASSERT_TRUE(back->Load(doc));
    EXPECT_TRUE(back->FileRefused()) << hostile;
    vx::TBitmap32 buf(16, 16);
    back->Draw(buf);
    // The first two names lead to a picture that exists, so an untouched buffer shows that it was
    // not opened.
    EXPECT_EQ(buf.Pixel(0, 0), 0u) << hostile;
    EXPECT_EQ(back->LoadImageEnSize(back->FileName()), (TPoint{0, 0}));
    TNoxXml again;
    TNoxPtr<TNoxPacked> pack3(Create<TNoxPacked>());
    ASSERT_TRUE(back->Save(again, pack3.get()));
    EXPECT_EQ(pack3->Count(), 0) << hostile;  // never packed
  }
  // The host naming the file again opens it.
  back->SetFileName(outside);
  vx::TBitmap32 buf(16, 16);
  back->Draw(buf);
  EXPECT_NE(buf.Pixel(0, 0), 0u);
}

TEST(NoxImage, HistoryRestoresPropertiesAndForgetsTheSize) {
  // Declared before the list, the history is destroyed after it and outlives the pointer the list
  // holds.
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxObjectList2> list(Create<TNoxObjectList2>());
  list->History = &history;
  auto* pic = Create<TNoxPicture>(list.get());
  // Drops the note of the creation, so the four undos below meet exactly the four property
  // changes, the last one first.
  history.Clear();
  pic->SetFileName("\\x\\a.png");
  pic->SetMode(pm_Center);
  pic->SetCrop({0, 0, 0.5, 0.5});
  pic->SetAutoProp(false);
  for (int i = 0; i < 4; ++i) history.Undo();
  EXPECT_EQ(pic->FileName(), "");
  EXPECT_EQ(pic->Mode(), pm_Stretch);
  EXPECT_EQ(pic->Crop(), (TFloatRect{0, 0, 1, 1}));
  EXPECT_TRUE(pic->AutoProp());
  // One redo repeats the oldest change only, the file name.
  history.Redo();
  EXPECT_EQ(pic->FileName(), "\\x\\a.png");
}
