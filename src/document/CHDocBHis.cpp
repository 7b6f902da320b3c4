#include "document/CHDocBHis.h"

bool CHDocBHis::Load() { return false; }
bool CHDocBHis::Save() { return true; }
