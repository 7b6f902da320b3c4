#pragma once
// The user's folders: data folder, home, XDG user folders, configuration root.
#include <string>
#include <vector>

namespace qplat {

enum class SpecialFolder {
  Home,
  Desktop,
  Documents,  // "My Documents"
  Music,
  Pictures,
  Videos,
  Downloads,
  Templates,
  PublicShare,
  ConfigHome,  // $XDG_CONFIG_HOME, default ~/.config
  DataHome,    // $XDG_DATA_HOME, default ~/.local/share
  CacheHome,
  Temp,
};

// Path of a special folder without a trailing separator; empty when it cannot be had.
std::string GetSpecialFolder(SpecialFolder which);
// $XDG_DATA_HOME/Quillet, created on first use; empty when it cannot be created.
std::string DataFolder();

}  // namespace qplat
