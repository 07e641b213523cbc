#pragma once

#include <QString>
#include <exception>

namespace velmor {

// A failure printed whole, as the import's log lines show it beside its description
// (platform/errors/ErrorText.h): its kind and its message,
// resourceExhausted("Please wait."), or
// Error Domain=NSURLErrorDomain Code=-1004 "Could not connect to the server.".
QString importErrorPrintedWhole(const std::exception_ptr& error);

} // namespace velmor
