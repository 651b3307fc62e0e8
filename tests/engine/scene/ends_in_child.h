#pragma once
// Runs a piece of a test in a child process under an alarm, so that a walk
// that does not end fails the test instead of hanging the suite. The
// child's own checks count: it exits with 1 when one of them failed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Far beyond what any of these pieces needs; it only ends a hang.
inline constexpr unsigned HANG_SECONDS = 5;

template <class WorkT>
void expectEndsInChild(const std::string& sWhat, WorkT work)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << sWhat << ": fork";
    if (pid == 0) {
        alarm(HANG_SECONDS);
        work();
        // No exit handlers: a loop the piece made on purpose is not freed.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(pid, &iStatus, 0), pid) << sWhat;
    if (WIFSIGNALED(iStatus)) {
        ADD_FAILURE() << sWhat << ": "
                      << (WTERMSIG(iStatus) == SIGALRM ? "did not end within the alarm" : "ended by a signal")
                      << " (signal " << WTERMSIG(iStatus) << ")";
        return;
    }
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << sWhat << ": a check in the child failed";
}
