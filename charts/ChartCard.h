#pragma once

#include "backend/EventType.h"
#include "charts/ChartServices.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>

class QLabel;

namespace velmor {

class MacAppState;
class TopSongsByEventTypeView;
namespace style {
class SymbolLabel;
}

// A card of the "More Charts" grid: one event type over all events or over the DJ's own.
// Clicking it opens the chart sheet of that type and scope; showChart is true exactly while
// the sheet is open.
class ChartCard : public QAbstractButton {
    Q_OBJECT
public:
    ChartCard(QString title, QString subtitle, QString icon, QColor color, QString eventType, bool isGlobal,
              MacAppState& appState, ChartServices services, QWidget* parent = nullptr);
    ~ChartCard() override;

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QString& icon() const { return icon_; }
    const QColor& color() const { return color_; }
    const QString& eventType() const { return eventType_; }
    bool isGlobal() const { return isGlobal_; }
    bool showChart() const { return showChart_; }
    // The open chart sheet, while there is one.
    TopSongsByEventTypeView* chartSheet() const;

    // The symbol of the card's event type.
    QString eventTypeIcon() const { return eventTypeIcon(eventType_); }
    // The symbol of an event type's display text (compared exactly), "music.note.list" for any other text.
    static QString eventTypeIcon(const QString& eventType);
    // The card colour of an event type.
    static QColor cardColor(EventType type);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setShowChart(bool show);

    QString title_;
    QString subtitle_;
    QString icon_;
    QColor color_;
    QString eventType_;
    bool isGlobal_;
    MacAppState& appState_;
    ChartServices services_;
    bool showChart_ = false;
    QPointer<TopSongsByEventTypeView> sheet_;
};

} // namespace velmor
