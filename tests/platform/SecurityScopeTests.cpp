#include "Sandbox.h"
#include "SecurityScope.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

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
