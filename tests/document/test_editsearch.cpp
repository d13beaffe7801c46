// The search-and-replace engine on plain lines.
#include "document/core/editsearch.h"

#include <gtest/gtest.h>

namespace {

// Columns and lines count from 1, and TBufferCoord takes the column first. The caret at column 2
// is already past the start of the first "one", so the match is the one at columns 9 to 11;
// BlockEnd, 12, is the column after it.
TEST(EditSearch, FindSelectsTheNextMatchFromTheCaret)
{
    TStringSearchTarget t({QStringLiteral("one two one"), QStringLiteral("One")});
    t.SetCaretXY({2, 1});
    EXPECT_EQ(SearchReplace(t, QStringLiteral("one"), {}, 0), 1);
    EXPECT_EQ(t.BlockBegin(), (TBufferCoord{9, 1}));
    EXPECT_EQ(t.BlockEnd(), (TBufferCoord{12, 1}));
    EXPECT_EQ(t.CaretXY(), (TBufferCoord{12, 1}));
    // case matters only with ssoMatchCase
    t.SetCaretXY({12, 1});
    EXPECT_EQ(SearchReplace(t, QStringLiteral("one"), {}, ssoMatchCase), 0);
    EXPECT_EQ(SearchReplace(t, QStringLiteral("one"), {}, 0), 1);
    EXPECT_EQ(t.BlockBegin(), (TBufferCoord{1, 2}));
}

TEST(EditSearch, BackwardsWholeWordAndEntireScope)
{
    TStringSearchTarget t({QStringLiteral("cat concat cat"), QStringLiteral("x")});
    t.SetCaretXY({1, 2});
    EXPECT_EQ(SearchReplace(t, QStringLiteral("cat"), {}, ssoBackwards | ssoWholeWord), 1);
    EXPECT_EQ(t.BlockBegin(), (TBufferCoord{12, 1}));
    EXPECT_EQ(t.CaretXY(), (TBufferCoord{12, 1})); // backwards: caret at the start
    t.SetCaretXY({12, 1});
    // The caret sits on the start of the match at 12, and the search has to go on to an earlier
    // one; finding 12 again would trap a repeated search.
    EXPECT_EQ(SearchReplace(t, QStringLiteral("cat"), {}, ssoBackwards | ssoWholeWord), 1);
    EXPECT_EQ(t.BlockBegin(), (TBufferCoord{1, 1})); // "concat" is skipped
    t.SetCaretXY({1, 2});
    // The caret is behind both whole words, yet a forward search finds column 1, since
    // ssoEntireScope starts at the beginning of the text.
    EXPECT_EQ(SearchReplace(t, QStringLiteral("cat"), {}, ssoEntireScope), 1);
    EXPECT_EQ(t.BlockBegin(), (TBufferCoord{1, 1}));
}

TEST(EditSearch, ReplaceAllCountsAndShiftsLaterMatches)
{
    TStringSearchTarget t({QStringLiteral("a-a-a"), QStringLiteral("b a")});
    EXPECT_EQ(SearchReplace(t, QStringLiteral("a"), QStringLiteral("xyz"), ssoReplaceAll | ssoEntireScope), 4);
    EXPECT_EQ(t.Lines(), (QStringList{QStringLiteral("xyz-xyz-xyz"), QStringLiteral("b xyz")}));
    // a replacement that contains the search text is not searched again
    TStringSearchTarget u({QStringLiteral("aa")});
    EXPECT_EQ(SearchReplace(u, QStringLiteral("a"), QStringLiteral("aa"), ssoReplaceAll | ssoEntireScope), 2);
    EXPECT_EQ(u.Lines().front(), QStringLiteral("aaaa"));
}

// The result counts replacements, so a skipped match is not in it. raCancel keeps those already
// made: one replacement and then a cancel gives 1 and "X a a".
TEST(EditSearch, PromptAnswers)
{
    struct {
        std::vector<TSynReplaceAction> answers;
        int handled;
        const char *result;
    } cases[] = {
        {{raReplace, raSkip, raReplace}, 2, "X a X"},
        {{raSkip, raReplaceAll}, 2, "a X X"},
        {{raReplace, raCancel}, 1, "X a a"},
        {{raCancel}, 0, "a a a"},
    };
    for (const auto &c : cases) {
        TStringSearchTarget t({QStringLiteral("a a a")});
        size_t asked = 0;
        std::vector<int> columns;
        const int n = SearchReplace(t, QStringLiteral("a"), QStringLiteral("X"), ssoReplaceAll | ssoPrompt | ssoEntireScope,
                                    [&](const QString &, const QString &, int line, int col) {
                                        EXPECT_EQ(line, 1);
                                        columns.push_back(col);
                                        // The fallback keeps the index inside the answers if the
                                        // engine asks more often than the case lists.
                                        return asked < c.answers.size() ? c.answers[asked++] : raReplace;
                                    });
        EXPECT_EQ(n, c.handled) << c.result;
        EXPECT_EQ(t.Lines().front(), QString::fromLatin1(c.result));
    }
}

TEST(EditSearch, SelectedOnlyStaysInsideTheSelection)
{
    TStringSearchTarget t({QStringLiteral("x x x x")});
    t.SetSelection({3, 1}, {6, 1}, {6, 1});
    // The matches start at 1, 3, 5 and 7. The selection covers columns 3 to 5, its end 6 being
    // exclusive, so just the middle two change.
    EXPECT_EQ(SearchReplace(t, QStringLiteral("x"), QStringLiteral("y"), ssoReplaceAll | ssoSelectedOnly), 2);
    EXPECT_EQ(t.Lines().front(), QStringLiteral("x y y x"));
    // Without a selection the option is ignored.
    TStringSearchTarget u({QStringLiteral("x x")});
    u.SetCaretXY({1, 1});
    EXPECT_EQ(SearchReplace(u, QStringLiteral("x"), QStringLiteral("y"), ssoReplaceAll | ssoSelectedOnly), 2);
}

TEST(EditSearch, EmptyPatternFindsNothing)
{
    TStringSearchTarget t({QStringLiteral("abc")});
    // An empty pattern would fit at each position, so even ssoReplaceAll has to return 0 here
    // instead of looping.
    EXPECT_EQ(SearchReplace(t, QString(), QStringLiteral("y"), ssoReplaceAll), 0);
}

} // namespace
