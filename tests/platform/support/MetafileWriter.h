// Little-endian byte builders for the metafile tests: WMF files made of
// records given as 16-bit words, behind a placeable header.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxtest {

struct Bytes {
  std::vector<uint8_t> b;
  void U16(uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void I16(int v) { U16(uint32_t(uint16_t(int16_t(v)))); }
  void I32(int v) { U32(uint32_t(v)); }
};

// WMF records: size in words, function, parameters.
struct WmfWriter : Bytes {
  std::vector<std::vector<int>> recs;
  void Rec(unsigned fn, std::vector<int> params) {
    params.insert(params.begin(), int(fn));
    recs.push_back(params);
  }
  std::vector<uint8_t> Build(int w, int h, int inch) {
    Bytes body;
    size_t maxRec = 3;
    for (const auto& r : recs) {
      body.U32(uint32_t(2 + r.size()));
      for (int v : r) body.U16(uint32_t(uint16_t(v)));
      maxRec = std::max(maxRec, 2 + r.size());
    }
    body.U32(3), body.U16(0);  // EOF
    Bytes out;
    out.U32(0x9AC6CDD7u);
    out.U16(0);
    out.I16(0), out.I16(0), out.I16(w), out.I16(h);
    out.U16(uint32_t(inch));
    out.U32(0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(out.b[i] | (out.b[i + 1] << 8));
    out.U16(sum);
    out.U16(1), out.U16(9), out.U16(0x300);
    out.U32(uint32_t(9 + body.b.size() / 2));
    out.U16(4);
    out.U32(uint32_t(maxRec));
    out.U16(0);
    out.b.insert(out.b.end(), body.b.begin(), body.b.end());
    return out.b;
  }
};

}  // namespace vxtest
