// Objects marked hidden: the reader keeps the mark on the stand-in host's
// object and the export still sees them; prune_hidden_objects takes them,
// and everything below them, out of the tree and places the centres of what
// held them again, so that the export equals that of the same file without
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "acfile/ac_reader.h"
#include "plugin/export_driver.h"
#include "standin/hidden_objects.h"
#include "tests/support/test_files.h"

namespace vellumark::acfile {
namespace {

// Header shared by every case: the format line and one material, so the "mat 0" of each poly's
// surface is in range and the hidden and unhidden texts differ only in their object lines.
const std::string header =
    "AC3Db\nMATERIAL \"m\" rgb 1 0.5 0.25  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n";

// A poly with one triangle, shifted along x by `x`, with `extra` lines
// before its kids line.
std::string poly(const std::string& name, int x, const std::string& kids = "kids 0\n",
                 const std::string& extra = "")
{
    // loc x moves the one triangle, so polys with different x export differently. `extra` lands
    // after the surface and just before the kids line, which is where the cases put "hidden".
    return "OBJECT poly\nname \"" + name + "\"\nloc " + std::to_string(x) +
           " 0 0\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 0 1\n" + extra +
           kids;
}

std::string group(const std::string& name, int kids, const std::string& extra = "")
{
    // A group has no vertices. `extra` goes before its kids line, and `kids` must match the number
    // of direct children the caller appends after it.
    return "OBJECT group\nname \"" + name + "\"\n" + extra + "kids " + std::to_string(kids) + "\n";
}

// Reads the text, prunes when asked, exports; the three files' bytes.
std::vector<std::string> export_of(const std::string& text, bool prune, std::size_t* removed = nullptr)
{
    // Each call gets its own output folder and host, so a pruned and an unpruned export of two
    // texts never share files or objects.
    testing::scratch_dir folder;
    standin::host host;
    const read_result result = read_ac_text(text, "model.ac", host);
    EXPECT_TRUE(result.ok) << result.error;
    // The EXPECT above has already recorded the failure; no export is attempted and an empty list
    // is returned.
    if (!result.ok) {
        return {};
    }
    if (prune) {
        // Pruning runs on the read tree before the export, so the export sees only what remains.
        // The count is stored only when the caller asks for it.
        const std::size_t count = standin::prune_hidden_objects(*result.world);
        if (removed != nullptr) {
            *removed = count;
        }
    }
    // The world pointer is handed to the export as an integer handle; the three files read below
    // are looked for under the name model in the folder.
    poser_export(1, folder.file("model").c_str(), reinterpret_cast<intptr_t>(result.world));
    std::vector<std::string> files;
    for (const char* extension : {".mtl", ".obj", ".pz3"}) {
        // A file that was not written reads as "(missing)", so the comparison still runs and shows
        // which one is absent instead of stopping.
        files.push_back(testing::read_file(folder.path() / (std::string("model") + extension)).value_or("(missing)"));
    }
    return files;
}

struct hidden_case {
    const char* what;
    std::string with_hidden;
    // The same model without the hidden objects and what lies below them.
    std::string without;
    // The count prune_hidden_objects must report: each hidden object plus everything below it, so
    // a hidden group with three descendants counts 4.
    std::size_t removed;
};

// Lets gtest print a case by its description instead of its raw bytes.
void PrintTo(const hidden_case& c, std::ostream* out) { *out << c.what; }

class hidden_objects : public ::testing::TestWithParam<hidden_case> {};

TEST_P(hidden_objects, pruned_export_equals_the_model_without_them)
{
    const hidden_case& c = GetParam();
    std::size_t removed = 0;
    // Exports the hidden variant with pruning and keeps its removal count, then exports the
    // reference text without pruning.
    const auto pruned = export_of(c.with_hidden, true, &removed);
    EXPECT_EQ(removed, c.removed);
    const auto without = export_of(c.without, false);
    ASSERT_EQ(pruned.size(), without.size());
    for (std::size_t f = 0; f < pruned.size(); ++f) {
        // Compared with == so a failure names the index of the differing file without printing
        // both whole files.
        EXPECT_TRUE(pruned[f] == without[f]) << "file " << f << " (.mtl, .obj, .pz3) differs";
    }
}

TEST_P(hidden_objects, export_without_pruning_is_that_of_the_file_without_hidden_lines)
{
    const hidden_case& c = GetParam();
    std::string unmarked = c.with_hidden;
    // Searches again from the start after each erase, since erasing shifts the text. 7 is the
    // length of "hidden\n", so every mark is removed and nothing else.
    for (std::size_t at = unmarked.find("hidden\n"); at != std::string::npos; at = unmarked.find("hidden\n")) {
        unmarked.erase(at, 7);
    }
    // Without pruning, the mark alone must change nothing in any of the three files.
    EXPECT_TRUE(export_of(c.with_hidden, false) == export_of(unmarked, false));
}

// In the second case the hidden group holds l1, l2 (l1's child) and l3, so 4 objects are removed
// and world keeps only a. In the third, removing foot leaves leg with kids 0. A hidden root is not
// removed, so its count is 0 and it exports like an unmarked root.
INSTANTIATE_TEST_SUITE_P(
    standin, hidden_objects,
    ::testing::Values(
        hidden_case{"a hidden poly among others",
                    header + "OBJECT world\nkids 3\n" + poly("a", 0) + poly("cone", 1, "kids 0\n", "hidden\n") +
                        poly("b", 2),
                    header + "OBJECT world\nkids 2\n" + poly("a", 0) + poly("b", 2), 1},
        hidden_case{"a hidden group with what lies below it",
                    header + "OBJECT world\nkids 2\n" + poly("a", 0) + group("lights", 2, "hidden\n") +
                        poly("l1", 1, "kids 1\n") + poly("l2", 2) + poly("l3", 3),
                    header + "OBJECT world\nkids 1\n" + poly("a", 0), 4},
        hidden_case{"a hidden object deep inside",
                    header + "OBJECT world\nkids 1\n" + poly("hip", 0, "kids 2\n") + poly("leg", 1, "kids 1\n") +
                        poly("foot", 2, "kids 0\n", "hidden\n") + poly("arm", 3),
                    header + "OBJECT world\nkids 1\n" + poly("hip", 0, "kids 2\n") + poly("leg", 1) + poly("arm", 3),
                    1},
        hidden_case{"a hidden root stays", header + "OBJECT world\nhidden\nkids 1\n" + poly("a", 0),
                    header + "OBJECT world\nkids 1\n" + poly("a", 0), 0},
        hidden_case{"nothing hidden", header + "OBJECT world\nkids 2\n" + poly("a", 0) + poly("b", 1),
                    header + "OBJECT world\nkids 2\n" + poly("a", 0) + poly("b", 1), 0}),
    [](const ::testing::TestParamInfo<hidden_case>& param_info) {
        // Turns the description into a name gtest accepts by replacing each character that is not
        // a letter or digit with '_', so "a hidden poly among others" becomes
        // "a_hidden_poly_among_others".
        std::string name;
        for (const char* c = param_info.param.what; *c != '\0'; ++c) {
            name += (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ? *c : '_';
        }
        return name;
    });

TEST(hidden_objects, the_reader_marks_hidden_objects_only)
{
    standin::host host;
    const read_result result =
        read_ac_text(header + "OBJECT world\nkids 2\n" + poly("a", 0) + poly("cone", 1, "kids 0\n", "hidden\n"),
                     "model.ac", host);
    ASSERT_TRUE(result.ok) << result.error;
    // Both children are read, the hidden one included: the mark does not drop an object at read
    // time.
    ASSERT_EQ(result.world->children.size(), 2u);
    EXPECT_FALSE(result.world->hidden);
    EXPECT_FALSE(result.world->children[0]->hidden);
    EXPECT_TRUE(result.world->children[1]->hidden);
}

// A hidden object halfway down a chain far deeper than the stack allows for
// recursion.
TEST(hidden_objects, a_deep_tree_is_pruned_without_recursion)
{
    standin::host host;
    host_object* object = &host.root();
    // Each iteration adds one group under the previous one, so the chain holds depth groups below
    // the root, with the group at level 100000 marked hidden.
    constexpr std::size_t depth = 200000;
    host_object* hidden = nullptr;
    for (std::size_t level = 0; level < depth; ++level) {
        object = &object->add_child(standin::type_group);
        if (level == depth / 2) {
            object->hidden = true;
            hidden = object;
        }
    }
    // The hidden group at level 100000 and the 99999 groups below it make 100000 removals, which
    // is depth - depth / 2.
    EXPECT_EQ(standin::prune_hidden_objects(host.root()), depth - depth / 2);
    EXPECT_EQ(hidden->children.size(), 1u) << "what lies below stays as it was, only unreachable";
    std::size_t reachable = 0;
    // Follows the first child down from the root and counts each object that still has one. That
    // is the root plus levels 0 to 99998, since level 99999 lost its only child, giving 100000 =
    // depth / 2.
    for (const host_object* at = &host.root(); !at->children.empty(); at = at->children.front()) {
        ++reachable;
    }
    EXPECT_EQ(reachable, depth / 2);
}

}  // namespace
}  // namespace vellumark::acfile
