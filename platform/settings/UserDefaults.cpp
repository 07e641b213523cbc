/*
 * Keeps the settings in memory and mirrors them to one file. The constructor reads the file once,
 * keeping readable values and unreadable raw values in separate maps; if any part is damaged, it
 * moves the file aside and writes back what it read. Getters answer from the maps. Each setter and
 * remove changes them and then calls save, which hands a snapshot of both maps to the coalescing
 * writer, whose thread runs writeFile. Once a damaged file cannot be moved aside, writable_ turns
 * false and save writes nothing more.
 */
#include "platform/settings/UserDefaults.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/files/OpenFile.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaultsFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace velmor::settings {

UserDefaults::UserDefaults(const QString& filePath, WrittenHandler written)
    : path_(filePath), written_(std::move(written)) {
    const QFileInfo file(path_);
    // A dangling link is not taken for a missing file: it goes on to the read, so a failed read
    // becomes a fault instead of an empty store.
    if (!file.exists() && !file.isSymLink())
        return;
    QString fault;
    const std::optional<QByteArray> bytes = files::readWholeFile(path_, settingsFileLimit, &fault);
    UserDefaultsFile::Content content;
    if (bytes)
        content = UserDefaultsFile::decode(*bytes);
    else
        content.faults.append(fault);
    values_ = std::move(content.values);
    unreadable_ = std::move(content.unreadable);
    if (content.faults.isEmpty())
        return;
    // Nothing is written yet, so the copy is the file as it was read.
    if (files::moveAsideDamaged(path_, content.faults.join(u"; "_s)).isEmpty()) {
        writable_ = false;
        logLine(u"⚠️ Settings changes are kept in memory only in this run: "_s + path_ +
                u" is damaged and could not be moved aside"_s);
        return;
    }
    // Writes back the readable values and the unreadable raw values together, so the new file
    // replaces the damaged one at once.
    save();
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + u"/.config"_s;
    return QDir::cleanPath(base) + u"/Halvorn.Pelbrook.Mac/Halvorn.Pelbrook.Mac.json"_s;
}

QString UserDefaults::filePath() const {
    return path_;
}

bool UserDefaults::contains(const QString& key) const {
    return values_.contains(key) || unreadable_.contains(key);
}

bool UserDefaults::isUnreadable(const QString& key) const {
    return unreadable_.contains(key);
}

template <typename T> std::optional<T> UserDefaults::typed(const QString& key, QMetaType::Type type) const {
    const auto it = values_.constFind(key);
    // A value of another kind gives nothing rather than a conversion: an integer read with
    // string() is absent.
    if (it == values_.constEnd() || it->metaType().id() != type)
        return std::nullopt;
    return it->value<T>();
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    return typed<QString>(key, QMetaType::QString);
}
std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
    return typed<QStringList>(key, QMetaType::QStringList);
}
std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    return typed<QByteArray>(key, QMetaType::QByteArray);
}
std::optional<QDateTime> UserDefaults::date(const QString& key) const {
    return typed<QDateTime>(key, QMetaType::QDateTime);
}
std::optional<bool> UserDefaults::boolean(const QString& key) const {
    return typed<bool>(key, QMetaType::Bool);
}
std::optional<qint64> UserDefaults::integer(const QString& key) const {
    return typed<qint64>(key, QMetaType::LongLong);
}
std::optional<double> UserDefaults::number(const QString& key) const {
    return typed<double>(key, QMetaType::Double);
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    // The new value replaces the unreadable one, so only it is encoded, and contains() stays true.
    unreadable_.remove(key);
    values_.insert(key, value);
    save();
}

void UserDefaults::setString(const QString& key, const QString& value) {
    set(key, value);
}
void UserDefaults::setStringArray(const QString& key, const QStringList& value) {
    set(key, value);
}
void UserDefaults::setData(const QString& key, const QByteArray& value) {
    set(key, value);
}
void UserDefaults::setDate(const QString& key, const QDateTime& value) {
    set(key, value);
}
void UserDefaults::setBoolean(const QString& key, bool value) {
    set(key, value);
}
void UserDefaults::setInteger(const QString& key, qint64 value) {
    set(key, QVariant::fromValue<qint64>(value));
}
void UserDefaults::setNumber(const QString& key, double value) {
    set(key, value);
}

void UserDefaults::remove(const QString& key) {
    values_.remove(key);
    unreadable_.remove(key);
    save();
}

bool UserDefaults::keepDamagedCopy(const QString& reason) {
    if (!writable_)
        return false;
    // The flush comes first so that the copy holds every change asked for so far.
    writer_.flush();
    // Failure counts only when the move gave nothing and the file still exists; with no file there
    // is nothing to keep, and writing goes on.
    if (files::moveAsideDamaged(path_, reason).isEmpty() && QFileInfo::exists(path_)) {
        writable_ = false;
        writer_.discardWaiting(); // a failed write still waiting would save over it
        return false;
    }
    save();
    return true;
}

void UserDefaults::retryFailedWrite() {
    writer_.writeSoon(path_);
}

void UserDefaults::waitForPendingWrites() {
    writer_.flush();
}

void UserDefaults::save() {
    if (!writable_)
        return;
    // The maps share their contents with the store's until it changes them; a later change
    // replaces this write while it still waits.
    writer_.write(
        path_,
        [this, values = values_, unreadable = unreadable_](const files::CoalescingWriter::Attempt& attempt) {
            return writeFile(values, unreadable, attempt.lastFailed);
        },
        files::CoalescingWriter::Durability::onDisk);
}

bool UserDefaults::writeFile(const QMap<QString, QVariant>& values,
                             const QMap<QString, QJsonValue>& unreadable, bool lastFailed) {
    // The folder is made before each write, so a removed settings folder comes back with the next
    // write.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const files::WriteResult written =
        files::writeFileAtomically(path_, UserDefaultsFile::encode(values, unreadable));
    // Logged only for the first of consecutive failures; failures_ hears of every attempt,
    // successful or not.
    if (!written && !lastFailed)
        logLine(u"❌ Failed to save the settings: "_s + written.error + u" ("_s + path_ + u')');
    failures_.report(path_, written);
    if (written_)
        written_();
    return written.ok;
}

} // namespace velmor::settings
