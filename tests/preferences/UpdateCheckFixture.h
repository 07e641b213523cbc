#pragma once

#include "platform/http/HttpClient.h"
#include "platform/settings/UserDefaults.h"
#include "preferences/AppUpdateService.h"
#include "tests/preferences/fixtures/LoopbackHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace velmor::test {

// An update service on a version document served from loopback, with its own defaults,
// a clock the test sets and a browser that only records what it was asked to open.
struct UpdateCheckFixture {
    QTemporaryDir dir;
    settings::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    QNetworkAccessManager network;
    // A short time-out: a server that hangs fails the check quickly.
    http::HttpClient http{network, std::chrono::milliseconds(300)};
    LoopbackHttpServer server;
    QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QUrl> opened;

    std::unique_ptr<AppUpdateService> makeService(std::optional<QString> running = QStringLiteral("1.4.0")) {
        AppUpdateService::Settings settings;
        settings.versionURL = server.url(QStringLiteral("/version.json")).toString();
        settings.shortVersionString = std::move(running);
        return std::make_unique<AppUpdateService>(
            settings, AppUpdateService::Services{defaults, http, [this] { return now; },
                                                 [this](const QUrl& url) {
                                                     opened.append(url);
                                                     return true;
                                                 }});
    }

    // A well-formed document offering the version.
    static QJsonObject document(const QString& latest,
                                const QString& download = QStringLiteral("https://example.test/download")) {
        return QJsonObject{{QStringLiteral("latestVersion"), latest},
                           {QStringLiteral("downloadURL"), download},
                           {QStringLiteral("releaseNotes"), QStringLiteral("Faster matching.")},
                           {QStringLiteral("minimumVersion"), QStringLiteral("1.0.0")},
                           {QStringLiteral("releaseDate"), QStringLiteral("2025-05-01")}};
    }
    void serve(const QJsonObject& body) {
        server.setAnswer({200, QJsonDocument(body).toJson(QJsonDocument::Compact)});
    }
};

} // namespace velmor::test
