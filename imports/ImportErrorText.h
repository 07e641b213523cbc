#pragma once

#include <QString>
#include <exception>

namespace velmor {

// The two forms in which an import shows a failure. The description is what the DJ reads
// (a callable failure's message, a reader's text); the form printed whole, for the log,
// also names the kind of error: resourceExhausted("Please wait."), or
// Error Domain=NSURLErrorDomain Code=-1004 "Could not connect to the server.".
QString importErrorDescription(const std::exception_ptr& error);
QString importErrorPrintedWhole(const std::exception_ptr& error);

} // namespace velmor
