// A test whose converter runs in a folder of its own holding the sample
// model, figure.ac, and its texture, textures/face.png, as a user's folder
// would.
#ifndef VELLUMARK_TESTS_CLI_SAMPLE_FOLDER_H
#define VELLUMARK_TESTS_CLI_SAMPLE_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/converter_process.h"
#include "tests/support/test_files.h"

namespace vellumark::testing {

class sample_folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(samples_dir() / "figure.ac", folder() / "figure.ac");
        std::filesystem::create_directories(folder() / "textures");
        std::filesystem::copy_file(samples_dir() / "textures" / "face.png", folder() / "textures" / "face.png");
    }
    const std::filesystem::path& folder() const { return scratch_.path(); }

private:
    scratch_dir scratch_;
};

}  // namespace vellumark::testing

#endif
