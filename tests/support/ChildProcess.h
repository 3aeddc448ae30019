#pragma once
// Runs a piece of a test in a forked child, for what the test's own process
// cannot do safely: wait on something that may hang, or give up root.
#include <filesystem>
#include <functional>

// Runs body in a child process that SIGALRM ends after nSeconds. Returns the
// child's exit status (body's result; 126 when it threw), or -1 when a signal
// ended it. GoogleTest checks inside body print their failures; let body
// return ::testing::Test::HasFailure() so that the parent can assert on it.
int RunInChild(const std::function<int()>& body, unsigned nSeconds);

// As RunInChild; when running as root, the child first hands the folder tree
// (none when empty) to the user nobody (65534) and becomes that user, so that
// permissions and limits apply as they do for everyone else. Any other user
// runs body as it is.
int RunUnprivileged(const std::filesystem::path& folder, const std::function<int()>& body, unsigned nSeconds);
