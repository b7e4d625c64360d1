// The reflex corners of a polygon being cut into ears, in a grid of cells
// over the polygon's box (about one corner a cell, the cells about square),
// so that a candidate ear is tested only against the corners near it. A
// corner that stops turning right leaves its cell; emptied cells are skipped
// by the searches that follow.
#ifndef VELLUMARK_ACFILE_REFLEX_GRID_H
#define VELLUMARK_ACFILE_REFLEX_GRID_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vellumark::acfile {

// A corner projected into a plane.
struct point2 {
    double x, y;
};

class reflex_grid {
public:
    // Puts `corners` (indices into `points`, at least one) into cells over
    // the box of all the points.
    void build(const std::vector<point2>& points, const std::vector<std::uint32_t>& corners);
    // Takes a corner out of its cell; one not in the grid is left alone.
    void remove(std::uint32_t corner);
    // Whether `blocks` says yes to any corner in the cells that the box from
    // (low_x, low_y) to (high_x, high_y) touches; it stops at the first.
    template <typename Blocks>
    bool any_near(double low_x, double low_y, double high_x, double high_y, Blocks&& blocks) const
    {
        const auto [x0, y0] = grid_cell(low_x, low_y);
        const auto [x1, y1] = grid_cell(high_x, high_y);
        for (std::size_t gy = y0; gy <= y1; ++gy) {
            const std::size_t row = gy * (columns_ + 1);
            for (std::size_t cell = next_occupied(row + x0); cell <= row + x1; cell = next_occupied(cell + 1)) {
                const std::size_t first = start_[cell];
                for (std::size_t k = first; k < first + count_[cell]; ++k) {
                    if (blocks(items_[k])) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    // The first occupied cell at or after `cell` in its row, or the row's
    // end.
    std::size_t next_occupied(std::size_t cell) const;
    std::pair<std::size_t, std::size_t> grid_cell(double x, double y) const;

    static constexpr std::size_t not_in_grid = static_cast<std::size_t>(-1);

    std::size_t columns_ = 1;
    std::size_t rows_ = 1;
    double low_x_ = 0, high_x_ = 0, low_y_ = 0, high_y_ = 0;
    // The corners of each cell in compressed rows: cell c holds
    // items_[start_[c]] .. items_[start_[c] + count_[c]). Each row has one
    // more cell, always occupied, that ends the skipping of empty cells.
    std::vector<std::size_t> start_;
    std::vector<std::size_t> count_;
    std::vector<std::size_t> fill_;
    std::vector<std::uint32_t> items_;
    // Per corner: its slot in items_ (not_in_grid when not there) and its
    // cell.
    std::vector<std::size_t> slot_;
    std::vector<std::size_t> cell_of_;
    // Per cell: itself when occupied (or a row's end), else a cell further
    // along its row, shortened as searches pass.
    mutable std::vector<std::size_t> skip_;
};

}  // namespace vellumark::acfile

#endif
