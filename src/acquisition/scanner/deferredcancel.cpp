// SANE's reader threads asked for asynchronous cancellation get deferred cancellation instead.
// Linked into the scanner helper (which exports it to the backends it loads), and built as a small
// library that the scanner benchmark preloads into scanimage, whose reader threads freeze it the
// same way.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

// SANE's reader threads (sanei_thread, linked by many backends) switch themselves to asynchronous
// cancellation, and sane_read cancels the reader when it meets the end of a frame. A thread
// cancelled asynchronously dies wherever it is: inside malloc holding its arena's lock, or inside
// the loader holding the TLS lock, and the next free on that arena or the next thread start (the
// next frame's reader) then waits forever. Every request for asynchronous cancellation in this
// process is made deferred instead: a reader then stops at its next cancellation point (its pipe
// write, where it spends its time), holding nothing. The helper exports this definition so that
// the backends that SANE loads at run time find it before the C library's.
extern "C" int pthread_setcanceltype(int type, int* oldType) {
    using SetCancelType = int (*)(int, int*);
    static const auto real =
        reinterpret_cast<SetCancelType>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (!real) return type == PTHREAD_CANCEL_DEFERRED ? 0 : EINVAL;
    return real(PTHREAD_CANCEL_DEFERRED, oldType);
}
