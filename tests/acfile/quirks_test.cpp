// Files that other AC3D readers accept though they stray from the format:
// each quirk whose meaning is clear is read, with one warning naming its
// line, and exports byte for byte what the same file written plainly
// exports; a quirk that could only be read by guessing is refused, saying
// why. Also the messages for a file cut short and for more lines than a
// count announces.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "acfile/ac_reader.h"
#include "plugin/export_driver.h"
#include "tests/support/test_files.h"

namespace vellumark::acfile {
namespace {

// The first line of every case; its length is what the byte-order-mark and header cases slice off
// `plain()` to swap in a quirky first line.
const std::string header = "AC3Db\n";
// Palette entry 0, ending in "trans 0.25" and a newline; the trans case drops that final newline
// so that " 0" lands on the same line.
const std::string material =
    "MATERIAL \"m\" rgb 1 0.5 0.25  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0.25\n";
// Palette entry 1, which only `tri("", 1)` uses; the cases that place it after an object test a
// MATERIAL line coming late.
const std::string second_material =
    "MATERIAL \"n\" rgb 0 1 0  amb 0.1 0.1 0.1  emis 0 0 0  spec 1 1 1  shi 64  trans 0\n";

// A poly named "tri" with one triangle in palette entry `mat`, with `lines`
// before its numvert and `kids` as its kids line.
std::string tri(const std::string& lines = "", int mat = 0, const std::string& kids = "kids 0\n",
                const std::string& type = "poly")
{
    return "OBJECT " + type + "\nname \"tri\"\n" + lines +
           "numvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat " + std::to_string(mat) +
           "\nrefs 3\n0 0 0\n1 1 0\n2 0 1\n" + kids;
}

// The baseline file: a world with one child, "tri", that uses palette entry 0. Most quirky cases
// are checked against it unchanged.
std::string plain(const std::string& lines = "") { return header + material + "OBJECT world\nkids 1\n" + tri(lines); }

// `what` names the case and also becomes the gtest parameter name. `quirky` must be read with
// exactly `warnings`, in this order, and `clean` with no warnings at all.
struct quirk_case {
    const char* what;
    std::string quirky;
    // The same model written plainly.
    std::string clean;
    std::vector<std::string> warnings;
};

// gtest prints a parameter with this, so a failing case shows its short description instead of
// whole file texts.
void PrintTo(const quirk_case& c, std::ostream* out) { *out << c.what; }

// Any character that is not an ASCII letter or digit becomes an underscore, because gtest
// parameter names may hold only letters, digits and underscores. For example, "byte-order mark"
// becomes "byte_order_mark".
std::string case_name(const char* what)
{
    std::string name;
    for (const char* c = what; *c != '\0'; ++c) {
        name += (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ? *c : '_';
    }
    return name;
}

// The three files that the export writes from a model's text.
std::vector<std::string> export_of(const std::string& text, std::vector<std::string>* warnings = nullptr)
{
    // The export writes into this folder under the base name "model", and the files are read back
    // from there.
    testing::scratch_dir folder;
    standin::host host;
    // Passing "model.ac" as the file name is why every expected message starts with "model.ac:".
    const read_result result = read_ac_text(text, "model.ac", host);
    // EXPECT is used rather than ASSERT, because this helper returns a value. After a failed read
    // it returns an empty list, and the caller's size check then stops the test.
    EXPECT_TRUE(result.ok) << result.error;
    // Warnings are copied before the ok check, so the caller also sees them when the read fails.
    if (warnings != nullptr) {
        *warnings = result.warnings;
    }
    if (!result.ok) {
        return {};
    }
    // The world the reader built is passed to the export as an integer handle.
    poser_export(1, folder.file("model").c_str(), reinterpret_cast<intptr_t>(result.world));
    std::vector<std::string> files;
    // The files are read in a fixed order: .mtl, .obj, .pz3. The test below compares them by that
    // index. A file the export did not write reads as "(missing)", so the comparison reports it
    // instead of stopping.
    for (const char* extension : {".mtl", ".obj", ".pz3"}) {
        files.push_back(testing::read_file(folder.path() / (std::string("model") + extension)).value_or("(missing)"));
    }
    return files;
}

// The fixture is empty; each case arrives through GetParam.
class quirk : public ::testing::TestWithParam<quirk_case> {};

// The two files are read and exported separately, so any difference in the three outputs comes
// only from how the quirk was read.
TEST_P(quirk, is_read_with_a_warning_and_exports_as_the_plain_file)
{
    const quirk_case& c = GetParam();
    std::vector<std::string> warnings;
    const auto quirky = export_of(c.quirky, &warnings);
    // The warnings must match exactly, in order and in number. For example, a vertex block with
    // extra numbers on two lines must give one warning, at the first of them.
    EXPECT_EQ(warnings, c.warnings);
    std::vector<std::string> clean_warnings;
    const auto clean = export_of(c.clean, &clean_warnings);
    EXPECT_EQ(clean_warnings, std::vector<std::string>{});
    // ASSERT here because `export_of` returns an empty list when a read fails, and the indexing
    // below would then go out of range.
    ASSERT_EQ(quirky.size(), 3u);
    ASSERT_EQ(clean.size(), 3u);
    EXPECT_EQ(quirky[0], clean[0]) << "the .mtl differs";
    EXPECT_EQ(quirky[1], clean[1]) << "the .obj differs";
    EXPECT_EQ(quirky[2], clean[2]) << "the .pz3 differs";
}

INSTANTIATE_TEST_SUITE_P(
    reader, quirk,
    ::testing::Values(
        quirk_case{"byte-order mark", "\xEF\xBB\xBF" + plain(), plain(),
                   {"model.ac:1: warning: byte-order mark before \"AC3D\" skipped"}},
        quirk_case{"text after the header", "AC3Db 1\n" + plain().substr(header.size()), plain(),
                   {"model.ac:1: warning: text after the version digit ignored: \"1\""}},
        quirk_case{"text after the object type",
                   header + material + "OBJECT world 3\nkids 1\n" + tri(), plain(),
                   {"model.ac:3: warning: text after the object type ignored: \"3\""}},
        quirk_case{"number after the MATERIAL line's trans",
                   header + material.substr(0, material.size() - 1) + " 0\nOBJECT world\nkids 1\n" + tri(), plain(),
                   {"model.ac:2: warning: text after the MATERIAL line's trans value ignored: \"0\""}},
        quirk_case{"text after a count", header + material + "OBJECT world\nkids 1 child\n" + tri(), plain(),
                   {"model.ac:4: warning: text after the kids count ignored: \"child\""}},
        quirk_case{"numbers after a vertex, warned once a block",
                   header + material + "OBJECT world\nkids 1\nOBJECT poly\nname \"tri\"\n" +
                       "numvert 3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 1 "
                       "0\n2 0 1\nkids 0\n",
                   plain(),
                   {"model.ac:8: warning: text after a vertex's 3 numbers (here and on any later line of this "
                    "numvert) ignored: \"0 0 1\""}},
        quirk_case{"texture name without quotes", plain("texture test1.png\n"), plain("texture \"test1.png\"\n"),
                   {"model.ac:7: warning: texture without double quotes: taken as \"test1.png\""}},
        quirk_case{"object name without quotes",
                   header + material + "OBJECT world\nkids 1\nOBJECT poly\nname tri\n" +
                       tri().substr(std::string("OBJECT poly\nname \"tri\"\n").size()),
                   plain(), {"model.ac:6: warning: name without double quotes: taken as \"tri\""}},
        quirk_case{"second texture line", plain("texture \"a.png\"\ntexture \"b.png\"\n"),
                   plain("texture \"a.png\"\n"),
                   {"model.ac:8: warning: second texture line of one object ignored: the object keeps \"a.png\""}},
        quirk_case{"object type in capitals", header + material + "OBJECT world\nkids 1\n" + tri("", 0, "kids 0\n", "POLY"),
                   plain(), {"model.ac:5: warning: object type \"POLY\" taken as \"poly\""}},
        quirk_case{"MATERIAL after the first object",
                   header + material + "OBJECT world\nkids 2\n" + tri() + second_material + tri("", 1),
                   header + material + second_material + "OBJECT world\nkids 2\n" + tri() + tri("", 1),
                   {"model.ac:19: warning: MATERIAL after the first object: palette entry 1 all the same"}},
        quirk_case{"MATERIAL after the objects that use it",
                   header + material + "OBJECT world\nkids 1\n" + tri("", 1) + second_material,
                   header + material + second_material + "OBJECT world\nkids 1\n" + tri("", 1),
                   {"model.ac:19: warning: MATERIAL after the first object: palette entry 1 all the same",
                    "model.ac:13: warning: material index 1 is given only later, by the palette entry at line 19"}},
        quirk_case{"kids larger than the objects that follow",
                   header + material + "OBJECT world\nkids 3\n" + tri("", 0, "kids 2\n") + tri(),
                   header + material + "OBJECT world\nkids 1\n" + tri("", 0, "kids 1\n") + tri(),
                   {"model.ac:18: warning: kids 2: the file ends after 1 child of poly \"tri\"; it keeps those",
                    "model.ac:4: warning: kids 3: the file ends after 1 child of world (unnamed); it keeps those"}},
        quirk_case{"MATERIAL key misspelt in its place",
                   header +
                       "MATERIAL \"m\" rgb 1 0.5 0.25  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shininess 10  "
                       "trans 0.25\nOBJECT world\nkids 1\n" + tri(),
                   plain(), {"model.ac:2: warning: unknown MATERIAL key \"shininess\" taken as \"shi\", the key in its place"}}),
    [](const ::testing::TestParamInfo<quirk_case>& param_info) { return case_name(param_info.param.what); });

// `text` must be refused, and `message` is the exact error, including the file name and line.
struct refused_case {
    const char* what;
    std::string text;
    std::string message;
};

// This keeps a failing case's printout to its description, as for `quirk_case`.
void PrintTo(const refused_case& c, std::ostream* out) { *out << c.what; }

class refused : public ::testing::TestWithParam<refused_case> {};

// Only `ok` and the error text are checked; what the host may hold after a refused read is not
// looked at.
TEST_P(refused, names_its_line_and_why)
{
    const refused_case& c = GetParam();
    // Each case reads into a host of its own, so nothing carries over from one case to the next.
    standin::host host;
    const read_result result = read_ac_text(c.text, "model.ac", host);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    reader, refused,
    ::testing::Values(
        // Quirks whose meaning cannot be told.
        refused_case{"texture name with blanks and no quotes", plain("texture my skin.png\n"),
                     "model.ac:7: texture \"my skin.png\" is not in double quotes and holds blanks: where it ends "
                     "cannot be told"},
        refused_case{"version digit run into more text", "AC3Dbmodel\nOBJECT world\nkids 0\n",
                     "model.ac:1: not an AC3D file: the first line must be \"AC3D\" and a version digit, found "
                     "\"AC3Dbmodel\""},
        refused_case{"MATERIAL value with a number missing",
                     header + "MATERIAL \"m\" rgb 1 1 amb 0.2 0.2 0.2 emis 0 0 0 spec 0.5 0.5 0.5 shi 10 trans 0\n" +
                         "OBJECT world\nkids 0\n",
                     "model.ac:2: rgb needs 3 numbers, found 2 (a missing value is not guessed)"},
        refused_case{"MATERIAL misspelt key out of its place",
                     header + "MATERIAL \"m\" rgb 1 1 1 amb 0.2 0.2 0.2 emis 0 0 0 spec 0.5 0.5 0.5 trans 0 shine 10\n" +
                         "OBJECT world\nkids 0\n",
                     "model.ac:2: unknown MATERIAL key \"shine\": which value it gives cannot be told"},
        refused_case{"material index that no MATERIAL gives",
                     header + material + "OBJECT world\nkids 1\n" + tri("", 2) + second_material,
                     "model.ac:13: material index 2 out of range (the palette has 2 materials)"},
        // A file cut short, and more lines than a count says.
        refused_case{"file cut in the middle of a vertex line",
                     header + "OBJECT world\nkids 1\nOBJECT poly\nname \"wing\"\nnumvert 3\n0 0 0\n1 0",
                     "model.ac:8: the file ends in the middle of this line, inside poly \"wing\" (OBJECT at line 4): "
                     "vertex needs 3 numbers, found 2"},
        refused_case{"file ending after a short vertex line",
                     header + "OBJECT world\nkids 1\nOBJECT poly\nname \"wing\"\nnumvert 3\n0 0 0\n1 0\n",
                     "model.ac:8: the file ends after this line, inside poly \"wing\" (OBJECT at line 4): vertex "
                     "needs 3 numbers, found 2"},
        refused_case{"file cut after a count",
                     header + "OBJECT world\nkids 1\nOBJECT poly\nname \"wing\"\nnumvert 3\n0 0 0\n",
                     "model.ac:6: numvert 3: the file ends after 1 vertex, inside poly \"wing\" (OBJECT at line 4)"},
        refused_case{"more vertex lines than numvert",
                     header + "OBJECT poly\nnumvert 2\n0 0 0\n1 0 0\n0.25 1 0\nkids 0\n",
                     "model.ac:6: more vertex lines than numvert 2 at line 3 says: found \"0.25 1 0\""},
        refused_case{"more SURF blocks than numsurf",
                     header + "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0\nrefs 3\n0 0 0\n1 0 "
                              "0\n2 0 0\nSURF 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n",
                     "model.ac:13: more surfaces than numsurf 1 at line 7 says: found \"SURF 0\""},
        refused_case{"more corner lines than refs",
                     header + "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0\nrefs 2\n0 0 0\n1 0 "
                              "0\n2 0 0\nkids 0\n",
                     "model.ac:12: more corner lines than the last surface's refs 2 at line 9 says: found \"2 0 0\""}),
    [](const ::testing::TestParamInfo<refused_case>& param_info) { return case_name(param_info.param.what); });

}  // namespace
}  // namespace vellumark::acfile
