#include "acfile/ac_numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vellumark::acfile {
namespace {

std::uint64_t bits(double value)
{
    std::uint64_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// The standard library's reading of a plain decimal, the reference for the
// value: correctly rounded to the nearest double.
double reference(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    double value = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    EXPECT_EQ(result.ec, std::errc()) << text;
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return negative ? -value : value;
}

// The token is read with no byte of the file beyond it: it is copied to the
// end of its own allocation, so that a read past its end is a fault under
// the sanitizers.
number_status read_alone(const std::string& text, double& value)
{
    const std::unique_ptr<char[]> copy(new char[text.size() == 0 ? 1 : text.size()]);
    std::memcpy(copy.get(), text.data(), text.size());
    return parse_number(std::string_view(copy.get(), text.size()), value);
}

void expect_reads_as_reference(const std::string& text)
{
    double value = 0;
    ASSERT_EQ(read_alone(text, value), number_status::ok) << text;
    EXPECT_EQ(bits(value), bits(reference(text))) << text << " read as " << value;
}

// Decimals whose digits run in blocks of eight and over them, up to and past
// the fifteen digits that the quick reading takes, values halfway between
// two floats (read as that double, not rounded to a float), and halfway
// cases between two doubles.
TEST(parse_number, AgreesWithTheStandardReadingOnLongAndHalfwayDecimals)
{
    const char* const texts[] = {
        "0",          "-0",          "+0",         "0.0",        "00000000",      "0.00000000",      "7",
        "12345678",   "0.12345678",  "0.016601562", "-4.838867", "123456789",     "1.23456789",      "0.1234567",
        "99999999",   "0.99999999",  "0.999999999999999", "9999999999999999", "0.9999999999999999",
        "1234567.89012345", "0.000000000012345678", "16777216", "16777217", "16777217.0", "16777218",
        "0.000000059604644775390625", "33554433", "3.4028235e38", "1.17549435e-38", "1e-45", "0.1e1",
        "1.00000005960464477539062", "1.0000000596046448", "0.30000001192092896", "8388608.5", "8388609.5",
        "100.1",      "0.5",         ".5",         "5.",         "-.25",          "12345678.12345678",
        "9007199254740993", "9007199254740993.0", "0.1", "4.589", "751.859", "123456789012345",
        "1234567890123456", "1e-300",
    };
    for (const char* text : texts) {
        expect_reads_as_reference(text);
    }
}

// Random decimals of every length up to twenty digits, with and without a
// fraction, as the generated models and the real ones write them.
TEST(parse_number, AgreesWithTheStandardReadingOnRandomDecimals)
{
    std::mt19937_64 random(2026);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (random() % 4 == 0) {
            text += '-';
        }
        const int integer_digits = static_cast<int>(random() % 9);
        const int fraction_digits = static_cast<int>(random() % 21);
        for (int d = 0; d < integer_digits; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        if (fraction_digits > 0 || integer_digits == 0) {
            text += '.';
            for (int d = 0; d < (fraction_digits > 0 ? fraction_digits : 1); ++d) {
                text += static_cast<char>('0' + random() % 10);
            }
        }
        expect_reads_as_reference(text);
    }
}

// A byte that is not a digit anywhere in a block of eight: the token is
// refused wherever the byte stands.
TEST(parse_number, RefusesAStrayByteAnywhereInALongFraction)
{
    const std::string digits = "0.0166015625";
    const char strays[] = {'/', ':', 'a', ' ', '.', '\x80', '\xB9', '\xBA', '\xFF', '\0', '+', '-'};
    for (std::size_t place = 2; place < digits.size(); ++place) {
        for (const char stray : strays) {
            std::string text = digits;
            text[place] = stray;
            double value = 0;
            EXPECT_EQ(read_alone(text, value), number_status::not_a_number)
                << "stray byte " << static_cast<int>(static_cast<unsigned char>(stray)) << " at " << place;
        }
    }
}

// The host keeps numbers in single precision: a decimal is refused when it
// would round to an infinity there, even though a double holds it. The
// largest float is 3.40282346...e38; from 3.40282356779...e38 (halfway to the
// next power of two) on, rounding gives an infinity.
TEST(parse_number, RefusesWhatRoundsToAnInfinityInSinglePrecision)
{
    struct case_row {
        const char* text;
        number_status status;
    };
    const case_row rows[] = {
        {"3.4028234e38", number_status::ok},
        {"-3.4028235e38", number_status::ok},
        {"340282356779733661637539395458142568447", number_status::ok},
        {"340282356779733661637539395458142568447.99", number_status::ok},
        {"340282356779733661637539395458142568448", number_status::not_finite},
        {"340282356779733661637539395458142568449", number_status::not_finite},
        {"3.4028236e38", number_status::not_finite},
        {"-3.4028236e38", number_status::not_finite},
        {"1e39", number_status::not_finite},
        {"1e400", number_status::not_finite},
        {"1e-400", number_status::ok},
        {"1e", number_status::not_a_number},
        {"inf", number_status::not_a_number},
        {"nan", number_status::not_a_number},
        {"0x10", number_status::not_a_number},
        {"", number_status::not_a_number},
        {"-", number_status::not_a_number},
    };
    for (const case_row& row : rows) {
        double value = 0;
        EXPECT_EQ(read_alone(row.text, value), row.status) << row.text;
    }
}

// Counts are read in one pass, the sum held back at the limit: a count just
// at the limit is taken, one past it (or past what 64 bits hold) is too
// large, a stray byte anywhere makes it no count however large it is, and
// only zero may carry a minus sign.
TEST(parse_count, TellsCountsFromTooLargeNegativeAndMalformed)
{
    constexpr std::uint64_t largest = UINT64_MAX;
    struct case_row {
        const char* text;
        std::uint64_t limit;
        count_status status;
        std::uint64_t value;
    };
    const std::vector<case_row> rows = {
        {"0", 10, count_status::ok, 0},
        {"+7", 10, count_status::ok, 7},
        {"0010", 10, count_status::ok, 10},
        {"11", 10, count_status::too_large, 0},
        {"255", 255, count_status::ok, 255},
        {"256", 255, count_status::too_large, 0},
        {"260", 255, count_status::too_large, 0},
        {"5", 0, count_status::too_large, 0},
        {"18446744073709551615", largest, count_status::ok, largest},
        {"18446744073709551616", largest, count_status::too_large, 0},
        {"99999999999999999999999", largest, count_status::too_large, 0},
        {"99999999999999999999999x", largest, count_status::not_a_count, 0},
        {"-0", 10, count_status::ok, 0},
        {"-000", 0, count_status::ok, 0},
        {"-3", 10, count_status::negative, 0},
        {"-99999999999999999999999", largest, count_status::negative, 0},
        {"-x", 10, count_status::not_a_count, 0},
        {"", 10, count_status::not_a_count, 0},
        {"+", 10, count_status::not_a_count, 0},
        {"1.5", 10, count_status::not_a_count, 0},
        {"12a", 100, count_status::not_a_count, 0},
        {"0x10", 100, count_status::not_a_count, 0},
        // Nine digits and ten, each side of the limit.
        {"999999999", 999999999, count_status::ok, 999999999},
        {"999999999", 999999998, count_status::too_large, 0},
        {"000000007", 7, count_status::ok, 7},
        {"1000000000", 999999999, count_status::too_large, 0},
        {"2147483647", 2147483647, count_status::ok, 2147483647},
        {"2147483648", 2147483647, count_status::too_large, 0},
        {"-000000000", 0, count_status::ok, 0},
        {"-000000001", 0, count_status::negative, 0},
        {"12345678x", 999999999, count_status::not_a_count, 0},
    };
    for (const case_row& row : rows) {
        const std::string text = row.text;
        // Alone in its allocation, as read_alone does for numbers.
        const std::unique_ptr<char[]> copy(new char[text.size() == 0 ? 1 : text.size()]);
        std::memcpy(copy.get(), text.data(), text.size());
        std::uint64_t value = 12345;
        EXPECT_EQ(parse_count(std::string_view(copy.get(), text.size()), row.limit, value), row.status) << text;
        if (row.status == count_status::ok) {
            EXPECT_EQ(value, row.value) << text;
        }
    }
}

}  // namespace
}  // namespace vellumark::acfile
