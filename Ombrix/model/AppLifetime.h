#pragma once

// The end of the application as its flows see it. Quitting cancels the running operations and then
// waits, with the event loop still turning, until every flow that holds a FlowHold has finished its
// clean-up; a flow that works through several items checks isQuitting before it starts the next one.
// Main thread only.
namespace AppLifetime {

// True once the application has begun to quit; never false again afterwards.
bool isQuitting();
void beginQuitting();

// Held by a flow for as long as it runs.
class FlowHold {
public:
    FlowHold();
    ~FlowHold();
    FlowHold(const FlowHold&) = delete;
    FlowHold& operator=(const FlowHold&) = delete;
};

// How many FlowHolds exist.
int runningFlows();

} // namespace AppLifetime
