/*
 * Reads an exported scene file line by line, tracking brace depth, and keeps only the top-level
 * figureResFile, actor and figure sections and, inside them, the parent, origin, endPoint and
 * material lines. outline_reader holds the parsing state: the depth, the actor record being filled
 * and whether a figure section is open. read_scene_outline opens the file and runs one reader over
 * it. Every error is thrown as preview_error, tied to a line number or, once reading has ended, to
 * the whole file.
 */
#include "preview/scene_outline.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "common/float_chars.h"

namespace vellumark::preview {
namespace {

// The fixed actors of every exported figure, which carry no object.
bool is_fixed_actor(const std::string& name)
{
    return name == "BODY" || name == "GoalCenterOfMass" || name == "CenterOfMass";
}

class outline_reader {
public:
    outline_reader(const std::string& path, std::istream& in) : path_(path), in_(in) {}

    scene_outline run()
    {
        std::string line;
        while (std::getline(in_, line)) {
            ++line_number_;
            // The file is opened in binary mode, so a CRLF line keeps its carriage return until
            // here.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            read_line(line);
        }
        if (in_.bad()) {
            fail_file("cannot be read");
        }
        // line_number_ now holds the count of lines, so this error names the last line.
        if (depth_ != 0) {
            fail("the file ends inside a block (" + std::to_string(depth_) + " left open)");
        }
        if (outline_.geometry_file.empty()) {
            fail_file("names no geometry file (no figureResFile line)");
        }
        for (const actor_outline& actor : outline_.actors) {
            // Without this check such an actor would keep the all-zero point it was created with.
            if (!seen_origin_.count(actor.name) || !seen_end_.count(actor.name)) {
                fail_file("actor " + actor.name + " has no origin or endPoint");
            }
        }
        return std::move(outline_);
    }

private:
    [[noreturn]] void fail(const std::string& message) const
    {
        throw preview_error(path_ + ":" + std::to_string(line_number_) + ": " + message);
    }
    [[noreturn]] void fail_file(const std::string& message) const { throw preview_error(path_ + ": " + message); }

    std::vector<std::string> words_of(const std::string& line) const
    {
        std::istringstream stream(line);
        std::vector<std::string> words;
        for (std::string word; stream >> word;) {
            words.push_back(word);
        }
        return words;
    }

    double number(const std::string& word, const char* what) const
    {
        double value = 0;
        const auto result = float_from_chars(word.data(), word.data() + word.size(), value);
        // The whole word must be consumed: "1.5x" parses as 1.5 but stops before the x, so it is
        // refused.
        if (result.ec != std::errc() || result.ptr != word.data() + word.size()) {
            fail(std::string(what) + ": \"" + word + "\" is not a number");
        }
        return value;
    }

    std::array<double, 3> point(const std::vector<std::string>& words, const char* what) const
    {
        // The keyword itself is words[0], so "origin 1 2 3" is four words.
        if (words.size() != 4) {
            fail(std::string(what) + " needs three numbers");
        }
        return {number(words[1], what), number(words[2], what), number(words[3], what)};
    }

    // "NAME:1" as an actor reference.
    std::string actor_name(const std::string& word, const char* what) const
    {
        // The last colon splits, so "arm:left:1" names "arm:left"; a word with no colon, or one
        // like ":1", names nothing.
        const auto colon = word.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            fail(std::string(what) + ": \"" + word + "\" names no actor");
        }
        return word.substr(0, colon);
    }

    void read_line(const std::string& line)
    {
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) {
            return;
        }
        const std::string& keyword = words.front();
        // A brace counts only as the first word of its line; anything after it on that line is
        // ignored.
        if (keyword == "{") {
            ++depth_;
            return;
        }
        if (keyword == "}") {
            if (depth_ == 0) {
                fail("a block closes that was never opened");
            }
            --depth_;
            // Closing back to depth 1 ends the actor or figure section, so later depth-2 lines are
            // not credited to it.
            if (depth_ == 1) {
                current_ = nullptr;
                in_figure_ = false;
            }
            return;
        }
        // Any top-level line ends the open section. This also keeps current_ from pointing into
        // outline_.actors across the push_back below, which may reallocate the vector.
        if (depth_ == 1) {
            current_ = nullptr;
            in_figure_ = false;
            if (keyword == "figureResFile") {
                if (words.size() < 2) {
                    fail("figureResFile names no file");
                }
                // Takes everything after the keyword and one separator, so a path with blanks
                // stays whole: "figureResFile a b.obj" gives "a b.obj".
                outline_.geometry_file = line.substr(line.find("figureResFile") + 14);
            } else if (keyword == "actor") {
                if (words.size() != 2) {
                    fail("actor needs one name");
                }
                const std::string name = actor_name(words[1], "actor");
                if (is_fixed_actor(name)) {
                    return;
                }
                // The second section of an actor is its full one.
                if (!stubbed_.insert(name).second) {
                    // The first section only records the name in stubbed_. Each later section with
                    // that name pushes a new record and makes it current.
                    outline_.actors.push_back(actor_outline{name, {}, {}, {}});
                    current_ = &outline_.actors.back();
                }
            } else if (keyword == "figure") {
                in_figure_ = true;
            }
            return;
        }
        if (depth_ == 2 && current_ != nullptr) {
            if (keyword == "parent") {
                if (words.size() != 2) {
                    fail("parent needs one actor");
                }
                // UNIVERSE and the fixed actors both become an empty parent, the figure's root.
                const std::string parent = words[1] == "UNIVERSE" ? std::string() : actor_name(words[1], "parent");
                current_->parent = is_fixed_actor(parent) ? std::string() : parent;
            } else if (keyword == "origin") {
                current_->origin = point(words, "origin");
                seen_origin_.insert(current_->name);
            } else if (keyword == "endPoint") {
                current_->end_point = point(words, "endPoint");
                seen_end_.insert(current_->name);
            }
            return;
        }
        // Reached only when no actor section is current, so a material line inside an actor is
        // ignored.
        if (depth_ == 2 && in_figure_ && keyword == "material") {
            if (words.size() != 2) {
                fail("material needs one name");
            }
            outline_.materials.push_back(words[1]);
        }
    }

    const std::string& path_;
    std::istream& in_;
    std::size_t line_number_ = 0;
    int depth_ = 0;
    bool in_figure_ = false;
    // Points at the back of outline_.actors while its full section is open; null otherwise.
    actor_outline* current_ = nullptr;
    std::set<std::string> stubbed_;
    std::set<std::string> seen_origin_;
    std::set<std::string> seen_end_;
    scene_outline outline_;
};

}  // namespace

scene_outline read_scene_outline(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw preview_error(path + ": cannot be opened");
    }
    return outline_reader(path, in).run();
}

}  // namespace vellumark::preview
