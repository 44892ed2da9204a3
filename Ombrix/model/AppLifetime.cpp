/*
 * Keeps one quit flag and one count of living holds as plain variables, without any locking.
 */
#include "AppLifetime.h"

namespace AppLifetime {
namespace {

bool quitting = false;
int flows = 0;

} // namespace

bool isQuitting() {
    return quitting;
}

void beginQuitting() {
    quitting = true;
}

FlowHold::FlowHold() {
    ++flows;
}

FlowHold::~FlowHold() {
    --flows;
}

int runningFlows() {
    return flows;
}

} // namespace AppLifetime
