#include "platform/log/Redaction.h"

#include <QRegularExpression>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QtMessageHandler previousHandler = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler)
        previousHandler(type, context, redactedAddresses(message));
}

} // namespace

QString redactedUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString redactedAddresses(const QString& text) {
    // An address ends where quoting or white space around it starts.
    static const QRegularExpression address(uR"([A-Za-z][A-Za-z0-9+.\-]*://[^\s'"<>`]+)"_s);
    QString result;
    qsizetype copied = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        const QUrl url(match.captured(), QUrl::TolerantMode);
        // An address that does not parse may still hold a query: keep what precedes it.
        result += url.isValid() ? redactedUrl(url) : match.captured().section(u'?', 0, 0).section(u'#', 0, 0);
        copied = match.capturedEnd();
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

void redactQtMessages() {
    if (previousHandler)
        return;
    previousHandler = qInstallMessageHandler(redactingHandler);
}

} // namespace velmor
