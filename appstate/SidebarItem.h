#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace velmor {

// The main window's navigation target. Equal when the same case and, for an event, the
// same id; hashed by the case's position in declaration order, then the event's id.
class SidebarItem {
public:
    enum class Kind { allEvents, event, top100Global, top100My, moreCharts, settings };

    static SidebarItem allEvents() { return SidebarItem(Kind::allEvents); }
    static SidebarItem event(QString id) { return SidebarItem(Kind::event, std::move(id)); }
    static SidebarItem top100Global() { return SidebarItem(Kind::top100Global); }
    static SidebarItem top100My() { return SidebarItem(Kind::top100My); }
    static SidebarItem moreCharts() { return SidebarItem(Kind::moreCharts); }
    static SidebarItem settings() { return SidebarItem(Kind::settings); }

    SidebarItem() = default; // allEvents
    Kind kind() const { return kind_; }
    // The event's id for Kind::event; empty otherwise.
    const QString& eventId() const { return eventId_; }

    friend bool operator==(const SidebarItem& a, const SidebarItem& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::event || a.eventId_ == b.eventId_);
    }

private:
    explicit SidebarItem(Kind kind, QString eventId = {}) : kind_(kind), eventId_(std::move(eventId)) {}
    Kind kind_ = Kind::allEvents;
    QString eventId_;
};

size_t qHash(const SidebarItem& item, size_t seed = 0);

} // namespace velmor

template <> struct std::hash<velmor::SidebarItem> {
    size_t operator()(const velmor::SidebarItem& item) const noexcept { return velmor::qHash(item); }
};

Q_DECLARE_METATYPE(velmor::SidebarItem)
