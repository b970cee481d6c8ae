#include "app/boxes_shown.h"

#include "app/process_values.h"
#include "platform/platform.h"

bool boxesShown() { return silent == 0 && platform::windowStationVisible(); }
