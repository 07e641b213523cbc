/*
 * Draws a clickable rounded card for one event type and scope, and opens that type's chart sheet
 * when it is clicked. The constructor lays out two symbols above a title and subtitle, then makes
 * every child ignore the mouse so that clicks reach the button itself. A click calls
 * setShowChart(true), which creates a window-modal sheet that deletes itself on close; the sheet's
 * finished signal sets showChart back to false. sheet_ is a QPointer, so it becomes null once that
 * sheet is destroyed. paintEvent lightens the fill while the card is pressed or hovered, and
 * strokes the outline in the card's colour.
 */
#include "charts/ChartCard.h"

#include "charts/TopSongsByEventTypeView.h"
#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

constexpr qreal cornerRadius = 12;
constexpr int cardHeight = 140;
// Symbols at the size of the title and title-3 fonts.
constexpr int titleSymbol = 22;
constexpr int title3Symbol = 15;

} // namespace

ChartCard::ChartCard(QString title, QString subtitle, QString icon, QColor color, QString eventType,
                     bool isGlobal, MacAppState& appState, ChartServices services, QWidget* parent)
    : QAbstractButton(parent), title_(std::move(title)), subtitle_(std::move(subtitle)),
      icon_(std::move(icon)), color_(std::move(color)), eventType_(std::move(eventType)), isGlobal_(isGlobal),
      appState_(appState), services_(std::move(services)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(cardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Screen readers hear the title and subtitle joined by a comma, for example "title, subtitle".
    setAccessibleName(title_ + u", "_s + subtitle_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* symbols = new QHBoxLayout;
    symbols->addWidget(new style::SymbolLabel(eventTypeIcon(), color_, titleSymbol, this));
    symbols->addStretch(1);
    symbols->addWidget(new style::SymbolLabel(icon_, style::color::secondary(), title3Symbol, this));
    column->addLayout(symbols);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        style::plainLabel(title_, style::TextStyle::Title2, style::color::primary(), this, QFont::Bold));
    texts->addWidget(style::plainLabel(subtitle_, style::TextStyle::Body, style::color::secondary(), this));
    column->addLayout(texts);
    column->addStretch(1);
    // This runs once, over the children that exist at this point; without it a press on a label or
    // symbol would not emit clicked.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // A click while the sheet is already open does nothing, because setShowChart returns early
    // when the state is unchanged.
    connect(this, &QAbstractButton::clicked, this, [this] { setShowChart(true); });
}

ChartCard::~ChartCard() = default;

TopSongsByEventTypeView* ChartCard::chartSheet() const {
    return sheet_;
}

QString ChartCard::eventTypeIcon(const QString& eventType) {
    // The match is exact, so any other spelling or case falls through to "music.note.list".
    if (eventType == rawValue(EventType::wedding))
        return u"heart.fill"_s;
    if (eventType == rawValue(EventType::schoolDance))
        return u"graduationcap.fill"_s;
    if (eventType == rawValue(EventType::corporateEvent))
        return u"building.2.fill"_s;
    if (eventType == rawValue(EventType::privateParty))
        return u"party.popper.fill"_s;
    return u"music.note.list"_s;
}

QColor ChartCard::cardColor(EventType type) {
    switch (type) {
    case EventType::wedding:
        return style::color::pink();
    case EventType::schoolDance:
        return style::color::blue();
    case EventType::corporateEvent:
        return style::color::grey();
    case EventType::privateParty:
        return style::color::purple();
    }
    // Reached only when type holds a value outside the four named cases.
    return style::color::grey();
}

QSize ChartCard::sizeHint() const {
    return {240, cardHeight};
}

void ChartCard::setShowChart(bool show) {
    // If the sheet reports finished after showChart_ is already false, this returns at once, so
    // the two calls do not loop.
    if (showChart_ == show)
        return;
    showChart_ = show;
    if (show && !sheet_) {
        auto* sheet = new TopSongsByEventTypeView(eventType_, isGlobal_, appState_, services_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet_ = sheet;
        // finished is emitted on accept, reject or close, so every way of ending the sheet sets
        // showChart_ back to false.
        connect(sheet, &QDialog::finished, this, [this] { setShowChart(false); });
        sheet->open();
    } else if (!show && sheet_) {
        sheet_->close();
    }
}

void ChartCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px pen is centred on the path. Insetting by 1 px keeps its outer half inside the
    // widget instead of clipped at the edge.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    QColor fill = style::color::controlBackground();
    // Pressed wins over hover: the fill is lightened to 125% while down and to 112% while only
    // hovered.
    if (isDown())
        fill = fill.lighter(125);
    else if (underMouse())
        fill = fill.lighter(112);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(style::color::withOpacity(color_, 0.3), 2));
    painter.drawPath(shape);
}

} // namespace velmor
