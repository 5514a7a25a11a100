// Loads hostile XML into the library's objects: the typed attribute
// readers, a list that creates its items by class name, and the round trip
// through the writer.
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "nox/NoxCore.h"
#include "nox/NoxIni.h"
#include "nox/NoxObjectEx.h"
#include "nox/NoxUtils.h"

namespace {

// A probe item with one field for each kind of typed attribute reader. Loading and saving name the
// same attributes with the same defaults, so a field left at its default and a missing attribute
// mean the same thing.
class TFuzzItem : public nox::TNoxObject5 {
  NOX_CLASS(TFuzzItem, nox::TNoxObject5)
 public:
  void LoadNoteProp(nox::TNoxXmlNote Note, nox::TNoxPacked* Pack) override {
    inherited::LoadNoteProp(Note, Pack);
    mText = Note.GetProperty("Text", "");
    mInt = Note.GetProperty("Int", 0);
    mColor = Note.GetColor("Color", 0);
    mFloat = Note.GetProperty("Float", 0.0f);
    mPoint = Note.GetProperty("Point", nox::TFloatPoint{});
    mRect = Note.GetProperty("Rect", nox::TRect{});
    // This default is not all zero, so it must stay equal to the one in SaveNoteProp and to the
    // member's initial value.
    mFRect = Note.GetProperty("Location", nox::TFloatRect{0, 0, 100, 100});
  }
  void SaveNoteProp(nox::TNoxXmlNote Note, nox::TNoxPacked* Pack) override {
    inherited::SaveNoteProp(Note, Pack);
    Note.SetProperty("Text", mText, std::string());
    Note.SetProperty("Int", mInt, 0);
    Note.SetColor("Color", mColor, 0);
    Note.SetProperty("Float", mFloat, 0.0f);
    Note.SetProperty("Point", mPoint, nox::TFloatPoint{});
    Note.SetProperty("Rect", mRect, nox::TRect{});
    Note.SetProperty("Location", mFRect, nox::TFloatRect{0, 0, 100, 100});
  }

 private:
  std::string mText;
  int mInt = 0;
  nox::TColor32 mColor = 0;
  float mFloat = 0;
  nox::TFloatPoint mPoint;
  nox::TRect mRect;
  nox::TFloatRect mFRect{0, 0, 100, 100};
};

class TFuzzList : public nox::TNoxObjectList2 {
  NOX_CLASS(TFuzzList, nox::TNoxObjectList2)
};

// Both classes must be registered before the first load, because the list finds the class of an
// item by its name.
bool Setup() {
  nox::RegisterNoxCoreClasses();
  nox::RegisterNoxClass(TFuzzItem::StaticClass());
  nox::RegisterNoxClass(TFuzzList::StaticClass());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser runs Setup once per process, at the first input.
  static bool ready = Setup();
  (void)ready;
  // Inputs above 1 MiB (1 << 20 bytes) are passed over to keep a single run short.
  if (size > (1u << 20)) return 0;
  const std::string text = fuzzsupport::Text(data, size);
  nox::ParseFloat(text, 0);
  int64_t v;
  nox::ParseInt64(text, v);

  fuzzsupport::THostileList<TFuzzList> hostile;
  // After a failed load no list exists, and UndoRedoAndWrite would go through a null pointer.
  if (!hostile.Load(text)) return 0;
  hostile.UndoRedoAndWrite();
  return 0;
}
