/*
 * Implements the client's calls over gRPC's callback API. Each call waits for the connection's
 * token, then prepares a context with a 60-second deadline and registers it with track. When the
 * call completes, the context is untracked, the status goes to noteAnswer, and the outcome reaches
 * the caller's callback through deliver. Unary calls go through startUnary, whose state lives in a
 * shared holder. RunQuery uses a reactor that gathers the streamed documents and deletes itself.
 * Listeners are handed to the Watch. Impl owns the connection and the Watch and shuts them down in
 * a fixed order.
 */
#include "platform/firestore/Client.h"

#include "platform/firestore/Connection.h"
#include "platform/firestore/Watch.h"

#include <algorithm>
#include <chrono>

namespace velmor::firestore {

namespace v1 = google::firestore::v1;
using detail::Connection;

namespace {

// One unary call in flight: its context, request and response live together until the
// completion callback has run.
template <typename Request, typename Response> struct UnaryCall {
    // The lease is taken from the connection, and its stub is what the call is started on.
    explicit UnaryCall(std::shared_ptr<Connection> connection) : lease(std::move(connection)) {}
    detail::CallLease lease;
    // gRPC reads the request and fills the response by pointer while the call runs, so all three
    // must outlive it, which the shared holder ensures.
    grpc::ClientContext context;
    Request request;
    Response response;
};

// For RunQuery this deadline covers the whole stream, not one message.
constexpr auto unaryDeadline = std::chrono::seconds(60);

// The status a call that was not sent ends with: a signed-in user without a token.
grpc::Status unsentStatus() {
    // The error becomes a gRPC status so that `finish` treats it like any failed answer; nothing
    // was sent, so noteAnswer never sees it.
    const Error error = noTokenError();
    return grpc::Status(static_cast<grpc::StatusCode>(error.numericCode()), error.message);
}

// Starts a unary call once the token is known; `finish` turns the status and response
// into the callback's result, on a gRPC thread.
template <typename Request, typename Response, typename Start, typename Finish>
void startUnary(const std::shared_ptr<Connection>& connection, Request request, Start start, Finish finish) {
    connection->withToken(
        [connection, request = std::move(request), start, finish](std::optional<std::string> token) mutable {
            if (Connection::lacksToken(token)) {
                finish(unsentStatus(), Response());
                return;
            }
            // The completion lambda holds this pointer, so the context, request and response stay
            // alive until `finish` has run.
            auto call = std::make_shared<UnaryCall<Request, Response>>(connection);
            call->request = std::move(request);
            connection->prepare(call->context, token);
            call->context.set_deadline(std::chrono::system_clock::now() + unaryDeadline);
            // When track refuses the context, the call is never started and `finish` never runs,
            // so the caller's callback is not called.
            if (!connection->track(&call->context))
                return;
            start(call->lease.stub(), call->context, call->request, call->response,
                  [connection, call, finish, token](grpc::Status status) {
                      // The status goes to noteAnswer together with the token the call was sent
                      // with.
                      connection->untrack(&call->context);
                      connection->noteAnswer(status, token);
                      finish(status, call->response);
                  });
        });
}

// RunQuery streams its documents; they are collected and handed over at the end.
class RunQueryCall final : public grpc::ClientReadReactor<v1::RunQueryResponse> {
public:
    // lease_ is built from the member connection_, so connection_ must stay declared before it.
    RunQueryCall(std::shared_ptr<Connection> connection, v1::RunQueryRequest request,
                 std::function<void(Result<QuerySnapshot>)> callback)
        : connection_(std::move(connection)), lease_(connection_), request_(std::move(request)),
          callback_(std::move(callback)) {}

    // The reactor is created with new in runQuery and deletes itself on every path: no token, a
    // refused track, or OnDone.
    void start(const std::optional<std::string>& token) {
        if (Connection::lacksToken(token)) {
            // The callback is moved out before delete this, so it survives the reactor.
            connection_->deliver([callback = std::move(callback_)] { callback(noTokenError()); });
            delete this;
            return;
        }
        token_ = token;
        connection_->prepare(context_, token);
        context_.set_deadline(std::chrono::system_clock::now() + unaryDeadline);
        if (!connection_->track(&context_)) {
            delete this;
            return;
        }
        // The reactor is bound first; the first read is queued before StartCall, and it proceeds
        // once the call has started.
        lease_.stub().async()->RunQuery(&context_, &request_, this);
        StartRead(&response_);
        StartCall();
    }

    // A failed read means the stream ended or broke; no read is queued after it, and OnDone
    // follows with the final status.
    void OnReadDone(bool ok) override {
        if (!ok)
            return;
        if (response_.has_document())
            snapshot_.documents.push_back(detail::fromProto(connection_->db(), response_.document()));
        // Only the first read time the stream carries is kept.
        if (response_.has_read_time() && !snapshot_.readTime)
            snapshot_.readTime = Timestamp{response_.read_time().seconds(), response_.read_time().nanos()};
        // The same response object receives each message in turn.
        response_.Clear();
        StartRead(&response_);
    }

    // OnDone runs once, after the last read. delete this is the last step, because nothing may
    // touch the members after it.
    void OnDone(const grpc::Status& status) override {
        connection_->untrack(&context_);
        connection_->noteAnswer(status, token_);
        if (status.ok())
            connection_->deliver(
                [callback = std::move(callback_), snapshot = std::move(snapshot_)]() mutable {
                    callback(std::move(snapshot));
                });
        else
            connection_->deliver(
                [callback = std::move(callback_), error = detail::toError(status)] { callback(error); });
        delete this;
    }

private:
    std::shared_ptr<Connection> connection_;
    detail::CallLease lease_;
    grpc::ClientContext context_;
    v1::RunQueryRequest request_;
    v1::RunQueryResponse response_;
    QuerySnapshot snapshot_;
    std::function<void(Result<QuerySnapshot>)> callback_;
    std::optional<std::string> token_;
};

} // namespace

class Client::Impl {
public:
    explicit Impl(ClientSettings settings)
        : connection(std::make_shared<Connection>(std::move(settings))),
          watch(std::make_unique<detail::Watch>(connection)) {}
    // The connection is closed first, so its calls are cancelled. The Watch goes while the
    // connection still exists, and the channel is released last, waiting up to 10 seconds.
    ~Impl() {
        connection->close();
        watch.reset();
        // Cancelled calls end within moments; only then may the channel go, on this thread.
        connection->releaseChannel(std::chrono::seconds(10));
    }

    std::shared_ptr<Connection> connection;
    std::unique_ptr<detail::Watch> watch;
};

Client::Client(ClientSettings settings) : impl_(std::make_shared<Impl>(std::move(settings))) {}

// Closes at once; Impl's destructor calls close again when impl_ is released.
Client::~Client() {
    impl_->connection->close();
}

const ClientSettings& Client::settings() const {
    return impl_->connection->settings();
}

void Client::getDocument(std::string path, std::function<void(Result<DocumentSnapshot>)> callback) {
    const auto& connection = impl_->connection;
    // A document path must hold pairs of collection and document segments with none empty:
    // "users/alice" has one slash, so 2 segments, and passes, while "users" (1 segment) and
    // "users/alice/tracks" (3 segments) are refused. The error goes through deliver like any
    // server answer.
    const auto segments = std::count(path.begin(), path.end(), '/') + 1;
    if (path.empty() || segments % 2 != 0 || path.find("//") != std::string::npos || path.front() == '/' ||
        path.back() == '/') {
        connection->deliver([callback = std::move(callback), path] {
            callback(Error{ErrorCode::invalidArgument, "Invalid document path \"" + path + "\""});
        });
        return;
    }
    v1::GetDocumentRequest request;
    // The relative path becomes the document's full name within the connection's database.
    request.set_name(connection->db().documentName(path));
    startUnary<v1::GetDocumentRequest, v1::Document>(
        connection, std::move(request),
        [](v1::Firestore::Stub& stub, grpc::ClientContext& context, const v1::GetDocumentRequest& req,
           v1::Document& resp, std::function<void(grpc::Status)> done) {
            stub.async()->GetDocument(&context, &req, &resp, std::move(done));
        },
        [connection, callback = std::move(callback), path](const grpc::Status& status,
                                                           const v1::Document& resp) {
            if (status.ok()) {
                connection->deliver(
                    [callback, snapshot = detail::fromProto(connection->db(), resp)] { callback(snapshot); });
            } else if (status.error_code() == grpc::StatusCode::NOT_FOUND) {
                // A missing document is an answer, not a failure.
                DocumentSnapshot missing;
                // The snapshot holds only the path and the last segment as its id: "users/alice"
                // gives "alice". The validation above guarantees a '/', so rfind always finds one.
                missing.path = path;
                missing.id = path.substr(path.rfind('/') + 1);
                connection->deliver([callback, missing] { callback(missing); });
            } else {
                connection->deliver([callback, error = detail::toError(status)] { callback(error); });
            }
        });
}

void Client::runQuery(Query query, std::function<void(Result<QuerySnapshot>)> callback) {
    const auto& connection = impl_->connection;
    v1::RunQueryRequest request;
    // toProto fills the request's parent and returns the structured query or an error; a
    // conversion error is delivered without contacting the server.
    auto structured = detail::toProto(connection->db(), query, *request.mutable_parent());
    if (!structured) {
        connection->deliver(
            [callback = std::move(callback), error = structured.error()] { callback(error); });
        return;
    }
    *request.mutable_structured_query() = std::move(structured.value());
    // The reactor is created only once the token is known, and it frees itself.
    connection->withToken([connection, request = std::move(request),
                           callback = std::move(callback)](std::optional<std::string> token) mutable {
        (new RunQueryCall(connection, std::move(request), std::move(callback)))->start(token);
    });
}

void Client::commit(std::vector<Write> writes, std::function<void(Result<void>)> callback) {
    const auto& connection = impl_->connection;
    v1::CommitRequest request;
    request.set_database(connection->db().database());
    // The first write that fails to convert ends the commit before anything is sent, and the
    // callback gets that error once.
    for (const auto& write : writes) {
        auto converted = detail::toProto(connection->db(), write);
        if (!converted) {
            connection->deliver(
                [callback = std::move(callback), error = converted.error()] { callback(error); });
            return;
        }
        *request.add_writes() = std::move(converted.value());
    }
    startUnary<v1::CommitRequest, v1::CommitResponse>(
        connection, std::move(request),
        [](v1::Firestore::Stub& stub, grpc::ClientContext& context, const v1::CommitRequest& req,
           v1::CommitResponse& resp, std::function<void(grpc::Status)> done) {
            stub.async()->Commit(&context, &req, &resp, std::move(done));
        },
        [connection, callback = std::move(callback)](const grpc::Status& status, const v1::CommitResponse&) {
            // The commit's response carries nothing the caller gets; success is an empty result.
            if (status.ok())
                connection->deliver([callback] { callback(Result<void>()); });
            else
                connection->deliver([callback, error = detail::toError(status)] { callback(error); });
        });
}

ListenerRegistration Client::addSnapshotListener(Query query,
                                                 std::function<void(Result<QuerySnapshot>)> callback) {
    // The registration wraps whatever the Watch returns for this query.
    return ListenerRegistration(impl_->watch->listen(std::move(query), std::move(callback)));
}

ListenerRegistration Client::addConnectivityListener(std::function<void(bool offline)> callback) {
    return ListenerRegistration(impl_->watch->listenConnectivity(std::move(callback)));
}

} // namespace velmor::firestore
