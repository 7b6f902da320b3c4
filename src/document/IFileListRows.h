#pragma once
// The little a pane history needs to know about a file list's rows.
#include <string>

class IFileListRows {
 public:
  virtual ~IFileListRows() = default;
  virtual int RowCount() const = 0;
  virtual bool IsRowSelected(int row) const = 0;
  virtual bool IsRowFocused(int row) const = 0;
  virtual std::string RowName(int row) const = 0;  // text of the first column
};
