#include "platform/files/AtomicFile.h"

#include <QFile>
#include <fcntl.h>

using namespace Qt::StringLiterals;

namespace velmor::files {

namespace {

// Left to the kernel, gigabytes of written text would stay in memory until the commit
// waits for the disk to take all of it.
constexpr qint64 handToDiskEvery = 16 << 20;

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path) : file_(path) {
    file_.open(QIODevice::WriteOnly);
}

bool AtomicFileWriter::write(QByteArrayView bytes) {
    if (!file_.isOpen() || file_.write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    written_ += bytes.size();
    if (written_ - handedToDisk_ >= handToDiskEvery && file_.flush()) {
        // Starts the disk's work without waiting for it; the commit still waits for all.
        ::sync_file_range(file_.handle(), handedToDisk_, written_ - handedToDisk_, SYNC_FILE_RANGE_WRITE);
        handedToDisk_ = written_;
    }
    return true;
}

WriteResult AtomicFileWriter::commit() {
    if (!file_.isOpen())
        return {false, file_.errorString()};
    if (!file_.commit())
        return {false, file_.errorString()};
    return {true, {}};
}

WriteResult writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& produce) {
    AtomicFileWriter writer(path);
    if (!writer.device().isOpen())
        return {false, writer.device().errorString()};
    if (!produce(writer.device()))
        return {false, writer.device().error() != QFileDevice::NoError ? writer.device().errorString()
                                                                       : u"Write abandoned"_s};
    return writer.commit();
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
