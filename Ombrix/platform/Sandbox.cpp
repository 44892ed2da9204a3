/*
 * Tests only that the variable exists, so an empty value counts.
 */
#include "Sandbox.h"

#include <QtGlobal>

bool isSandboxed() {
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}
