// vellumark: converts AC3D model files (.ac) to Poser with the plug-in's own
// export, our stand-in host answering the host functions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/convert.h"
#include "cli/interruption.h"
#include "cli/output_targets.h"
#include "cli/progress_bar.h"
#include "common/block_writer.h"

namespace {

// How long a step runs before its progress bar shows. A test build lets the
// tests shorten it through VELLUMARK_PROGRESS_DELAY_MS, to see the bar on a
// short run.
std::chrono::milliseconds progress_delay()
{
#ifdef VELLUMARK_TEST_HOOKS
    const char* setting = std::getenv("VELLUMARK_PROGRESS_DELAY_MS");
    if (setting != nullptr && *setting != '\0') {
        char* end = nullptr;
        const long value = std::strtol(setting, &end, 10);
        if (end != nullptr && *end == '\0' && value >= 0) {
            return std::chrono::milliseconds(value);
        }
    }
#endif
    return std::chrono::milliseconds(1000);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace vellumark::cli;
    // The converter is a program of its own: a large output file is handed
    // to the system on a thread of its own while the next block fills, and an
    // interruption leaves no temporary file and no half-replaced set.
    vellumark::set_block_sink_maker(&vellumark::make_block_writer);
    interruption_guard guard;
    const parsed_command_line parsed = parse_command_line(argc, argv, std::cout, std::cerr);
    if (!parsed.line) {
        return parsed.exit_status;
    }
    const command_line& line = *parsed.line;

    std::vector<std::string> base_paths;
    for (const std::string& input : line.inputs) {
        base_paths.push_back(base_path_for(line, input));
    }
    if (!line.list) {
        std::optional<std::string> refusal = find_unwritable_target(line, base_paths);
        if (!refusal) {
            refusal = find_target_clash(line, base_paths);
        }
        if (refusal) {
            std::cerr << "vellumark: " << *refusal << "\n";
            return exit_usage;
        }
        if (const auto warning = base_name_warning(line)) {
            std::cerr << "vellumark: warning: " << *warning << "\n";
        }
    }
    run_files run;
    if (!line.list) {
        for (const std::string& base_path : base_paths) {
            for (const std::string& file : written_files(line, base_path)) {
                run.targets.insert(comparable_path(file));
            }
        }
    }

    // Each input is converted on its own; one that fails does not stop the
    // others, and the worst outcome is the exit status.
    progress_bar progress(standard_error_is_terminal(), progress_delay());
    int status = exit_ok;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < line.inputs.size(); ++i) {
        const int outcome = convert_input(line, line.inputs[i], base_paths[i], run, progress, guard);
        failed += outcome == exit_ok ? 0 : 1;
        status = std::max(status, outcome);
    }
    if (line.inputs.size() > 1 && !line.quiet && !line.list) {
        progress.print(stdout, std::to_string(line.inputs.size()) + " inputs: " +
                                   std::to_string(line.inputs.size() - failed) + " converted, " +
                                   std::to_string(failed) + " failed\n");
    }
    return status;
}
