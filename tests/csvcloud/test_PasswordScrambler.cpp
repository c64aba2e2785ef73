/*
 * Checks that ScramblePassword and UnscramblePassword undo each other, and that a stored text is
 * framed as "|~", two characters, the reversed and lowered body, then three more characters. Texts
 * too short for that frame raise error 5.
 */
#include "csvcloud/PasswordScrambler.h"
#include "platform/RaisedError.h"

#include <gtest/gtest.h>

using namespace limsbridge;

TEST(PasswordScrambler, RoundTripsPrintablePasswords) {
    const QString passwords[] = {"a", "secret", "P@ss w0rd!", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
                                 "abcdefghijklmnopqrstuvwxyz012"};
    for (const QString& password : passwords) {
        const QString stored = ScramblePassword(password);
        // Seven frame characters are added whatever the body's length, so "a" is stored in 8
        // characters.
        EXPECT_EQ(stored.size(), password.size() + 7);
        EXPECT_TRUE(stored.startsWith("|~"));
        EXPECT_EQ(UnscramblePassword(stored), password) << password.toStdString();
    }
}

TEST(PasswordScrambler, BodyIsReversedAndLowered) {
    // "ab": body = chr('b' - 2 - 2), chr('a' - 2 - 1)
    const QString stored = ScramblePassword("ab");
    // The body starts at index 4, after "|~" and the two characters that follow it.
    EXPECT_EQ(stored.mid(4, 2), QString("^^"));
    EXPECT_EQ(UnscramblePassword("|~xx^^yyy"), "ab");
}

TEST(PasswordScrambler, EmptyAndUnreadableTexts) {
    EXPECT_EQ(UnscramblePassword(""), "");
    // Seven characters are the frame alone, so the body is empty. Six characters, or one, are
    // shorter than the frame and raise.
    EXPECT_EQ(UnscramblePassword("|~xxyyy"), "");
    for (const QString& stored : {QString("|"), QString("|~xxyy")}) {
        try {
            UnscramblePassword(stored);
            ADD_FAILURE() << "no error for " << stored.toStdString();
        } catch (const RaisedError& error) {
            EXPECT_EQ(error.number(), 5);
        }
    }
    // By the rule shown above, a character of code 2 in first place would be lowered by 3, to
    // below zero, and scrambling raises.
    EXPECT_THROW(ScramblePassword(QString(QChar(2))), RaisedError);
}
