#pragma once

// Runs every test of the executable with an offscreen QApplication titled
// "Kestro Connect", as the program is (for tests that need no real display).
int executarTestesOffscreen(int argc, char** argv);
