/*
 * Tests write_mtl_file through the wavefront_test fixture. Each test adds materials to the
 * fixture's scene and writes the library for a base path in the scratch folder, which puts it at
 * that path plus ".mtl". It then compares the file read back with expected CRLF lines. The host's
 * dialog list shows whether a failure was reported: "Could not write to file" and the library's
 * full path, unless the silent flag is set.
 */
#include "wavefront/mtl_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"
#include "tests/wavefront/wavefront_fixture.h"

namespace vellumark::testing {
namespace {

using mtl_writer_test = wavefront_test;

TEST_F(mtl_writer_test, NoMaterialsLeaveAnEmptyLibrary)
{
    // The earlier content must vanish, so with zero materials the writer still replaces the file,
    // leaving it empty, and reports nothing.
    const std::string base = dir.file("scene");
    write_file(base + ".mtl", "an earlier export\r\n");
    write_mtl_file(scene, base, 0);
    EXPECT_EQ(read_file(base + ".mtl"), "");
    EXPECT_TRUE(host.dialogs.empty());
}

TEST_F(mtl_writer_test, WritesOneEntryPerMaterialInRegistryOrder)
{
    // Entries follow add_material order. Each entry is Kd, Ka, Ks, Ke, d and Ns, then map_Kd only
    // when a texture was given. Plain's emissive is never set, so its Ke line prints zeros.
    material_record& plain = add_material("plain");
    plain.diffuse = {0.8F, 0.2F, 0.1F};
    plain.ambient = {0.25F, 0.5F, 0.75F};
    plain.specular = {1, 1, 1};
    plain.shininess = 64;
    plain.transparency = 0;

    // Two materials that differ only in their texture.
    for (const auto& [name, texture] : {std::pair{"brick", "brick.png"}, std::pair{"brick_1", "BRICK2.jpg"}}) {
        // The texture name is written as given, with no change of case, so "BRICK2.jpg" stays
        // upper case on its map_Kd line.
        material_record& brick = add_material(name, texture);
        brick.diffuse = {1, 0.5F, 0.25F};
        brick.ambient = {0.125F, 0.125F, 0.125F};
        brick.specular = {0.5F, 0.5F, 0.5F};
        brick.emissive = {0.0625F, 0, 0};
        brick.shininess = 0;
        brick.transparency = 0.25F;
    }

    // Fields left unset print as zeros. A negative zero keeps its sign ("-0.000000"), 2 is not
    // clamped to 1, and 1/128 = 0.0078125 rounds to 0.007813 at six decimals.
    material_record& glass = add_material("frosted glass");
    glass.diffuse = {-0.0F, 2, 0.3F};
    glass.emissive = {-0.5F, 1.0F / 128, -1.0F / 128};
    glass.shininess = 128;
    glass.transparency = 1;

    const std::string base = dir.file("scene");
    write_mtl_file(scene, base, 0);
    EXPECT_EQ(read_file(base + ".mtl"), crlf_lines({
                                            "newmtl plain",
                                            "Kd 0.800000 0.200000 0.100000",
                                            "Ka 0.250000 0.500000 0.750000",
                                            "Ks 1.000000 1.000000 1.000000",
                                            "Ke 0.000000 0.000000 0.000000",
                                            "d 1.000000",
                                            "Ns 64.000000",
                                            "newmtl brick",
                                            "Kd 1.000000 0.500000 0.250000",
                                            "Ka 0.125000 0.125000 0.125000",
                                            "Ks 0.500000 0.500000 0.500000",
                                            "Ke 0.062500 0.000000 0.000000",
                                            "d 0.750000",
                                            "Ns 0.000000",
                                            "map_Kd brick.png",
                                            "newmtl brick_1",
                                            "Kd 1.000000 0.500000 0.250000",
                                            "Ka 0.125000 0.125000 0.125000",
                                            "Ks 0.500000 0.500000 0.500000",
                                            "Ke 0.062500 0.000000 0.000000",
                                            "d 0.750000",
                                            "Ns 0.000000",
                                            "map_Kd BRICK2.jpg",
                                            "newmtl frosted glass",
                                            "Kd -0.000000 2.000000 0.300000",
                                            "Ka 0.000000 0.000000 0.000000",
                                            "Ks 0.000000 0.000000 0.000000",
                                            "Ke -0.500000 0.007813 -0.007813",
                                            "d 0.000000",
                                            "Ns 128.000000",
                                        }));
    EXPECT_TRUE(host.dialogs.empty());
}

TEST_F(mtl_writer_test, OpacityIsOneMinusTransparencyUnclamped)
{
    struct opacity_case {
        float transparency;
        const char* line;
    };
    // d is 1 minus transparency with no clamping: 0.25 gives 0.75, 1.5 gives -0.5 and -0.5 gives
    // 1.5.
    const opacity_case cases[] = {
        {0.0F, "d 1.000000"},
        {0.25F, "d 0.750000"},
        {1.0F, "d 0.000000"},
        {0.1F, "d 0.900000"},
        // 1 - t in single precision would round to 0.749020.
        {0x1.01010ap-2F, "d 0.749019"},
        {1.5F, "d -0.500000"},
        {-0.5F, "d 1.500000"},
    };
    for (const opacity_case& c : cases) {
        // A fresh scene per case holds just the one material. The base path is shared, so each
        // write replaces the previous case's file.
        export_scene one;
        material_record* material = one.append_material();
        material->name = std::string(1, 'm');
        material->transparency = c.transparency;
        const std::string base = dir.file("opacity");
        write_mtl_file(one, base, 0);
        const std::string expected = crlf_lines({"newmtl m", "Kd 0.000000 0.000000 0.000000",
                                                 "Ka 0.000000 0.000000 0.000000", "Ks 0.000000 0.000000 0.000000",
                                                 "Ke 0.000000 0.000000 0.000000", c.line, "Ns 0.000000"});
        // Streaming the transparency names the failing case in the test output.
        EXPECT_EQ(read_file(base + ".mtl"), expected) << c.transparency;
    }
}

TEST_F(mtl_writer_test, KeepsEveryFullStopOfTheBasePath)
{
    add_material("m");
    // The writer appends ".mtl" rather than swapping the extension, so "scene.final" gives
    // "scene.final.mtl" and no "scene.mtl".
    const std::string base = dir.file("scene.final");
    write_mtl_file(scene, base, 0);
    EXPECT_TRUE(std::filesystem::exists(base + ".mtl"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene.mtl")));
}

TEST_F(mtl_writer_test, ReportsALibraryThatCannotBeWrittenUnlessSilent)
{
    add_material("m");
    struct failure_case {
        const char* what;
        int silent;
        bool shown;
    };
    // Only the low 8 bits of the flag count.
    const failure_case cases[] = {{"not silent", 0, true}, {"silent", 1, false}, {"high bits only", 0x100, true}};
    for (const failure_case& c : cases) {
        host.dialogs.clear();
        // The "missing" folder is never created, so the library cannot be opened; the check after
        // the write shows the writer does not create the folder either.
        const std::string missing = dir.file("missing") + "/scene";
        write_mtl_file(scene, missing, c.silent);
        if (c.shown) {
            // The dialog carries the full library path, the base plus ".mtl", ending in a full
            // stop.
            EXPECT_EQ(host.dialogs, std::vector<std::string>{"Could not write to file " + missing + ".mtl."}) << c.what;
        } else {
            EXPECT_TRUE(host.dialogs.empty()) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("missing"))) << c.what;
    }
}

TEST_F(mtl_writer_test, ReportsALibraryThatCannotTakeItsPlace)
{
    add_material("m");
    // A folder where the library belongs: the file is written in full but
    // cannot be moved there.
    const std::string base = dir.file("scene");
    // Creating a directory at the library's own path makes the final placement fail while the
    // folder itself stays writable.
    std::filesystem::create_directory(base + ".mtl");
    write_mtl_file(scene, base, 0);
    EXPECT_EQ(host.dialogs, std::vector<std::string>{"Could not write to file " + base + ".mtl."});
    // The failed write leaves the blocking directory as it was rather than removing or replacing
    // it.
    EXPECT_TRUE(std::filesystem::is_directory(base + ".mtl"));
    // Nothing is left behind beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace vellumark::testing
