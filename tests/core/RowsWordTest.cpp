#include "core/RowsWord.h"

#include <gtest/gtest.h>

// The word agrees with the count's last two digits: 11 to 14 take "строк"
// whatever their last digit, as do the tens, hundreds and thousands.
TEST(RowsWord, AgreesWithTheCount)
{
    const struct
    {
        qint64 n;
        const char* word;
    } cases[] = {
        {0, "строк"},     {1, "строка"},   {2, "строки"},    {4, "строки"},     {5, "строк"},
        {11, "строк"},    {12, "строк"},   {14, "строк"},    {21, "строка"},    {22, "строки"},
        {100, "строк"},   {101, "строка"}, {111, "строк"},   {112, "строк"},    {1001, "строка"},
        {1000000000004, "строки"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowsWord(c.n), QString::fromUtf8(c.word)) << c.n;
}
