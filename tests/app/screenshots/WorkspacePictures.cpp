/*
 * Takes four workspace pictures from ScreenFixture views: the request rows, the matching banner
 * while a larger list is matched, the QR code window and an empty event. The fixture's library
 * files are edited before the view is made, so two tracks carry generated cover art. The fixture's
 * send delivers a request list and must report success for the given count before the next step.
 * The banner picture is taken from the matching-progress signal at a fixed progress step.
 */
#include "tests/app/screenshots/Pictures.h"
#include "tests/support/Screenshots.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"
#include "workspace/QRCodeView.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace velmor::test {

namespace {

// Draws a 300 by 300 diagonal gradient from one colour to the other, with a translucent white ring
// of radius 90 at the centre, and returns it as PNG bytes for a file's artwork.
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

} // namespace

// A populated workspace (rows expanded and collapsed), the matching banner over the list,
// the QR code window and an event without requests.
void workspacePictures(const QDir& out) {
    ScreenFixture f(
        Event{u"K7P2XQ"_s, u"Smith Wedding"_s, QDateTime::currentDateTimeUtc(), true, u"Wedding"_s},
        [](QList<MusicLibraryFile>& files) {
            // Only indices 0 and 2 get art; the lambda indexes the fixture's list directly, so it
            // needs at least three files.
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
    // All four requests must be handled before the rows are changed.
    require(f.send(list, 4), "the requests were not matched");
    f.viewModel->toggleSkip(u"x"_s); // included again: nothing found, not skipped
    // showRow may return null, and then the row is left as it is.
    if (RequestWithMatchRow* row = view->requestList()->showRow(u"n"_s))
        row->setExpanded(false);
    // Scrolled to the top so the picture starts at the first row.
    view->requestList()->verticalScrollBar()->setValue(0);
    QTest::qWait(100);
    saveScreenshot(grabWidget(view.get()), out, u"workspace-rows.png"_s);

    // New requests arrive: the banner shows over the list while they are matched.
    RequestList more = list;
    // Twelve new requests, m0 to m11, on top of the four, so send is given 16.
    for (int i = 0; i < 12; ++i)
        more.push_back(
            request(u"m%1"_s.arg(i), u"New Song %1"_s.arg(i), u"Guest Pick"_s, 1, u"K7P2XQ"_s, 10 + i));
    bool shotBanner = false;
    QObject::connect(f.viewModel.get(), &EventDetailViewModel::matchingProgressChanged, view.get(), [&] {
        // Taken once, when progress reaches 6 and the banner is still up; the flag keeps later
        // signals from grabbing again.
        if (!shotBanner && f.viewModel->matchingProgress().current == 6 && view->isShowingBanner()) {
            shotBanner = true;
            saveScreenshot(grabWidget(view.get()), out, u"workspace-matching-banner.png"_s);
        }
    });
    require(f.send(more, 16), "the new requests were not matched");
    require(shotBanner, "the banner was not seen");

    QTest::mouseClick(view->header()->qrCodeButton(), Qt::LeftButton);
    QWidget* qrWindow = nullptr;
    // The QR window is found among all top-level widgets rather than the view's children; the last
    // visible one in the list is used.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QRCodeView*>(widget) && widget->isVisible())
            qrWindow = widget;
    }
    require(qrWindow != nullptr, "the QR code window did not open");
    QTest::qWait(100);
    saveScreenshot(grabWidget(qrWindow), out, u"workspace-qr-window.png"_s);
    qrWindow->close();

    // A second fixture with its own event, for the event without requests.
    ScreenFixture empty(
        Event{u"Q4M8ZT"_s, u"Spring Prom"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt});
    auto emptyView = empty.makeView();
    emptyView->resize(1280, 700);
    emptyView->show();
    // An empty list with a count of zero.
    require(empty.send({}, 0), "the empty list was not handled");
    QTest::qWait(100);
    saveScreenshot(grabWidget(emptyView.get()), out, u"workspace-empty.png"_s);
}

} // namespace velmor::test
