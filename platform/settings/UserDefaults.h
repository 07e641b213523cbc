#pragma once

#include "platform/files/CoalescingWriter.h"
#include "platform/files/WriteFailures.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>

namespace velmor::settings {

// No settings file the program writes comes near this: it holds the DJ's folders with their
// bookmarks and the saved choices of every event (some 400 bytes each), so this is over half
// a million choices. A larger file is none of the program's (a sparse or runaway file) and
// is not read.
inline constexpr qint64 settingsFileLimit = qint64(256) << 20;

// The user defaults: a store under the bundle identifier "Halvorn.Pelbrook.Mac" whose
// values keep their kinds (text, list of texts, bytes, date, boolean, integer, number), so
// a one-element list reads back as a list and bytes never turn into text. Each typed
// getter gives nothing when the key is missing or holds another kind. Main-thread use.
//
// Reads answer from memory. Every change takes effect there at once and hands the whole
// file's write to a writer's thread of the store's own (files/CoalescingWriter.h): the
// caller never waits for the disk, whatever else the disk is busy with, and changes made
// while a write runs collapse into one write of the newest values. Each write replaces the
// file atomically and is on the disk, name included, before the next begins. A write that
// fails (a full disk) waits and is tried again with the next change and on its own every
// `files::failedWriteRetry`, logged once until one succeeds; writeFailures() tells whether
// the file cannot be written at the moment, and why. Destroying the store writes what still
// waits, a failed write once more.
//
// The file is read once, key by key (UserDefaultsFile). When any of it does not read, the
// file is moved aside as it was and what could be read is written back at once; a key
// whose value could not be read stays present (contains() is true), so it is never taken
// for a first run. When the damaged file cannot be moved aside, nothing is written over it
// in this run.
class UserDefaults {
public:
    // Told of each write of the file once it is done, on the writer's thread (tests).
    using WrittenHandler = std::function<void()>;

    // A store in the given file: the program's composition root makes the one in
    // standardFilePath(), tests a temporary one.
    explicit UserDefaults(const QString& filePath, WrittenHandler written = {});
    ~UserDefaults(); // writes what waits
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // $XDG_CONFIG_HOME/Halvorn.Pelbrook.Mac/Halvorn.Pelbrook.Mac.json ($HOME/.config when
    // XDG_CONFIG_HOME is unset or not absolute), worked out when called.
    static QString standardFilePath();

    QString filePath() const;
    // True for a key with a value, readable or not.
    bool contains(const QString& key) const;
    // A key present whose value could not be read.
    bool isUnreadable(const QString& key) const;

    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringArray(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setStringArray(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);
    void setBoolean(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setNumber(const QString& key, double value);
    void remove(const QString& key);

    // For a reader that finds damage inside a value it owns (an element of a stored array):
    // moves the file aside as it is now and writes it again, before the reader saves over
    // the value. False when no copy could be made: the reader must then not save, and the
    // store writes nothing more in this run. The writes asked for before it are done first,
    // so the copy is the file as the store holds it: the one wait for the disk a caller can
    // meet, and only where damage was found.
    bool keepDamagedCopy(const QString& reason);

    // A write that failed and still waits is tried again now (the screen that made the
    // change closes), without waiting for the next change.
    void retryFailedWrite();

    // Blocks until every change made so far is in the file (tests).
    void waitForPendingWrites();

    // Whether the file cannot be written at the moment (its path is the file's name there).
    const files::WriteFailures& writeFailures() const { return failures_; }

private:
    template <typename T> std::optional<T> typed(const QString& key, QMetaType::Type type) const;
    void set(const QString& key, const QVariant& value);
    // Hands the file's write, with the values as they are now, to the writer's thread.
    void save();
    // On the writer's thread; false when the file could not be written. A failure is logged
    // unless the last write failed too.
    bool writeFile(const QMap<QString, QVariant>& values, const QMap<QString, QJsonValue>& unreadable,
                   bool lastFailed);

    const QString path_;
    const WrittenHandler written_;
    QMap<QString, QVariant> values_;
    QMap<QString, QJsonValue> unreadable_;
    bool writable_ = true;
    files::WriteFailures failures_;
    // No spacing: a change goes to the disk as soon as the write before it is done. Declared
    // last: destroyed first, writing what waits while the rest still exists.
    files::CoalescingWriter writer_{std::chrono::milliseconds(0), files::failedWriteRetry};
};

} // namespace velmor::settings
