#pragma once

#include "platform/errors/DomainError.h"
#include "platform/http/HttpClient.h"
#include "sources/MusicKitTokenProvider.h"
#include "sources/SpotifyClientCredentials.h"
#include "sources/SpotifyImportTokenStore.h"
#include "tests/sources/support/MusicStandIn.h"
#include "tests/support/RunTask.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <exception>
#include <gtest/gtest.h>
#include <optional>

namespace velmor::test {

// A test clock the token stores read.
struct TestClock {
    QDateTime now = QDateTime(QDate(2026, 6, 20), QTime(18, 0), Qt::UTC);
    TokenClock reader() {
        return [this] { return now; };
    }
};

// One answer of the stand-in's script (see devstack/music/server.js).
QJsonObject rule(const QString& path, QJsonObject answer, const QString& queryContains = {});

// A way a later page fails before any track was loaded, and what the read of the service
// named ("Spotify") then fails with: the transport's text or the reader's own.
struct FailureBeforeAnyTrack {
    const char* what;
    QJsonObject answer;
    QString shown;
};
QList<FailureBeforeAnyTrack> failuresBeforeAnyTrack(const QString& service);

// The readers' collaborators of one test, all on the test's part of the stand-in: the
// URL-loading client, the music token provider and the Spotify grant with its store, on a
// test clock, with the stack's test credentials.
class LiveSources : public testing::Test {
protected:
    LiveSources();

    // The exception a task ended with, as the DomainError it must be.
    template <typename Task> std::optional<DomainError> failureOf(Task task);

    MusicStandIn standIn;
    QNetworkAccessManager network;
    http::HttpClient http{network};
    TestClock clock;
    MusicKitTokenProvider musicTokens;
    SpotifyImportTokenStore spotifyStore;
    std::optional<SpotifyAppCredentials> credentials;
    SpotifyClientCredentials spotifyGrant;
};

} // namespace velmor::test

template <typename Task> std::optional<velmor::DomainError> velmor::test::LiveSources::failureOf(Task task) {
    try {
        run(std::move(task));
    } catch (const DomainError& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not a DomainError: " << error.what();
    }
    return std::nullopt;
}
