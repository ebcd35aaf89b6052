#pragma once
// The file dialogs of "Box to PC" (save) and "PC to box" (open).

#include <optional>
#include <string>

class QWidget;

namespace vx20::ui {

enum class FileDialogKind {
    Save,  // "Please Specify A Filename": asks before replacing or creating a file
    Open,  // "Please Select A Filename": takes any name, existing or not
};

// The dialog's title and its filters in order (description with the pattern).
const char* fileDialogTitle(FileDialogKind kind);

// Shows the dialog in `startDirectory` (the platform's default when that is no
// directory), owned by `owner`. Returns the chosen file's full path, or none when the
// user cancelled. A name typed without extension gets the selected filter's.
std::optional<std::string> askFileName(FileDialogKind kind, const std::string& startDirectory,
                                       QWidget* owner);

}  // namespace vx20::ui
