#pragma once
// A small exFAT volume (loop image mounted with exfat-fuse), the nearest thing to a USB
// drive here: case-insensitive names, coarse times. Tests skip when it cannot be had.
#include "support/LoopVolume.h"

namespace qtest {

class ExfatVolume : public LoopVolume {
 public:
  ExfatVolume() : LoopVolume(Kind::Exfat) {}
};

}  // namespace qtest
