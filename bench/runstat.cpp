// runstat: runs a command and prints its wall time and peak resident memory.
//
//   runstat [--stdout FILE] COMMAND [ARG...]
//
// Prints "SECONDS KIB" on standard output: the wall time from just before the
// start to the end of the command, and the largest resident set the command
// reached (getrusage's ru_maxrss). With --stdout the command's standard output
// goes to FILE, created or emptied as a shell's "> FILE" would, inside the
// timed span. Exits with the command's status.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int first = 1;
    const char* stdoutPath = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--stdout") == 0) {
        stdoutPath = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: runstat [--stdout FILE] COMMAND [ARG...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("runstat: fork");
        return 2;
    }
    if (child == 0) {
        if (stdoutPath) {
            const int fd = open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
            close(fd);
        }
        execvp(argv[first], argv + first);
        std::perror("runstat: exec");
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("runstat: wait4");
        return 2;
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %ld\n", wall.count(), usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
