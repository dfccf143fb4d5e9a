#pragma once

#include "failure.h"

// The run names the frame it was encoding.
inline Failure CodecFailure(const char* codec, const char* why) {
    return Failure(QStringLiteral("%1: %2").arg(QLatin1String(codec), QString::fromUtf8(why)));
}
