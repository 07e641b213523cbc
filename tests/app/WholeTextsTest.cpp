// What the DJ reads in the main window is whole, or visibly shortened: at the minimum, the
// default and a large window size, the event header, the sidebar and the events grid show
// each outside text (an event's name) whole or ending in "…" within its width (the header
// and the sidebar with the whole text in its tooltip), and every fixed text, the join code
// and every control whole.
#include "app/AllEventsView.h"
#include "app/DetailView.h"
#include "app/EventCard.h"
#include "app/MainWindow.h"
#include "app/SidebarView.h"
#include "app/SignedInLayout.h"
#include "sources/PlaylistSources.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/sources/support/MusicStandIn.h"
#include "tests/support/DevStack.h"
#include "tests/support/DrawnText.h"
#include "tests/support/ShownText.h"
#include "workspace/CleanFilterToggle.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/EventHeaderView.h"
#include "workspace/EventTypePicker.h"
#include "workspace/ImportTracksMenu.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// A control at its natural size; one that shows its symbol alone names itself in its tooltip
// and for accessibility.
void expectUsable(const QWidget* control, const QString& name) {
    ASSERT_NE(control, nullptr);
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(control->isVisible());
    EXPECT_GE(control->width(), control->sizeHint().width());
    EXPECT_GE(control->height(), control->sizeHint().height());
    if (const auto* button = qobject_cast<const QAbstractButton*>(control);
        button && button->text() != name) {
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_EQ(button->toolTip().toStdString(), name.toStdString());
        EXPECT_EQ(button->accessibleName().toStdString(), name.toStdString());
    }
}

// The event's requests, written as the guests' are, so that the header shows its status line.
void addRequests(const QString& eventId, int count) {
    for (int i = 0; i < count; ++i) {
        devstack::writeDocument(u"events/"_s + eventId + u"/requests/r"_s + QString::number(i),
                                {{u"title"_s, QJsonObject{{u"stringValue"_s, u"Song %1"_s.arg(i)}}},
                                 {u"artist"_s, QJsonObject{{u"stringValue"_s, u"The Closers"_s}}},
                                 {u"score"_s, QJsonObject{{u"integerValue"_s, QString::number(i)}}}});
    }
}

// The program's window, signed in, over a home with a music folder (no first-run setup).
struct WindowFixture {
    WindowFixture() {
        shell.addMusicFolder();
        shell.signInApple();
        window = std::make_unique<MainWindow>(
            MainWindowView::Dependencies{*shell.state, *shell.appleAuth, *shell.preferences, *shell.scanner,
                                         shell.subsystems->screens, QUrl(u"https://velmor.example"_s)});
        window->show();
    }
    SignedInLayout* layout() const { return window->view()->signedInLayout(); }
    EventDetailView* workspace() const {
        return qobject_cast<EventDetailView*>(layout()->detail()->content());
    }

    // The import menu's readers; the case opens none of its sheets.
    MusicStandIn standIn;
    QNetworkAccessManager network;
    PlaylistSources sources{network, standIn.config()};
    ShellFixture shell{ShellFixture::Options{{}, &sources}};
    std::unique_ptr<MainWindow> window;
};

const QString shortName = u"Lincoln High Prom"_s;
const QString ringName = u"Sofia & Jonas Wedding 💍"_s;
const QString longName = u"Sofia & Jonas — Rehearsal Dinner, Ceremony and the Whole Night's Reception 💍"_s;
const QString scriptName = u"Свадьба Анны и Михаила · 山田家と佐藤家の結婚披露宴 🎉"_s;
const QString sidebarName = u"Garden Wedding (from Apple Music)"_s;
const QString arabicName = u"حفل زفاف سارة ويوسف في قاعة الأندلس الكبرى"_s;
const QString hebrewName = u"החתונה של שרה ויוסף באולם הגדול בתל אביב"_s;
const QString hebrewPartyName = u"מסיבת Summer Vibes 2026 בחוף הים של תל אביב"_s;
const QString arabicPartyName = u"حفلة Summer Vibes 2026 على شاطئ البحر في دبي"_s;
const QString longArabicName =
    u"حفل زفاف سارة ويوسف في قاعة الأندلس الكبرى مع العائلة والأصدقاء حتى الصباح الباكر في مدينة الرياض"_s;
const QString longHebrewName = u"החתונה של שרה ויוסף באולם הגדול בתל אביב עם כל המשפחה והחברים עד הבוקר"_s;
const QString longArabicPartyName = u"حفلة تخرج طلاب المدرسة الثانوية في حديقة المدينة الكبيرة مع الموسيقى"_s;

} // namespace

// The header at the minimum, the default and a large window size, with short and long names:
// the name whole or shortened with "…" (whole wherever the header has room for it: shortened
// only once the actions have a row of their own, and then only once it fills its line to the
// header's edge), every other text whole, every control at its natural size, inside the header
// and clear of the others.
TEST(WholeTexts, EventHeaderAtEveryWindowSize) {
    WindowFixture f;
    MacAppState& state = *f.shell.state;
    ASSERT_NE(f.layout(), nullptr);
    const struct {
        QString name;
        int wholeFromWidth; // the narrowest window that shows it whole; 0: no claim
    } events[] = {{shortName, 900},    {ringName, 1200},        {longName, 0},
                  {scriptName, 0},     {hebrewPartyName, 1200}, {arabicPartyName, 1200},
                  {longArabicName, 0}, {longHebrewName, 0},     {longArabicPartyName, 0}};
    QStringList codes;
    for (const auto& event : events) {
        run(state.createEvent(event.name, true, u"Corporate Event"_s));
        ASSERT_FALSE(state.errorMessage());
        codes.append(state.sidebarSelection()->eventId());
    }
    addRequests(codes.at(1), 12);

    const QSize sizes[] = {{900, 600}, {1200, 800}, {1440, 900}};
    for (qsizetype e = 0; e < codes.size(); ++e) {
        state.setSidebarSelection(SidebarItem::event(codes.at(e)));
        ASSERT_TRUE(waitUntil([&] { return f.workspace() && f.workspace()->event().id == codes.at(e); }));
        for (const QSize& size : sizes) {
            SCOPED_TRACE(events[e].name.toStdString() + " at " + std::to_string(size.width()) + " × " +
                         std::to_string(size.height()));
            f.window->resize(size);
            ASSERT_TRUE(waitUntil([&] { return f.window->size() == size; }));
            if (e == 1) {
                // Nothing in the library: every request skipped, the longest status line.
                ASSERT_TRUE(waitUntil([&] {
                    return f.workspace()->header()->statusLabel()->text() ==
                           u"0 matched, 12 skipped - Ready to export"_s;
                })) << f.workspace()->header()->statusLabel()->text().toStdString();
            }
            QApplication::processEvents();
            // The workspace is built anew whenever the event's record changes (its creation time
            // arriving from the database): the one on screen now.
            EventHeaderView* header = f.workspace()->header();
            auto* name = header->findChild<QLabel*>(u"eventName"_s);
            expectWholeOrElided(name, events[e].name);
            if (events[e].wholeFromWidth && size.width() >= events[e].wholeFromWidth) {
                EXPECT_EQ(shownText(name).toStdString(), events[e].name.toStdString());
            }
            if (shownText(name) != events[e].name) {
                EXPECT_TRUE(header->actionsOnOwnRow()) << "shortened while the actions share its row";
                // Nothing else is on the name's line: it runs to the header's right margin, its
                // text short of that end by less than a glyph.
                const int end = header->width() - header->layout()->contentsMargins().right();
                EXPECT_GE(name->mapTo(header, QPoint(name->width(), 0)).x(), end);
                EXPECT_LT(name->contentsRect().width() -
                              name->fontMetrics().horizontalAdvance(shownText(name)),
                          name->fontMetrics().height());
            }
            EXPECT_EQ(header->codeLabel()->text(), codes.at(e));
            for (QLabel* label : header->findChildren<QLabel*>()) {
                if (label != name && label->isVisible() && !label->text().isEmpty()) {
                    expectWhole(label);
                }
            }
            EXPECT_EQ(header->statusLabel()->isVisible(), e == 1);
            expectUsable(header->copyButton(), u"Copy code"_s);
            expectUsable(header->cleanFilterToggle(), u"Clean Versions Only"_s);
            expectUsable(header->eventTypePicker(), u"Event Type"_s);
            auto* picker = header->eventTypePicker()->findChild<QComboBox*>();
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->currentText().toStdString(), "Corporate Event");
            expectUsable(picker, u"Event Type"_s);
            expectUsable(header->importMenu(), u"Import Tracks"_s);
            expectUsable(header->qrCodeButton(), u"Display QR Code"_s);
            expectUsable(header->exportButton(), u"Export"_s);
            expectUsable(header->deleteButton(), u"Delete event"_s);

            // Each part of the header inside it and clear of every other part.
            QList<QWidget*> parts{header->copyButton(),      header->cleanFilterToggle(),
                                  header->eventTypePicker(), header->importMenu(),
                                  header->qrCodeButton(),    header->exportButton(),
                                  header->deleteButton()};
            for (QLabel* label : header->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                if (label->isVisible())
                    parts.append(label);
            }
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const QRect area(parts[i]->mapTo(header, QPoint()), parts[i]->size());
                EXPECT_TRUE(header->rect().contains(area)) << parts[i]->metaObject()->className();
                for (qsizetype j = i + 1; j < parts.size(); ++j) {
                    EXPECT_FALSE(area.intersects(QRect(parts[j]->mapTo(header, QPoint()), parts[j]->size())))
                        << parts[i]->metaObject()->className() << " and "
                        << parts[j]->metaObject()->className();
                }
            }
        }
    }
}

// The sidebar's event entries at every window size: each name whole or shortened with "…" (the
// whole name in its tooltip) within the room the list gives it, a shortened one drawn in its own
// direction with its "…" whole at its end (the left end for a right-to-left name), each code whole.
TEST(WholeTexts, SidebarEventEntries) {
    WindowFixture f;
    MacAppState& state = *f.shell.state;
    const QStringList names{sidebarName, shortName, ringName, longName, scriptName, arabicName, hebrewName};
    for (const QString& name : names) {
        run(state.createEvent(name, false, std::nullopt));
        ASSERT_FALSE(state.errorMessage());
    }
    ASSERT_TRUE(waitUntil([&] { return state.myEvents().size() == names.size(); }));
    for (const QSize& size : {QSize(900, 600), QSize(1000, 700), QSize(1200, 800), QSize(1440, 900)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " × " + std::to_string(size.height()));
        f.window->resize(size);
        ASSERT_TRUE(waitUntil([&] { return f.window->size() == size; }));
        QListWidget* list = f.layout()->sidebar()->list();
        QApplication::processEvents();
        int entries = 0;
        for (int i = 0; i < list->count(); ++i) {
            const std::optional<SidebarItem> value = SidebarView::itemValue(list->item(i));
            if (!value || value->kind() != SidebarItem::Kind::event)
                continue;
            ++entries;
            QWidget* cell = list->itemWidget(list->item(i));
            ASSERT_NE(cell, nullptr);
            const QList<QLabel*> labels = cell->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            ASSERT_EQ(labels.size(), 2);
            const auto event = std::find_if(state.myEvents().begin(), state.myEvents().end(),
                                            [&](const Event& e) { return e.id == value->eventId(); });
            ASSERT_NE(event, state.myEvents().end());
            QLabel* name = labels.at(0);
            expectWholeOrElided(name, event->name, list->viewport());
            EXPECT_TRUE(list->viewport()->rect().contains(
                QRect(name->mapTo(list->viewport(), QPoint()), name->size())))
                << event->name.toStdString();
            if (shownText(name) != event->name) {
                EXPECT_EQ(drawnEllipsis(name),
                          event->name.isRightToLeft() ? DrawnEllipsis::left : DrawnEllipsis::right)
                    << event->name.toStdString();
            }
            expectWhole(labels.at(1));
            EXPECT_EQ(labels.at(1)->text().toStdString(), event->id.toStdString());
        }
        EXPECT_EQ(entries, names.size());
    }
}

namespace {

const QSize windowSizes[] = {{900, 600}, {1000, 700}, {1200, 800}, {1440, 900}};

// A name of one word too long for any card's line.
const QString oneWordName = u"Donaudampfschifffahrtsgesellschaftsfeste"_s;

QString withoutSpaces(QString text) {
    text.remove(u' ');
    return text;
}

// Every word of the text fits a line of the label's width.
bool wordsFit(const QLabel* label, const QString& text) {
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return label->fontMetrics().horizontalAdvance(word) <= label->contentsRect().width();
    });
}

void resizeWindow(WindowFixture& f, QSize size) {
    f.window->resize(size);
    ASSERT_TRUE(waitUntil([&] { return f.window->size() == size; }));
    QApplication::processEvents();
}

} // namespace

// The events grid at every window size: a card shows its event's name over the lines word
// wrapping gives it, whole where its words fit them; a word too long for a line (a name of
// 40 letters) is broken, the last line ends in "…" and the whole name is the card's tool tip.
// Every line is drawn within the card, a right-to-left name's lines from its right edge.
TEST(WholeTexts, EventCardNames) {
    WindowFixture f;
    MacAppState& state = *f.shell.state;
    ASSERT_EQ(oneWordName.size(), 40);
    const QString wrappedArabicName = arabicName + u" بمدينة الرباط"_s;
    const QStringList names{oneWordName, shortName, longName, scriptName, wrappedArabicName};
    for (const QString& name : names) {
        run(state.createEvent(name, false, std::nullopt));
        ASSERT_FALSE(state.errorMessage());
    }
    ASSERT_TRUE(waitUntil([&] { return state.myEvents().size() == names.size(); }));
    state.setSidebarSelection(SidebarItem::allEvents());
    for (const QSize& size : windowSizes) {
        SCOPED_TRACE("at " + std::to_string(size.width()) + " × " + std::to_string(size.height()));
        resizeWindow(f, size);
        auto* grid = qobject_cast<AllEventsView*>(f.layout()->detail()->content());
        ASSERT_NE(grid, nullptr);
        const QList<EventCard*> cards = grid->findChildren<EventCard*>();
        ASSERT_EQ(cards.size(), names.size());
        for (EventCard* card : cards) {
            const QString& whole = card->event().name;
            SCOPED_TRACE(whole.toStdString());
            QLabel* name = nullptr;
            for (QLabel* label : card->findChildren<QLabel*>())
                name = label->text() == whole ? label : name;
            ASSERT_NE(name, nullptr);
            EXPECT_TRUE(card->rect().contains(name->geometry()));
            QString drawn;
            QMap<qreal, qreal> lineRights; // the right end of each drawn line, by its top
            for (const DrawnText& run : drawnTexts(name)) {
                EXPECT_GE(run.area.left(), name->contentsRect().left() - 0.5) << run.text.toStdString();
                EXPECT_LE(run.area.right(), name->contentsRect().right() + 1.5) << run.text.toStdString();
                EXPECT_GE(run.area.top(), name->contentsRect().top() - 1.5) << run.text.toStdString();
                EXPECT_LE(run.area.bottom(), name->contentsRect().bottom() + 2.5) << run.text.toStdString();
                lineRights[run.area.top()] = std::max(lineRights.value(run.area.top()), run.area.right());
                drawn += run.text;
            }
            if (whole.isRightToLeft()) {
                EXPECT_GE(lineRights.size(), size.width() < 1440 ? 2 : 1);
                for (const qreal right : lineRights)
                    EXPECT_NEAR(right, name->contentsRect().right() + 1, 2)
                        << "a line not from the right edge";
            }
            SCOPED_TRACE("drawn \"" + drawn.toStdString() + "\" at width " + std::to_string(name->width()));
            if (wordsFit(name, whole)) {
                EXPECT_EQ(withoutSpaces(drawn).toStdString(), withoutSpaces(whole).toStdString());
            } else {
                ASSERT_TRUE(drawn.endsWith(u"…"_s));
                const QString start = withoutSpaces(drawn.chopped(1));
                EXPECT_FALSE(start.isEmpty());
                EXPECT_TRUE(withoutSpaces(whole).startsWith(start));
            }
            if (whole == oneWordName && (size.width() == 900 || size.width() == 1200)) {
                EXPECT_FALSE(wordsFit(name, whole)) << "the case the grid must shorten";
            }
        }
    }
    // Shortened, the one-word name shows its whole self in its tool tip.
    resizeWindow(f, windowSizes[0]);
    auto* grid = qobject_cast<AllEventsView*>(f.layout()->detail()->content());
    ASSERT_NE(grid, nullptr);
    QLabel* cut = nullptr;
    for (EventCard* card : grid->findChildren<EventCard*>()) {
        for (QLabel* label : card->findChildren<QLabel*>())
            cut = label->text() == oneWordName ? label : cut;
    }
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(tooltipShown(cut, cut).toStdString(), oneWordName.toStdString());
    QToolTip::hideText();
}

// The header's actions take a row of their own below the name and counts where the window is
// too narrow for them beside those (here below about 1240 wide), and come back when it widens:
// on a slow resize from 1440 wide to the minimum and back, exactly once each way, at the same
// width.
TEST(WholeTexts, HeaderActionsRowOnASlowResize) {
    WindowFixture f;
    MacAppState& state = *f.shell.state;
    run(state.createEvent(shortName, true, u"Corporate Event"_s));
    ASSERT_FALSE(state.errorMessage());
    const QString code = state.sidebarSelection()->eventId();
    ASSERT_TRUE(waitUntil([&] { return f.workspace() && f.workspace()->event().id == code; }));
    // Requests and nothing in the library: the longest status line beside the counts.
    addRequests(code, 12);
    ASSERT_TRUE(waitUntil([&] {
        return f.workspace()->header()->statusLabel()->text() == u"0 matched, 12 skipped - Ready to export"_s;
    }));
    resizeWindow(f, {1440, 900});
    QPointer<EventHeaderView> header = f.workspace()->header();
    // The actions below the event's settings, the lowest of the top row.
    const auto actionsBelow = [&] {
        QWidget* settings = header->eventTypePicker();
        return header->qrCodeButton()->mapTo(header, QPoint()).y() >=
               settings->mapTo(header, QPoint(0, settings->height())).y();
    };
    EXPECT_FALSE(header->actionsOnOwnRow());
    EXPECT_FALSE(actionsBelow());

    // Every change of the layout, however short, as the events of the resize go by.
    struct Switch {
        bool ownRow;
        int windowWidth;
    };
    QList<Switch> switches;
    struct Watch final : QObject {
        std::function<void()> look;
        bool eventFilter(QObject*, QEvent*) override {
            look();
            return false;
        }
    } watch;
    bool ownRow = header->actionsOnOwnRow();
    watch.look = [&] {
        if (header && header->actionsOnOwnRow() != ownRow) {
            ownRow = !ownRow;
            switches.append({ownRow, f.window->width()});
        }
    };
    qApp->installEventFilter(&watch);
    const int step = 2;
    for (int width = 1440 - step; width >= 900; width -= step)
        resizeWindow(f, {width, 900});
    watch.look();
    ASSERT_TRUE(header) << "the workspace stayed the same";
    EXPECT_TRUE(header->actionsOnOwnRow());
    EXPECT_TRUE(actionsBelow());
    for (int width = 900 + step; width <= 1440; width += step)
        resizeWindow(f, {width, 900});
    watch.look();
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(header) << "the workspace stayed the same";
    EXPECT_FALSE(header->actionsOnOwnRow());
    EXPECT_FALSE(actionsBelow());

    ASSERT_EQ(switches.size(), 2);
    EXPECT_TRUE(switches.at(0).ownRow);
    EXPECT_FALSE(switches.at(1).ownRow);
    // Narrowing switches at the first width below the one widening switches back at.
    EXPECT_EQ(switches.at(1).windowWidth - switches.at(0).windowWidth, step);
}
