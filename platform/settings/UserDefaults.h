#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace velmor::settings {

// The user defaults: a QSettings store under the bundle identifier "Halvorn.Pelbrook.Mac"
// whose values keep their kinds (text, list of texts, bytes, date, boolean, integer,
// number), so a one-element list reads back as a list and bytes never turn into text.
// Each typed getter gives nothing when the key is missing or holds another kind. Every
// setter writes the file at once. Main-thread use.
class UserDefaults {
public:
    // A store in the given file (tests use a temporary one).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide standard store, created on first use in standardFilePath().
    static UserDefaults& standard();
    // $XDG_CONFIG_HOME/Halvorn.Pelbrook.Mac/Halvorn.Pelbrook.Mac.json ($HOME/.config when
    // XDG_CONFIG_HOME is unset or not absolute), worked out when called.
    static QString standardFilePath();

    QString filePath() const;
    bool contains(const QString& key) const;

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

private:
    void set(const QString& key, const QVariant& value);
    std::unique_ptr<QSettings> settings_;
};

} // namespace velmor::settings
