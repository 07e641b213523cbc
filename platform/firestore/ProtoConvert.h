#pragma once

#include "platform/firestore/Document.h"
#include "platform/firestore/Error.h"
#include "platform/firestore/Query.h"
#include "platform/firestore/Result.h"
#include "platform/firestore/Value.h"
#include "platform/firestore/Write.h"

#include <google/firestore/v1/document.pb.h>
#include <google/firestore/v1/query.pb.h>
#include <google/firestore/v1/write.pb.h>
#include <grpcpp/support/status.h>
#include <string>

namespace velmor::firestore::detail {

// Resource names of one database: "projects/<p>/databases/<d>" and its documents root.
struct DatabaseName {
    std::string projectId;
    std::string databaseId;

    std::string database() const { return "projects/" + projectId + "/databases/" + databaseId; }
    std::string documentsRoot() const { return database() + "/documents"; }
    std::string documentName(const std::string& path) const { return documentsRoot() + "/" + path; }
    // "events/ABC" from a full document name; the name itself when it is not below the root.
    std::string relativePath(const std::string& name) const;
};

Error toError(const grpc::Status& status);

// A field path as the service spells it: simple names bare, others in backquotes.
std::string escapedFieldPath(const std::string& field);

void toProto(const Value& value, google::firestore::v1::Value& out);
// Kinds this client does not model (bytes, references, geo points) read as Null.
Value fromProto(const google::firestore::v1::Value& value);
MapValue fromProto(const google::protobuf::Map<std::string, google::firestore::v1::Value>& fields);

DocumentSnapshot fromProto(const DatabaseName& db, const google::firestore::v1::Document& document);

// The query as the service's parent name plus structured query; an error for a
// malformed collection path.
Result<google::firestore::v1::StructuredQuery> toProto(const DatabaseName& db, const Query& query,
                                                       std::string& parent);

// An error when the write's values are not allowed in that kind of write.
Result<google::firestore::v1::Write> toProto(const DatabaseName& db, const Write& write);

} // namespace velmor::firestore::detail
