/*
 * Starts threads that inherit a fully blocked signal mask, and words the failure when one cannot
 * start.
 */
#include "thread_start.h"

#include <pthread.h>
#include <signal.h>

#include <QCoreApplication>
#include <cerrno>
#include <system_error>

int StartThread(std::thread& thread, const char* role, std::function<void()> body,
                const ThreadRefusal& refusal) {
    if (refusal) {
        if (const int error = refusal(role); error != 0) return error;
    }
    // A new thread inherits its creator's mask, so signals are blocked before the start and the
    // caller's mask is put back afterwards.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    int error = 0;
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error& e) {
        // A zero code would read as success to the caller.
        error = e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

Failure ThreadFailure(int error) {
    return Failure(QCoreApplication::translate("dayframes", "スレッドを開始できません (%1)")
                       .arg(SystemErrorText(error)));
}
