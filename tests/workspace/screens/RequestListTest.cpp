#include "platform/artwork/ArtworkView.h"
#include "platform/style/Look.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/FileSelectionRow.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// A busy event: `count` requests, every third one for the library's "Alpha Storm" (two
// candidates), every third for "Night Drive" (one), the rest for songs the library lacks.
RequestList busyEvent(int count) {
    RequestList list;
    for (int i = 0; i < count; ++i) {
        const QString id = u"r%1"_s.arg(i, 3, 10, QChar(u'0'));
        switch (i % 3) {
        case 0:
            list.push_back(request(id, u"Alpha Storm"_s, u"Band"_s, 1000 - i, u"K7P2XQ"_s, i));
            break;
        case 1:
            list.push_back(request(id, u"Night Drive"_s, u"Crew"_s, 1000 - i, u"K7P2XQ"_s, i));
            break;
        default:
            list.push_back(request(id, u"Song %1"_s.arg(i), u"Nobody"_s, 1000 - i, u"K7P2XQ"_s, i));
        }
    }
    return list;
}

// The workspace of the fixture's event, shown at the given height, with the list handled.
std::unique_ptr<EventDetailView> shownWith(ScreenFixture& f, int height, const RequestList& list) {
    auto view = f.makeView();
    view->resize(1100, height);
    view->show();
    EXPECT_TRUE(f.send(list, static_cast<qsizetype>(list.size())));
    return view;
}

QStringList builtIds(const RequestQueueWithMatchesView& list) {
    QStringList ids;
    for (RequestWithMatchRow* row : list.rows())
        ids.append(row->match().id);
    return ids;
}

} // namespace

// Of 200 expanded rows only those in or near the viewport exist; each shows its place in the
// queue, and scrolling to the end builds the last rows and lets the first go.
TEST(RequestList, BuildsOnlyTheRowsNearTheViewport) {
    ScreenFixture f;
    auto view = shownWith(f, 800, busyEvent(200));
    RequestQueueWithMatchesView* list = view->requestList();
    EXPECT_EQ(list->count(), 200);
    EXPECT_EQ(list->dividerCount(), 199);
    const QList<RequestWithMatchRow*> first = list->rows();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), 20);
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(first[i]->isExpanded());
        EXPECT_EQ(first[i]->positionLabel()->text(), u"#"_s + QString::number(i + 1));
    }

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const QStringList last = builtIds(*list);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_EQ(last.last(), u"r199"_s);
    EXPECT_FALSE(last.contains(u"r000"_s));
    EXPECT_EQ(list->rows().last()->positionLabel()->text(), u"#200"_s);
    EXPECT_EQ(list->rows().last()->scoreLabel()->text(), u"801"_s);
}

// Every row gets the room it takes: scrolled through from top to bottom, each built row is as
// tall as it asks to be and the next row starts right below it and its divider.
TEST(RequestList, RowsTakeTheirOwnRoomWhetherBuiltOrNot) {
    ScreenFixture f;
    const RequestList list = busyEvent(60);
    auto view = shownWith(f, 700, list);
    RequestQueueWithMatchesView* queue = view->requestList();
    queue->showRow(u"r004"_s)->setExpanded(false);
    const int contentBefore = queue->rowTop(u"r059"_s);
    for (int i = 0; i + 1 < 60; ++i) {
        const QString& id = list[static_cast<size_t>(i)].id;
        const QString& next = list[static_cast<size_t>(i) + 1].id;
        RequestWithMatchRow* row = queue->showRow(id);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->height(), row->sizeHint().height()) << i;
        // The row's padding of 6 below it, the divider, the next row's padding of 6 above.
        EXPECT_EQ(queue->rowTop(next) - queue->rowTop(id), row->height() + 13) << i;
    }
    EXPECT_EQ(queue->rowTop(u"r059"_s), contentBefore);
}

// A vote changes what it changes: the voted row moves to its new place and shows its new
// score, the others stay the same widgets with the same detail sections.
TEST(RequestList, AVoteMovesOnlyWhatChanged) {
    ScreenFixture f;
    RequestList list = busyEvent(8);
    auto view = shownWith(f, 2400, list);
    RequestQueueWithMatchesView* queue = view->requestList();
    QList<QPointer<RequestWithMatchRow>> rows;
    QList<QPointer<QWidget>> details;
    for (RequestWithMatchRow* row : queue->rows()) {
        rows.append(row);
        details.append(row->detailSection());
    }
    ASSERT_EQ(rows.size(), 8);
    const int topOfFirst = queue->rowTop(u"r000"_s);

    list[5].score = 5000; // r005 goes to the top
    ASSERT_TRUE(f.send(list, 8));
    ASSERT_TRUE(waitUntil([&] { return queue->matchAt(0).id == u"r005"_s; }));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ASSERT_FALSE(rows[i].isNull()) << i;
        EXPECT_FALSE(details[i].isNull()) << i;
    }
    EXPECT_EQ(queue->rows().first(), rows[5].data());
    EXPECT_EQ(rows[5]->positionLabel()->text(), u"#1"_s);
    EXPECT_EQ(rows[5]->scoreLabel()->text(), u"5000"_s);
    EXPECT_EQ(rows[0]->positionLabel()->text(), u"#2"_s);
    EXPECT_EQ(queue->rowTop(u"r005"_s), topOfFirst);
    EXPECT_EQ(rows[5]->geometry().top(), topOfFirst - queue->verticalScrollBar()->value());
}

// A row keeps its expanded state while it is scrolled out of view and back, for as long as the
// queue holds its id; a request that leaves the queue and comes back starts expanded again.
TEST(RequestList, ExpandedStateLastsAsLongAsTheQueueHoldsTheId) {
    ScreenFixture f;
    const RequestList list = busyEvent(120);
    auto view = shownWith(f, 700, list);
    RequestQueueWithMatchesView* queue = view->requestList();
    queue->showRow(u"r001"_s)->toggleExpanded();
    ASSERT_FALSE(queue->isExpanded(u"r001"_s));

    queue->showRow(u"r119"_s);
    EXPECT_FALSE(builtIds(*queue).contains(u"r001"_s));
    EXPECT_FALSE(queue->showRow(u"r001"_s)->isExpanded());

    RequestList without = list;
    without.erase(without.begin() + 1);
    ASSERT_TRUE(f.send(without, 119));
    ASSERT_TRUE(f.send(list, 120));
    EXPECT_TRUE(queue->isExpanded(u"r001"_s));
    EXPECT_TRUE(queue->showRow(u"r001"_s)->isExpanded());
}

// A row's artwork is read and decoded once while the row shows it, however often the queue
// changes around it.
TEST(RequestList, ArtworkIsReadOnceWhileTheRowShowsIt) {
    auto reads = std::make_shared<std::atomic<int>>(0);
    QByteArray cover;
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&cover);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    ScreenFixture f(event(u"K7P2XQ"_s), [&](QList<MusicLibraryFile>& files) {
        files[2].artworkData = ArtworkData::readBy(u"night-drive-cover"_s, cover.size(), [reads, cover] {
            ++*reads;
            return std::optional<QByteArray>(cover);
        });
    });
    auto view = f.makeView();
    view->resize(1100, 900);
    view->show();
    RequestList list{request(u"n"_s, u"Night Drive"_s, u"Crew"_s, 3, u"K7P2XQ"_s)};
    ASSERT_TRUE(f.send(list, 1));
    RequestWithMatchRow* row = view->requestList()->showRow(u"n"_s);
    ASSERT_TRUE(waitUntil([&] { return row->artwork()->shown() == ArtworkView::Shown::image; }));
    const int readsWhenShown = reads->load();
    EXPECT_GE(readsWhenShown, 1);
    for (int vote = 4; vote < 14; ++vote) {
        list[0].score = vote;
        list.push_back(
            request(u"x%1"_s.arg(vote), u"Song %1"_s.arg(vote), u"Nobody"_s, 0, u"K7P2XQ"_s, vote));
        ASSERT_TRUE(f.send(list, static_cast<qsizetype>(list.size())));
        view->repaint();
    }
    EXPECT_EQ(view->requestList()->showRow(u"n"_s), row);
    EXPECT_EQ(row->scoreLabel()->text(), u"13"_s);
    EXPECT_EQ(reads->load(), readsWhenShown);
}

// A row on screen whose detail section is built anew (an include, a collapse next to it) takes
// the new section's room, in the program's own look.
TEST(RequestList, ARowsNewDetailSectionGetsItsRoom) {
    style::applyDarkAppearance(*qApp);
    ScreenFixture f;
    auto view = shownWith(f, 1000,
                          {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 14, u"K7P2XQ"_s),
                           request(u"n"_s, u"Night Drive"_s, u"Crew"_s, 9, u"K7P2XQ"_s, 1),
                           request(u"u"_s, u"Song Nobody Has"_s, u"Mystery Artist"_s, 3, u"K7P2XQ"_s, 2),
                           request(u"x"_s, u"Another Rare One"_s, u"Someone"_s, -2, u"K7P2XQ"_s, 3)});
    RequestQueueWithMatchesView* queue = view->requestList();
    ASSERT_EQ(queue->rows().size(), 4);
    f.viewModel->toggleSkip(u"x"_s); // included again: the section gets its Skip button
    queue->showRow(u"n"_s)->setExpanded(false);
    pause(std::chrono::milliseconds(50));
    for (RequestWithMatchRow* row : queue->rows()) {
        EXPECT_EQ(row->height(), row->sizeHint().height()) << row->match().id.toStdString();
        EXPECT_EQ(row->isExpanded(), row->detailSection() != nullptr) << row->match().id.toStdString();
    }
    EXPECT_EQ(queue->rowTop(u"x"_s) - queue->rowTop(u"u"_s), queue->showRow(u"u"_s)->height() + 13);
}
