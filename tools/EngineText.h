// The engine's text (the platform's own bytes on POSIX, UTF-8 on Windows) as Qt text and back.
// Both ways are lossless: bytes that are not UTF-8 travel as lone surrogates (platform/Text.h),
// so a path shown in the window and handed back names the same file. The one header of tools/
// that needs Qt: for the layers that show text (desktop/, ui/, app/); the Qt-free ones never
// include it.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/Text.h"

inline QString fromEngineText(std::string_view text)
{
    return QString::fromStdU16String(platform::toUtf16(text));
}

inline std::string toEngineText(const QString& text) { return platform::fromUtf16(text.toStdU16String()); }
