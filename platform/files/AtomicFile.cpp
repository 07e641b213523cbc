#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace velmor::files {

WriteResult writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& produce) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    if (!produce(file)) {
        file.cancelWriting();
        return {false, file.error() != QFileDevice::NoError ? file.errorString() : u"Write abandoned"_s};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

WriteResult writeFileAtomically(const QString& path, const QByteArray& bytes) {
    return writeFileAtomically(path,
                               [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace velmor::files
