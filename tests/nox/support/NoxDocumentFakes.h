// Small classes for the page and view tests: a layer that takes the
// transform mode when selected alone and copies a database line into its
// data, and an effect and two filters that log the order they run in.
#pragma once

#include <string>
#include <vector>

#include "nox/NoxEffect.h"
#include "nox/NoxFilter.h"
#include "nox/NoxLayer.h"

namespace noxtest {

inline std::vector<std::string>& RunLog() {
  static std::vector<std::string> log;
  return log;
}

class TTestLayer : public nox::TNoxLayer {
  NOX_CLASS(TTestLayer, nox::TNoxLayer)

 public:
  nox::TNoxLayerDragMode SingleDragMode() const override { return nox::ldm_Transform; }
  // The line named by the layer's data, when the view has it.
  void DatabaseChanged() override {
    std::string v;
    if (View() && !Data().empty() && View()->DatabaseValue(Data(), v)) Text = v;
  }
  std::string Text;
};

class TLogEffect : public nox::TNoxEffect {
  NOX_CLASS(TLogEffect, nox::TNoxEffect)

 public:
  void Apply(nox::TNoxObject*, vx::TBitmap32&, nox::TFloatRect&) override { RunLog().push_back("effect"); }
};

class TLogBleed : public nox::TNoxEffectBleed {
  NOX_CLASS(TLogBleed, nox::TNoxEffectBleed)

 public:
  void Apply(nox::TNoxObject*, vx::TBitmap32&, nox::TFloatRect&) override { RunLog().push_back("bleed"); }
};

class TLogFilter : public nox::TNoxFilter {
  NOX_CLASS(TLogFilter, nox::TNoxFilter)

 public:
  void Apply(vx::TBitmap32&, const nox::TFloatRect&) override {
    RunLog().push_back(Types() == nox::ft_Pre ? "pre" : "post");
  }
};

// Registers the library's classes and these.
void RegisterDocumentClasses();

}  // namespace noxtest
