/*
 * Turns a ChildStart into the arguments, environment, stream redirections and process group of a
 * single posix_spawnp call. The texts are copied into local vectors because the pointer arrays
 * refer to their buffers, which must live until that call returns.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace {

// The pointers reach into texts, which must stay unchanged while they are in use; two texts give
// three entries, the last being the null that ends the array.
std::vector<char *> PointersOf(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void Direct(posix_spawn_file_actions_t &actions, int stream, int target, int openFlags)
{
    if (stream == DiscardStream)
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", openFlags, 0);
    else if (stream != InheritStream)
        posix_spawn_file_actions_adddup2(&actions, stream, target);
}

} // namespace

pid_t StartChild(const ChildStart &start, int &error)
{
    std::vector<std::string> arguments = {start.Program};
    arguments.insert(arguments.end(), start.Arguments.begin(), start.Arguments.end());
    std::vector<char *> argv = PointersOf(arguments);
    std::vector<std::string> environment = start.Environment.value_or(std::vector<std::string>());
    std::vector<char *> envp = PointersOf(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Direct(actions, start.Output, STDOUT_FILENO, O_WRONLY);
    // Actions run in the order added, so Errors set to 1 follows the output already redirected
    // above.
    Direct(actions, start.Errors, STDERR_FILENO, O_WRONLY);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (start.OwnProcessGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 puts the child in a new group numbered by its own process id.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    error = posix_spawnp(&pid, start.Program.c_str(), &actions, &attributes, argv.data(),
                         start.Environment ? envp.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}
