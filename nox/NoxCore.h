// Class registration of the core units, in their start-up order:
//   container (TNoxPacked, TNoxPackedBlock, TNoxPackedBlockFile),
//   object layers (TNoxObject2, TNoxObject3, TNoxObjectList2; the layers 4
//   to 6 are not registered), objects (instance counter back to 0;
//   TNoxObject, TNoxObjectList), ini (TNoxIniKey, TNoxIniSection, TNoxIni),
//   language (TNoxLang).
// The library's start-up calls these at the places of their units; each
// registers once however often it is called.
#pragma once

namespace nox {

void RegisterNoxPackedClasses();
void RegisterNoxObjectExClasses();
void RegisterNoxObjectClasses();  // also resets the instance counter
void RegisterNoxIniClasses();
void RegisterNoxLangClasses();

// All of the above in order.
void RegisterNoxCoreClasses();

class TNoxLang;
// The language unit's start-up step: the global language object, created
// without owner and reading no file; then its class is registered.  Once
// only.  FreeNoxLanguage is its finalization.
void CreateNoxLanguage();
void FreeNoxLanguage();
// The global language object; nullptr outside start-up and finalization.
TNoxLang* NoxLanguage();

}  // namespace nox
