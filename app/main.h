#pragma once

// The program: start-up, the event loop and shutdown. 0 after the event loop
// has ended, -1 when start-up fails.
int app_main(int argc, char* argv[]);

// The read-out timer's callback (declared here as start-up registers it).
int read_flash_callback(int reserved, int timerId, int event, void* callbackData,
                        double* sinceFirstTick, double* sincePreviousTick);
