// Whether the C++ library has threads: all do, but for a MinGW build with
// Win32 threads, whose library has no std::thread, and the page's
// single-threaded WebAssembly. Work that would go to a thread of its own is
// then done in the caller's.
//
// Helper threads (the converter's writer, mesh and progress threads) are
// started with start_helper_thread: they take none of the signals that end a
// program (SIGINT, SIGTERM, SIGHUP), which go to the thread that started it,
// so that a handler interrupts that thread and nothing runs beside the
// handler that could undo its work.
#ifndef VELLUMARK_COMMON_THREADS_H
#define VELLUMARK_COMMON_THREADS_H

#include <cstddef>  // defines __GLIBCXX__ and _GLIBCXX_HAS_GTHREADS with libstdc++

// WebAssembly built without -pthread compiles std::thread but cannot start
// one: the page runs single-threaded, so it takes the same path.
#if (!defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)) && \
    (!defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__))
#define VELLUMARK_HAS_THREADS 1
#endif

#ifdef VELLUMARK_HAS_THREADS
#include <thread>
#include <utility>
#ifndef _WIN32
#include <signal.h>
#endif

namespace vellumark {

template <typename Function>
std::thread start_helper_thread(Function&& function)
{
#ifndef _WIN32
    // The new thread starts with the signals blocked that it inherits from
    // this one at its creation; this thread's own are put back at once.
    sigset_t ending{};
    sigemptyset(&ending);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&ending, signal_number);
    }
    sigset_t previous{};
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    struct restore {
        sigset_t mask;
        ~restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restored{previous};
#endif
    return std::thread(std::forward<Function>(function));
}

}  // namespace vellumark
#endif

#endif
