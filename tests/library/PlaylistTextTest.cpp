#include "library/PlaylistText.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;

// A CSV text field: unchanged unless it holds a comma, a quote, LF or CR (then quoted, inner quotes
// doubled); a leading "=", "+", "-", "@", tab or CR first gets an apostrophe.
TEST(PlaylistText, CsvFields) {
    const struct {
        QString value, field;
    } cases[] = {
        {u""_s, u""_s},
        {u"Plain Text"_s, u"Plain Text"_s},
        {u"  spaced "_s, u"  spaced "_s},
        {u"a, b"_s, u"\"a, b\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"two\nlines"_s, u"\"two\nlines\""_s},
        {u"cr\rhere"_s, u"\"cr\rhere\""_s},
        {u"=1+1"_s, u"'=1+1"_s},
        {u"+44 20"_s, u"'+44 20"_s},
        {u"-5"_s, u"'-5"_s},
        {u"@user"_s, u"'@user"_s},
        {u"\tindent"_s, u"'\tindent"_s},
        {u"\rstart"_s, u"\"'\rstart\""_s},
        {u"=a,b"_s, u"\"'=a,b\""_s},
        {u"a=b"_s, u"a=b"_s},
        {u" =x"_s, u" =x"_s},
        {u"\nfirst"_s, u"\"\nfirst\""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaylistText::csvField(c.value), c.field) << c.value.toStdString();
}

// Whole seconds truncated toward zero; none for what is absent, not finite or beyond 64 bits.
TEST(PlaylistText, WholeSeconds) {
    EXPECT_EQ(PlaylistText::wholeSeconds(215.9), 215);
    EXPECT_EQ(PlaylistText::wholeSeconds(0.4), 0);
    EXPECT_EQ(PlaylistText::wholeSeconds(-2.7), -2);
    EXPECT_EQ(PlaylistText::wholeSeconds(9.2e18), 9200000000000000000LL);
    EXPECT_EQ(PlaylistText::wholeSeconds(9.3e18), std::nullopt);
    EXPECT_EQ(PlaylistText::wholeSeconds(-1e300), std::nullopt);
    EXPECT_EQ(PlaylistText::wholeSeconds(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(PlaylistText::wholeSeconds(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(PlaylistText::wholeSeconds(std::nullopt), std::nullopt);
}
