// Every kind's parameters as files see them: the keys a new effect writes
// (its constructor values) and the keys an effect read from an element
// without keys writes (its read defaults), over all 31 kinds, pinned to a
// text file.  A parameter that changes its key, order, constructor value or
// read default shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/ProjectFile.h"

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

}  // namespace
}  // namespace vx
