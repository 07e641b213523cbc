#pragma once

#include "backend/ClientCall.h"
#include "backend/LiveList.h"
#include "platform/async/AsyncStream.h"
#include "platform/firestore/Backoff.h"
#include "platform/firestore/Client.h"
#include "platform/log/Log.h"

#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmor {

// A snapshot listener kept up through the database's refusals, behind a stream of LiveList.
// The client ends a listener for good at the first error it hands over (the passing ones,
// a lost connection or an expired token, it rides out itself without a word): here the
// refusal is yielded with the last list, and the listener is added again after the backoff,
// as the client's own reconnect paces its streams. A list the local cache brings on the way
// back is not the database's answer and changes nothing; the next list from the server ends
// the refusal. Ending the stream (its consumer stops, or it is destroyed) removes the
// listener and any retry still pending. Main-thread only.
template <typename T> class KeptListen : public std::enable_shared_from_this<KeptListen<T>> {
public:
    using Stream = AsyncStream<LiveList<T>>;
    using Parse = std::function<std::vector<T>(const firestore::QuerySnapshot&)>;

    // The listener is added now. errorPrefix begins the line logged for each refusal.
    static Stream open(const std::shared_ptr<firestore::Client>& db, firestore::Query query, Parse parse,
                       QString errorPrefix) {
        return Stream([&](typename Stream::Continuation continuation) {
            auto kept = std::make_shared<KeptListen>(continuation, db, std::move(query), std::move(parse),
                                                     std::move(errorPrefix));
            kept->listen();
            continuation.setOnTermination([kept] { kept->stop(); });
        });
    }

    KeptListen(typename Stream::Continuation out, const std::shared_ptr<firestore::Client>& db,
               firestore::Query query, Parse parse, QString errorPrefix)
        : out_(std::move(out)), db_(db), query_(std::move(query)), parse_(std::move(parse)),
          errorPrefix_(std::move(errorPrefix)), healthyAfter_(db->settings().listenHealthyAfter) {
        retry_.setSingleShot(true);
        QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { listen(); });
    }

private:
    using Clock = std::chrono::steady_clock;

    void listen() {
        auto db = db_.lock();
        if (!db || out_.isTerminated())
            return; // the client is gone: the program is closing
        acceptedAt_.reset();
        std::weak_ptr<KeptListen> weak = this->shared_from_this();
        registration_ =
            db->addSnapshotListener(query_, [weak](firestore::Result<firestore::QuerySnapshot> result) {
                if (auto self = weak.lock())
                    self->take(std::move(result));
            });
    }

    void stop() {
        retry_.stop();
        registration_.remove();
    }

    void take(firestore::Result<firestore::QuerySnapshot> result) {
        if (out_.isTerminated())
            return;
        if (!result) {
            refused(result.error());
            return;
        }
        if (failed_ && result->fromCache)
            return;
        if (!result->fromCache && !acceptedAt_)
            acceptedAt_ = Clock::now();
        failed_ = false;
        last_ = parse_(*result);
        out_.yield(LiveList<T>{last_, false});
    }

    void refused(const firestore::Error& error) {
        logLine(errorPrefix_ + toDomainError(error).localizedDescription());
        registration_.remove(); // ended by the client already
        // A listen that stayed accepted for a while worked: its refusal is a new one. One
        // refused soon after it was accepted goes on with the growing pace, so a server that
        // accepts each listen only to refuse it again is not asked at the rate of its refusals.
        if (acceptedAt_ && Clock::now() - *acceptedAt_ >= healthyAfter_)
            backoff_.reset();
        failed_ = true;
        out_.yield(LiveList<T>{last_, true});
        retry_.start(backoff_.next());
    }

    typename Stream::Continuation out_;
    std::weak_ptr<firestore::Client> db_;
    firestore::Query query_;
    Parse parse_;
    QString errorPrefix_;
    std::chrono::milliseconds healthyAfter_;
    firestore::ListenerRegistration registration_;
    std::optional<std::vector<T>> last_;
    bool failed_ = false;
    // When the current listener brought its first list from the server.
    std::optional<Clock::time_point> acceptedAt_;
    firestore::Backoff backoff_;
    QTimer retry_;
};

} // namespace velmor
