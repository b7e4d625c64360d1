// --runtime and --zip: the sample figure as Poser's content library keeps
// it, in a folder and in a zip, and an interruption that leaves an earlier
// Runtime as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <signal.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/converter_process.h"
#include "tests/cli/large_model.h"
#include "tests/cli/sample_folder.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The lines (CRLF) of a text in which `a` and `b` differ, as "a | b".
std::vector<std::string> differing_lines(const std::string& a, const std::string& b)
{
    // Walks both texts in step, one CRLF-ended line at a time, pairing lines by position. An
    // inserted or removed line would therefore show every later pair as differing. The check below
    // relies on the .cr2 and the expected scene having their lines in the same order.
    std::vector<std::string> differences;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const std::size_t end_a = std::min(a.find("\r\n", i), a.size());
        const std::size_t end_b = std::min(b.find("\r\n", j), b.size());
        const std::string line_a = a.substr(i, end_a - i);
        const std::string line_b = b.substr(j, end_b - j);
        if (line_a != line_b) {
            differences.push_back(line_a + " | " + line_b);
        }
        i = end_a + 2;
        j = end_b + 2;
    }
    return differences;
}

// Width and height from a PNG's header.
std::pair<unsigned, unsigned> png_size(const std::string& png)
{
    // Reads four bytes at `at` as a big-endian number. Each byte goes through unsigned char first,
    // so a byte above 127 is not sign-extended before the shift.
    auto be32 = [&png](std::size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    // Width and height sit at 16 and 20: after the 8-byte signature come the first chunk's 4-byte
    // length and its 4-byte type, which must be IHDR. Anything shorter than 24 bytes, or without
    // both marks, gives (0, 0), which no expected size matches.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    return {be32(16), be32(20)};
}

// The five files the sample figure gives, relative to the folder passed to --runtime, with the
// default category Vellumark. The texture sits in a folder named after the figure.
const std::set<std::string> sample_runtime{
    "Runtime/Libraries/Character/Vellumark/figure.cr2", "Runtime/Libraries/Character/Vellumark/figure.png",
    "Runtime/Geometries/Vellumark/figure.obj",          "Runtime/Geometries/Vellumark/figure.mtl",
    "Runtime/Textures/Vellumark/figure/face.png",
};

class converter_runtime : public sample_folder {};

TEST_F(converter_runtime, the_sample_figure_in_a_runtime_folder)
{
    // With --runtime and no -o, the converter writes only into the Runtime tree under "content".
    const converter_run run = run_converter(folder(), {"figure.ac", "--runtime", "content"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const fs::path content = folder() / "content";
    EXPECT_EQ(files_below(content), sample_runtime);
    EXPECT_NE(run.out.find("; wrote content/Runtime/Libraries/Character/Vellumark/figure.cr2, "), std::string::npos)
        << run.out;
    // Nothing beside the model.
    EXPECT_EQ(files_below(folder() / "textures").size(), 1U);
    EXPECT_FALSE(fs::exists(folder() / "figure.pz3"));

    // The geometry and library are the export's own; the figure file is its
    // scene but for the paths, in colon form.
    EXPECT_EQ(read_file(content / "Runtime/Geometries/Vellumark/figure.obj"), read_file(expected_dir() / "figure.obj"));
    EXPECT_EQ(read_file(content / "Runtime/Geometries/Vellumark/figure.mtl"), read_file(expected_dir() / "figure.mtl"));
    // Exactly these three lines differ, each a path put into colon form from ":Runtime:". Lines
    // are compared whole, so the trailing blanks in the third pair count too.
    EXPECT_EQ(differing_lines(*read_file(expected_dir() / "figure.pz3"),
                              *read_file(content / "Runtime/Libraries/Character/Vellumark/figure.cr2")),
              (std::vector<std::string>{
                  "figureResFile figure.obj | figureResFile :Runtime:Geometries:Vellumark:figure.obj",
                  "\t\ttextureMap \"face.png\" | \t\ttextureMap \":Runtime:Textures:Vellumark:figure:face.png\"",
                  "\t\t\t\t\tfile \"face.png\"  | \t\t\t\t\tfile \":Runtime:Textures:Vellumark:figure:face.png\" ",
              }));
    // The thumbnail figure.png beside the .cr2 is 91 by 91 pixels.
    EXPECT_EQ(png_size(*read_file(content / "Runtime/Libraries/Character/Vellumark/figure.png")),
              std::make_pair(91U, 91U));
    EXPECT_EQ(read_file(content / "Runtime/Textures/Vellumark/figure/face.png"),
              read_file(folder() / "textures" / "face.png"));

    // A folder named Runtime is the Runtime; a category of one's own.
    const converter_run named =
        run_converter(folder(), {"-q", "figure.ac", "--runtime", "other/Runtime", "--category", "Robots"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(fs::exists(folder() / "other/Runtime/Libraries/Character/Robots/figure.cr2"));
    EXPECT_NE(read_file(folder() / "other/Runtime/Libraries/Character/Robots/figure.cr2")
                  ->find("figureResFile :Runtime:Geometries:Robots:figure.obj\r\n"),
              std::string::npos);
}

TEST_F(converter_runtime, the_figure_files_are_replaced_a_different_texture_only_when_forced)
{
    const fs::path runtime = folder() / "content" / "Runtime";
    fs::create_directories(runtime / "Geometries/Vellumark");
    fs::create_directories(runtime / "Textures/Vellumark/figure");
    write_file(runtime / "Geometries/Vellumark/figure.obj", "an earlier export");
    write_file(runtime / "Textures/Vellumark/figure/face.png", "someone's own face");
    // The earlier .obj is replaced without a word. Only the differing texture is kept and warned
    // about, and the exit status stays 0.
    const converter_run run = run_converter(folder(), {"-q", "figure.ac", "--runtime", "content"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "vellumark: warning: content/Runtime/Textures/Vellumark/figure/face.png is another file "
                       "than the model's texture; not replaced (--force replaces it)\n");
    EXPECT_EQ(read_file(runtime / "Geometries/Vellumark/figure.obj"), read_file(expected_dir() / "figure.obj"));
    EXPECT_EQ(read_file(runtime / "Textures/Vellumark/figure/face.png"), "someone's own face");

    // With --force the texture is replaced as well, and nothing is printed.
    const converter_run forced = run_converter(folder(), {"-q", "figure.ac", "--runtime", "content", "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(read_file(runtime / "Textures/Vellumark/figure/face.png"), read_file(folder() / "textures/face.png"));
}

TEST_F(converter_runtime, the_same_tree_in_a_zip)
{
    const converter_run run = run_converter(folder(), {"-q", "figure.ac", "--zip", "figure.zip", "--runtime", "content"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Read by Python's own zip reader: each entry equals the file in the
    // Runtime folder.
    const std::string script =
        "import sys, zipfile, pathlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for n in sorted(z.namelist()):\n"
        "    same = z.read(n) == (pathlib.Path(sys.argv[2]) / n).read_bytes()\n"
        "    print(n, 'same' if same else 'differs')\n";
    write_file(folder() / "list.py", script);
    const std::string command = "cd '" + folder().string() + "' && python3 list.py figure.zip content > listed.txt";
    // The check runs through the shell. Without python3 the test is skipped rather than failed.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed";
    }
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected;
    // The expected listing follows the set's order, which for these ASCII names matches what
    // Python's sorted gives.
    for (const std::string& name : std::set<std::string>(sample_runtime.begin(), sample_runtime.end())) {
        expected += name + " same\n";
    }
    EXPECT_EQ(read_file(folder() / "listed.txt"), expected);
    // Exactly one zip is written, and no ".vellumark-" file is left anywhere in the folder.
    EXPECT_EQ(files_below(folder()).count("figure.zip"), 1U);
    for (const std::string& name : files_below(folder())) {
        EXPECT_EQ(name.find(".vellumark-"), std::string::npos) << name;
    }
}

TEST_F(converter_runtime, options_that_cannot_work_are_usage_errors)
{
    // Two inputs with one --zip, and a category that has a slash, is empty, or has a colon, the
    // separator of the colon paths above. Each is a usage error (status 2) found before anything
    // is written: neither "c" nor "a.zip" appears.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"figure.ac", "figure.ac", "--zip", "a.zip"},
          std::vector<std::string>{"figure.ac", "--runtime", "c", "--category", "a/b"},
          std::vector<std::string>{"figure.ac", "--runtime", "c", "--category", ""},
          std::vector<std::string>{"figure.ac", "--runtime", "c", "--category", "x:y"}}) {
        const converter_run run = run_converter(folder(), arguments);
        EXPECT_EQ(run.status, 2) << arguments[arguments.size() - 1];
        EXPECT_FALSE(fs::exists(folder() / "c"));
        EXPECT_FALSE(fs::exists(folder() / "a.zip"));
    }
}

// Killed while the library's files are written: the earlier Runtime stays
// exactly as it was, with no temporary file in it.
TEST(converter_runtime_interruption, leaves_the_runtime_as_it_was)
{
    const scratch_dir scratch;
    // The converter's private folder goes to the temporary folder named
    // here, which must be left empty.
    const scratch_dir temporary;
    write_file(scratch.path() / "big.ac", large_model(600));
    const fs::path runtime = scratch.path() / "Runtime";
    const std::vector<std::string> earlier{"Libraries/Character/Vellumark/big.cr2",
                                           "Libraries/Character/Vellumark/big.png", "Geometries/Vellumark/big.obj",
                                           "Geometries/Vellumark/big.mtl"};
    for (const std::string& name : earlier) {
        fs::create_directories((runtime / name).parent_path());
        write_file(runtime / name, "earlier " + name);
    }
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    const int process = start_converter(scratch.path(), {"big.ac", "--runtime", "Runtime"});
    ::unsetenv("TMPDIR");
    ASSERT_GT(process, 0);
    // The moment: the geometry's temporary file beside its target. The
    // staging before it (the export, the thumbnail) takes long in a
    // sanitizer build on a loaded machine: the wait is for the moment or
    // the converter's end, whichever comes first.
    const auto deadline = std::chrono::steady_clock::now() + 600s;
    bool reached = false;
    bool ended = false;
    // Polls for the geometry's temporary file until it appears, the converter ends, or 600 s pass.
    while (!reached && !ended && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(runtime / "Geometries/Vellumark")) {
            reached = reached || entry.path().filename().string().rfind(".vellumark-", 0) == 0;
        }
        // Looked at without reaping it: wait_for_converter gives its status.
        siginfo_t info{};
        // WNOWAIT leaves the ended child unreaped, so wait_for_converter can still collect its
        // status. With WNOHANG, waitid returns 0 and leaves si_pid 0 while the child still runs,
        // hence the si_pid check.
        ended = ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == process;
        std::this_thread::sleep_for(100us);
    }
    ::kill(process, SIGINT);
    const int status = wait_for_converter(process);
    // A conversion that succeeded before the moment was seen, or before the signal arrived, shows
    // nothing about interruption, so both cases are skipped, not failed.
    if (!reached && status == 0) {
        GTEST_SKIP() << "the conversion ended before its temporary file in the Runtime was seen";
    }
    ASSERT_TRUE(reached) << "the moment never came (exit status " << status << ")";
    if (status == 0) {
        GTEST_SKIP() << "the conversion ended before the signal came";
    }
    EXPECT_EQ(status, 128 + SIGINT);
    std::set<std::string> expected;
    for (const std::string& name : earlier) {
        EXPECT_EQ(read_file(runtime / name), "earlier " + name) << name;
        expected.insert(name);
    }
    // The Runtime holds the four earlier files and nothing else, and the private temporary folder
    // is left empty.
    EXPECT_EQ(files_below(runtime), expected);
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

}  // namespace
}  // namespace vellumark::testing
