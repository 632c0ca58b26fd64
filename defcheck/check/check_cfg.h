// The check of a CFG file: it is read entry by entry as cfg2def reads it,
// and every entry whose DEF lines def2cfg would not read back as they are
// is handed to the sink as a finding. Returns the whole entries read; a
// read that fails ends the check, cfg.Failure telling it.
#pragma once

#include "block_io.h"
#include "finding.h"

#include <cstdint>

uint64_t CheckCfg(BlockReader& cfg, ErrorAddress readPlace, const FindingSink& sink);
