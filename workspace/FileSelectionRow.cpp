/*
 * Builds one selectable row for a candidate file: a button whose layout holds the artwork, a
 * filled check or empty circle, and a column with the name, the album, length and BPM pairs, and
 * the path. All children ignore the mouse, so every hover and click lands on the row itself. The
 * row paints its rounded background for the selected or hovered state and runs onSelect on click.
 * Its size hints come from the layout, so the row is as large as its contents.
 */
#include "workspace/FileSelectionRow.h"

#include "platform/artwork/ArtworkView.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"
#include "workspace/FileArtwork.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A text from the file on one line: its whole width where the row has it, else shortened.
QLabel* elided(const QString& text, style::TextStyle textStyle, const QColor& color, QWidget* parent,
               std::optional<QFont::Weight> weight = std::nullopt) {
    // The fixed vertical policy keeps the label one line high, while the preferred horizontal
    // policy lets it shrink to its elided width.
    QLabel* label = style::elidedLabel(text, textStyle, color, parent, weight);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// How a pair's value takes a row too narrow for every pair: the album gives way, shortened
// with "…"; a short value (length, BPM) is always whole.
enum class ValueFit { givesWay, whole };

// "Label: value" in the body style, the label subdued.
QWidget* labelValue(const QString& label, const QString& value, ValueFit fit, QWidget* parent) {
    // Each pair is one widget, so the pairs row lays label and value out as a unit, 4 pixels
    // apart.
    auto* pair = new QWidget(parent);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(style::plainLabel(label, style::TextStyle::Body, style::color::secondary(), pair));
    row->addWidget(fit == ValueFit::givesWay
                       ? elided(value, style::TextStyle::Body, style::color::primary(), pair)
                       : style::plainLabel(value, style::TextStyle::Body, style::color::primary(), pair));
    // The pair ignores the mouse so that hovering it still counts as hovering the row.
    pair->setAttribute(Qt::WA_TransparentForMouseEvents);
    return pair;
}

} // namespace

FileSelectionRow::FileSelectionRow(MusicLibraryFile file, bool isSelected, std::function<void()> onSelect,
                                   std::optional<QString> fallbackArtworkURL, QNetworkAccessManager* network,
                                   QWidget* parent)
    : QAbstractButton(parent), file_(std::move(file)), isSelected_(isSelected) {
    // The row never takes keyboard focus; it is chosen by clicking.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // WA_Hover makes the row repaint on enter and leave, so the hover fill in paintEvent follows
    // the mouse.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(file_.fileName);
    // An empty onSelect is allowed; a click then does nothing.
    connect(this, &QAbstractButton::clicked, this, [onSelect = std::move(onSelect)] {
        if (onSelect)
            onSelect();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(16);

    artwork_ = new ArtworkView(50, 6, 13, ArtworkView::LoadingLook::placeholder, network, this);
    artwork_->setArtwork(fileArtwork(file_), fallbackArtworkURL);
    row->addWidget(artwork_, 0, Qt::AlignVCenter);

    // The mark is fixed at construction, as is isSelected_, which the class offers no way to
    // change.
    mark_ = isSelected_ ? new style::SymbolLabel(u"checkmark.circle.fill"_s, style::color::green(), 18, this)
                        : new style::SymbolLabel(u"circle"_s, style::color::secondary(), 18, this);
    row->addWidget(mark_, 0, Qt::AlignVCenter);

    auto* details = new QVBoxLayout;
    details->setSpacing(6);
    // The selected file's name is drawn in DemiBold, the others in normal weight.
    auto* name = elided(file_.fileName, style::TextStyle::Title3, style::color::primary(), this,
                        isSelected_ ? QFont::DemiBold : QFont::Normal);
    name->setObjectName(u"fileName"_s);
    details->addWidget(name);

    auto* pairs = new QHBoxLayout;
    pairs->setSpacing(16);
    // Album and BPM appear only when the file has them; length is always shown.
    if (file_.album)
        pairs->addWidget(labelValue(u"Album:"_s, *file_.album, ValueFit::givesWay, this));
    pairs->addWidget(labelValue(u"Length:"_s, file_.formattedDuration(), ValueFit::whole, this));
    if (file_.bpm)
        pairs->addWidget(labelValue(u"BPM:"_s, QString::number(*file_.bpm), ValueFit::whole, this));
    // The stretch keeps the pairs at the left at their natural widths.
    pairs->addStretch(1);
    details->addLayout(pairs);

    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(4);
    pathRow->addWidget(
        style::plainLabel(u"Path:"_s, style::TextStyle::Callout, style::color::secondary(), this));
    // The path does not ask for its full width: it takes what the row has.
    QLabel* path = style::elidedLabel(
        file_.filePath, style::TextStyle::Callout,
        style::color::withOpacity(style::color::primary(), 0.8 * style::color::primary().alphaF()), this,
        std::nullopt, Qt::ElideMiddle);
    path->setObjectName(u"filePath"_s);
    // The path is drawn at 0.8 of the primary colour's own alpha, so an alpha of 1.0 gives 0.8.
    // Middle elision keeps both the start of the path and the file name end visible. Stretch 1
    // gives the path all the leftover width.
    pathRow->addWidget(path, 1);
    details->addLayout(pathRow);

    row->addLayout(details, 1);
    // This runs after every child exists, so the artwork, the mark and every label pass mouse
    // events on to the button.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    style::forwardElidedToolTips(this);
}

// The button's default size hints know nothing of the layout's contents, so both come from the
// layout.
QSize FileSelectionRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize FileSelectionRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

void FileSelectionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // Selection wins over hover. With neither, nothing is painted and the parent's background
    // shows through.
    if (isSelected_) {
        painter.fillPath(shape, style::color::withOpacity(style::color::grey(), 0.3));
    } else if (underMouse()) {
        painter.fillPath(shape, style::color::rowHover());
    }
}

} // namespace velmor
