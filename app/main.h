#pragma once

// The program: start-up, the event loop and shutdown. 0 after the event loop
// has ended, -1 when start-up fails.
int app_main(int argc, char* argv[]);

// Registers every folder's callback table with the platform; start-up calls
// it before loading panels.
void RegisterAllCallbacks();

