/*
 * Registers the core classes with the library and owns the global language object. Each
 * registration step has its own flag, so start-up code may call the steps singly, all together
 * through RegisterNoxCoreClasses, or both, without registering a class twice. The language object
 * is separate from this: registering its class does not create it.
 */
#include "nox/NoxCore.h"

#include "nox/NoxIni.h"
#include "nox/NoxObjectEx.h"
#include "nox/NoxPacked.h"

namespace nox {

void RegisterNoxPackedClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxPacked::StaticClass());
  RegisterNoxClass(TNoxPackedBlock::StaticClass());
  RegisterNoxClass(TNoxPackedBlockFile::StaticClass());
}

void RegisterNoxObjectExClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxObject2::StaticClass());
  RegisterNoxClass(TNoxObject3::StaticClass());
  RegisterNoxClass(TNoxObjectList2::StaticClass());
}

void RegisterNoxObjectClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // Kept behind the flag, so that a repeated call does not set the counter back while objects are
  // already numbered.
  SetNoxInstanceCounter(0);
  RegisterNoxClass(TNoxObject::StaticClass());
  RegisterNoxClass(TNoxObjectList::StaticClass());
}

void RegisterNoxIniClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxIniKey::StaticClass());
  RegisterNoxClass(TNoxIniSection::StaticClass());
  RegisterNoxClass(TNoxIni::StaticClass());
}

void RegisterNoxLangClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxLang::StaticClass());
}

namespace {
TNoxLang* gLanguage = nullptr;
}

void CreateNoxLanguage() {
  if (gLanguage) return;
  gLanguage = Create<TNoxLang>(nullptr);
  RegisterNoxLangClasses();
}

// The object has no owner that would free it, so this must be called. The pointer is cleared
// afterwards, which makes a second call do nothing.
void FreeNoxLanguage() {
  if (gLanguage) gLanguage->Free();
  gLanguage = nullptr;
}

TNoxLang* NoxLanguage() { return gLanguage; }

void RegisterNoxCoreClasses() {
  RegisterNoxPackedClasses();
  RegisterNoxObjectExClasses();
  RegisterNoxObjectClasses();
  RegisterNoxIniClasses();
  RegisterNoxLangClasses();
}

}  // namespace nox
