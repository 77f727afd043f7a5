#pragma once
// Creating folder chains and temporary files.
//
// Paths are taken as Module_QORVBUtils::native_path reads them: '\' or '/' as the
// separator, a stored drive ("C:") dropped.
#include <string>
#include <vector>

namespace UTIL {

// Creates every missing folder along the path, from its first part down. A path
// that begins with '/' is walked from the root, any other from the current folder.
// Nothing for a blank path. Throws std::filesystem::filesystem_error when a folder
// cannot be created or a part of the path is an existing file.
void make_folder_path(const std::string& path);

// Creates an empty file with a new, unique name in the folder (the current folder
// when blank) and returns its full name: the folder, the first three characters of
// the prefix, six characters that make it unique and ".tmp". Only the owner may
// read or write it. "" when no file could be created there. The name joins the
// program's list of temporary files.
std::string make_temp_file_name(const std::string& folder, const std::string& prefix);

// Whether make_temp_file_name made this name in this run (the same text it
// returned); a routine that deletes work files asks this first, so that it never
// deletes a file it did not make.
bool is_listed_temp_file(const std::string& path);
// Takes the name off the list once its file is deleted.
void forget_temp_file(const std::string& path);
// Every name on the list, oldest first.
std::vector<std::string> listed_temp_files();

} // namespace UTIL
