#pragma once
// Texts of the file panes: size and time formats, status-bar and tooltip lines,
// and the prompts of the copy, move, zip and unzip commands.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileTypes.h"

namespace panes {

// "1,234" from 1234.
std::string GroupThousands(std::uint64_t value);
// Size column: whole kilobytes rounded up, "%d KB" with thousands separators ("0 KB" for 0).
std::string SizeColumnText(std::uint64_t bytes);
// Status bar and tooltips: "%d bytes", "%.2f KB" or "%.2f MB" (separators before the point).
std::string SizeStatusText(std::uint64_t bytes);
// Local time "MM/DD/YYYY hh:mm".
std::string TimeText(qplat::FileTime t);

// How the file lists write sizes and times: the fixed forms above (FixedFormat), or the
// user's locale (panes/ui), as the user has chosen.
class IPaneFormat {
 public:
  virtual ~IPaneFormat() = default;
  virtual std::string ColumnSize(std::uint64_t bytes) const = 0;
  virtual std::string StatusSize(std::uint64_t bytes) const = 0;
  virtual std::string Time(qplat::FileTime t) const = 0;
};
const IPaneFormat& FixedFormat();

// What the status bar and the tooltip say about one item.
struct SItemInfo {
  std::string name;
  bool isFolder = false;
  std::uint64_t size = 0;
  qplat::FileTime modified = 0;
  qplat::FileTime created = 0;
};
std::string ItemsText(int count);          // "%d items"
std::string ItemsSelectedText(int count);  // "%d items selected"
std::string StatusDetails(const SItemInfo& item, const IPaneFormat& format = FixedFormat());
// Tooltip; the name line is only there when the name does not fit its column.
std::string TooltipText(const SItemInfo& item, bool nameFits, const IPaneFormat& format = FixedFormat());

// Label of the copy prompt: " Copy \n\"/folder/name\" to:" or, for several items,
// " Copy \n\"/folder/first... \" 3 files to:". verb is "Copy", "Move", "Zip" or "UnZip".
std::string TransferLabel(const std::string& verb, const std::string& folder, const std::vector<std::string>& names);
// Label of the folder tree's copy prompt: " Copy \n\"source\" to:".
std::string FolderTransferLabel(const std::string& verb, const std::string& source);

// The four archive paths offered by the zip commands, in the order offered.
std::vector<std::string> ZipProposals(const std::string& thisFolder, const std::string& otherFolder,
                                      const std::string& focusedName);
// The four target folders offered by the unzip commands.
std::vector<std::string> UnzipProposals(const std::string& thisFolder, const std::string& otherFolder,
                                        const std::string& archiveName);
// Which proposal is preselected for a zip command (hot-key index 13, 15 or 16) and item count.
int ZipPreselection(int hotIndex, int count);
// ... and for an unzip command (hot-key index 14, 17 or 18).
int UnzipPreselection(int hotIndex);
// True for a name ending in ".zip", any case.
bool IsZipName(const std::string& name);
// A target that holds '*' after its first character is cut back to its folder.
std::string CutWildcardTarget(const std::string& target);

}  // namespace panes
