#include "app/core/idlist.h"

#include <gtest/gtest.h>

TEST(IdList, BackAndForwardFollowUseOrder)
{
    // Used in the order A(1), B(2), C(3); C is active.
    TIdList l;
    for (int i = 0; i < 3; ++i)
        l.Add(l.NewId());
    EXPECT_EQ(l.Ids(), (QList<int>{3, 2, 1}));
    EXPECT_EQ(l.Previous(), 2);
    EXPECT_EQ(l.Previous(), 1);
    EXPECT_EQ(l.Previous(), 3);

    TIdList f;
    for (int i = 0; i < 3; ++i)
        f.Add(f.NewId());
    EXPECT_EQ(f.Next(), 1);
}

TEST(IdList, SingleIdAndRemoval)
{
    TIdList l;
    l.Add(l.NewId());
    EXPECT_EQ(l.Previous(), 0);
    EXPECT_EQ(l.Next(), 0);
    l.Add(l.NewId());
    l.Add(1); // re-used: moves to the front without a duplicate
    EXPECT_EQ(l.Ids(), (QList<int>{1, 2}));
    EXPECT_EQ(l.Remove(1), 2);
    EXPECT_EQ(l.Remove(2), 0);
    EXPECT_EQ(l.IndexOf(2), -1);
    l.Clear();
    EXPECT_EQ(l.NewId(), 1);
}
