#pragma once

// The tests of this folder run on a real X11 display: an Xvfb server of their own.

// Starts Xvfb on a free display (-displayfd), points DISPLAY at it with the xcb
// platform, creates the QApplication, runs every test and stops the server. Without
// Xvfb the application runs offscreen and the tests that need the display say so
// (a failure in CI).
int executarTestesComXvfb(int argc, char** argv);

// Whether the tests run on the Xvfb display.
bool xvfbDisponivel();
