#pragma once

#include <string>

// Folder tests and creation, as the run and the free-space query use them.

// Whether `path` is a folder, through links.
bool IsFolder(const std::string& path);

// Makes one folder whose parent exists: 0, or the errno of the failure.
int MakeFolder(const std::string& path);

// The folder of a path, with its trailing '/': "/a/b/c" -> "/a/b/".
std::string FolderOf(const std::string& path);
