#pragma once

#include <QIcon>

inline constexpr int ConsoleIconId = 128;

// Icon 128, the console's picture, in 16, 32 and 48 pixels.
QIcon ConsoleIcon();
