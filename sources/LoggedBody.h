#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmor {

// An answer's body as a log line may show it: nothing when it is not valid UTF-8; else
// its text, except that in a JSON object the values of the secret keys (a token an odd
// status still carried) are replaced by "<redacted>".
std::optional<QString> bodyForLog(QByteArrayView body, const QStringList& secretKeys = {});

} // namespace velmor
