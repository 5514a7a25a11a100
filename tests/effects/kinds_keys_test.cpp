// Keys of every effect kind, checked through the files alone: whatever a
// class writes it reads back into the same field, and an element without its
// keys resets every field to its read default (no value of the effect it was
// loaded into survives).  The per-kind tables of the kinds' own tests pin
// the defaults and constructor values; these checks hold over all 31 kinds.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "effects/Convert.h"
#include "effects/EffectFactory.h"
#include "effects/ProjectFile.h"
#include "effects/Xml.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

// Name=text pairs of the subtree, in document order (children indented).
void Dump(const TElementDocXML& el, std::string& out, int depth = 0) {
  out += std::string(size_t(depth) * 2, ' ') + el.Name + "=" + el.Text + "\n";
  for (const auto& c : el.Elements()) Dump(*c, out, depth + 1);
}

bool IsInteger(const std::string& s, int64_t& v) { return !s.empty() && TryStrToInt64(s, v); }

// Keys that are not plain stored values, per class: file keys ("F": a
// one-character name reads as a shipped file's path), the curves effect's
// tables (recomputed from the points on load); and keys whose read default
// is the field's current value, as their descriptor rows say.
bool Derived(const std::string& cls, const std::string& key) {
  if (key == "F") return true;
  if (cls == "TCurvesEffect" && key.rfind("curve", 0) == 0 && key.rfind("curve_type", 0) != 0) return true;
  return false;
}
bool KeepsCurrentValue(const TImageEffect& e, const std::string& key) {
  const TEffectParam* row = e.Descriptor().Find(key);
  return row && row->ReadKeepsValue;
}

// A different value of the same sort that every reader keeps as it stands:
// -1 (a Boolean true) becomes 0, 0 becomes 1 (a Boolean reads it as true and
// writes -1), 1 becomes 0 and larger integers step down by one (still inside
// their ranges).  Other texts are left alone.
bool Mutate(const std::string& cls, TElementDocXML& key) {
  int64_t v = 0;
  if (!key.Elements().empty() || Derived(cls, key.Name) || !IsInteger(key.Text, v)) return false;
  v = v == -1 ? 0 : v == 0 ? 1 : v == 1 ? 0 : v - 1;
  key.Text = std::to_string(v);
  return true;
}

struct Key {
  std::string name, text;
};
std::vector<Key> Keys(const TElementDocXML& el) {
  std::vector<Key> k;
  for (const auto& c : el.Elements()) k.push_back({c->Name, c->Text});
  return k;
}

// The effect's keys as written into a fresh file.
std::vector<Key> Saved(TImageEffect& e, std::string* dump = nullptr) {
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  e.SaveToXML(x, root);
  EXPECT_EQ(root->Count(), 1);
  if (dump)
    for (const auto& c : root->Elements()) Dump(*c, *dump);
  return root->Count() ? Keys(*root->Element(0)) : std::vector<Key>{};
}

std::vector<std::string> Names(const std::vector<Key>& keys) {
  std::vector<std::string> n;
  for (const auto& k : keys) n.push_back(k.name);
  return n;
}

class KindKeys : public ::testing::TestWithParam<int> {
 protected:
  TEffTypes Kind() const { return TEffTypes(GetParam()); }
};

TEST_P(KindKeys, EveryWrittenIntegerIsReadBackIntoItsField) {
  auto a = CreateEffect(Kind());
  const std::string cls = a->ClassName();
  a->MasterAlpha = 200;  // a mid value: stepping down stays in range
  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  a->SaveToXML(x, root);
  ASSERT_EQ(root->Count(), 1);
  TElementDocXML* el = root->Element(0);
  EXPECT_EQ(el->Name, cls);
  std::vector<bool> mutated;
  for (const auto& k : el->Elements()) mutated.push_back(Mutate(cls, *k));
  const std::vector<Key> want = Keys(*el);

  auto b = CreateEffect(Kind());
  b->LoadFromXML(x, root);
  auto c = CreateEffect(Kind());
  c->CopyFrom(b.get());
  for (TImageEffect* e : {b.get(), c.get()}) {
    const std::vector<Key> got = Saved(*e);
    ASSERT_EQ(Names(got), Names(want));
    for (size_t i = 0; i < got.size(); ++i) {
      if (!mutated[i]) continue;
      const bool boolTrue = want[i].text == "1" && got[i].text == "-1";
      EXPECT_TRUE(got[i].text == want[i].text || boolTrue)
          << cls << " key " << want[i].name << " read " << want[i].text << ", written back " << got[i].text
          << (e == c.get() ? " (after CopyFrom)" : "");
    }
  }
}

TEST_P(KindKeys, ElementWithoutKeysResetsEveryField) {
  // The read defaults, from a fresh effect.
  TProjectFile empty;
  TElementDocXML* root = empty.AddElementXML("El0", nullptr);
  auto fresh = CreateEffect(Kind());
  const std::string cls = fresh->ClassName();
  empty.AddElementXML(cls, root);
  fresh->LoadFromXML(empty, root);
  const std::vector<Key> defaults = Saved(*fresh);

  // The same read into an effect whose every integer field was changed first.
  auto changed = CreateEffect(Kind());
  {
    TProjectFile x;
    TElementDocXML* r = x.AddElementXML("El0", nullptr);
    changed->SaveToXML(x, r);
    for (const auto& k : r->Element(0)->Elements()) Mutate(cls, *k);
    changed->LoadFromXML(x, r);
  }
  changed->LoadFromXML(empty, root);
  const std::vector<Key> got = Saved(*changed);
  ASSERT_EQ(Names(got), Names(defaults));
  for (size_t i = 0; i < got.size(); ++i) {
    if (KeepsCurrentValue(*changed, got[i].name)) continue;
    EXPECT_EQ(got[i].text, defaults[i].text) << cls << " key " << got[i].name << " kept the value the effect had";
  }

  // An effect element missing altogether reads the same defaults.
  TProjectFile none;
  TElementDocXML* noneRoot = none.AddElementXML("El0", nullptr);
  auto absent = CreateEffect(Kind());
  absent->LoadFromXML(none, noneRoot);
  std::string d1, d2;
  Saved(*absent, &d1);
  Saved(*fresh, &d2);
  EXPECT_EQ(d1, d2);

  // The defaults write the same keys in the same order as a new effect.
  auto created = CreateEffect(Kind());
  EXPECT_EQ(Names(Saved(*created)), Names(defaults));
}

// Files are hostile: every integer key at the ends of its range (one value
// for all keys at a time) loads and renders without undefined behaviour
// (the sanitizer build checks) and keeps the picture's size.  A render may
// refuse with an error (the sharpen strength, a missing file): that reaches
// the effect stack as an exception.
TEST_P(KindKeys, ExtremeIntegersFromAFileRenderSafely) {
  vxtest::TestRender mw;
  mw.Preview = 7;
  mw.Photo = vxtest::TestPicture(16, 11);
  for (const int64_t v : {int64_t(INT32_MIN), int64_t(-1), int64_t(INT32_MAX)}) {
    auto e = CreateEffect(Kind());
    const std::string cls = e->ClassName();
    TProjectFile x;
    TElementDocXML* root = x.AddElementXML("El0", nullptr);
    e->SaveToXML(x, root);
    for (const auto& k : root->Element(0)->Elements()) {
      int64_t old = 0;
      if (k->Elements().empty() && k->Name != "F" && IsInteger(k->Text, old)) k->Text = std::to_string(v);
    }
    auto loaded = CreateEffect(Kind());
    loaded->LoadFromXML(x, root);
    TBitmap32 b = mw.Photo;
    try {
      loaded->Init(TPoint{b.Width(), b.Height()});
      loaded->OnPaint32(b, mw.Context());
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(b.SameSize(mw.Photo)) << cls << " " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, KindKeys, ::testing::Range(0, kEffTypeCount), [](const auto& info) {
  return CreateEffect(TEffTypes(info.param))->ClassName();
});

}  // namespace
}  // namespace vx
