// The folder a run writes its files into: made when it is missing, checked when it is there, so
// that a folder that cannot be used is found before any map is made.
#ifndef ZELVO_CORE_FOLDER_H_
#define ZELVO_CORE_FOLDER_H_

#include <string>

namespace zelvo {

// Makes sure that `path` (in the file system's encoding) is a folder that files can be written
// into: an existing one, or a new one made in an existing parent folder (never several levels at
// once). Returns false, with what is wrong in *error ("its parent folder does not exist"), when
// it is not; nothing is made then.
bool PrepareFolder(const std::string& path, std::string* error);

}  // namespace zelvo

#endif  // ZELVO_CORE_FOLDER_H_
