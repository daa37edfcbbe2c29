#pragma once

#include "base/LYError.h"
#include "catalog/LYWindowItem.h"

#include <optional>

// Whether a record, perhaps seconds old, still names the window it named.
// The program's own window: still one of its switchable windows, shown or
// minimized, under the same number (else error 11). Another application's:
// error 10 for a missing or protected reference, 11 when its process is gone,
// changed its bundle or was relaunched (launch time more than 0.01 s off),
// 12 when its element now belongs to another process. Main thread.
std::optional<LYError> LYValidateWindowItem(const LYWindowItem &item);
