/*
 * Builds and queries the grid declared in reflex_grid.h. `build` sizes the grid from the points'
 * box, then lays the corners out in compressed rows by counting per cell, summing the counts into
 * starts and filling. `remove` shrinks a cell in place. `next_occupied` follows the skip links
 * that `any_near` walks, shortening them as it goes. `build` must run before either of the others.
 */
#include "acfile/reflex_grid.h"

#include <algorithm>
#include <cmath>

namespace vellumark::acfile {

void reflex_grid::build(const std::vector<point2>& points, const std::vector<std::uint32_t>& corners)
{
    // The box is seeded from a corner but widened over all points, so any point maps to a cell.
    low_x_ = high_x_ = points[corners.front()].x;
    low_y_ = high_y_ = points[corners.front()].y;
    for (const point2& p : points) {
        low_x_ = std::min(low_x_, p.x);
        high_x_ = std::max(high_x_, p.x);
        low_y_ = std::min(low_y_, p.y);
        high_y_ = std::max(high_y_, p.y);
    }
    // About one reflex corner a cell, the cells about square.
    const double corner_count = static_cast<double>(corners.size());
    const double width = high_x_ - low_x_;
    const double height = high_y_ - low_y_;
    // Column count sqrt(n·w/h) keeps cells about square: 16 corners in a box 4 wide and 1 high
    // give 8 columns, then 2 rows; zero height gives one row, zero width one column.
    double across = std::sqrt(corner_count);
    if (width > 0 && height > 0) {
        across = std::sqrt(corner_count * (width / height));
    } else if (width > 0) {
        across = corner_count;
    } else {
        across = 1;
    }
    constexpr double most_cells = 1 << 20;
    // Columns are capped at the corner count, and rows are capped so that columns times rows stays
    // within 2^20.
    columns_ = static_cast<std::size_t>(std::clamp(std::ceil(across), 1.0, std::min(corner_count, most_cells)));
    rows_ = static_cast<std::size_t>(
        std::clamp(std::ceil(corner_count / static_cast<double>(columns_)), 1.0, most_cells / columns_));
    // Each row has one more cell, always occupied, that ends the skipping
    // of empty cells.
    const std::size_t cells = (columns_ + 1) * rows_;
    start_.assign(cells + 1, 0);
    count_.assign(cells, 0);
    for (std::uint32_t j : corners) {
        const auto [gx, gy] = grid_cell(points[j].x, points[j].y);
        ++count_[gy * (columns_ + 1) + gx];
    }
    for (std::size_t cell = 0; cell < cells; ++cell) {
        start_[cell + 1] = start_[cell] + count_[cell];
    }
    items_.resize(corners.size());
    slot_.assign(points.size(), not_in_grid);
    cell_of_.assign(points.size(), 0);
    // fill_ advances from each cell's start as corners are placed; slot_ and cell_of_ let remove
    // find a corner without searching.
    fill_.assign(start_.begin(), start_.end() - 1);
    for (std::uint32_t j : corners) {
        const auto [gx, gy] = grid_cell(points[j].x, points[j].y);
        const std::size_t cell = gy * (columns_ + 1) + gx;
        slot_[j] = fill_[cell];
        cell_of_[j] = cell;
        items_[fill_[cell]++] = j;
    }
    skip_.resize(cells);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const bool row_end = cell % (columns_ + 1) == columns_;
        skip_[cell] = row_end || count_[cell] != 0 ? cell : cell + 1;
    }
}

void reflex_grid::remove(std::uint32_t corner)
{
    const std::size_t slot = slot_[corner];
    if (slot == not_in_grid) {
        return;
    }
    const std::size_t cell = cell_of_[corner];
    // The cell's last item takes the removed corner's slot, so the cell stays contiguous while
    // start_ never changes.
    const std::size_t last = start_[cell] + --count_[cell];
    const std::uint32_t moved = items_[last];
    items_[slot] = moved;
    slot_[moved] = slot;
    slot_[corner] = not_in_grid;
    if (count_[cell] == 0) {
        // An emptied cell links to its right neighbour; next_occupied later collapses such chains.
        skip_[cell] = cell + 1;
    }
}

// The first occupied cell at or after `cell` in its row, or the row's end.
std::size_t reflex_grid::next_occupied(std::size_t cell) const
{
    std::size_t found = cell;
    while (skip_[found] != found) {
        found = skip_[found];
    }
    // Shorten the path for the next search.
    while (skip_[cell] != found) {
        const std::size_t next = skip_[cell];
        skip_[cell] = found;
        cell = next;
    }
    return found;
}

std::pair<std::size_t, std::size_t> reflex_grid::grid_cell(double x, double y) const
{
    auto axis = [](double value, double low, double high, std::size_t cells) {
        const double extent = high - low;
        // A flat box or NaN maps to the first cell.
        if (!(extent > 0)) {
            return std::size_t{0};
        }
        const double scaled = (value - low) / extent * static_cast<double>(cells);
        if (!(scaled > 0)) {
            return std::size_t{0};
        }
        // Values at or past the last cell clamp to it, so the row's end cell is never given a
        // corner: with 4 cells over 0..10, the value 10 scales to 4 and lands in cell 3.
        if (scaled >= static_cast<double>(cells - 1)) {
            return cells - 1;
        }
        return static_cast<std::size_t>(scaled);
    };
    return {axis(x, low_x_, high_x_, columns_), axis(y, low_y_, high_y_, rows_)};
}

}  // namespace vellumark::acfile
