// Every kind's parameters as files see them: the keys a new effect writes
// (its constructor values) and the keys an effect read from an element
// without keys writes (its read defaults), over all 31 kinds, pinned to a
// text file.  A parameter that changes its key, order, constructor value or
// read default shows here.  Then every kind's descriptor rows: what each
// row says of its field holds for saving, loading, copying and defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/ProjectFile.h"
#include "effects/kinds/ColorCorrection.h"

namespace vx {
namespace {

const char* const kKindKeysFile = VELVIX_SOURCE_DIR "/tests/data/effects/kind_keys.txt";

// The program folder differs from machine to machine.
std::string Portable(std::string s) {
  const std::string dir = ProgramDir();
  for (size_t p; !dir.empty() && (p = s.find(dir)) != std::string::npos;) s.replace(p, dir.size(), "<program>/");
  return s;
}

std::string SavedKeys(TImageEffect& e) {
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  e.SaveToXML(x, root);
  std::string out;
  for (const auto& el : root->Elements())
    for (const auto& k : el->Elements()) out += " " + k->Name + "=" + Portable(k->Text);
  return out;
}

std::string KindKeysDump() {
  std::ostringstream out;
  for (int k = 0; k < kEffTypeCount; ++k) {
    auto fresh = CreateEffect(TEffTypes(k));
    out << k << " " << fresh->ClassName() << " " << EffTypeToStr(TEffTypes(k)) << " \"" << fresh->Name << "\""
        << " enabled=" << fresh->Enabled << " blendShown=" << fresh->ShowBlendMode << "\n";
    out << "  new:" << SavedKeys(*fresh) << "\n";
    TProjectFile empty;
    TElementDocXML* root = empty.AddElementXML("El0", nullptr);
    empty.AddElementXML(fresh->ClassName(), root);
    auto read = CreateEffect(TEffTypes(k));
    read->LoadFromXML(empty, root);
    out << "  read:" << SavedKeys(*read) << "\n";
  }
  return out.str();
}

TEST(KindKeys, ConstructorValuesAndReadDefaultsOfEveryKind) {
  const std::string got = KindKeysDump();
  std::ifstream in(kKindKeysFile, std::ios::binary);
  std::stringstream want;
  want << in.rdbuf();
  if (want.str() != got) {
    std::ofstream(VELVIX_TEST_TMP "/kind_keys.txt", std::ios::binary) << got;
    FAIL() << "the kinds' keys differ from " << kKindKeysFile << "; what they are now is in " VELVIX_TEST_TMP
           << "/kind_keys.txt";
  }
}

// ---------------------------------------------------------------- rows

class KindRows : public ::testing::TestWithParam<int> {
 protected:
  TEffTypes Kind() const { return TEffTypes(GetParam()); }
};

// A value of the row's type other than its constructor value (inside its
// range), different for each n.
TParamValue Other(const TEffectParam& p, int n) {
  switch (p.Type) {
    case TParamType::Integer: {
      int32_t v = std::get<int32_t>(p.Initial) + 1 + n;
      if (p.Range.Valid()) {
        const int32_t lo = int32_t(p.Range.Min), span = int32_t(p.Range.Max - p.Range.Min) + 1;
        v = lo + (std::get<int32_t>(p.Initial) - lo + 1 + n % std::max(1, span - 1)) % span;
      }
      return v;
    }
    case TParamType::Boolean: return !std::get<bool>(p.Initial);
    case TParamType::Real: return 2.5 + n;
    case TParamType::Text: return "text" + std::to_string(n);
  }
  return 0;
}

std::vector<std::string> SavedNames(TImageEffect& e) {
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  e.SaveToXML(x, root);
  std::vector<std::string> names;
  for (const auto& k : root->Element(0)->Elements()) names.push_back(k->Name);
  return names;
}

TEST_P(KindRows, DescriptorNamesTheKind) {
  auto e = CreateEffect(Kind());
  const TEffectDescriptor& d = e->Descriptor();
  EXPECT_EQ(&d, &KindDescriptor(Kind()));
  EXPECT_EQ(d.Kind, Kind());
  EXPECT_EQ(d.ClassName, e->ClassName());
  EXPECT_EQ(d.Tag, EffTypeToStr(Kind()));
  EXPECT_EQ(d.Caption, e->Name);
  EXPECT_EQ(d.ShowBlendMode, e->ShowBlendMode);
  EXPECT_EQ(d.MasterAlpha, e->MasterAlpha);
  for (const TEffectParam& p : d.Params) {
    EXPECT_EQ(d.Find(p.Key), &p);
    if (p.Field) {
      EXPECT_EQ(p.Initial.index(), size_t(p.Type)) << p.Key;
      EXPECT_EQ(p.ReadDefault.index(), size_t(p.Type)) << p.Key;
      // The editor offers the constructor value: a new effect shown on its
      // page and stored again keeps it.
      if (p.Type == TParamType::Integer && p.Range.Valid()) {
        EXPECT_GE(std::get<int32_t>(p.Initial), p.Range.Min) << p.Key;
        EXPECT_LE(std::get<int32_t>(p.Initial), p.Range.Max) << p.Key;
      }
    } else {
      EXPECT_TRUE(p.Read && p.Write && p.Copy) << p.Key << ": a block of keys without a field has its own code";
    }
  }
}

TEST_P(KindRows, RowsSaveLoadCopyAndDefault) {
  auto a = CreateEffect(Kind());
  const TEffectDescriptor& d = a->Descriptor();
  // Constructor values; rows with their own reader hold paths and keep them
  // as the reader makes them, so only plain rows take other values.
  int n = 0;
  std::vector<std::string> plainKeys;
  for (const TEffectParam& p : d.Params) {
    if (!p.Field) continue;
    for (int i = 0; i < p.Count; ++i) {
      TParamValue initial = p.Initial;
      if (p.InitialInProgramFolder) initial = ProgramDir() + std::get<std::string>(p.Initial);
      EXPECT_EQ(p.Get(*a, i), initial) << p.ElementKey(i);
      if (!p.PlainRead()) continue;
      p.Set(*a, Other(p, n++), i);
      EXPECT_NE(p.Get(*a, i), initial) << p.ElementKey(i);
      plainKeys.push_back(p.ElementKey(i));
    }
  }
  // From an effect of another class only the common fields come over.
  auto fresh = CreateEffect(Kind());
  fresh->CopyFrom(CreateEffect(TEffTypes((GetParam() + 1) % kEffTypeCount)).get());
  EXPECT_EQ(SavedNames(*fresh), SavedNames(*CreateEffect(Kind())));
  for (const TEffectParam& p : d.Params)
    for (int i = 0; p.Field && i < p.Count; ++i) EXPECT_EQ(p.Get(*fresh, i), p.Get(*CreateEffect(Kind()), i)) << p.ElementKey(i);

  // The plain keys are written in row order after the three common keys.
  const std::vector<std::string> names = SavedNames(*a);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"E", "MasterAlpha", "BlendingMode"}));
  size_t at = 3;
  for (const std::string& k : plainKeys) {
    while (at < names.size() && names[at] != k) ++at;
    EXPECT_LT(at, names.size()) << k << " not written in row order";
  }

  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  a->SaveToXML(x, root);
  auto loaded = CreateEffect(Kind());
  loaded->LoadFromXML(x, root);
  auto copied = CreateEffect(Kind());
  copied->CopyFrom(a.get());
  for (const TEffectParam& p : d.Params)
    for (int i = 0; p.Field && i < p.Count; ++i) {
      if (p.PlainRead()) {
        EXPECT_EQ(p.Get(*loaded, i), p.Get(*a, i)) << p.ElementKey(i) << " after loading";
      }
      EXPECT_EQ(p.Get(*copied, i), p.Get(*a, i)) << p.ElementKey(i) << " after copying";
    }

  // An element without keys: every plain row reads its default (or keeps
  // its value where the row says so).
  TProjectFile empty;
  TElementDocXML* emptyRoot = empty.AddElementXML("El0", nullptr);
  empty.AddElementXML(a->ClassName(), emptyRoot);
  a->LoadFromXML(empty, emptyRoot);
  for (const TEffectParam& p : d.Params)
    for (int i = 0; p.PlainRead() && i < p.Count; ++i)
      EXPECT_EQ(p.Get(*a, i), p.ReadKeepsValue ? p.Get(*copied, i) : p.ReadDefault) << p.ElementKey(i);
}

TEST(KindRows, GetAndSetKeepToTheRowsTypeAndElements) {
  auto e = CreateEffect(eftDLLCorrectionR_Effect);
  const TEffectParam* hue = e->Descriptor().Find("hue");
  ASSERT_NE(hue, nullptr);
  EXPECT_EQ(hue->Count, 8);
  EXPECT_EQ(hue->ElementKey(7), "hue7");
  hue->Set(*e, int32_t(-40), 7);
  EXPECT_EQ(hue->Get(*e, 7), TParamValue(int32_t(-40)));
  EXPECT_EQ(static_cast<TDLLCorrectionR_Effect&>(*e).hue[7], -40);
  hue->Set(*e, true, 6);          // another type: ignored
  hue->Set(*e, int32_t(5), 8);    // beyond the array: ignored
  EXPECT_EQ(hue->Get(*e, 6), TParamValue(int32_t(0)));
  EXPECT_EQ(hue->Get(*e, 8), hue->ReadDefault);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, KindRows, ::testing::Range(0, kEffTypeCount), [](const auto& info) {
  return CreateEffect(TEffTypes(info.param))->ClassName();
});

}  // namespace
}  // namespace vx
