/*
 * Turns the --units, --scale and --up options into one coordinate change. A single fixed table of
 * units supplies both the names that --units accepts and the divisor for the chosen unit, and a
 * checked --scale becomes the multiplier.
 */
#include "cli/model_units.h"

#include <cmath>
#include <exception>
#include <utility>

namespace vellumark::cli {
namespace {

// Each unit with the number of its units in one of Poser's (103.2 inches).
const std::vector<std::pair<std::string, double>>& units_in_poser_unit()
{
    // Built once on first use and kept for the program's life; model_unit_names copies its names
    // in this same order.
    static const std::vector<std::pair<std::string, double>> table{
        {"m", 2.62128}, {"cm", 262.128}, {"mm", 2621.28}, {"in", 103.2}, {"ft", 8.6}};
    return table;
}

}  // namespace

const std::vector<std::string>& model_unit_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& [name, count] : units_in_poser_unit()) {
            list.push_back(name);
        }
        return list;
    }();
    return names;
}

std::optional<double> parse_scale(const std::string& text)
{
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // used == text.size() rejects trailing text such as "2x", isfinite rejects "inf" and
        // "nan", and the sign test rejects 0 and negatives.
        if (used == text.size() && std::isfinite(value) && value > 0) {
            return value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

standin::coordinate_transform model_transform(const std::optional<std::string>& units,
                                              const std::optional<double>& scale, bool z_up)
{
    standin::coordinate_transform change;
    change.z_up = z_up;
    if (scale) {
        change.multiply = *scale;
    }
    if (units) {
        for (const auto& [name, count] : units_in_poser_unit()) {
            // For metres the count is 2.62128, so a coordinate of 2.62128 divided by it becomes 1.
            if (name == *units) {
                change.divide = count;
            }
        }
    }
    return change;
}

}  // namespace vellumark::cli
