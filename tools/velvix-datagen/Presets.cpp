// Presets from the recipe files, written by the engine's own effect stack,
// with their display names, favourites, keywords and the start screen.
//
// Recipe files (presets/*.txt, UTF-8), one block per preset:
//
//   category 08 Landscape          the folder of the following presets
//   preset Golden_Hour             file name without extension (unique)
//     name Золотой час             display name (Names.dat)
//     premium                      the name goes to PremiumNames.dat instead
//     keywords закат, тепло        Keywords.dat
//     favorite                     listed in Favorites.dat
//     start 3 landscape            start-screen preview 3, rendered on a sample
//     effect KIND key=value ...    one effect of the stack, in order
//
// KIND is one of the short names of kKinds below.  Keys are the effect's own
// preset keys, plus alpha= (strength 0..255) and blend= (blend operation
// 0..42).  Colours may be written #RRGGBB (stored as Windows colour values).
// Texture keys name a file relative to the effect's own texture folder;
// F= of the vignette and old-photo effects is the mask number.  Curves take
// v=, r=, g=, b= lists of x:y points; levels take [v|r|g|b]in=lo,hi,
// [v|r|g|b]out=lo,hi and [v|r|g|b]gamma=g.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "effects/kinds/MaskLight.h"
#include "platform/ImageHelpers.h"
#include "platform/TextFile.h"
#include "tools/velvix-datagen/Generator.h"
#include "tools/velvix-datagen/Raster.h"

namespace vxgen {

namespace {

// Turns the recipe text files into preset files, the name, favourite and keyword lists and eight
// start-screen previews, and copies the fonts. WritePresets drives the preset half: ReadRecipes
// parses the whole folder into PresetRecipe values, then BuildEffect makes a live effect from each
// recipe line and the effect stack saves them as one file. The lists gather in memory during that
// pass and are written after it, and the previews are then rendered from the saved preset files.
// Textures, masks and sample photos must already lie below the output folder, since they are
// checked or loaded from there. Bad recipe input ends in an exception, mostly with file and line,
// so files written before it stay on disk.
struct KindName {
  const char* name;
  vx::TEffTypes kind;
};
// ReadRecipes compares the word after "effect" with these names exactly, case included. A kind
// without an entry here cannot be used in a recipe. The names must stay unique, because the search
// runs through the whole table and a later match would win.
constexpr KindName kKinds[] = {
    {"autolevels", vx::eftAutoLevelsEffect},
    {"bcs", vx::eftBCSEffect},
    {"hsl", vx::eftHSLEffect},
    {"mosaic", vx::eftMosaicEffect},
    {"vignette", vx::eftVignetteEffect},
    {"oldphoto", vx::eftOldPhotoEffect},
    {"gray", vx::eftGrayScaleEffect},
    {"negative", vx::eftNegativeEffect},
    {"emboss", vx::eftEmbossEffect},
    {"mono", vx::eftMonochromeEffect},
    {"fliph", vx::eftFlipHEffect},
    {"flipv", vx::eftFlipVEfftct},
    {"pixel", vx::eftPixelizedEffect},
    {"lighten", vx::eftLightnessEffect},
    {"darken", vx::eftDarknessEffect},
    {"jitter", vx::eftJitterEffect},
    {"rotate", vx::eftRotateChannelEffect},
    {"shadows", vx::eftShadowCorrectionEffect},
    {"mask", vx::eftNewCoolMaskEffect},
    {"blur", vx::eftBlurEffect},
    {"noise", vx::eftNoiseEffect},
    {"curves", vx::eftCurvesEffect},
    {"levels", vx::eftLevelsEffect},
    {"color", vx::eftDLLCorrectionR_Effect},
    {"grain", vx::eftPhotoNoise_Effect},
    {"sharpen", vx::eftSharpen_Effect},
    {"light", vx::eftNewCoolLight_Effect},
    {"colorize", vx::eftColorize_Effect},
    {"highpass", vx::eftHighPass_Effect},
    {"toning", vx::eftToning_Effect},
    {"texturize", vx::eftTexturize_Effect},
};

struct EffectRecipe {
  vx::TEffTypes kind = vx::eftAutoLevelsEffect;
  // Kept as a list of pairs, not a map, so the keys stay in written order and a repeated key is
  // kept. For the keys BuildEffect sets by hand, the later one then overwrites the earlier.
  std::vector<std::pair<std::string, std::string>> keys;
  // Counted from 1, for error messages only.
  int line = 0;
};

struct PresetRecipe {
  std::string category, key, name, keywords, startSample;
  bool premium = false, favorite = false;
  // 0 means the preset is not on the start screen; ReadRecipes accepts only 1 to 8 from a recipe.
  int start = 0;
  std::vector<EffectRecipe> effects;
  // File and line of the "preset" word, the position reported for faults found after parsing.
  std::string where;
};

// The noreturn mark lets ParseInt end in a call to this without a return value of its own.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

// Carriage returns count as blanks here, so recipe files with Windows line ends parse the same. A
// line of blanks only gives an empty string.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::vector<PresetRecipe> ReadRecipes(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".txt") files.push_back(e.path().string());
  // Directory iteration has no defined order. Sorting makes the order of the entries in the
  // generated lists the same on every run.
  std::sort(files.begin(), files.end());
  std::vector<PresetRecipe> out;
  for (const std::string& file : files) {
    // Declared per file, so each file has to name its category before its first preset.
    std::string category;
    const std::vector<std::string> lines = vx::SplitLines(vx::ReadFileBytes(file));
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string where = file + ":" + std::to_string(i + 1);
      std::string line = Trim(lines[i]);
      // A UTF-8 byte order mark can only open the first line. Left in place it would become part
      // of the first word, which would then be unknown.
      if (i == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = line.substr(3);
      // Only a # at the start of a line makes a comment, so colour values such as #FF8000 later in
      // a line survive.
      if (line.empty() || line[0] == '#') continue;
      // Only a space ends the keyword, not a tab. Without one the whole line is the word and the
      // rest is empty, as for "premium".
      const size_t sp = line.find(' ');
      const std::string word = line.substr(0, sp);
      const std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));
      if (word == "category") {
        category = rest;
        continue;
      }
      if (word == "preset") {
        if (category.empty()) Fail(where, "preset before any category");
        PresetRecipe p;
        p.category = category;
        p.key = rest;
        p.where = where;
        out.push_back(p);
        continue;
      }
      if (out.empty()) Fail(where, "line outside a preset");
      // The words that follow fill in the latest preset. The reference lasts for this line only,
      // since a later push_back may move the elements.
      PresetRecipe& p = out.back();
      if (word == "name") {
        p.name = rest;
      } else if (word == "keywords") {
        p.keywords = rest;
      } else if (word == "premium") {
        p.premium = true;
      } else if (word == "favorite") {
        p.favorite = true;
      } else if (word == "start") {
        std::istringstream s(rest);
        // A failed number read leaves start at 0, so the range check below also catches text that
        // is not a number.
        s >> p.start >> p.startSample;
        if (p.start < 1 || p.start > 8 || p.startSample.empty()) Fail(where, "start needs 1..8 and a sample");
      } else if (word == "effect") {
        std::istringstream s(rest);
        std::string kind;
        s >> kind;
        EffectRecipe e;
        e.line = int(i + 1);
        bool found = false;
        for (const KindName& k : kKinds)
          if (kind == k.name) {
            e.kind = k.kind;
            found = true;
          }
        if (!found) Fail(where, "unknown effect " + kind);
        std::string kv;
        // Pairs are split at white space, so a value cannot contain a space: a curve is written
        // 0:0,255:255 without gaps.
        while (s >> kv) {
          const size_t eq = kv.find('=');
          // Refusing an empty key here lets BuildEffect take the first letter of a key without
          // checking. Only the first = splits, so a value may hold more of them.
          if (eq == std::string::npos || eq == 0) Fail(where, "expected key=value, got " + kv);
          e.keys.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        }
        p.effects.push_back(e);
      } else {
        Fail(where, "unknown word " + word);
      }
    }
  }
  return out;
}

int ParseInt(const std::string& where, const std::string& v) {
  try {
    size_t n = 0;
    const int r = std::stoi(v, &n, 10);
    // stoi stops quietly at the first character that does not fit: "12a" gives 12 with n = 2, but
    // the size is 3. The throw goes to the handler below, which also takes empty and out-of-range
    // input, so all of them end in the same message.
    if (n != v.size()) throw std::invalid_argument(v);
    return r;
  } catch (const std::exception&) {
    Fail(where, "not a number: " + v);
  }
}

// "#RRGGBB" as a Windows colour value; anything else unchanged.
std::string ColourValue(const std::string& where, const std::string& v) {
  if (v.size() != 7 || v[0] != '#') return v;
  const unsigned long rgb = std::stoul(v.substr(1), nullptr, 16);
  if (rgb > 0xFFFFFF) Fail(where, "bad colour " + v);
  // Windows keeps red in the lowest byte and blue in the third, so the outer bytes swap and green
  // stays. #FF8000 becomes 0x0080FF, returned as the decimal text 33023.
  const unsigned long win = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return std::to_string(win);
}

// Resource paths are checked on disk with forward slashes but stored in the effects in Windows
// form.
std::string Backslashes(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::vector<std::pair<int, int>> ParsePoints(const std::string& where, const std::string& v) {
  std::vector<std::pair<int, int>> pts;
  std::stringstream s(v);
  std::string item;
  while (std::getline(s, item, ',')) {
    const size_t c = item.find(':');
    if (c == std::string::npos) Fail(where, "curve point needs x:y, got " + item);
    pts.emplace_back(ParseInt(where, item.substr(0, c)), ParseInt(where, item.substr(c + 1)));
  }
  // An empty value yields no points and fails here too. The upper limit is the number of slots a
  // curve has, which BuildEffect relies on to give each point its own slot.
  if (pts.size() < 2 || pts.size() > size_t(vx::kCurvePoints)) Fail(where, "curves need 2..17 points");
  return pts;
}

// Builds one effect of a recipe.  `root` is the output folder (the program
// folder of the generated tree).
std::unique_ptr<vx::TImageEffect> BuildEffect(const PresetRecipe& p, const EffectRecipe& r, const std::string& root) {
  const std::string where = p.where + " (effect line " + std::to_string(r.line) + ")";
  std::unique_ptr<vx::TImageEffect> e = vx::CreateEffect(r.kind);
  // The plain keys go through the effect's own reader, so their meaning is
  // exactly what a preset file gives them.
  vx::TProjectFile doc;
  vx::TElementDocXML* top = doc.AddElementXML("El0", nullptr);
  vx::TElementDocXML* el = doc.AddElementXML(e->ClassName(), top);
  // The settings sit in an element named after the effect's class, inside El0. LoadFromXML below
  // is handed El0, not this inner element.
  doc.WriteBoolean(el, "E", true);
  std::vector<std::pair<std::string, std::string>> special;
  for (const auto& [k, v] : r.keys) {
    if (k == "alpha") {
      doc.WriteString(el, "MasterAlpha", std::to_string(ParseInt(where, v)));
    } else if (k == "blend") {
      const int b = ParseInt(where, v);
      if (b < 0 || b > 42) Fail(where, "blend outside 0..42");
      doc.WriteString(el, "BlendingMode", std::to_string(b));
    } else if (k == "EffImage" || k == "MaskImage" || k == "F" || (r.kind == vx::eftCurvesEffect) ||
               (r.kind == vx::eftLevelsEffect)) {
      special.emplace_back(k, v);
    } else {
      // Numbers are not checked here; the text goes on as written, apart from colours in the
      // #RRGGBB form.
      doc.WriteString(el, k, ColourValue(where, v));
    }
  }
  e->LoadFromXML(doc, top);

  // Keys missing from the document read as zero curves and levels: start
  // both from their neutral state instead.
  if (r.kind == vx::eftCurvesEffect) {
    vx::TCurves& cv = static_cast<vx::TCurvesEffect*>(e.get())->Curves();
    vx::curves_init(cv);
    for (int ch = 0; ch < vx::kCurveChannels; ++ch) vx::curves_channel_reset(cv, ch);
  } else if (r.kind == vx::eftLevelsEffect) {
    // Channels the recipe leaves out keep this neutral state, so a recipe names only what it
    // changes.
    static_cast<vx::TLevelsEffect*>(e.get())->ActiveLevels().Clear();
  }
  // Checks that the file exists below root and returns its path relative to root, still with
  // forward slashes. Callers add root or turn the slashes as their effect needs.
  auto texture = [&](const std::string& folder, const std::string& file) {
    const std::string rel = "Data/Textures/" + folder + file;
    if (!std::filesystem::exists(root + rel)) Fail(where, "no texture " + rel);
    return rel;
  };
  for (const auto& [k, v] : special) {
    if (k == "F" && r.kind == vx::eftVignetteEffect) {
      const std::string rel = "Resources/Vignette/" + v + ".jpg";
      // Mask names are one character long, so F=3 means Resources/Vignette/3.jpg, and a longer
      // value fails before the disk is asked.
      if (v.size() != 1 || !std::filesystem::exists(root + rel)) Fail(where, "no vignette mask " + v);
      static_cast<vx::TVignetteEffect*>(e.get())->MaskFile = Backslashes(rel);
    } else if (k == "F" && r.kind == vx::eftOldPhotoEffect) {
      const std::string rel = "Resources/OldPhoto/" + v + ".jpg";
      if (v.size() != 1 || !std::filesystem::exists(root + rel)) Fail(where, "no old-photo mask " + v);
      static_cast<vx::TOldPhotoEffect*>(e.get())->MaskFile = Backslashes(rel);
    } else if (k == "EffImage" && r.kind == vx::eftNewCoolMaskEffect) {
      static_cast<vx::TNewCoolMaskEffect*>(e.get())->EffImage = Backslashes(texture("NewMask/", v));
    } else if (k == "EffImage" && r.kind == vx::eftToning_Effect) {
      static_cast<vx::TToning_Effect*>(e.get())->EffImage = Backslashes(texture("Toning/", v));
    } else if (k == "EffImage" && r.kind == vx::eftTexturize_Effect) {
      // The empty folder makes the recipe path start at Data/Textures itself, so it has to include
      // its subfolder.
      static_cast<vx::TTexturize_Effect*>(e.get())->EffImage = Backslashes(texture("", v));
    } else if (k == "EffImage" && r.kind == vx::eftNewCoolLight_Effect) {
      // Written as a file key: a path below the program folder is stored
      // relative to it.
      static_cast<vx::TNewCoolLight_Effect*>(e.get())->EffImage = root + texture("Sunlight/", v);
    } else if (k == "MaskImage" && r.kind == vx::eftPhotoNoise_Effect) {
      // A full path again, as for the light effect. Storing it relative to the program folder
      // depends on WritePresets having set that folder to root beforehand.
      static_cast<vx::TPhotoNoise_Effect*>(e.get())->MaskImage = root + texture("PhotoNoise/", v);
    } else if (r.kind == vx::eftCurvesEffect) {
      auto* c = static_cast<vx::TCurvesEffect*>(e.get());
      const std::string chans = "vrgb";
      const size_t ch = chans.find(k);
      // The length test is needed because find also matches longer pieces: "rg" would be found at
      // 1 and pass for the red channel.
      if (k.size() != 1 || ch == std::string::npos) Fail(where, "curves key " + k);
      vx::TCurves& cv = c->Curves();
      vx::curves_channel_reset(cv, int(ch));
      // -1 marks a slot as empty. The reset has just put default points in, and any left over
      // would bend the new curve.
      for (int i = 0; i < vx::kCurvePoints; ++i) cv.points[ch][i][0] = cv.points[ch][i][1] = -1;
      const auto pts = ParsePoints(where, v);
      // Points spread over the 17 slots in order, ends in the end slots.
      for (size_t i = 0; i < pts.size(); ++i) {
        // The first point lands in slot 0 and the last in slot 16. Three points take slots 0, 8
        // and 16; four take 0, 5, 10 and 16, rounded down. With at most 17 points the step is
        // never below one, so no two share a slot.
        const size_t slot = pts.size() == 1 ? 0 : i * size_t(vx::kCurvePoints - 1) / (pts.size() - 1);
        cv.points[ch][slot][0] = pts[i].first;
        cv.points[ch][slot][1] = pts[i].second;
      }
      // Has to follow the last point, as the curve is worked out from the slots.
      vx::curves_calculate_curve(cv, int(ch));
    } else if (r.kind == vx::eftLevelsEffect) {
      auto& l = static_cast<vx::TLevelsEffect*>(e.get())->ActiveLevels();
      const std::string chans = "vrgb";
      // The channel letter is required: "rgamma" splits into r and "gamma". A bare "gamma" would
      // be read as green plus "amma" and is refused.
      const size_t ch = chans.find(k.substr(0, 1));
      const std::string what = k.substr(1);
      if (ch == std::string::npos) Fail(where, "levels key " + k);
      if (what == "gamma") {
        l.InputGammaValues[ch] = std::stod(v);
      } else {
        const size_t comma = v.find(',');
        if (comma == std::string::npos) Fail(where, "levels range needs lo,hi");
        const int lo = ParseInt(where, v.substr(0, comma)), hi = ParseInt(where, v.substr(comma + 1));
        if (what == "in") {
          l.InputMinValues[ch] = lo;
          l.InputMaxValues[ch] = hi;
        } else if (what == "out") {
          l.OutputMinValues[ch] = lo;
          l.OutputMaxValues[ch] = hi;
        } else {
          Fail(where, "levels key " + k);
        }
      }
    } else {
      // Reached for an image or mask key on an effect that has no use for it, such as F on a blur.
      Fail(where, "key " + k + " does not belong to this effect");
    }
  }
  return e;
}

// The photo cut to the aspect of w x h and reduced to it: around the
// middle, and nearer the top of an upright photo (where a face is).
vx::TBitmap32 CoverResize(const vx::TBitmap32& src, int w, int h) {
  vx::TRect r = vx::FitRectToAspect(src.BoundsRect(), w, h);
  if (src.Height() > src.Width()) {
    // Moves the cut so that 3/10 of the spare rows lie above it instead of half. A 600 x 900 photo
    // cut for 180 x 120 keeps 600 x 400; centred it starts at row 250, the spare is 500 rows, so
    // the shift is 100 and it starts at row 150. Both edges move by the same amount, which keeps
    // the height.
    const int shift = r.Top - (src.Height() - r.Height()) * 3 / 10;
    r.Top -= shift;
    r.Bottom -= shift;
  }
  vx::TBitmap32 cut(r.Width(), r.Height());
  cut.Draw(0, 0, r, src);
  vx::TBitmap32 out;
  vx::ResizeBitmap32(&cut, &out, w, false, h);
  return out;
}

std::string EncodeUtf8Bom(const std::vector<std::string>& lines) {
  return vx::EncodeTextLines(lines, vx::TTextEncoding::Utf8, true);
}

}  // namespace

// Call it after WriteTextures and WriteSamples: BuildEffect refuses textures and masks that do not
// exist yet, and LoadSample reads the photographs from the same tree.
void WritePresets(const std::string& root, const std::string& recipes) {
  const std::vector<PresetRecipe> all = ReadRecipes(recipes);
  // Texture paths below the generated tree are stored relative to it.
  vx::SetProgramDirForTesting(root);
  std::set<std::string> keys;
  std::map<std::string, int> perCategory;
  std::vector<std::string> names, premium, favorites, keywords;
  premium.push_back("# Display names of the presets beyond the basic set: key=name.");
  // Nine places, so that previews 1 to 8 index directly and 0 stays empty. The pointers refer to
  // elements of "all", which must not change before the previews are done.
  std::vector<const PresetRecipe*> starts(9, nullptr);
  for (const PresetRecipe& p : all) {
    // The key serves as file name and as the left side of a key=name line, so path characters, the
    // dot, = and # would break one or the other.
    if (p.key.empty() || p.key.find_first_of("\\/.=# ") != std::string::npos) Fail(p.where, "bad preset key");
    // Unique across all categories, not just within one, because the name lists hold the key
    // without its category.
    if (!keys.insert(p.key).second) Fail(p.where, "preset " + p.key + " given twice");
    if (p.name.empty()) Fail(p.where, "preset without a name");
    if (p.effects.empty()) Fail(p.where, "preset without effects");
    vx::TEffectsManager stack;
    // The stack takes ownership of each effect and keeps the recipe's order.
    for (const EffectRecipe& r : p.effects) stack.AppendEffect(BuildEffect(p, r, root));
    const std::string file = root + "Data/Presets/" + p.category + "/" + p.key + ".eff";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    stack.SavePresetToFile(file);
    ++perCategory[p.category];
    (p.premium ? premium : names).push_back(p.key + "=" + p.name);
    // The two lists use different starting points. For Golden_Hour in "08 Landscape" this line is
    // \08 Landscape\Golden_Hour.eff, while the keyword entry starts with \Data\Presets.
    if (p.favorite) favorites.push_back("\\" + p.category + "\\" + p.key + ".eff");
    if (!p.keywords.empty()) keywords.push_back("\\Data\\Presets\\" + p.category + "\\" + p.key + ".eff=" + p.keywords);
    if (p.start) {
      if (starts[size_t(p.start)]) Fail(p.where, "start preview " + std::to_string(p.start) + " given twice");
      starts[size_t(p.start)] = &p;
    }
  }
  SaveBytes(root + "Data/Presets/Names.dat", EncodeUtf8Bom(names));
  SaveBytes(root + "Data/Presets/PremiumNames.dat", EncodeUtf8Bom(premium));
  SaveBytes(root + "Data/Presets/Favorites.dat", EncodeUtf8Bom(favorites));
  SaveBytes(root + "Data/Keywords.dat", EncodeUtf8Bom(keywords));

  // Start screen: eight previews, each a preset on a sample photo.
  std::vector<std::string> inf;
  // Keeps each loaded sample, so that previews sharing a photo load it only once.
  std::map<std::string, vx::TBitmap32> samples;
  for (int i = 1; i <= 8; ++i) {
    const PresetRecipe* p = starts[size_t(i)];
    // All eight previews must be claimed by some preset; a gap stops the run.
    if (!p) throw std::runtime_error("no preset for start preview " + std::to_string(i));
    inf.push_back(std::to_string(i) + "=<cat>" + p->category + "</cat><preset>" + p->key + ".eff</preset>");
    if (!samples.count(p->startSample)) samples[p->startSample] = LoadSample(root, p->startSample);
    vx::TBitmap32 photo = CoverResize(samples[p->startSample], 180, 120);
    vx::TRenderContext context;
    context.PreviewWidth = 800;
    vx::TEffectsManager stack;
    // Read back from the file just saved instead of reusing the built effects, so the preview
    // shows what the stored preset really gives.
    stack.LoadPresetFromFile(root + "Data/Presets/" + p->category + "/" + p->key + ".eff");
    vx::TBitmap32 image = photo;
    stack.OnPaint(image, context);
    // Makes the picture fully opaque before saving, whatever the effects left in the alpha
    // channel.
    image.ResetAlpha(255);
    char name[32];
    // The number matches the entry in inf.dat: preview 3 is prew_03.png.
    std::snprintf(name, sizeof name, "prew_%02d.png", i);
    Save(image, root + "Data/Images/Start/preview/" + name);
  }
  SaveBytes(root + "Data/Images/Start/inf.dat", EncodeUtf8Bom(inf));
  // Clears the program folder set at the top, which is shared state beyond this method.
  vx::SetProgramDirForTesting("");
}

void WriteFonts(const std::string& root, const std::vector<std::string>& fontDirs) {
  // Our file name -> the file of Debian's free font packages.
  const std::pair<const char*, const char*> table[] = {
      {"Font_1.ttf", "open-sans/OpenSans-Regular.ttf"},
      {"Font_2.ttf", "open-sans/OpenSans-Semibold.ttf"},
      {"Font_3.ttf", "open-sans/OpenSans-Light.ttf"},
      {"Font_4.ttf", "open-sans/OpenSans-Bold.ttf"},
      {"RobotoCondensed-Regular.ttf", "roboto/unhinted/RobotoCondensed-Regular.ttf"},
      {"RobotoCondensed-Bold.ttf", "roboto/unhinted/RobotoCondensed-Bold.ttf"},
      {"RobotoCondensed-Light.ttf", "roboto/unhinted/RobotoCondensed-Light.ttf"},
      {"Roboto-Bold.ttf", "roboto/unhinted/RobotoTTF/Roboto-Bold.ttf"},
      {"Roboto-Light.ttf", "roboto/unhinted/RobotoTTF/Roboto-Light.ttf"},
      {"Roboto-Medium.ttf", "roboto/unhinted/RobotoTTF/Roboto-Medium.ttf"},
  };
  for (const auto& [ours, theirs] : table) {
    std::string found;
    // The first folder that has the file wins, so the order of fontDirs sets the priority. An
    // empty list fails at the first font.
    for (const std::string& d : fontDirs)
      if (std::filesystem::exists(d + "/" + theirs)) {
        found = d + "/" + theirs;
        break;
      }
    if (found.empty())
      throw std::runtime_error(std::string("font ") + theirs +
                               " not found (install fonts-open-sans and fonts-roboto-unhinted)");
    // 64 << 20 is 67,108,864 bytes, or 64 MiB.
    SaveBytes(root + "Data/Fonts/" + ours, vx::ReadFileBytes(found, size_t(64) << 20));
  }
}

}  // namespace vxgen
