/*
 * Sends simulated mouse events to one label and counts its signals with spies, whose totals run on
 * to the end.
 */
#include "core/QLabelClickable.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(QLabelClickable, PressAndDoubleClickAreReported)
{
    QLabelClickable label;
    label.resize(100, 30);
    QSignalSpy clicked(&label, &QLabelClickable::clicked);
    QSignalSpy doubleClicked(&label, &QLabelClickable::doubleClicked);

    QTest::mousePress(&label, Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton);
    // A press and its release together count as one click, and a single click must not pass for a
    // double one.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(doubleClicked.count(), 0);

    QTest::mouseDClick(&label, Qt::LeftButton);
    EXPECT_EQ(doubleClicked.count(), 1);

    // A move or a release alone reports nothing.
    QTest::mouseMove(&label, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);  // the press of the double click
    EXPECT_EQ(doubleClicked.count(), 1);
}
