// SPDX-License-Identifier: MIT
// The language models of the search for hidden acrostics, loaded once for
// the whole program, and the way files are read with them.
#ifndef BUKVOPLET_APP_LANGUAGES_H
#define BUKVOPLET_APP_LANGUAGES_H

#include <QString>

#include <vector>

#include "bukvoplet/find.h"
#include "bukvoplet/read.h"

// The Russian and English models (bukvoplet::find::MappedLanguage), loaded
// the first time they are asked for, from any thread; empty, with `error`
// set, when one cannot be loaded.
std::vector<const bukvoplet::find::Language*> FindLanguages(QString* error);

// How the window reads a file: as `bukvoplet-cli find` does, Windows-1251
// and KOI8-R told apart by the Russian model where it loads.
bukvoplet::input::ReadOptions ReadingOptions();

#endif  // BUKVOPLET_APP_LANGUAGES_H
