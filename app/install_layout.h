#pragma once

#include <QString>
#include <string>

// Where the program reads the faces it carries and writes its tree when not told otherwise,
// decided by where it lies: in a folder of its own (the portable install) both are that folder;
// in a system's bin/ (/usr/bin, /usr/local/bin, /bin) the faces are in ../share/dayframes/ and the
// tree goes to the user's ~/dayframes, whoever can write to bin/.
struct InstallLayout {
    std::string dataFolder;  // holds fonts/; ends in '/'
    std::string outputRoot;  // ends in '/'
    bool systemWide = false;
};

// The layout of a program in `programFolder` (ending in '/') run by a user whose home is `home`.
InstallLayout LayoutOf(const std::string& programFolder, const std::string& home);

// The running program's: its own folder, and $HOME (else the user's home in the password file).
InstallLayout ProgramLayout();

// The folder a system-wide install writes to, as its summary shows it; empty for a portable one.
QString ShownFolder();

// The tree's root for the window: the layout's (the window makes it, after Yes, when missing).
std::string WindowOutputRoot();
