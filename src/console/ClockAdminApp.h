#pragma once

// The application: prepares the toolkit's translation, the site folder, the settings and the skin, runs
// the console modally, and ends the program when the console closes.
class CClockAdminApp
{
public:
    // Always false: the program ends when the console has closed; there is no message loop of its own.
    bool InitInstance();
};

inline constexpr const char *SkinFileName = "media.u3";

// The skin: "media.u3" in the current directory, read as a Qt style sheet, when it exists.
void StartSkin(const char *skinFile);
void StopSkin();
