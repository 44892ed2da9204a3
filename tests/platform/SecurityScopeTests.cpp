#include "Sandbox.h"
#include "SecurityScope.h"
#include "SecurityScopeAccess.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Platform;

TEST(SecurityScope, AccessStartsOnlyInASandboxAndIsCountedUntilStopped) {
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_FALSE(isSandboxed());
    EXPECT_FALSE(SecurityScope::startAccessing("/home/u/Out"));
    EXPECT_FALSE(SecurityScope::isAccessing("/home/u/Out"));

    qputenv("APP_SANDBOX_CONTAINER_ID", ""); // any value counts, the empty one too
    EXPECT_TRUE(isSandboxed());
    SecurityScope::stopAccessing("/home/u/Out"); // nothing open: no effect
    EXPECT_TRUE(SecurityScope::startAccessing("/home/u/Out"));
    EXPECT_TRUE(SecurityScope::startAccessing("/home/u/Out"));
    SecurityScope::stopAccessing("/home/u/Out");
    EXPECT_TRUE(SecurityScope::isAccessing("/home/u/Out"));
    SecurityScope::stopAccessing("/home/u/Out");
    EXPECT_FALSE(SecurityScope::isAccessing("/home/u/Out"));
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
}

// The guard stops exactly the accesses it started: none when it started none, each of its own once
// (a file named twice was started twice), and never one that another owner opened.
TEST(SecurityScopeAccess, StopsExactlyTheAccessesItStartedOnEveryWayOut) {
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    {
        const SecurityScopeAccess unsandboxed({"/home/u/a.zip"});
        qputenv("APP_SANDBOX_CONTAINER_ID", "1");
        ASSERT_TRUE(SecurityScope::startAccessing("/home/u/a.zip")); // another owner's access
    }
    EXPECT_TRUE(SecurityScope::isAccessing("/home/u/a.zip"));

    {
        const SecurityScopeAccess access({"/home/u/a.zip", "/home/u/b.zip", "/home/u/b.zip"});
        EXPECT_TRUE(SecurityScope::isAccessing("/home/u/b.zip"));
    }
    EXPECT_TRUE(SecurityScope::isAccessing("/home/u/a.zip"));
    EXPECT_FALSE(SecurityScope::isAccessing("/home/u/b.zip"));

    try {
        const SecurityScopeAccess access({"/home/u/c.zip"});
        EXPECT_TRUE(SecurityScope::isAccessing("/home/u/c.zip"));
        throw std::runtime_error("left by an exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(SecurityScope::isAccessing("/home/u/c.zip"));

    SecurityScope::stopAccessing("/home/u/a.zip");
    EXPECT_FALSE(SecurityScope::isAccessing("/home/u/a.zip"));
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
}
