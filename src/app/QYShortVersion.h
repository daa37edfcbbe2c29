#pragma once

#include <QString>

// The program's short version string from its information list, or "未知"
// when it has none (or no information list is installed).
QString QYShortVersion();
