// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// Runs before Qt's application object is made: Qt and the sound library ask
// for a session bus, and where none runs, libdbus forks to launch one (which
// outlives the program, and can deadlock in a sanitizer build). Telling it
// there is none keeps it from trying.
//
// Where the session offers both a Wayland display and X (Xwayland), the
// windows open through X: there the program places them itself, the main
// window centred and the About window at its place, and the window manager
// draws each title bar with the buttons its window asks for. A Wayland
// compositor places every window as it likes, and Qt 6.4's own title bars
// there carry minimise and maximise on every window. Native Wayland where
// there is no X, and whatever the user chose with QT_QPA_PLATFORM or
// -platform. A list: the next is tried when X does not answer.
void ChoosePlatformEnvironment(int argc, char** argv);
