#pragma once
// The UDisks2 calls of the drive facility live in a module of their own (quillet-udisks.so,
// beside the windowed program), loaded the first time a volume is ejected or mounted again, so
// that QtDBus and the libraries it brings are loaded by no other command. The module holds
// these calls only, nothing with a state of the program's own.
#include <string>

namespace qplat::detail {

// Changed whenever SUDisksCalls changes: a module of another build is not used.
inline constexpr int kUDisksCallsVersion = 1;

struct SUDisksCalls {
  int version;
  // Unmounts the filesystem of a UDisks2 block object ("/org/freedesktop/UDisks2/block_devices/sdb1")
  // and, when powerOff, switches its drive off. A kDrive* code; message explains a failure.
  int (*eject)(const std::string& blockObject, bool powerOff, std::string& message);
  // Mounts the filesystem of a block object again; its mount point goes to root. A kDrive* code.
  int (*mount)(const std::string& blockObject, std::string& root, std::string& message);
};

}  // namespace qplat::detail

// The module's one entry point.
extern "C" const qplat::detail::SUDisksCalls* quillet_udisks_calls();
