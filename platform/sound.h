#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vorrabine {

// Plays a wave file without waiting for it. Tests put a double in its place.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Returns at once; a missing or unplayable file plays nothing and says nothing.
    virtual void play(const std::string& file) = 0;
};

// Where a sound setting leads: an existing file as it stands; a bare name ("ping.wav")
// among the program's installed sounds, else among those built into the program. Nothing
// when there is no such file.
std::optional<std::string> ResolveSoundFile(const std::string& name);

// Qt Multimedia on the thread that made it (a thread with an event loop).
std::unique_ptr<SoundPlayer> MakeDesktopSound();

} // namespace vorrabine
