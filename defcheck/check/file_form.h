// What a file is taken for by its name: a name ending in ".CFG" (any letter
// case) is a CFG file, any other a DEF file. defcheck and the page ask
// this one rule; --def and --cfg (the page's "Read as") force either.
#pragma once

#include "finding.h"

#include <string_view>

inline FileForm FormOfName(std::string_view name) {
    if (name.size() < 4) return FileForm::Def;
    std::string_view suffix = name.substr(name.size() - 4);
    bool cfg = suffix[0] == '.' && (suffix[1] | 0x20) == 'c' && (suffix[2] | 0x20) == 'f' && (suffix[3] | 0x20) == 'g';
    return cfg ? FileForm::Cfg : FileForm::Def;
}
