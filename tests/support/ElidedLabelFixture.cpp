/*
 * Builds an eliding label in a window of its own, and on demand a plain label twin with the same
 * font, colours and geometry, so a test can compare their pixels. The constructor must run first,
 * because asPlainLabelDraws copies everything from `label`.
 */
#include "tests/support/ElidedLabelFixture.h"

#include "platform/style/Text.h"

#include <QApplication>
#include <QPalette>

namespace velmor::test {

ElidedLabelFixture::ElidedLabelFixture(const QString& text, int width, style::TextStyle textStyle,
                                       QFont::Weight weight) {
    label = style::elidedLabel(text, textStyle, Qt::black, &window, weight);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setGeometry(0, 0, width, label->sizeHint().height());
    window.resize(width, label->height());
    window.show();
    // Runs the pending show and layout events so the label has been laid out before a test grabs
    // it.
    QApplication::processEvents();
}

QImage ElidedLabelFixture::asPlainLabelDraws(const QString& text) {
    QLabel* plain = style::plainLabel(text, label->font(), Qt::black, &window);
    plain->setPalette(label->palette());
    plain->setAutoFillBackground(true);
    plain->setGeometry(label->geometry());
    const QImage image = plain->grab().toImage();
    delete plain;
    return image;
}

} // namespace velmor::test
