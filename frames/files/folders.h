#pragma once

#include <string>

// Folder tests by path, as the free-space query and the program's own folder use them. (The
// run's folders are made relative to open folders, in frame_files.)

// Whether `path` is a folder, through links.
bool IsFolder(const std::string& path);

// The folder of a path, with its trailing '/': "/a/b/c" -> "/a/b/".
std::string FolderOf(const std::string& path);
