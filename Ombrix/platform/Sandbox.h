#pragma once

// The sandbox test: the process counts as sandboxed when its environment holds the key
// "APP_SANDBOX_CONTAINER_ID", whatever its value. Asked afresh at every call, never cached.
bool isSandboxed();
