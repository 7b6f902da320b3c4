#pragma once
// Dialog 237: picks a folder (for the marked-folder list) among the removable drives, the
// recent destinations and the folder tree.
#include "copyengine/ui/CDiaDestination.h"

class COpenRestorefile : public CDiaDestination {
  Q_OBJECT
 public:
  explicit COpenRestorefile(CKORDEXDoc* doc, QWidget* parent = nullptr);
};
