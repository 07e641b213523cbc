#include "workspace/RequestQueueWithMatchesView.h"

#include "platform/style/Text.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/RequestWithMatchRow.h"

#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QWidget* paddedDivider(QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(u"requestDivider"_s);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(style::divider(Qt::Horizontal, holder));
    return holder;
}

} // namespace

RequestQueueWithMatchesView::RequestQueueWithMatchesView(std::shared_ptr<EventDetailViewModel> viewModel,
                                                         QNetworkAccessManager* network, QWidget* parent)
    : QScrollArea(parent), viewModel_(std::move(viewModel)), network_(network) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 8, 0, 8);
    column_->setSpacing(0);
    column_->addStretch(1);
    setWidget(content_);
    connect(viewModel_.get(), &EventDetailViewModel::songMatchesChanged, this,
            &RequestQueueWithMatchesView::refresh);
    refresh();
}

int RequestQueueWithMatchesView::dividerCount() const {
    return static_cast<int>(dividers_.size());
}

void RequestQueueWithMatchesView::refresh() {
    const QList<SongMatch>& matches = viewModel_->songMatches();

    // Rows of matches that left the queue go; the others keep their state.
    QSet<QString> ids;
    for (const SongMatch& match : matches)
        ids.insert(match.id);
    for (auto it = rowsById_.begin(); it != rowsById_.end();) {
        if (!ids.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = rowsById_.erase(it);
        } else {
            ++it;
        }
    }
    for (QWidget* divider : dividers_) {
        divider->hide();
        divider->deleteLater();
    }
    dividers_.clear();
    while (column_->count() > 0)
        delete column_->takeAt(0);

    order_.clear();
    QSet<QString> placed;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const SongMatch& match = matches[i];
        if (placed.contains(match.id))
            continue; // one row per id
        placed.insert(match.id);
        RequestWithMatchRow* row = rowsById_.value(match.id);
        if (row) {
            row->setMatch(match);
        } else {
            row = new RequestWithMatchRow(match, viewModel_, network_, content_);
            rowsById_.insert(match.id, row);
        }
        if (!order_.isEmpty()) {
            QWidget* divider = paddedDivider(content_);
            dividers_.append(divider);
            column_->addWidget(divider);
        }
        order_.append(row);
        auto* padded = new QVBoxLayout;
        padded->setContentsMargins(12, 6, 12, 6);
        padded->addWidget(row);
        column_->addLayout(padded);
        row->show();
    }
    for (RequestWithMatchRow* row : order_)
        row->refreshPosition();
    column_->addStretch(1);
}

} // namespace velmor
