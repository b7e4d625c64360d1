// One bit for each corner of a polygon, with the two searches that the ear
// clipping makes round its outline: the next corner whose bit is set, going
// round from a corner, and how many set bits lie between two corners. Both
// take a word of 64 corners at a time.
#ifndef VELLUMARK_ACFILE_CORNER_BITS_H
#define VELLUMARK_ACFILE_CORNER_BITS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumark::acfile {

class corner_bits {
public:
    static constexpr std::uint32_t none = UINT32_MAX;

    // `count` bits, all set to `value`.
    void assign(std::uint32_t count, bool value)
    {
        count_ = count;
        words_.assign((count + 63) / 64, value ? ~std::uint64_t{0} : 0);
        if (value && count % 64 != 0) {
            words_.back() = (std::uint64_t{1} << (count % 64)) - 1;
        }
    }
    void set(std::uint32_t i) { words_[i / 64] |= bit(i); }
    void reset(std::uint32_t i) { words_[i / 64] &= ~bit(i); }
    bool test(std::uint32_t i) const { return (words_[i / 64] & bit(i)) != 0; }

    // The first set bit at `from` or after it, going round past the last
    // corner to the first; `none` when no bit is set.
    std::uint32_t next_from(std::uint32_t from) const
    {
        const std::size_t first_word = from / 64;
        // The word of `from`, without the bits before it.
        std::uint64_t word = words_[first_word] & (~std::uint64_t{0} << (from % 64));
        for (std::size_t w = first_word;;) {
            if (word != 0) {
                return static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
            }
            w = w + 1 == words_.size() ? 0 : w + 1;
            if (w == first_word) {
                // Back at the start: the bits before `from` in its word.
                word = words_[w] & ~(~std::uint64_t{0} << (from % 64));
                return word == 0 ? none : static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
            }
            word = words_[w];
        }
    }

    // The set bits from `from` up to, not including, `to`, going round past
    // the last corner when `to` comes before `from`; none when they are one.
    std::uint32_t count_between(std::uint32_t from, std::uint32_t to) const
    {
        if (from <= to) {
            return count_below(to) - count_below(from);
        }
        return count_below(count_) - count_below(from) + count_below(to);
    }

private:
    static std::uint64_t bit(std::uint32_t i) { return std::uint64_t{1} << (i % 64); }
    // The set bits before corner `end`.
    std::uint32_t count_below(std::uint32_t end) const
    {
        std::uint32_t total = 0;
        const std::size_t whole = end / 64;
        for (std::size_t w = 0; w < whole; ++w) {
            total += static_cast<std::uint32_t>(std::popcount(words_[w]));
        }
        if (end % 64 != 0) {
            total += static_cast<std::uint32_t>(std::popcount(words_[whole] & ((std::uint64_t{1} << (end % 64)) - 1)));
        }
        return total;
    }

    std::uint32_t count_ = 0;
    std::vector<std::uint64_t> words_;
};

}  // namespace vellumark::acfile

#endif
