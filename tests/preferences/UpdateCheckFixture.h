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
#include <chrono>
#include <memory>

namespace velmor::test {

// An update service on a version document served from loopback, with its own defaults,
// a clock the test sets and a browser that only records what it was asked to open.
struct UpdateCheckFixture {
    // The server runs in the test's own process, so on a busy machine its answer can take far
    // longer than a network's would: a check that should get an answer waits this long.
    static constexpr std::chrono::milliseconds answerTimeout = std::chrono::seconds(30);
    // For the cases of a server that hangs, where the time-out is what they test: short to keep
    // them quick, yet long enough for the answers that come before the hang in the same case.
    static constexpr std::chrono::milliseconds hangTimeout = std::chrono::seconds(3);

    // The time-out for a case whose server gives this answer.
    static std::chrono::milliseconds timeoutFor(const LoopbackHttpServer::Answer& answer) {
        return answer.silent ? hangTimeout : answerTimeout;
    }

    explicit UpdateCheckFixture(std::chrono::milliseconds timeout = answerTimeout) : http{network, timeout} {}

    QTemporaryDir dir;
    settings::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    QNetworkAccessManager network;
    http::HttpClient http;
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
