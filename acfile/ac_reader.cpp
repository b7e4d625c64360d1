#include "acfile/ac_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

#include "acfile/ac_file_bytes.h"
#include "acfile/ac_lines.h"
#include "acfile/ac_mesh.h"
#include "acfile/ac_numbers.h"
#include "acfile/ac_transform.h"
#include "acfile/placed_tree.h"

namespace vellumark::acfile {
namespace {

// Counts index the host's signed 32-bit lists.
constexpr std::uint64_t count_limit = std::numeric_limits<std::int32_t>::max();
// The host keeps palette indices in 16 bits.
constexpr std::uint64_t material_index_limit = 0xFFFF;

const char* type_word(int type)
{
    switch (type) {
    case standin::type_poly:
        return "poly";
    case standin::type_group:
        return "group";
    case standin::type_light:
        return "light";
    default:
        return "world";
    }
}

std::string with_count(std::uint64_t count, const char* singular, const char* plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// Equal when folding A to Z onto a to z.
bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// The text after a line's content, from its first token on.
std::string_view trimmed(std::string_view rest)
{
    std::size_t first = 0;
    while (first < rest.size() && is_blank(rest[first])) {
        ++first;
    }
    std::size_t last = rest.size();
    while (last > first && is_blank(rest[last - 1])) {
        --last;
    }
    return rest.substr(first, last - first);
}

// The keys of a MATERIAL line, in the order the line gives them, and how
// many numbers each takes.
struct material_key {
    const char* key;
    std::size_t numbers;
};
constexpr std::array<material_key, 6> material_keys = {
    {{"rgb", 3}, {"amb", 3}, {"emis", 3}, {"spec", 3}, {"shi", 1}, {"trans", 1}}};

bool is_material_key(std::string_view token)
{
    return std::any_of(material_keys.begin(), material_keys.end(),
                       [&](const material_key& k) { return token == k.key; });
}


class ac_reader {
public:
    ac_reader(std::string_view text, std::string_view label, standin::host& host, const read_progress& progress)
        : lines_(text), label_(label), host_(host), progress_(progress), tree_(host)
    {
    }

    read_result run()
    {
        read_result result;
        try {
            read_header();
            read_palette();
            read_objects();
            if (const auto failed = tree_.finish_meshes()) {
                throw placed_tree::mesh_error(*failed);
            }
            if (progress_) {
                progress_(lines_.text().size(), lines_.text().size());
            }
            result.ok = true;
            result.world = world_;
        } catch (const parse_error& caught) {
            // Every object read lies before whatever went wrong: a failure
            // in building one comes first, then a material index that no
            // MATERIAL line before the error gave.
            const auto failed = tree_.finish_meshes();
            parse_error error = failed ? placed_tree::mesh_error(*failed) : caught;
            if (!failed) {
                if (const auto unresolved = first_unresolved_material(); unresolved && unresolved->line < error.line) {
                    error = *unresolved;
                }
            }
            result.error = label_ + ":" + std::to_string(error.line) + ": " + error.message;
            result.world = nullptr;
        }
        result.warnings = std::move(warnings_);
        return result;
    }

private:
    // An object being read, up to its kids line.
    struct object_lines {
        // What placing the object needs.
        object_read read;
        bool texture_seen = false;
        std::string texture;
        bool numvert_seen = false;
        // The block of vertices or surfaces that the line before ended, for
        // a line that looks like one more of them.
        enum class block { none, vertices, surfaces } last_block = block::none;
        std::size_t last_block_line = 0;
        std::uint64_t last_block_count = 0;
        // The largest vertex index used by a surface so far and its line, for
        // the check against the final vertex count.
        std::uint64_t largest_ref = 0;
        std::size_t largest_ref_line = 0;
        bool any_ref = false;
    };

    [[noreturn]] void fail(std::string message) const
    {
        throw parse_error{lines_.line_number(), at_end_of_file(false) + std::move(message)};
    }
    // A line that lacks a number or count that it needs.
    [[noreturn]] void fail_short(std::string message) const
    {
        throw parse_error{lines_.line_number(), at_end_of_file(true) + std::move(message)};
    }

    // For a fault on the file's last line, when the file ends in the middle
    // of it or the line lacks what it needs (a file cut short is the likely
    // cause): that the file ends there, and inside which object.
    std::string at_end_of_file(bool line_short) const
    {
        const std::string_view text = lines_.text();
        if (!is_blank_line(text.substr(lines_.position()))) {
            return {};
        }
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        const bool cut_in_line = !text.empty() && text.back() != '\n' && last != std::string_view::npos &&
                                 text.find('\n', last) == std::string_view::npos;
        if (!cut_in_line && !line_short) {
            return {};
        }
        std::string said = "the file ends ";
        said += cut_in_line ? "in the middle of this line" : "after this line";
        if (reading_ != nullptr) {
            said += ", inside " + object_named(*reading_->read.object, reading_->read.line);
        } else if (const open_object* parent = tree_.innermost()) {
            said += ", among the children of " + object_named(*parent->object, 0) + " (kids at line " +
                    std::to_string(parent->kids_line) + ")";
        }
        return said + ": ";
    }

    static std::string object_named(const host_object& object, std::size_t line)
    {
        std::string named = type_word(object.type);
        named += object.name ? " " + quoted_for_message(*object.name) : std::string(" (unnamed)");
        if (line != 0) {
            named += " (OBJECT at line " + std::to_string(line) + ")";
        }
        return named;
    }

    // Warns of text after what a line says, which is ignored.
    void warn_rest(const token_cursor& tokens, std::string_view what)
    {
        const std::string_view rest = trimmed(tokens.rest());
        if (!rest.empty()) {
            warn(lines_.line_number(), "text after " + std::string(what) + " ignored: " + quoted_for_message(rest));
        }
    }

    // A name or texture: a string in double quotes, or (a quirk that other
    // readers accept) a single word without them.
    std::string_view read_string(std::string_view rest, const char* what)
    {
        const std::string_view text = trimmed(rest);
        if (text.empty() || text.front() == '"') {
            return read_quoted(rest, what);
        }
        token_cursor words(text);
        std::string_view word;
        words.next(word);
        if (!trimmed(words.rest()).empty()) {
            fail(std::string(what) + " " + quoted_for_message(text) +
                 " is not in double quotes and holds blanks: where it ends cannot be told");
        }
        warn(lines_.line_number(), std::string(what) + " without double quotes: taken as " + quoted_for_message(word));
        return word;
    }
    [[noreturn]] static void fail_at(std::size_t line, std::string message)
    {
        throw parse_error{line, std::move(message)};
    }
    void warn(std::size_t line, const std::string& message)
    {
        warnings_.push_back(label_ + ":" + std::to_string(line) + ": warning: " + message);
    }

    // The next line that is not blank; false at the end of the file.
    void report_progress()
    {
        if (lines_.position() >= next_report_ && progress_) {
            progress_(lines_.position(), lines_.text().size());
            next_report_ = lines_.position() + report_step;
        }
    }

    bool next_content_line(std::string_view& line)
    {
        report_progress();
        if (pending_) {
            line = *pending_;
            pending_.reset();
            return true;
        }
        while (lines_.next(line)) {
            if (!is_blank_line(line)) {
                return true;
            }
        }
        return false;
    }

    // The next line when it is a plain line of N tokens (split_plain_line),
    // without taking it: the caller takes it with take_plain_line once its
    // tokens parse, and reads it the general way otherwise.
    template <std::size_t N>
    bool peek_plain_line(std::string_view (&tokens)[N], std::size_t& next)
    {
        if (pending_) {
            return false;
        }
        report_progress();
        return split_plain_line(lines_.text(), lines_.position(), tokens, next);
    }
    void take_plain_line(std::size_t next) { lines_.skip_to(next, 1); }

    // The next line of those that a count announced; refused when the file
    // ends first.
    void next_announced_line(std::string_view& line, std::size_t count_line, const char* keyword, std::uint64_t count,
                             std::uint64_t seen, const char* singular, const char* plural)
    {
        if (!next_content_line(line)) {
            fail_at(count_line, std::string(keyword) + " " + std::to_string(count) + ": the file ends after " +
                                    with_count(seen, singular, plural) +
                                    (reading_ != nullptr
                                         ? ", inside " + object_named(*reading_->read.object, reading_->read.line)
                                         : std::string()));
        }
    }

    // A number of the file, as the double nearest to its decimal text.
    double read_number(token_cursor& tokens, std::string_view what, std::size_t needed, std::size_t index)
    {
        std::string_view token;
        if (!tokens.next(token) || (in_material_line_ && is_material_key(token))) {
            fail_short(std::string(what) + " needs " + std::to_string(needed) + (needed == 1 ? " number" : " numbers") + ", found " +
                 std::to_string(index) + (in_material_line_ ? " (a missing value is not guessed)" : ""));
        }
        double value = 0;
        switch (parse_number(token, value)) {
        case number_status::ok:
            return value;
        case number_status::not_finite:
            fail(std::string(what) + ": " + quoted_for_message(token) + " does not fit a single-precision float");
        case number_status::not_a_number:
            break;
        }
        fail(std::string(what) + ": " + quoted_for_message(token) + " is not a number");
    }

    template <std::size_t N>
    std::array<double, N> read_numbers(token_cursor& tokens, std::string_view what)
    {
        std::array<double, N> values{};
        for (std::size_t i = 0; i < N; ++i) {
            values[i] = read_number(tokens, what, N, i);
        }
        return values;
    }

    // Values that the host keeps as they are read (material values): each
    // rounded to single precision once. A number read is finite as a float.
    template <std::size_t N>
    std::array<float, N> read_floats(token_cursor& tokens, std::string_view what)
    {
        const std::array<double, N> read = read_numbers<N>(tokens, what);
        std::array<float, N> values{};
        for (std::size_t i = 0; i < N; ++i) {
            values[i] = static_cast<float>(read[i]);
        }
        return values;
    }

    std::uint64_t read_count(token_cursor& tokens, std::string_view what, std::uint64_t limit = count_limit)
    {
        std::string_view token;
        if (!tokens.next(token)) {
            fail_short(std::string(what) + " needs a count");
        }
        return count_value(token, what, limit);
    }

    std::uint64_t count_value(std::string_view token, std::string_view what, std::uint64_t limit = count_limit)
    {
        std::uint64_t value = 0;
        switch (parse_count(token, limit, value)) {
        case count_status::ok:
            return value;
        case count_status::negative:
            fail(std::string(what) + ": " + quoted_for_message(token) + " is negative");
        case count_status::too_large:
            fail(std::string(what) + ": " + quoted_for_message(token) + " is too large");
        case count_status::not_a_count:
            break;
        }
        fail(std::string(what) + ": " + quoted_for_message(token) + " is not a whole number");
    }

    // The text between the first and the last double quote of `rest`, which
    // must start (after blanks) with a double quote.
    std::string_view read_quoted(std::string_view rest, const char* what, std::string_view* after = nullptr)
    {
        std::size_t first = 0;
        while (first < rest.size() && is_blank(rest[first])) {
            ++first;
        }
        if (first == rest.size() || rest[first] != '"') {
            fail(std::string(what) + " needs a string in double quotes");
        }
        const std::size_t last = rest.rfind('"');
        if (last == first) {
            fail(std::string(what) + ": the string has no closing double quote");
        }
        if (after != nullptr) {
            *after = rest.substr(last + 1);
        }
        return rest.substr(first + 1, last - first - 1);
    }

    void read_header()
    {
        std::string_view line;
        if (!lines_.next(line)) {
            fail_at(1, "empty file (an AC3D file starts with \"AC3D\" and a version digit)");
        }
        if (line.substr(0, 3) == "\xEF\xBB\xBF") {
            // A UTF-8 byte-order mark, which some editors write: skipped.
            warn(1, "byte-order mark before \"AC3D\" skipped");
            line.remove_prefix(3);
        }
        const auto is_hex = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        };
        if (line.size() < 5 || line.substr(0, 4) != "AC3D" || !is_hex(line[4]) ||
            (line.size() > 5 && !is_blank(line[5]))) {
            fail("not an AC3D file: the first line must be \"AC3D\" and a version digit, found " +
                 quoted_for_message(line));
        }
        const std::string_view rest = trimmed(line.substr(5));
        if (!rest.empty()) {
            warn(1, "text after the version digit ignored: " + quoted_for_message(rest));
        }
    }

    void read_palette()
    {
        std::string_view line;
        while (next_content_line(line)) {
            token_cursor tokens(line);
            std::string_view keyword;
            tokens.next(keyword);
            if (keyword == "MATERIAL") {
                read_material_line_in_place(tokens.rest());
            } else if (keyword == "MAT") {
                read_material_block(tokens.rest());
            } else {
                pending_ = line;
                return;
            }
        }
    }

    void read_material_line_in_place(std::string_view rest)
    {
        in_material_line_ = true;
        read_material_line(rest);
        in_material_line_ = false;
    }

    // MATERIAL "name" rgb r g b amb r g b emis r g b spec r g b shi s trans t
    void read_material_line(std::string_view rest)
    {
        std::string_view after;
        standin::palette_material material;
        material.name = std::string(read_quoted(rest, "MATERIAL", &after));
        token_cursor tokens(after);
        std::size_t seen = 0;
        while (seen < material_keys.size()) {
            std::string_view key;
            if (!tokens.next(key)) {
                break;
            }
            if (!read_material_value(key, tokens, material)) {
                // A misspelt key in the place of one that the line lacks,
                // followed by as many numbers as that key takes and then
                // by a key or the end of the line, gives that key's value.
                const material_key& expected = material_keys[seen];
                token_cursor probe = tokens;
                if (has_material_value(material, expected.key) || !takes_numbers(probe, expected.numbers)) {
                    fail("unknown MATERIAL key " + quoted_for_message(key) +
                         ": which value it gives cannot be told");
                }
                warn(lines_.line_number(), "unknown MATERIAL key " + quoted_for_message(key) + " taken as \"" +
                                               expected.key + "\", the key in its place");
                read_material_value(expected.key, tokens, material);
            }
            ++seen;
        }
        std::string missing;
        for (const material_key& k : material_keys) {
            if (!has_material_value(material, k.key)) {
                missing += missing.empty() ? k.key : std::string(", ") + k.key;
            }
        }
        if (!missing.empty()) {
            fail("MATERIAL needs rgb, amb, emis, spec, shi and trans; it has no " + missing +
                 " (a missing value is not guessed)");
        }
        warn_rest(tokens, "the MATERIAL line's trans value");
        add_material(std::move(material));
    }

    static bool has_material_value(const standin::palette_material& material, std::string_view key)
    {
        if (key == "rgb") {
            return material.diffuse.has_value();
        }
        if (key == "amb") {
            return material.ambient.has_value();
        }
        if (key == "emis") {
            return material.emissive.has_value();
        }
        if (key == "spec") {
            return material.specular.has_value();
        }
        if (key == "shi") {
            return material.shininess.has_value();
        }
        return material.transparency.has_value();
    }

    // Whether the tokens go on with `count` numbers, then a MATERIAL key or
    // nothing.
    static bool takes_numbers(token_cursor& tokens, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view token;
            double ignored = 0;
            if (!tokens.next(token) || parse_number(token, ignored) != number_status::ok) {
                return false;
            }
        }
        std::string_view next;
        return !tokens.next(next) || is_material_key(next);
    }

    void add_material(standin::palette_material material)
    {
        host_.add_material(std::move(material));
        material_lines_.push_back(lines_.line_number());
    }

    // MAT "name", then one key and its values a line, up to ENDMAT.
    void read_material_block(std::string_view rest)
    {
        const std::size_t start = lines_.line_number();
        standin::palette_material material;
        material.name = std::string(read_quoted(rest, "MAT"));
        std::string_view line;
        while (next_content_line(line)) {
            token_cursor tokens(line);
            std::string_view key;
            tokens.next(key);
            if (key == "ENDMAT") {
                add_material(std::move(material));
                return;
            }
            read_material_value(key, tokens, material);  // other keys are skipped
        }
        fail_at(start, "MAT has no ENDMAT before the end of the file");
    }

    bool read_material_value(std::string_view key, token_cursor& tokens, standin::palette_material& material)
    {
        const std::string_view what = key;
        if (key == "rgb") {
            material.diffuse = read_floats<3>(tokens, what);
        } else if (key == "amb") {
            material.ambient = read_floats<3>(tokens, what);
        } else if (key == "emis") {
            material.emissive = read_floats<3>(tokens, what);
        } else if (key == "spec") {
            material.specular = read_floats<3>(tokens, what);
        } else if (key == "shi") {
            material.shininess = read_floats<1>(tokens, what)[0];
        } else if (key == "trans") {
            material.transparency = read_floats<1>(tokens, what)[0];
        } else {
            return false;
        }
        return true;
    }

    void read_objects()
    {
        std::vector<host_object*> top_level;
        std::string_view line;
        while (next_content_line(line)) {
            token_cursor tokens(line);
            std::string_view keyword;
            tokens.next(keyword);
            if (keyword == "MATERIAL" || keyword == "MAT") {
                // A palette entry after the first object: entries are
                // numbered in file order wherever they stand.
                const std::size_t line_number = lines_.line_number();
                if (keyword == "MATERIAL") {
                    read_material_line_in_place(tokens.rest());
                } else {
                    read_material_block(tokens.rest());
                }
                warn(line_number, std::string(keyword) + " after the first object: palette entry " +
                                      std::to_string(host_.palette_size() - 1) + " all the same");
                continue;
            }
            if (keyword != "OBJECT") {
                if (const open_object* parent = tree_.innermost()) {
                    fail("expected OBJECT for child " +
                         std::to_string(parent->kids_announced - parent->kids_left + 1) + " of " +
                         std::to_string(parent->kids_announced) + " (kids at line " +
                         std::to_string(parent->kids_line) + "), found " + quoted_for_message(line));
                }
                fail("expected OBJECT, found " + quoted_for_message(line));
            }
            const bool at_top = tree_.innermost() == nullptr;
            host_object& object = read_object(tokens);
            if (at_top) {
                top_level.push_back(&object);
            }
            tree_.close_finished_objects();
        }
        // A file that ends before the children that kids lines announce:
        // the objects keep the children that are there.
        for (const open_object* parent = tree_.innermost(); parent != nullptr; parent = tree_.innermost()) {
            warn(parent->kids_line, "kids " + std::to_string(parent->kids_announced) + ": the file ends after " +
                                        with_count(parent->kids_announced - parent->kids_left, "child", "children") +
                                        " of " + object_named(*parent->object, 0) + "; it keeps those");
            tree_.close_innermost();
        }
        if (const auto unresolved = first_unresolved_material()) {
            throw *unresolved;
        }
        warn_late_materials();
        if (top_level.size() == 1 && top_level.front()->type == standin::type_world) {
            world_ = top_level.front();
        } else {
            // A file without a world at its top: the objects go, in file
            // order, under a world of the host's own.
            world_ = &host_.add_object(nullptr, standin::type_world, std::nullopt);
            world_->children = top_level;
        }
        host_.set_root(*world_);
    }

    // Reads one object from the line after its OBJECT line to its kids line,
    // places its vertices and builds its triangles. The object stays open
    // while its children are read.
    host_object& read_object(token_cursor& tokens)
    {
        object_lines current;
        current.read.line = lines_.line_number();
        std::string_view type_token;
        if (!tokens.next(type_token)) {
            fail("OBJECT needs a type (world, poly, group or light)");
        }
        int type = 0;
        if (equal_ignoring_case(type_token, "poly")) {
            type = standin::type_poly;
        } else if (equal_ignoring_case(type_token, "group")) {
            type = standin::type_group;
        } else if (equal_ignoring_case(type_token, "light")) {
            type = standin::type_light;
        } else if (equal_ignoring_case(type_token, "world")) {
            type = standin::type_world;
        } else {
            fail("unknown object type " + quoted_for_message(type_token));
        }
        if (type_token != type_word(type)) {
            warn(current.read.line, "object type " + quoted_for_message(type_token) + " taken as \"" + type_word(type) +
                                        "\"");
        }
        warn_rest(tokens, "the object type");
        current.read.object = &tree_.add_object(type);
        reading_ = &current;
        file_positions_.clear();
        surfaces_.clear();
        refs_.clear();

        std::string_view line;
        for (;;) {
            if (!next_content_line(line)) {
                fail_at(current.read.line, std::string("OBJECT ") + type_word(type) +
                                          " has no kids line before the end of the file");
            }
            token_cursor line_tokens(line);
            std::string_view keyword;
            line_tokens.next(keyword);
            tokens_line_ = line;
            if (keyword == "kids") {
                const std::uint64_t kids = read_count(line_tokens, "kids");
                warn_rest(line_tokens, "the kids count");
                finish_object(current, kids);
                reading_ = nullptr;
                return *current.read.object;
            }
            read_object_line(current, keyword, line_tokens);
        }
    }

    void read_object_line(object_lines& current, std::string_view keyword, token_cursor& tokens)
    {
        host_object& object = *current.read.object;
        const auto block = current.last_block;
        current.last_block = object_lines::block::none;
        if (keyword == "name") {
            object.name = std::string(read_string(tokens.rest(), "name"));
        } else if (keyword == "data") {
            skip_data(read_count(tokens, "data", std::numeric_limits<std::uint64_t>::max()));
        } else if (keyword == "texture") {
            const std::string_view path = read_string(tokens.rest(), "texture");
            if (!current.texture_seen) {
                object.set_texture(std::string(path));
                current.texture_seen = true;
                current.texture = std::string(path);
            } else {
                warn(lines_.line_number(), "second texture line of one object ignored: the object keeps " +
                                               quoted_for_message(current.texture));
            }
        } else if (keyword == "texrep") {
            current.read.texrep = read_numbers<2>(tokens, "texrep");
            warn_rest(tokens, "texrep's 2 numbers");
        } else if (keyword == "texoff") {
            current.read.texoff = read_numbers<2>(tokens, "texoff");
            warn_rest(tokens, "texoff's 2 numbers");
        } else if (keyword == "rot") {
            const auto values = read_numbers<9>(tokens, "rot");
            std::copy(values.begin(), values.end(), current.read.own.rot.begin());
            current.read.own.has_rot = true;
            warn_rest(tokens, "rot's 9 numbers");
        } else if (keyword == "loc") {
            const auto values = read_numbers<3>(tokens, "loc");
            std::copy(values.begin(), values.end(), current.read.own.loc.begin());
            current.read.own.has_loc = true;
            warn_rest(tokens, "loc's 3 numbers");
        } else if (keyword == "crease") {
            current.read.crease_degrees = read_numbers<1>(tokens, "crease")[0];
            warn_rest(tokens, "the crease angle");
        } else if (keyword == "subdiv") {
            // The export uses the base mesh; the level is checked and dropped.
            read_count(tokens, "subdiv");
        } else if (keyword == "hidden") {
            // Kept on the object; the host reports it all the same, and
            // only standin::prune_hidden_objects leaves it out.
            object.hidden = true;
            warn_rest(tokens, "hidden");
        } else if (keyword == "url" || keyword == "locked" || keyword == "folded") {
            // Nothing of these reaches the export.
        } else if (keyword == "numvert") {
            const std::size_t line = lines_.line_number();
            const std::uint64_t count = read_count(tokens, "numvert");
            warn_rest(tokens, "the numvert count");
            read_vertices(current, count);
            current.last_block = object_lines::block::vertices;
            current.last_block_line = line;
            current.last_block_count = count;
        } else if (keyword == "numsurf") {
            const std::size_t line = lines_.line_number();
            const std::uint64_t count = read_count(tokens, "numsurf");
            warn_rest(tokens, "the numsurf count");
            read_surfaces(current, count);
            current.last_block = object_lines::block::surfaces;
            current.last_block_line = line;
            current.last_block_count = count;
        } else if (keyword == "OBJECT") {
            fail_at(lines_.line_number(), "OBJECT inside the object at line " + std::to_string(current.read.line) +
                                              " before its kids line");
        } else if (block == object_lines::block::vertices && looks_like_a_number(keyword)) {
            fail("more vertex lines than numvert " + std::to_string(current.last_block_count) + " at line " +
                 std::to_string(current.last_block_line) + " says: found " + quoted_for_message(tokens_line_));
        } else if (block == object_lines::block::surfaces && keyword == "SURF") {
            fail("more surfaces than numsurf " + std::to_string(current.last_block_count) + " at line " +
                 std::to_string(current.last_block_line) + " says: found " + quoted_for_message(tokens_line_));
        } else if (block == object_lines::block::surfaces && looks_like_a_number(keyword)) {
            fail("more corner lines than the last surface's refs " + std::to_string(last_refs_count_) +
                 " at line " + std::to_string(last_refs_line_) + " says: found " + quoted_for_message(tokens_line_));
        } else {
            fail("unknown token " + quoted_for_message(keyword));
        }
    }

    static bool looks_like_a_number(std::string_view token)
    {
        double ignored = 0;
        return parse_number(token, ignored) != number_status::not_a_number;
    }

    // data N: the N characters after the data line. Some exporters count
    // wrongly, so the data always ends at a line end: when the count ends
    // inside the data's first line, at the end of that line; inside a later
    // line, before that line. A count that ends inside a line end (or takes
    // a line's end with it) ends the data with that line.
    void skip_data(std::uint64_t count)
    {
        const std::size_t data_line = lines_.line_number();
        const std::string_view text = lines_.text();
        const std::size_t start = lines_.position();
        if (count == 0) {
            return;
        }
        if (count > text.size() - start) {
            fail("data " + std::to_string(count) + " runs past the end of the file");
        }
        const std::size_t end = start + static_cast<std::size_t>(count);
        std::size_t line_start = start;
        std::size_t passed = 0;  // data lines before the one that holds the last character
        for (;;) {
            const std::size_t newline = text.find('\n', line_start);
            const std::size_t next_start = newline == std::string_view::npos ? text.size() : newline + 1;
            std::size_t content_end = newline == std::string_view::npos ? text.size() : newline;
            if (content_end > line_start && text[content_end - 1] == '\r') {
                --content_end;
            }
            if (end > next_start) {
                line_start = next_start;
                ++passed;
                continue;
            }
            std::size_t data_lines = passed + 1;
            if (end == content_end) {
                lines_.skip_to(next_start, data_lines);
                return;
            }
            if (passed > 0 && end < content_end) {
                data_lines = passed;  // this line is the object's again
                lines_.skip_to(line_start, data_lines);
            } else {
                lines_.skip_to(next_start, data_lines);
            }
            warn(data_line, "data " + std::to_string(count) + " does not end at a line end; the data is taken to end with line " +
                                std::to_string(data_line + data_lines));
            return;
        }
    }

    void read_vertices(object_lines& current, std::uint64_t count)
    {
        const std::size_t start = lines_.line_number();
        file_positions_.clear();
        current.numvert_seen = true;
        current.read.numvert_line = start;
        // A vertex line takes at least six bytes ("0 0 0\n"), so the file's
        // size bounds what may be reserved before the lines are seen.
        const std::size_t left = lines_.text().size() - lines_.position();
        file_positions_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, left / 6)));
        bool extra_seen = false;
        std::string_view line;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::array<double, 3> p{};
            std::string_view plain[3];
            std::size_t next = 0;
            if (peek_plain_line(plain, next) && parse_common_number(plain[0], p[0]) &&
                parse_common_number(plain[1], p[1]) && parse_common_number(plain[2], p[2])) {
                take_plain_line(next);
                file_positions_.push_back(p);
                continue;
            }
            next_announced_line(line, start, "numvert", count, i, "vertex", "vertices");
            token_cursor tokens(line);
            std::string_view first;
            tokens.next(first);
            const number_status status = parse_number(first, p[0]);
            if (status == number_status::not_a_number) {
                fail("expected vertex " + std::to_string(i + 1) + " of " + std::to_string(count) +
                     " (numvert at line " + std::to_string(start) + "), found " + quoted_for_message(line));
            }
            if (status == number_status::not_finite) {
                fail("vertex: " + quoted_for_message(first) + " does not fit a single-precision float");
            }
            p[1] = read_number(tokens, "vertex", 3, 1);
            p[2] = read_number(tokens, "vertex", 3, 2);
            if (!extra_seen && !trimmed(tokens.rest()).empty()) {
                // Once a block: some writers add normals to every line.
                extra_seen = true;
                warn_rest(tokens, "a vertex's 3 numbers (here and on any later line of this numvert)");
            }
            file_positions_.push_back(p);
        }
        if (current.any_ref && current.largest_ref >= file_positions_.size()) {
            fail_at(current.largest_ref_line, vertex_range_message(current.largest_ref, file_positions_.size()));
        }
    }

    std::string material_range_message(std::uint64_t index) const
    {
        return "material index " + std::to_string(index) + " out of range (the palette has " +
               with_count(host_.palette_size(), "material", "materials") + ")";
    }

    // The first surface, in file order, whose material index no MATERIAL
    // line read so far gives.
    std::optional<parse_error> first_unresolved_material() const
    {
        std::optional<parse_error> first;
        for (const auto& [index, line] : unresolved_materials_) {
            if (index >= host_.palette_size() && (!first || line < first->line)) {
                first = parse_error{line, material_range_message(index)};
            }
        }
        return first;
    }

    // Surfaces whose material the file gives only further on.
    void warn_late_materials()
    {
        for (const auto& [index, line] : unresolved_materials_) {
            warn(line, "material index " + std::to_string(index) + " is given only later, by the palette entry at line " +
                           std::to_string(material_lines_[index]));
        }
    }

    static std::string vertex_range_message(std::uint64_t index, std::size_t count)
    {
        return "vertex index " + std::to_string(index) + " out of range (the object has " +
               with_count(count, "vertex", "vertices") + ")";
    }

    void read_surfaces(object_lines& current, std::uint64_t count)
    {
        const std::size_t start = lines_.line_number();
        surfaces_.clear();
        refs_.clear();
        current.any_ref = false;
        current.largest_ref = 0;
        const std::size_t left = lines_.text().size() - lines_.position();
        surfaces_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, left / 16)));
        // Room for four corners a surface (quads, the usual surface of a
        // large object), as far as the file's size allows (a corner line
        // takes at least six bytes): the corners of a large object are its
        // largest array, and growing it by doubling would hold it twice
        // over for a moment.
        refs_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, left / 24) * 4));
        bool extra_seen = false;
        std::string_view line;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto which = [&] {
                return "surface " + std::to_string(i + 1) + " of " + std::to_string(count) + " (numsurf at line " +
                       std::to_string(start) + ")";
            };
            // Each of the three lines (SURF, mat, refs) is taken by the
            // plain line path when it has that form, else read the general
            // way, which says what is wrong.
            surface_record surface;
            std::string_view plain[2];
            std::size_t next = 0;
            if (peek_plain_line(plain, next) && plain[0] == "SURF" && parse_surface_flags(plain[1], surface.flags)) {
                take_plain_line(next);
            } else {
                next_announced_line(line, start, "numsurf", count, i, "surface", "surfaces");
                token_cursor tokens(line);
                std::string_view keyword;
                tokens.next(keyword);
                if (keyword != "SURF") {
                    fail("expected SURF for " + which() + ", found " + quoted_for_message(line));
                }
                std::string_view flags;
                if (!tokens.next(flags)) {
                    fail("SURF needs its flags");
                }
                if (!parse_surface_flags(flags, surface.flags)) {
                    fail("SURF flags " + quoted_for_message(flags) + " are not a number");
                }
                if (!extra_seen) {
                    extra_seen = !trimmed(tokens.rest()).empty();
                    warn_rest(tokens, "the SURF flags (here and on any later line of this numsurf)");
                }
            }
            auto take_material = [&](std::uint64_t index) {
                if (index > material_index_limit) {
                    fail(material_range_message(index));
                }
                if (index >= host_.palette_size()) {
                    // A MATERIAL line later in the file may give it; checked
                    // at the end.
                    unresolved_materials_.emplace(static_cast<std::uint16_t>(index), lines_.line_number());
                }
                surface.material = static_cast<std::uint16_t>(index);
            };
            bool material_taken = false;
            std::uint64_t index = 0;
            if (peek_plain_line(plain, next) && plain[0] == "mat" &&
                parse_count(plain[1], std::numeric_limits<std::uint64_t>::max(), index) == count_status::ok) {
                take_plain_line(next);
                take_material(index);
                material_taken = true;
            }
            std::uint64_t corners = 0;
            if (peek_plain_line(plain, next) && plain[0] == "refs" &&
                parse_count(plain[1], count_limit, corners) == count_status::ok) {
                take_plain_line(next);
            } else {
                if (!next_content_line(line)) {
                    fail_at(lines_.line_number(), "SURF without refs before the end of the file");
                }
                token_cursor refs_tokens(line);
                std::string_view keyword;
                refs_tokens.next(keyword);
                if (!material_taken && keyword == "mat") {
                    take_material(read_count(refs_tokens, "mat", std::numeric_limits<std::uint64_t>::max()));
                    if (!next_content_line(line)) {
                        fail_at(lines_.line_number(), "SURF without refs before the end of the file");
                    }
                    refs_tokens = token_cursor(line);
                    refs_tokens.next(keyword);
                }
                if (keyword != "refs") {
                    fail("expected refs for " + which() + ", found " + quoted_for_message(line));
                }
                corners = read_count(refs_tokens, "refs");
            }
            const std::size_t refs_line = lines_.line_number();
            last_refs_line_ = refs_line;
            last_refs_count_ = corners;
            surface.first_ref = refs_.size();
            surface.ref_count = static_cast<std::size_t>(corners);
            read_refs(current, corners, refs_line);
            surfaces_.push_back(surface);
        }
    }

    void read_refs(object_lines& current, std::uint64_t count, std::size_t refs_line)
    {
        std::string_view line;
        bool extra_seen = false;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t index = 0;
            ref_record ref;
            std::string_view plain[3];
            std::size_t next = 0;
            const bool taken = peek_plain_line(plain, next) && parse_count(plain[0], count_limit, index) == count_status::ok &&
                               parse_common_number(plain[1], ref.u) && parse_common_number(plain[2], ref.v);
            std::optional<token_cursor> tokens;
            if (taken) {
                take_plain_line(next);
            } else {
                next_announced_line(line, refs_line, "refs", count, k, "corner", "corners");
                tokens.emplace(line);
                std::string_view first;
                tokens->next(first);
                const count_status status = parse_count(first, count_limit, index);
                if (status != count_status::ok) {
                    double ignored = 0;
                    if (status == count_status::not_a_count &&
                        parse_number(first, ignored) == number_status::not_a_number) {
                        fail("expected corner " + std::to_string(k + 1) + " of " + std::to_string(count) +
                             " (refs at line " + std::to_string(refs_line) + "), found " + quoted_for_message(line));
                    }
                    count_value(first, "vertex index");  // names what is wrong with it
                }
            }
            if (current.numvert_seen && index >= file_positions_.size()) {
                fail(vertex_range_message(index, file_positions_.size()));
            }
            if (!current.any_ref || index > current.largest_ref) {
                current.largest_ref = index;
                current.largest_ref_line = lines_.line_number();
                current.any_ref = true;
            }
            ref.vertex = static_cast<std::uint32_t>(index);
            if (!taken) {
                const auto uv = read_numbers<2>(*tokens, "corner u v");
                ref.u = uv[0];
                ref.v = uv[1];
                if (!extra_seen && !trimmed(tokens->rest()).empty()) {
                    extra_seen = true;
                    warn_rest(*tokens, "a corner's index, u and v (here and on any later corner of this refs)");
                }
            }
            refs_.push_back(ref);
        }
    }

    // Places the object's vertices, builds its triangles and opens it for
    // its children.
    void finish_object(object_lines& current, std::uint64_t kids)
    {
        const host_object& object = *current.read.object;
        if (current.any_ref && current.largest_ref >= file_positions_.size()) {
            fail_at(current.largest_ref_line, vertex_range_message(current.largest_ref, file_positions_.size()));
        }
        tree_.place(current.read, file_positions_);
        if (object.type != standin::type_poly && (!file_positions_.empty() || !surfaces_.empty())) {
            const std::string shown = object.name ? quoted_for_message(*object.name) : std::string("(unnamed)");
            warn(current.read.line, std::string(type_word(object.type)) + " " + shown + " carries " +
                                        with_count(file_positions_.size(), "vertex", "vertices") + " and " +
                                        with_count(surfaces_.size(), "surface", "surfaces") +
                                        "; its geometry is not exported");
        }
        tree_.open_for_children(current.read, surfaces_, refs_, kids, lines_.line_number());
    }

    static constexpr std::size_t report_step = 1 << 20;

    line_cursor lines_;
    std::string label_;
    standin::host& host_;
    const read_progress& progress_;
    std::size_t next_report_ = report_step;
    std::optional<std::string_view> pending_;
    std::vector<std::string> warnings_;
    // The object being read up to its kids line, or null between objects.
    object_lines* reading_ = nullptr;
    // The whole line whose first token read_object_line was given.
    std::string_view tokens_line_;
    // The last refs line read and its count.
    std::size_t last_refs_line_ = 0;
    std::uint64_t last_refs_count_ = 0;
    // Whether the line read is a MATERIAL line (where a missing number is
    // named as such).
    bool in_material_line_ = false;
    // The line of each palette entry.
    std::vector<std::size_t> material_lines_;
    // Material indices beyond the palette when read, each with its first
    // line.
    std::map<std::uint16_t, std::size_t> unresolved_materials_;
    host_object* world_ = nullptr;
    // The object being read: its vertices as the file gives them, its
    // surfaces and corners; reused from object to object.
    std::vector<std::array<double, 3>> file_positions_;
    std::vector<surface_record> surfaces_;
    std::vector<ref_record> refs_;
    // The objects read so far, placed; declared last, so that its mesh
    // thread stops before anything else goes.
    placed_tree tree_;
};

}  // namespace

read_result read_ac_text(std::string_view bytes, std::string_view file_label, standin::host& host,
                         const read_progress& progress)
{
    if (host.has_root() || host.object_count() != 0) {
        read_result refused;
        refused.error = std::string(file_label) + ":0: the host already holds a model";
        return refused;
    }
    return ac_reader(bytes, file_label, host, progress).run();
}

read_result read_ac_file(const std::string& path, standin::host& host, const read_progress& progress)
{
    file_bytes bytes;
    std::string problem;
    if (!bytes.open(path, problem)) {
        read_result refused;
        refused.error = path + ": " + problem;
        refused.unreadable = true;
        return refused;
    }
    // The pages that the reader has left behind (all but the last
    // megabyte) are given back as it goes, so that the file adds little to
    // the memory that the tree takes.
    constexpr std::size_t kept_behind = std::size_t{1} << 20;
    const read_progress releasing = [&](std::size_t done, std::size_t total) {
        if (done > kept_behind) {
            bytes.release_before(done - kept_behind);
        }
        if (progress) {
            progress(done, total);
        }
    };
    return read_ac_text(bytes.view(), path, host, releasing);
}

}  // namespace vellumark::acfile
