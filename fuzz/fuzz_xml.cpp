// Fuzzes the XML tree: any text must load (or fail cleanly), write back and
// load again without a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "effects/EffectsManager.h"
#include "effects/Xml.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzzsupport::Text(data, size);
  vx::TSimploXML x;
  int errors = 0;
  x.OnXMLError = [&](vx::TSimploXML&) { ++errors; };
  const bool ok = x.LoadFromString(text);
  if (!ok && x.Root() != nullptr) __builtin_trap();
  const std::string written = x.AsString();
  if (x.Root()) {
    (void)x.Root()->ElementsByName(x.Root()->Name);
    vx::TSimploXML y;
    (void)y.LoadFromString(written);
  }
  // The same text as an effect string.
  vx::TEffectsManager m;
  m.LoadFromString(text);
  (void)m.SaveToString();
  return 0;
}
