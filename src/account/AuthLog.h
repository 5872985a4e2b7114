#pragma once

#include "core/Log.h"

#include <QString>

namespace vantrel {

// The session's diagnostic lines, in the "auth" channel, the text as it stands.
inline void authInfo(const QString &text) { qCInfo(Log::auth()).noquote() << text; }
inline void authError(const QString &text) { qCCritical(Log::auth()).noquote() << text; }

} // namespace vantrel
