#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

#include "conversion/fixed6.h"
#include "conversion/plt_writer.h"

namespace {

constexpr char kTail[] = ",0,  ,0.0000000, ,\r\n";

struct PointCase {
    TrackPoint point;
    const char* line;
};

const PointCase kPointCases[] = {
    {{55.75124399084598, 37.61842298349551}, "55.751244,37.618423"},
    {{179.99999995809048, 90.00000002095476}, "180.000000,90.000000"},  // rounds up into a new digit
    {{8.38190317349087e-08, 1.0}, "0.000000,1.000000"},                // nonzero, printed as zero
    {{0.0078125, 0.0234375}, "0.007812,0.023438"},                      // exact ties go to even
    {{9.9999995, 99.9999996}, "9.999999,100.000000"},     // 9.9999995 is stored just below the tie
    {{0.5, 10.25}, "0.500000,10.250000"},
};

TEST(FormatPltPoint, PrintsBothCoordinatesAsPrintfThenTheFixedTail) {
    for (const auto& c : kPointCases) {
        EXPECT_EQ(std::string(FormatPltPoint(c.point)), std::string(c.line) + kTail);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f,%f", c.point.latitude, c.point.longitude);
        EXPECT_EQ(std::string(c.line), expected) << "the table itself disagrees with printf";
    }
}

TEST(FormatFixed6, IgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8") && !std::setlocale(LC_ALL, "Russian_Russia.1251")) {
        GTEST_SKIP() << "no locale with a decimal comma";
    }
    char text[kMaxFixed6Length];
    const std::string printed(text, FormatFixed6(55.751244, text));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(printed, "55.751244");
}

TEST(WritePltHeader, WritesSixLinesWithCrLfAndTheDescriptionInLine5) {
    std::string text = "before\n";
    WritePltHeader(text, "C:\\GPS\\tracks_bin.plt");
    EXPECT_EQ(text,
              "before\n"
              "OziExplorer Track Point File Version 2.1\r\n"
              "WGS 84\r\n"
              "Altitude is in Feet\r\n"
              "Reserved 3\r\n"
              "0,5,255,C:\\GPS\\tracks_bin.plt,0,0,2,8421376\r\n"
              "999\r\n");
}

TEST(WritePltHeader, CommasInTheDescriptionBecomeSemicolons) {
    std::string text;
    WritePltHeader(text, "D:\\Tracks, 2024\\a,b_bin.plt");
    EXPECT_NE(text.find("\r\n0,5,255,D:\\Tracks; 2024\\a;b_bin.plt,0,0,2,8421376\r\n"), std::string::npos) << text;
}

}  // namespace
