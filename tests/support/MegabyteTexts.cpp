#include "tests/support/MegabyteTexts.h"

using namespace Qt::StringLiterals;

namespace velmor::test {

// Each unit is repeated megabyte / size() times. For example, "🎉" is 2 UTF-16 units, giving
// 500,000 repeats.
QStringList megabyteTexts() {
    constexpr qsizetype megabyte = 1'000'000;
    QStringList texts;
    for (const QString& unit :
         {u"Never Gonna Stop "_s, u"a"_s, u"أغنية طويلة جدا "_s, u"山田家と佐藤家の結婚披露宴"_s, u"🎉"_s})
        texts.append(unit.repeated(megabyte / unit.size()));
    return texts;
}

} // namespace velmor::test
