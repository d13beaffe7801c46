#pragma once
// Program entry of the GUI: translation set-up, windows, Init, message loop.
int RunProgram(int argc, char **argv);
