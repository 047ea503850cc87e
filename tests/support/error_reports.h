// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound/sound_session.h"

#include <mutex>
#include <string>
#include <vector>

// What the sound tells of later failures, from its own thread.
struct Reports {
    std::mutex lock;
    std::vector<std::string> texts;
    lumarek::SoundSession::ErrorReport Collect()
    {
        return [this](const std::string& text) {
            const std::lock_guard held(lock);
            texts.push_back(text);
        };
    }
    std::vector<std::string> Seen()
    {
        const std::lock_guard held(lock);
        return texts;
    }
};
