// The likely code page of a file that does not say is told by the pairs of neighbouring bytes beyond
// ASCII it holds: each pair counts, the one across two pieces of the file and the one across two
// steps of the looking too, and no pair across ASCII. Texts whose guess turns on a single pair,
// given whole, in pieces of every size, after padding of every length and twice over.

#include "../../host/src/nrxdbgate/DxfCodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ten capitals of Windows-1251 ("АБВГДЕЖЗИЙ") and then `small` small letters ("абвгд..."): nine
// pairs of capitals, one of a capital and a small letter, small - 1 of small letters. Windows-1251
// where pairs of small letters outnumber those of capitals: with eleven small letters by one pair.
std::string capitalsThenSmall(int small)
{
    std::string run;
    for (int k = 0; k < 10; ++k)
        run += char(0xC0 + k);
    for (int k = 0; k < small; ++k)
        run += char(0xE0 + k);
    return run;
}

QByteArray guessOf(const std::string& text, std::size_t piece, int times)
{
    dxfcodepage::LikelyCodec likely;
    for (int t = 0; t < times; ++t)
        for (std::size_t at = 0; at < text.size(); at += piece)
            likely.add(std::string_view(text).substr(at, piece));
    return likely.codec();
}

TEST(LikelyCodePage, EveryPairCountsWhereverThePiecesEnd)
{
    const std::string ten = capitalsThenSmall(10), eleven = capitalsThenSmall(11);
    // Small letters parted by a blank make no pair across it.
    const std::string parted = ten.substr(0, 15) + " " + ten.substr(15) + char(0xEA);
    const struct {
        const char* what;
        std::string run;
        const char* codec;
    } cases[] = {
        {"one pair of small letters more than of capitals", eleven, "Windows-1251"},
        {"as many pairs of small letters as of capitals", ten, "Windows-1252"},
        {"small letters parted by a blank", parted, "Windows-1252"},
    };
    for (const auto& c : cases)
        for (std::size_t padding = 0; padding <= 16; ++padding) {
            const std::string text = "  8\r\n" + std::string(padding, 'x') + c.run + "\r\n  0\r\nLINE\r\n";
            for (std::size_t piece = 1; piece <= text.size(); ++piece)
                for (int times : {1, 2})
                    ASSERT_EQ(guessOf(text, piece, times), c.codec)
                        << c.what << ", after " << padding << " bytes, in pieces of " << piece << ", " << times << " times";
        }
}

} // namespace
