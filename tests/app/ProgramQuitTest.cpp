// The program's end, the program run as a process of its own (offscreen, on the test stack,
// in a home of its own, signed in through a keychain of its own), with a stand-in for the DJ
// at its window (tests/app/driven): a termination signal ends it the way File ▸ Quit does,
// and quitting either way keeps a sign-in still on its way to the keychain and a saved
// choice still on its way to the settings file, or one whose write failed.
#include "library/MusicLibraryCache.h"
#include "platform/auth/KeychainSessionStore.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/DevStack.h"
#include "tests/support/RefusingFolder.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/WaitUntil.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/UserDefaultsActor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

const QString terminatingLine = u"👋 Velmor DJ Host terminating"_s;
const QString keychainLateLine =
    u"⚠️ The keychain did not take the sign-in in time: it is asked for again at the next start"_s;

QString uniqueId(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Where the program keeps its sign-in, as it names it.
std::unique_ptr<auth::KeychainSessionStore> programKeychain() {
    return std::make_unique<auth::KeychainSessionStore>(u"Halvorn.Pelbrook.Mac"_s,
                                                        u"session."_s + devstack::projectId());
}

// What a DJ who signed in with an Apple ID last time starts with: a home of its own (for
// the program started from it too), the test's keychain holding that sign-in, and the
// program's configuration for the test stack.
struct SignedInProfile {
    SignedInProfile() {
        AuthFixture signIn(programKeychain());
        uid = run(signIn.auth->signIn({devstack::unsignedAppleIdToken(uniqueId(u"quit-"_s), {}), {}})).uid;
    }

    // The keychain entry's user, as the next start would take it up.
    QString keptUid() {
        const std::optional<QByteArray> kept = run(programKeychain()->load());
        return kept ? QJsonDocument::fromJson(*kept).object().value(u"uid"_s).toString() : QString();
    }

    TestHome home;
    QString config = writeStackConfigFile(home.path());
    QString uid;
};

// The program with the stand-in following `script`; its output is read as it comes.
class DrivenProgram {
public:
    explicit DrivenProgram(const SignedInProfile& profile, const QString& script) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VELMOR_CONFIG"_s, profile.config);
        environment.insert(u"VELMOR_DJ_STANDIN"_s, script);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, &process_,
                         [this] { output_ += QString::fromUtf8(process_.readAll()); });
        process_.start(QStringLiteral(VELMOR_DRIVEN_PROGRAM), QStringList{});
    }
    ~DrivenProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The rest of the first output line that begins with `start`; empty when none came.
    QString waitForLineStarting(const QString& start) {
        QString rest;
        waitForLine([&](const QString& line) {
            if (!line.startsWith(start))
                return false;
            rest = line.mid(start.size());
            return true;
        });
        return rest;
    }
    // Whether the line came before the program ended.
    bool waitForLine(const QString& expected) {
        return waitForLine([&](const QString& line) { return line == expected; });
    }

    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // A line on the program's standard input, the stand-in's cue.
    void cue() { process_.write("go\n"); }

    // True when the program ended by itself with exit code 0.
    bool endsCleanly() { return endsWithCode(0); }
    // True when the program ended by itself with that exit code.
    bool endsWithCode(int code) {
        waitUntil([this] { return process_.state() == QProcess::NotRunning; }, std::chrono::seconds(60));
        return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == code;
    }
    QString exitText() const {
        return process_.exitStatus() == QProcess::CrashExit ? u"ended by a signal"_s
                                                            : u"exit code %1"_s.arg(process_.exitCode());
    }

    const QString& output() const { return output_; }

private:
    bool waitForLine(const std::function<bool(const QString&)>& matches) {
        const auto seen = [&] {
            const QStringList lines = output_.split(u'\n');
            return std::any_of(lines.begin(), lines.end(), matches);
        };
        waitUntil([&] { return seen() || process_.state() == QProcess::NotRunning; },
                  std::chrono::seconds(60));
        return seen();
    }

    QProcess process_;
    QString output_;
};

// A guest's request, written into the event as the database's owner.
void addRequest(const QString& eventId, const QString& requestId, const QString& title) {
    devstack::writeDocument(u"events/"_s + eventId + u"/requests/"_s + requestId,
                            {{u"title"_s, QJsonObject{{u"stringValue"_s, title}}},
                             {u"artist"_s, QJsonObject{{u"stringValue"_s, u"The Closers"_s}}},
                             {u"score"_s, QJsonObject{{u"integerValue"_s, u"3"_s}}}});
}

// The DJ's library as a completed scan left it: a studio and a live take of each title, by
// the artist of addRequest.
void writeLibrary(const QStringList& titles) {
    MusicLibraryCache library{QDir::homePath() + u"/Music"_s, QDateTime::currentDateTimeUtc(), 0, {}};
    for (const QString& title : titles) {
        for (const QString& take : QStringList{title, title + u" (Live)"_s}) {
            MusicLibraryFile file;
            file.filePath = library.libraryPath + u"/The Closers - "_s + take + u".mp3"_s;
            file.id = MusicLibraryFile::makeId(file.filePath);
            file.fileName = QFileInfo(file.filePath).fileName();
            file.title = take;
            file.artist = u"The Closers"_s;
            file.fileSize = 1000;
            file.lastModified = library.lastScanned;
            library.files.append(file);
        }
    }
    library.totalFiles = library.files.size();
    const QString path = files::ensureApplicationFolder() + u"/MusicLibraryCache.json"_s;
    ASSERT_TRUE(files::writeFileAtomically(path, encodeMusicLibraryCache(library).value_or(QByteArray())));
}

} // namespace

// A logout, kill or Ctrl+C while an event is open and its newest matches still wait for
// their write: the program ends as File ▸ Quit ends it, with exit code 0, the terminating
// line and the event's match-cache file holding those matches. So does the end of the
// desktop session, which stops its processes with SIGTERM and at once SIGHUP.
TEST(ProgramQuit, TerminationSignalEndsItTheWayQuitDoes) {
    // One keychain for every case: the process's D-Bus connection is not made twice.
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isReady());
    const std::pair<std::vector<int>, const char*> cases[] = {{{SIGTERM}, "SIGTERM"},
                                                              {{SIGINT}, "SIGINT"},
                                                              {{SIGHUP}, "SIGHUP"},
                                                              {{SIGTERM, SIGHUP}, "SIGTERM, then SIGHUP"}};
    for (const auto& [numbers, name] : cases) {
        SCOPED_TRACE(name);
        SignedInProfile profile;
        ASSERT_FALSE(profile.uid.isEmpty()) << "signed in through the keychain";
        DrivenProgram program(profile, u"open-event"_s);
        const QString eventId = program.waitForLineStarting(u"🧪 opened event "_s);
        ASSERT_FALSE(eventId.isEmpty()) << program.output().toStdString();
        // The empty queue's matches are written at once; the ones after a guest's request
        // come within the writes' spacing, so they wait.
        const QString matchCache =
            QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                .filePath(u"Halvorn.Pelbrook.Mac/MatchCache/"_s + eventId + u".json"_s);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(matchCache); }));
        const QString requestId = uniqueId(u"request-"_s);
        addRequest(eventId, requestId, u"Closing Time"_s);
        ASSERT_TRUE(program.waitForLine(u"🧪 match cache of "_s + eventId + u": "_s + requestId))
            << program.output().toStdString();

        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the session's gap
            program.signal(numbers[i]);
        }
        EXPECT_TRUE(program.endsCleanly()) << program.exitText().toStdString();
        EXPECT_TRUE(program.output().contains(terminatingLine)) << program.output().toStdString();
        QFile file(matchCache);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<MatchCacheActor::Entry> written =
            MatchCacheActor::decodeCacheFile(file.readAll());
        ASSERT_TRUE(written);
        EXPECT_EQ(
            QStringList(written->requestIds.begin(), written->requestIds.end()).join(u',').toStdString(),
            requestId.toStdString());
        ASSERT_EQ(written->matches.size(), 1);
        EXPECT_EQ(written->matches.first().request.title.toStdString(), "Closing Time");
    }
}

// A sign-in made just before quitting, by File ▸ Quit or by a signal, is still on its way to
// the keychain; the program waits for it, so the next start finds the DJ signed in.
TEST(ProgramQuit, KeepsASignInStillOnItsWayToTheKeychain) {
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isReady());
    for (const QString& script : {u"sign-in-anew:menu"_s, u"sign-in-anew:signal"_s}) {
        SCOPED_TRACE(script.toStdString());
        SignedInProfile profile;
        ASSERT_FALSE(profile.uid.isEmpty()) << "signed in through the keychain";
        DrivenProgram program(profile, script);
        const QString anew = program.waitForLineStarting(u"🧪 signed in anew as "_s);
        ASSERT_FALSE(anew.isEmpty()) << program.output().toStdString();
        ASSERT_NE(anew.toStdString(), profile.uid.toStdString());

        EXPECT_TRUE(program.endsCleanly()) << program.exitText().toStdString();
        EXPECT_TRUE(program.output().contains(terminatingLine)) << program.output().toStdString();
        EXPECT_EQ(profile.keptUid().toStdString(), anew.toStdString()) << program.output().toStdString();
    }
}

// A signal, or Ctrl+Q in the first-run setup (which stays open), while the program's end
// waits for the keychain to take a sign-in just made (the keychain held until then): after
// File ▸ Quit, or after a first signal, a different signal or the key is part of the same end,
// which goes on waiting and keeps the sign-in; the same signal again ends the program at once,
// without waiting.
TEST(ProgramQuit, SignalOrKeyWhileTheKeychainIsAwaited) {
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isReady());
    struct Case {
        const char* name;
        QString script;
        int signal; // 0: Ctrl+Q
        int exitCode;
    };
    const Case cases[] = {
        {"File ▸ Quit, then SIGHUP", u"sign-in-anew-on-cue:menu"_s, SIGHUP, 0},
        {"SIGTERM, then SIGHUP", u"sign-in-anew-on-cue:signal"_s, SIGHUP, 0},
        {"SIGTERM twice", u"sign-in-anew-on-cue:signal"_s, SIGTERM, 128 + SIGTERM},
        {"File ▸ Quit, then Ctrl+Q", u"sign-in-anew-on-cue:menu"_s, 0, 0},
        {"SIGTERM, then Ctrl+Q", u"sign-in-anew-on-cue:signal"_s, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedInProfile profile;
        ASSERT_FALSE(profile.uid.isEmpty()) << "signed in through the keychain";
        DrivenProgram program(profile, c.script);
        ASSERT_TRUE(program.waitForLine(u"🧪 ready to sign in anew"_s)) << program.output().toStdString();

        keyring.pause();
        program.cue();
        const QString anew = program.waitForLineStarting(u"🧪 signed in anew as "_s);
        ASSERT_FALSE(anew.isEmpty()) << program.output().toStdString();
        // The event loop ends: from here the end waits for the held keychain.
        ASSERT_TRUE(program.waitForLine(terminatingLine)) << program.output().toStdString();
        if (c.signal) {
            program.signal(c.signal);
        } else {
            program.cue();
            ASSERT_TRUE(program.waitForLine(u"🧪 pressed Ctrl+Q"_s)) << program.output().toStdString();
            // The key must not end the wait: the program is still waiting a while later.
            pause(std::chrono::milliseconds(500));
            EXPECT_TRUE(program.isRunning()) << program.output().toStdString();
        }
        // Ending at once does not wait for the keychain, which stays held until then.
        const bool atOnce = c.exitCode != 0;
        if (!atOnce)
            keyring.resume();
        EXPECT_TRUE(program.endsWithCode(c.exitCode)) << program.exitText().toStdString();
        keyring.resume();
        if (atOnce)
            continue;
        EXPECT_FALSE(program.output().contains(keychainLateLine)) << program.output().toStdString();
        EXPECT_EQ(profile.keptUid().toStdString(), anew.toStdString()) << program.output().toStdString();
    }
}

// A file chosen for a request just before the program is asked to end: its saved choice,
// handed to the settings file's writer, is in the file when the program has ended.
TEST(ProgramQuit, KeepsAPickStillOnItsWayToTheSettingsFile) {
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isReady());
    SignedInProfile profile;
    ASSERT_FALSE(profile.uid.isEmpty()) << "signed in through the keychain";
    DrivenProgram program(profile, u"pick-and-quit"_s);
    const QString eventId = program.waitForLineStarting(u"🧪 opened event "_s);
    ASSERT_FALSE(eventId.isEmpty()) << program.output().toStdString();
    const QString requestId = uniqueId(u"request-"_s);
    addRequest(eventId, requestId, u"Last Call"_s);
    const QString picked = program.waitForLineStarting(u"🧪 picked "_s);
    ASSERT_TRUE(picked.endsWith(u" for "_s + requestId)) << program.output().toStdString();

    EXPECT_TRUE(program.endsCleanly()) << program.exitText().toStdString() << program.output().toStdString();
    settings::UserDefaults settingsFile(settings::UserDefaults::standardFilePath());
    const QList<SavedSelection> kept =
        UserDefaultsActor(settingsFile).loadSelections(QString::fromUtf16(savedSelectionsKey));
    ASSERT_EQ(kept.size(), 1) << program.output().toStdString();
    EXPECT_EQ(kept[0].requestId.toStdString(), requestId.toStdString());
    EXPECT_EQ(kept[0].eventId.toStdString(), eventId.toStdString());
    EXPECT_EQ(QString(kept[0].filePath + u" for "_s + requestId).toStdString(), picked.toStdString());
}

// A skip and a pick made while the disk refuses writes (the match cache's folder and the
// settings file's folder swapped for plain files): their writes fail, each logged once, and
// once the disk accepts writes again quitting writes them: the event's file holds the skip and
// the pick, the settings file the saved choice.
TEST(ProgramQuit, WritesASkipAndAPickWhoseWritesFailed) {
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isReady());
    SignedInProfile profile;
    ASSERT_FALSE(profile.uid.isEmpty()) << "signed in through the keychain";
    writeLibrary({u"Last Call"_s, u"Closing Time"_s});
    DrivenProgram program(profile, u"skip-and-pick-on-cue"_s);
    const QString eventId = program.waitForLineStarting(u"🧪 opened event "_s);
    ASSERT_FALSE(eventId.isEmpty()) << program.output().toStdString();
    addRequest(eventId, uniqueId(u"request-"_s), u"Last Call"_s);
    addRequest(eventId, uniqueId(u"request-"_s), u"Closing Time"_s);
    ASSERT_TRUE(program.waitForLine(u"🧪 ready to skip and pick"_s)) << program.output().toStdString();

    const QString cacheFolder = files::applicationFolderPath() + u"/MatchCache"_s;
    RefusingFolder refusingCache(cacheFolder);
    RefusingFolder refusingSettings(QFileInfo(settings::UserDefaults::standardFilePath()).path());
    ASSERT_TRUE(refusingCache.refuse() && refusingSettings.refuse());
    program.cue();
    // "<skipped id>, picked <path> for <picked id>"
    const QString told = program.waitForLineStarting(u"🧪 skipped "_s);
    const QString skippedId = told.section(u", picked "_s, 0, 0);
    const QString pickedPath = told.section(u", picked "_s, 1).section(u" for "_s, 0, 0);
    const QString pickedId = told.section(u" for "_s, -1);
    ASSERT_FALSE(skippedId.isEmpty() || pickedPath.isEmpty() || pickedId.isEmpty())
        << program.output().toStdString();
    ASSERT_FALSE(program.waitForLineStarting(u"❌ Failed to save match cache: "_s).isEmpty())
        << program.output().toStdString();
    ASSERT_FALSE(program.waitForLineStarting(u"❌ Failed to save the settings: "_s).isEmpty())
        << program.output().toStdString();
    ASSERT_TRUE(refusingCache.accept() && refusingSettings.accept());
    program.cue();

    EXPECT_TRUE(program.endsCleanly()) << program.exitText().toStdString() << program.output().toStdString();
    EXPECT_EQ(program.output().count(u"❌ Failed to save match cache: "_s), 1)
        << program.output().toStdString();
    EXPECT_EQ(program.output().count(u"❌ Failed to save the settings: "_s), 1)
        << program.output().toStdString();
    const std::optional<QByteArray> bytes = files::readWholeFile(cacheFolder + u'/' + eventId + u".json"_s);
    const std::optional<MatchCacheActor::Entry> written =
        bytes ? MatchCacheActor::decodeCacheFile(*bytes) : std::nullopt;
    ASSERT_TRUE(written) << program.output().toStdString();
    QStringList kept;
    for (const SongMatch& match : written->matches) {
        kept.append(match.id + u':' + (match.selectedFile ? match.selectedFile->filePath : u"-"_s) +
                    (match.isSkipped ? u":skipped"_s : QString()));
    }
    kept.sort();
    QStringList expected{pickedId + u':' + pickedPath, skippedId + u":-:skipped"_s};
    expected.sort();
    EXPECT_EQ(kept.join(u", "_s).toStdString(), expected.join(u", "_s).toStdString());
    settings::UserDefaults settingsFile(settings::UserDefaults::standardFilePath());
    const QList<SavedSelection> saved =
        UserDefaultsActor(settingsFile).loadSelections(QString::fromUtf16(savedSelectionsKey));
    ASSERT_EQ(saved.size(), 1) << program.output().toStdString();
    EXPECT_EQ(saved[0].requestId.toStdString(), pickedId.toStdString());
    EXPECT_EQ(saved[0].filePath.toStdString(), pickedPath.toStdString());
}
