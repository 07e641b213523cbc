// Takes the README's pictures of the program's screens: the shell over the local test
// stack (sign-in, the events grid, the new-event sheets, the first-run setup on real audio
// files) and the event workspace (rows, the matching banner, the QR code window, the empty
// event). Run by scripts/screenshots.sh on a virtual display of its own:
//   velmor_screenshots <output folder>
#include "AudioFixtures.h"
#include "app/CreateEventSheet.h"
#include "app/MainWindowView.h"
#include "app/SignedInLayout.h"
#include "library/setup/SelectDirectoryView.h"
#include "library/setup/SetupView.h"
#include "platform/style/Look.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/support/TestHome.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"
#include "workspace/QRCodeView.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

QString outputFolder;

// Ends the program when a step did not come out as the pictures need it.
void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "screenshots: %s\n", what);
        std::exit(1);
    }
}

QImage grab(QWidget* widget) {
    QApplication::processEvents();
    return widget->grab().toImage();
}

void save(const QImage& image, const QString& name) {
    require(!image.isNull() && image.save(QDir(outputFolder).filePath(name), "PNG"),
            "a picture was not saved");
    std::printf("%s\n", qPrintable(name));
}

// A sheet over its window, the window dimmed behind it, the sheet hanging from the top.
QImage overWindow(QWidget* window, QWidget* sheet) {
    QImage base = grab(window);
    const QImage front = grab(sheet);
    QPainter p(&base);
    p.fillRect(base.rect(), QColor(0, 0, 0, 110));
    const QPoint at((base.width() - front.width()) / 2, 40);
    p.fillRect(QRect(at + QPoint(-1, -1), front.size() + QSize(2, 2)), QColor(255, 255, 255, 40));
    p.drawImage(at, front);
    return base;
}

QByteArray coverArt(QColor from, QColor to) {
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 300);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 10));
    painter.drawEllipse(QPoint(150, 150), 90, 90);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sign-in screen, the events grid with events made the way the blank-event sheet makes
// them, the new-event chooser, the blank-event sheet and the three steps of the setup.
void shellPictures() {
    ShellFixture f;
    MainWindowView window(MainWindowView::Dependencies{*f.state, *f.appleAuth, *f.preferences, *f.scanner,
                                                       *f.screens, QUrl(u"https://velmor.app"_s)});
    window.setWindowTitle(u"Velmor DJ Host"_s);
    window.resize(1200, 780);
    window.show();
    QTest::qWait(300);
    save(grab(&window), u"sign-in.png"_s);

    // A library already there, so the first-run setup stays closed for the window pictures.
    QDir(f.home.path()).mkpath(u"home/Music"_s);
    f.preferences->addDirectory(QUrl::fromLocalFile(f.home.filePath(u"home/Music"_s)));
    f.signInApple();
    require(waitUntil([&] { return window.signedInLayout() != nullptr; }),
            "the sign-in did not open the window");
    struct NewEvent {
        QString name;
        bool cleanOnly;
        std::optional<QString> type;
    };
    for (const NewEvent& e : {NewEvent{u"Sarah & Tom's Wedding"_s, true, u"Wedding"_s},
                              NewEvent{u"Lincoln High Prom 2026"_s, true, u"School Dance"_s},
                              NewEvent{u"Acme Corp Winter Gala"_s, false, u"Corporate Event"_s},
                              NewEvent{u"Maya's 30th Birthday"_s, false, u"Private Party"_s},
                              NewEvent{u"Friday Night Rooftop"_s, false, std::nullopt}}) {
        run(f.state->createEvent(e.name, e.cleanOnly, e.type));
        require(!f.state->errorMessage(), "an event could not be created");
    }
    require(waitUntil([&] { return f.state->myEvents().size() == 5; }), "the events did not arrive");
    f.state->setSidebarSelection(SidebarItem::allEvents());
    QTest::qWait(300);
    save(grab(&window), u"events.png"_s);

    f.state->setShowNewEventOptions(true);
    QWidget* chooser = window.signedInLayout()->newEventOptionsSheet();
    require(chooser != nullptr, "the new-event chooser did not open");
    QTest::qWait(200);
    save(overWindow(&window, chooser), u"new-event-chooser.png"_s);
    f.state->setShowNewEventOptions(false);

    f.state->setShowCreateEvent(true);
    auto* create = qobject_cast<CreateEventSheet*>(window.signedInLayout()->createEventSheet());
    require(create != nullptr, "the blank-event sheet did not open");
    create->nameField()->setText(u"Summer Block Party"_s);
    QTest::qWait(200);
    save(overWindow(&window, create), u"create-event.png"_s);
    f.state->setShowCreateEvent(false);

    // The three steps of the first-run setup, on a folder of real audio files.
    const QString music = f.home.filePath(u"home/DJ Library"_s);
    QDir().mkpath(music);
    for (int i = 1; i <= 40; ++i) {
        require(fixtures::writeAudio(
                    QFile::encodeName(music + u"/Track %1 - Extended Mix.mp3"_s.arg(i, 2, 10, QChar(u'0'))),
                    fixtures::AudioKind::mp3, 20.0),
                "an audio file could not be written");
    }
    ShellFixture g;
    const QUrl folder = QUrl::fromLocalFile(music);
    SetupView setup(*g.scanner, *g.preferences, &window,
                    [folder](QWidget*) { return std::optional<QUrl>(folder); });
    setup.setAttribute(Qt::WA_WindowPropagation);
    setup.show();
    QTest::qWait(200);
    save(overWindow(&window, &setup), u"setup-1-choose-folder.png"_s);
    bool shotScanning = false;
    QObject::connect(g.scanner.get(), &MusicLibraryScanner::scanProgressChanged, &setup,
                     [&](const ScanProgress& progress) {
                         if (!shotScanning && progress.filesScanned >= 14) {
                             shotScanning = true;
                             save(overWindow(&window, &setup), u"setup-2-scanning.png"_s);
                         }
                     });
    setup.selectDirectoryView()->chooseFolder();
    require(waitUntil([&] { return setup.step() == SetupView::Step::complete; }, std::chrono::seconds(60)),
            "the setup's scan did not complete");
    require(shotScanning, "the scan ran past the picture of its progress");
    QTest::qWait(200);
    save(overWindow(&window, &setup), u"setup-3-complete.png"_s);
}

// A populated workspace (rows expanded and collapsed), the matching banner over the list,
// the QR code window and an event without requests.
void workspacePictures() {
    ScreenFixture f(
        Event{u"K7P2XQ"_s, u"Smith Wedding"_s, QDateTime::currentDateTimeUtc(), true, u"Wedding"_s},
        [](QList<MusicLibraryFile>& files) {
            files[0].artworkData = coverArt(QColor(220, 60, 120), QColor(60, 40, 200));
            files[2].artworkData = coverArt(QColor(20, 160, 200), QColor(20, 40, 90));
        });
    auto view = f.makeView();
    view->setWindowTitle(u"Velmor DJ Host"_s);
    view->resize(1280, 1000);
    view->show();
    RequestList list = {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 14, u"K7P2XQ"_s),
                        request(u"n"_s, u"Night Drive"_s, u"Crew"_s, 9, u"K7P2XQ"_s, 1),
                        request(u"u"_s, u"Song Nobody Has"_s, u"Mystery Artist"_s, 3, u"K7P2XQ"_s, 2),
                        request(u"x"_s, u"Another Rare One"_s, u"Someone"_s, -2, u"K7P2XQ"_s, 3)};
    require(f.send(list, 4), "the requests were not matched");
    f.viewModel->toggleSkip(u"x"_s); // included again: nothing found, not skipped
    for (RequestWithMatchRow* row : view->requestList()->rows()) {
        if (row->match().id == u"n"_s)
            row->setExpanded(false);
    }
    QTest::qWait(100);
    save(grab(view.get()), u"workspace-rows.png"_s);

    // New requests arrive: the banner shows over the list while they are matched.
    RequestList more = list;
    for (int i = 0; i < 12; ++i)
        more.push_back(
            request(u"m%1"_s.arg(i), u"New Song %1"_s.arg(i), u"Guest Pick"_s, 1, u"K7P2XQ"_s, 10 + i));
    bool shotBanner = false;
    QObject::connect(f.viewModel.get(), &EventDetailViewModel::matchingProgressChanged, view.get(), [&] {
        if (!shotBanner && f.viewModel->matchingProgress().current == 6 && view->isShowingBanner()) {
            shotBanner = true;
            save(grab(view.get()), u"workspace-matching-banner.png"_s);
        }
    });
    require(f.send(more, 16), "the new requests were not matched");
    require(shotBanner, "the banner was not seen");

    QTest::mouseClick(view->header()->qrCodeButton(), Qt::LeftButton);
    QWidget* qrWindow = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QRCodeView*>(widget) && widget->isVisible())
            qrWindow = widget;
    }
    require(qrWindow != nullptr, "the QR code window did not open");
    QTest::qWait(100);
    save(grab(qrWindow), u"workspace-qr-window.png"_s);
    qrWindow->close();

    ScreenFixture empty(
        Event{u"Q4M8ZT"_s, u"Spring Prom"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt});
    auto emptyView = empty.makeView();
    emptyView->resize(1280, 700);
    emptyView->show();
    require(empty.send({}, 0), "the empty list was not handled");
    QTest::qWait(100);
    save(grab(emptyView.get()), u"workspace-empty.png"_s);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmor_screenshots <output folder>\n");
        return 2;
    }
    outputFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outputFolder);
    // The fixtures' settings and caches stay out of the user's home.
    const TestHome home;
    QApplication app(argc, argv);
    style::applyDarkAppearance(app);
    shellPictures();
    workspacePictures();
    return 0;
}
