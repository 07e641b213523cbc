#pragma once

#include "backend/Event.h"
#include "backend/RequestItem.h"
#include "backend/catalogue/RealtimeService.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>

namespace velmor {

// An in-memory adopter of RealtimeService: only its shape exists. Lives on the main
// thread, which stands in for a queue of its own.
class InMemoryService final : public RealtimeService {
public:
    using RequestsCallback = std::function<void(QList<RequestItem>)>;

    QHash<QString, Event> events;
    QHash<QString, QList<RequestItem>> requests;
    QHash<QString, QSet<QString>> votes;
    QHash<QString, QHash<QUuid, RequestsCallback>> listeners;
};

} // namespace velmor
