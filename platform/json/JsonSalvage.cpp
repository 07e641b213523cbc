/*
 * Recovers what it can from JSON text the strict parser rejects. A recursive-descent Salvager
 * walks the bytes with a pointer, builds objects and arrays, and passes over characters that
 * cannot begin what is expected, counting them in skipped. Each string and number is cut out and
 * handed to the strict parser on its own, so every accepted value decodes exactly as a strict read
 * would. readDocument tries the strict parse first, salvages only when that fails or gives the
 * wrong kind, and then forces the value to the expected kind.
 */
#include "platform/json/JsonSalvage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmor::strictjson {

namespace {

// Deeper nesting than any file of the program has is passed over, so that crafted text
// cannot exhaust the stack.
constexpr int maxDepth = 128;

// Only the four JSON whitespace characters count; any other byte must be handled by the caller.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsNumber(char c) {
    return c == '-' || (c >= '0' && c <= '9');
}

bool inNumber(char c) {
    // Deliberately loose: a run such as "1-2" is taken whole and then rejected by strictToken.
    return startsNumber(c) || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// One token read by the strict parser, as the only element of an array.
std::optional<QJsonValue> strictToken(QByteArrayView token) {
    QByteArray text;
    text.reserve(token.size() + 2);
    // The brackets make a lone string or number a complete document; for example the token 42
    // becomes "[42]" and yields 42. The size check rejects any text that does not parse as exactly
    // one element.
    text.append('[').append(token.data(), token.size()).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

class Salvager {
public:
    explicit Salvager(QByteArrayView text) : p_(text.data()), end_(text.data() + text.size()) {}

    qsizetype skipped = 0;

    // The next value, passing over what cannot start one; undefined at a closing bracket,
    // a separator or the end, which the caller deals with.
    QJsonValue value(int depth) {
        // The loop restarts after each byte passed over or number rejected, so a stray character
        // costs only itself.
        while (true) {
            blanks();
            if (p_ == end_)
                return QJsonValue::Undefined;
            const char c = *p_;
            // The closing or separating character is left in place for object() or array() to
            // handle.
            if (c == '}' || c == ']' || c == ',' || c == ':')
                return QJsonValue::Undefined;
            // Past maxDepth an opening bracket is passed over like a stray byte, so what follows
            // is read at the current level instead of being recursed into.
            if ((c == '{' || c == '[') && depth >= maxDepth) {
                pass();
                continue;
            }
            if (c == '{')
                return object(depth + 1);
            if (c == '[')
                return array(depth + 1);
            if (c == '"') {
                // A damaged string is a lost value, not a reason to take the next one.
                if (std::optional<QString> text = string())
                    return *text;
                return QJsonValue::Undefined;
            }
            if (startsNumber(c)) {
                // A rejected number has already moved p_ past its run, so the loop goes on after
                // it.
                if (std::optional<QJsonValue> number = this->number())
                    return *number;
                continue;
            }
            if (std::optional<QJsonValue> word = literal())
                return *word;
            // Neither a value nor a stop character: one byte is passed, so "tru" costs three
            // skips.
            pass();
        }
    }

private:
    void blanks() {
        while (p_ != end_ && isBlank(*p_))
            ++p_;
    }
    void pass() {
        ++p_;
        ++skipped;
    }

    QJsonObject object(int depth) {
        // Members are read with this object's depth; value() adds one for each bracket nested
        // inside.
        ++p_; // '{'
        QJsonObject object;
        while (true) {
            blanks();
            if (p_ == end_) {
                // A missing '}' at the end costs one skip and keeps the members read so far.
                ++skipped; // cut off
                return object;
            }
            const char c = *p_;
            if (c == '}') {
                ++p_;
                return object;
            }
            if (c == ',') {
                ++p_;
                continue;
            }
            // Anything but a quote where a key belongs is passed over one byte at a time until a
            // quote, comma or '}'.
            if (c != '"') {
                pass();
                continue;
            }
            const std::optional<QString> key = string();
            // A key without a closing quote has consumed the rest of its line, so that member's
            // value is lost with it.
            if (!key)
                continue;
            blanks();
            // A missing colon is counted, but the value is still read, so {"a" 1} gives {"a":1}.
            if (p_ != end_ && *p_ == ':')
                ++p_;
            else
                ++skipped;
            const QJsonValue member = value(depth);
            // A member whose value could not be read is dropped; a repeated key replaces the
            // earlier one, so the last one wins.
            if (!member.isUndefined())
                object.insert(*key, member);
        }
    }

    QJsonArray array(int depth) {
        ++p_; // '['
        QJsonArray array;
        while (true) {
            blanks();
            if (p_ == end_) {
                ++skipped;
                return array;
            }
            const char c = *p_;
            if (c == ']') {
                ++p_;
                return array;
            }
            if (c == ',') {
                ++p_;
                continue;
            }
            const QJsonValue element = value(depth);
            if (element.isUndefined()) {
                // Stopped at a bracket or separator that does not belong here.
                if (p_ != end_ && (*p_ == '}' || *p_ == ':'))
                    pass();
                continue;
            }
            array.append(element);
        }
    }

    // A string from its opening quote; nothing (and the quote passed over) when it has no
    // closing quote on its line or does not decode.
    std::optional<QString> string() {
        const char* start = p_;
        const char* q = p_ + 1;
        // Stops at the closing quote, a raw line break or the end; a backslash steps over the next
        // byte, so an escaped quote does not end the string, unless that byte is a line break.
        while (q != end_ && *q != '"' && *q != '\n') {
            if (*q == '\\' && q + 1 != end_ && q[1] != '\n')
                ++q;
            ++q;
        }
        if (q == end_ || *q != '"') {
            // p_ stays on the line break or at the end, so the next line is read afresh.
            p_ = q;
            ++skipped;
            return std::nullopt;
        }
        p_ = q + 1;
        // The strict parser checks the escapes; a string such as "\q" fails to decode and the
        // whole string is lost.
        const std::optional<QJsonValue> decoded = strictToken(QByteArrayView(start, p_ - start));
        if (!decoded || !decoded->isString()) {
            ++skipped;
            return std::nullopt;
        }
        return decoded->toString();
    }

    std::optional<QJsonValue> number() {
        const char* start = p_;
        while (p_ != end_ && inNumber(*p_))
            ++p_;
        const std::optional<QJsonValue> decoded = strictToken(QByteArrayView(start, p_ - start));
        // QJsonValue reports every number as Double, so this accepts whole numbers too.
        if (!decoded || !decoded->isDouble()) {
            ++skipped;
            return std::nullopt;
        }
        return decoded;
    }

    std::optional<QJsonValue> literal() {
        static const struct {
            QByteArrayView word;
            QJsonValue value;
        } words[] = {{"true", true}, {"false", false}, {"null", QJsonValue::Null}};
        for (const auto& w : words) {
            // Only a prefix is matched, so "nullx" reads as null and the 'x' is then passed over.
            if (end_ - p_ >= w.word.size() && QByteArrayView(p_, w.word.size()) == w.word) {
                p_ += w.word.size();
                return w.value;
            }
        }
        return std::nullopt;
    }

    const char* p_;
    const char* end_;
};

} // namespace

SalvagedJson salvageJson(QByteArrayView text) {
    Salvager salvager(text);
    SalvagedJson result;
    // Only the first top-level value is read; text after it is neither read nor counted in
    // skipped.
    result.value = salvager.value(0);
    result.skipped = salvager.skipped;
    return result;
}

SalvagedJson readDocument(const QByteArray& text, QJsonValue::Type expected) {
    const bool wantsArray = expected == QJsonValue::Array;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    SalvagedJson result;
    // The strict result is kept only when it is also of the expected kind. A valid array where an
    // object is expected is salvaged, becomes an empty object below and has the fault "not a JSON
    // object".
    if (error.error == QJsonParseError::NoError && (wantsArray ? document.isArray() : document.isObject())) {
        result.value = wantsArray ? QJsonValue(document.array()) : QJsonValue(document.object());
        return result;
    }
    result = salvageJson(text);
    result.fault =
        error.error == QJsonParseError::NoError
            ? (wantsArray ? QStringLiteral("not a JSON array") : QStringLiteral("not a JSON object"))
            : QStringLiteral("not well-formed JSON (") + error.errorString() + QStringLiteral(" at ") +
                  QString::number(error.offset) + u')';
    // toArray and toObject give an empty container for any other kind, including undefined; any
    // expected kind but Array yields an object.
    if (wantsArray)
        result.value = result.value.toArray();
    else
        result.value = result.value.toObject();
    return result;
}

} // namespace velmor::strictjson
