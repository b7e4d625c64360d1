// A conversion killed while it works, as a user's Ctrl-C or a system's
// SIGTERM would: the process ends with 128 + the signal number, leaves no
// temporary file, and leaves the earlier set of files as it was (never the
// new .mtl beside the old .obj and .pz3).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/cli/converter_process.h"
#include "tests/cli/large_model.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file of the converter's own in the folder: a temporary file being
// written (".vellumark-PID-N.tmp") or, unless `written_only`, a second name
// that it keeps for an earlier file while it replaces it.
std::optional<fs::path> temporary_in(const fs::path& folder, bool written_only = false)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".vellumark-", 0) == 0 && (!written_only || entry.path().extension() == ".tmp")) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// Whether the process catches the signal yet (its handler is installed):
// the bit of the signal in the "SigCgt" mask of /proc/PID/status.
bool catches(int process, int signal_number)
{
    const auto status = read_file("/proc/" + std::to_string(process) + "/status");
    if (!status) {
        return false;
    }
    const auto at = status->find("SigCgt:");
    if (at == std::string::npos) {
        return false;
    }
    const unsigned long long mask = std::stoull(status->substr(at + 7), nullptr, 16);
    return ((mask >> (signal_number - 1)) & 1) != 0;
}

// Waits until `ready` holds, for up to a minute; false when it never did.
bool wait_until(const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(200us);
    }
    return false;
}

class interruption : public ::testing::Test {
protected:
    static void SetUpTestSuite() { model_ = new std::string(large_model(600)); }
    static void TearDownTestSuite()
    {
        delete model_;
        model_ = nullptr;
    }

    void SetUp() override
    {
        write_file(folder() / "big.ac", *model_);
        fs::create_directories(folder() / "out");
        for (const char* extension : {"mtl", "obj", "pz3"}) {
            write_file(folder() / "out" / (std::string("big.") + extension), std::string("earlier ") + extension);
        }
    }

    // Starts the conversion, sends `signal_number` (twice when `twice`)
    // once `moment` holds, and checks what is left.
    void interrupt_when(const char* moment_name, const std::function<bool()>& moment, int signal_number,
                        bool twice = false)
    {
        SCOPED_TRACE(moment_name);
        const int process = start_converter(folder(), {"big.ac", "-o", "out/big.pz3"});
        ASSERT_GT(process, 0);
        const bool reached = wait_until([&] { return catches(process, signal_number) && moment(); });
        ::kill(process, signal_number);
        if (twice) {
            std::this_thread::sleep_for(1ms);
            ::kill(process, signal_number);
        }
        const int status = wait_for_converter(process);
        ASSERT_TRUE(reached) << "the moment never came";
        EXPECT_EQ(status, 128 + signal_number);
        EXPECT_FALSE(temporary_in(folder() / "out").has_value());
        EXPECT_FALSE(temporary_in(folder()).has_value());
        for (const char* extension : {"mtl", "obj", "pz3"}) {
            EXPECT_EQ(read_file(folder() / "out" / (std::string("big.") + extension)),
                      std::string("earlier ") + extension)
                << extension;
        }
    }

    const fs::path& folder() const { return scratch_.path(); }

private:
    static std::string* model_;
    scratch_dir scratch_;
};

std::string* interruption::model_ = nullptr;

TEST_F(interruption, while_reading)
{
    // As soon as the handler is there: the model is still being read.
    interrupt_when(
        "reading", [] { return true; }, SIGTERM);
}

TEST_F(interruption, while_the_first_file_is_being_written)
{
    interrupt_when(
        "first temporary file", [&] { return temporary_in(folder() / "out", true).has_value(); }, SIGINT);
}

TEST_F(interruption, when_the_material_library_is_already_replaced)
{
    // The new .mtl is in place, the .obj is being written: the earlier .mtl
    // comes back.
    interrupt_when(
        "new material library",
        [&] { return read_file(folder() / "out" / "big.mtl") != std::optional<std::string>("earlier mtl"); },
        SIGHUP);
}

TEST_F(interruption, a_second_ctrl_c_during_the_clean_up_changes_nothing)
{
    interrupt_when(
        "geometry file half written",
        [&] {
            const auto temporary = temporary_in(folder() / "out", true);
            std::error_code error;
            return temporary && fs::file_size(*temporary, error) > 4'000'000 && !error;
        },
        SIGINT, true);
}

}  // namespace
}  // namespace vellumark::testing
