#pragma once
// The layouts of every dialog of the program, one table each.

#include "dialogs/dialog_layout.h"

namespace vx20::ui {

extern const DialogTable mainDialogTable;       // 103, "VX20 Box Image Uploader/Downloader"
extern const DialogTable aboutDialogTable;      // 112
extern const DialogTable setupDialogTable;      // 114, "Setup"
extern const DialogTable receivingDialogTable;  // 104, "Receiving Status"
extern const DialogTable sendingSetTable;       // 115, "Sending Status" (image set)
extern const DialogTable sendingUrtTable;       // 131, "Sending status" (.urt file)

// Ids of the controls the dialogs' own code addresses.
namespace dialogId {
inline constexpr int exitButton = 1000;        // main window: Exit
inline constexpr int uploadButton = 1002;      // main window: PC to box
inline constexpr int downloadButton = 1003;    // main window: Box to PC
inline constexpr int aboutOk = 1016;           // About: OK
inline constexpr int aboutText = 1029;         // About: the program's text
inline constexpr int setupOk = 1009;           // Setup: OK
inline constexpr int setupCancel = 1010;       // Setup: Cancel
inline constexpr int packetLengthEdit = 1008;  // Setup: the PacketLength field
inline constexpr int portCombo = 1023;         // Setup: the port list
inline constexpr int transferButton = 1005;    // status dialog: Transfer
inline constexpr int cancelButton = 1004;      // status dialog: Cancel
}  // namespace dialogId

}  // namespace vx20::ui
