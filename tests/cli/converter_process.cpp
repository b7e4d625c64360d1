/*
 * Forks the built converter as a child process for command-line tests. Each public entry point
 * wires the child's standard streams in its own way, then shares one exec step that applies the
 * environment, changes into the folder and execs the program. Captured runs send output to files
 * beside the folder, wait for the child, read the files into a converter_run and delete them. The
 * terminal variant reads standard error from a pseudo-terminal until the child closes it. Any
 * setup failure in the child exits with 127.
 */
#include "tests/cli/converter_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/test_files.h"

namespace vellumark::testing {
namespace {

// In the child: the environment, the folder, then the converter. Never
// returns.
[[noreturn]] void exec_converter(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                 const environment& settings)
{
    // The overwrite flag 1 makes each setting replace a value the child inherited from the test
    // process.
    for (const auto& [name, value] : settings) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // This happens before exec so that relative paths in the arguments resolve inside the folder.
    // A failure exits with 127, the same as a failed exec.
    if (::chdir(folder.c_str()) != 0) {
        ::_exit(127);
    }
    // execv takes mutable char pointers, so the program path and a copy of each argument are held
    // in locals. These stay alive because a successful execv never returns.
    std::vector<char*> argv;
    std::string program = VELLUMARK_CONVERTER;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    // execv requires the argument array to end with a null pointer.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// waitpid is retried when a signal interrupts it. Any other failure gives -1, as does a child
// ended by a signal.
int exit_status_of(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For example, folder /tmp/run1 with name "stdout" gives /tmp/run1.stdout.
std::filesystem::path capture_file(const std::filesystem::path& folder, const char* name)
{
    // Beside the folder the converter works in, so that the tests' checks
    // of what it wrote see only its own files.
    return folder.parent_path() / (folder.filename().string() + "." + name);
}

// The user that an unprivileged run takes when the tests run as root.
constexpr uid_t unprivileged_user = 65534;

// A null input leaves standard input inherited. The unprivileged flag only has an effect when the
// effective user is root.
converter_run run_captured(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                           const environment& settings, const std::filesystem::path* input,
                           bool unprivileged = false)
{
    const auto out_file = capture_file(folder, "stdout");
    const auto err_file = capture_file(folder, "stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        // O_TRUNC drops whatever an earlier run in the same folder left in the file.
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        if (input != nullptr) {
            const int in = ::open(input->c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) {
                ::_exit(127);
            }
        }
        // Root writes through permission bits: a user's run is another
        // user's.
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_user) != 0 || ::setuid(unprivileged_user) != 0)) {
            ::_exit(127);
        }
        // Reached only when every redirection and any privilege drop succeeded.
        exec_converter(folder, arguments, settings);
    }
    converter_run run;
    // A failed fork gives status -1, and the missing files then read as empty strings.
    run.status = child > 0 ? exit_status_of(child) : -1;
    run.out = read_file(out_file).value_or("");
    run.err = read_file(err_file).value_or("");
    // Removing the capture files keeps them out of the next run's captures.
    std::filesystem::remove(out_file);
    std::filesystem::remove(err_file);
    return run;
}

}  // namespace

converter_run run_converter(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                            const environment& settings)
{
    return run_captured(folder, arguments, settings, nullptr);
}

converter_run run_converter_reading(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& input)
{
    // Reading runs take no environment settings.
    return run_captured(folder, arguments, {}, &input);
}

converter_run run_converter_unprivileged(const std::filesystem::path& folder,
                                        const std::vector<std::string>& arguments)
{
    return run_captured(folder, arguments, {}, nullptr, true);
}

int start_converter(const std::filesystem::path& folder, const std::vector<std::string>& arguments)
{
    // Returns -1 when fork fails. Otherwise the id is for wait_for_converter, which must reap it.
    const pid_t child = ::fork();
    if (child == 0) {
        // Both output streams are discarded, and standard input stays inherited.
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0 || ::dup2(nowhere, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        exec_converter(folder, arguments, {});
    }
    return child;
}

int wait_for_converter(int process) { return exit_status_of(process); }

converter_run run_converter_on_terminal(const std::filesystem::path& folder,
                                        const std::vector<std::string>& arguments, const environment& settings,
                                        unsigned short columns)
{
    const auto out_file = capture_file(folder, "stdout");
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    // Columns 0 passes a null size, which leaves the terminal's size unset. Columns 80 gives 24
    // rows by 80.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, columns > 0 ? &size : nullptr);
    if (child == 0) {
        // The terminal is the child's standard input, output and error;
        // standard output goes back to a file.
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Only standard output moves. Standard error stays on the terminal, which is why the
        // parent's reads fill err.
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) {
            ::_exit(127);
        }
        exec_converter(folder, arguments, settings);
    }
    converter_run run;
    // A failed fork returns status -1 with empty output.
    if (child < 0) {
        return run;
    }
    // Everything the terminal shows, until the child has closed it (read
    // then fails with EIO).
    char buffer[4096];
    // The terminal is drained before waiting, so the child never blocks on a full terminal buffer.
    // End of input, EIO or any other error ends the loop.
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            run.err.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(terminal);
    run.status = exit_status_of(child);
    run.out = read_file(out_file).value_or("");
    std::filesystem::remove(out_file);
    return run;
}

// Built from the VELLUMARK_SOURCE_DIR macro, with no check that the folder exists.
std::filesystem::path samples_dir() { return std::filesystem::path(VELLUMARK_SOURCE_DIR) / "samples"; }

std::filesystem::path expected_dir() { return std::filesystem::path(VELLUMARK_SOURCE_DIR) / "tests" / "cli" / "expected"; }

}  // namespace vellumark::testing
