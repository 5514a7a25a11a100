// The vector library's core on document-sized work: the CRC-32 over a
// large buffer, packing and unpacking a container of photo-sized files,
// undo and redo of one step over many objects, loading a list of many
// objects from XML, and sorting a large selection by z-order.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "nox/NoxCrc32.h"
#include "nox/NoxHistory.h"
#include "nox/NoxObjectEx.h"
#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"

namespace fs = std::filesystem;
using namespace nox;

namespace {

std::string RandomBytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (char& c : s) c = char(rng());
  return s;
}

fs::path Scratch(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("bench_nox_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string Lib(const fs::path& p) { return LibraryPath(p.string()); }

class TBenchItem : public TNoxObject5 {
  NOX_CLASS(TBenchItem, TNoxObject5)
};

void BM_Crc32(benchmark::State& state) {
  const std::string data = RandomBytes(size_t(16) << 20, 1);
  for (auto _ : state) benchmark::DoNotOptimize(Crc32Of(data.data(), data.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32);

// Four 6 MB files (a document with its pictures) packed into one container
// and unpacked again.
void BM_PackUnpack(benchmark::State& state) {
  fs::path dir = Scratch("pack");
  std::vector<std::string> sources;
  for (int i = 0; i < 4; ++i) {
    fs::path p = dir / "src" / ("picture" + std::to_string(i) + ".png");
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << RandomBytes(size_t(6) << 20, uint32_t(i + 2));
    sources.push_back(Lib(p));
  }
  const std::string container = Lib(dir / "doc.pack");
  const std::string out = Lib(dir / "out");
  for (auto _ : state) {
    TNoxPtr<TNoxPacked> pack(Create<TNoxPacked>());
    for (size_t i = 0; i < sources.size(); ++i) {
      auto* b = Create<TNoxPackedBlockFile>(pack.get());
      b->SetSrcName(sources[i]);
      b->SetDstName("Img\\" + ExtractFileNamePart(sources[i]));
    }
    if (!pack->Pack(container)) state.SkipWithError("pack failed");
    TNoxPtr<TNoxPacked> back(Create<TNoxPacked>());
    if (!back->UnPack(container, out)) state.SkipWithError("unpack failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * 4 * (int64_t(6) << 20));
  fs::remove_all(dir);
}
BENCHMARK(BM_PackUnpack)->Unit(benchmark::kMillisecond);

// One step that hides 10,000 objects, undone and redone.
void BM_HistoryUndoRedo(benchmark::State& state) {
  TNoxHistory history;
  TNoxPtr<TNoxObjectList2> list(Create<TNoxObjectList2>());
  list->History = &history;
  std::vector<TBenchItem*> items;
  for (int i = 0; i < 10000; ++i) items.push_back(Create<TBenchItem>(list.get()));
  history.SetEnable(true);
  history.BeginChange(list.get());
  for (TBenchItem* it : items) it->SetVisible(false);
  history.EndChange();
  for (auto _ : state) {
    history.Undo();
    history.Redo();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * int64_t(items.size()));
}
BENCHMARK(BM_HistoryUndoRedo)->Unit(benchmark::kMillisecond);

// A list element with 10,000 children, each created from the registry and
// read back.
void BM_LoadList(benchmark::State& state) {
  RegisterNoxClass(TBenchItem::StaticClass());
  std::string text = "<TNoxObjectList2>";
  for (int i = 0; i < 10000; ++i) text += (i % 2) ? "<TBenchItem Visible=\"0\"/>" : "<TBenchItem Enable=\"0\"/>";
  text += "</TNoxObjectList2>";
  for (auto _ : state) {
    TNoxXml xml;
    if (!xml.LoadFromString(text)) state.SkipWithError("parse failed");
    TNoxPtr<TNoxObjectList2> list(Create<TNoxObjectList2>());
    if (!list->Load(xml) || list->Count() != 10000) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond);

// A selection of 20,000 objects of one layer, shuffled, sorted by z-order.
void BM_SortSelection(benchmark::State& state) {
  TNoxPtr<TNoxObjectList> layer(Create<TNoxObjectList>());
  std::vector<TNoxObject*> items;
  for (int i = 0; i < 20000; ++i) items.push_back(Create<TNoxObject>(layer.get()));
  std::mt19937 rng(7);
  TNoxPtr<TNoxObjectList> selection(Create<TNoxObjectList>());
  for (auto _ : state) {
    state.PauseTiming();
    std::shuffle(items.begin(), items.end(), rng);
    selection->Clear(false);
    for (TNoxObject* o : items) selection->Add(o);
    state.ResumeTiming();
    selection->Sort();
  }
  selection->Clear(false);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items.size()));
}
BENCHMARK(BM_SortSelection)->Unit(benchmark::kMillisecond);

}  // namespace
