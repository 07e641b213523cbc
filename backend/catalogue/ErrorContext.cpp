/*
 * Builds the diagnostic key map from an ErrorContext, skipping fields that are unset.
 */
#include "backend/catalogue/ErrorContext.h"

using namespace Qt::StringLiterals;

namespace velmor {

QVariantMap ErrorContext::customKeys() const {
    QVariantMap keys;
    // The generic lambda serves both the QString and bool fields. An unset optional adds no key,
    // so an empty context gives an empty map.
    auto put = [&keys](const QString& key, const auto& field) {
        if (field)
            keys.insert(key, QVariant::fromValue(*field));
    };
    put(u"screen"_s, screen);
    put(u"flow"_s, flow);
    put(u"event_id"_s, eventId);
    put(u"user_id"_s, userId);
    put(u"is_foreground"_s, isForeground);
    put(u"network"_s, network);
    return keys;
}

} // namespace velmor
