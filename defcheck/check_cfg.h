// The check of a CFG file: what cfg2def fails on, and every entry that the
// DEF form it writes cannot carry back to def2cfg.
#pragma once

#include "block_io.h"

#include <string_view>

void CheckCfg(BlockReader& cfg, Place readPlace);
