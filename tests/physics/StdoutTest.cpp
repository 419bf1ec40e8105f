/*
 * Runs the probe program through popen and checks what it prints: the raw run proves that a bare
 * space still greets on stdout, then the plain run must print its own line and nothing else.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string stdoutOf(const std::string& args) {
    const std::string cmd = std::string(BLIB_BINARY_DIR) + "/tests/physics/physics_stdout_probe " + args;
    FILE* p = popen(cmd.c_str(), "r");
    // This text matches neither expectation, so a failed launch fails the test.
    if (!p) return "<popen failed>";
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace

// Tools print JSON on stdout; Chipmunk's debug greeting must not land there.
TEST(PhysicsStdout, WorldCreationKeepsStdoutClean) {
    ASSERT_NE(stdoutOf("raw").find("Chipmunk"), std::string::npos)
        << "this Chipmunk build no longer greets on stdout; the check below proves nothing then";
    EXPECT_EQ(stdoutOf(""), "after\n");
}
