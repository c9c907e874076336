// The four on/off pairs of radio buttons on the program tab (logger clock,
// first measurement, acoustic signals, status LEDs). The platform's radio
// buttons are independent, so each pair is kept exclusive by its two
// callbacks (core/callbacks.h) and by the configuration loader through
// radio_pair.
#pragma once

// Sets the pair's first button to firstOn and then its partner to the
// opposite, on the program tab. No radio callback runs.
void radio_pair(int first, int partner, bool firstOn);
