/*
 * Holds the fixed layout of each dialog as a constexpr array of ControlRow and publishes it
 * through a DialogTable whose span refers to that array. Ids are unique only within one table:
 * 1003 is the main window's Box to PC button and also a read-only field of the status dialogs, and
 * 1016 is both About's OK and a status field. An id therefore means something only together with
 * its dialog.
 */
#include "dialogs/dialog_tables.h"

#include "dialogs/icon_names.h"

namespace vx20::ui {
namespace {

using K = ControlKind;
constexpr bool shown = true;    // a control visible when its dialog opens
constexpr bool hidden = false;  // a control shown later, or never

// The two group boxes split the window into halves, Upload from x 6 to 90 and Download from x 94
// to 178. Each draws its transfer as three icons at y 17, read left to right: pc, arrow, box for
// upload, and box, arrow, pc for download.
constexpr ControlRow mainControls[] = {
    // the main window
    {1000, K::PushButton, "&Exit", 129, 74, 50, 14, shown},
    {1002, K::PushButton, "&PC to box", 24, 43, 52, 16, shown},
    {1003, K::PushButton, "&Box to PC", 108, 43, 52, 16, shown},
    {noId, K::Icon, iconName::arrow, 39, 17, 20, 20, shown},
    {noId, K::Icon, iconName::receiverBox, 64, 17, 20, 20, shown},
    {noId, K::Icon, iconName::desktopPc, 15, 17, 20, 20, shown},
    {noId, K::Icon, iconName::arrow, 123, 17, 20, 20, shown},
    {noId, K::Icon, iconName::desktopPc, 147, 17, 20, 20, shown},
    {noId, K::Icon, iconName::receiverBox, 98, 17, 20, 20, shown},
    {noId, K::GroupBox, "Download", 94, 6, 84, 62, shown},
    {noId, K::GroupBox, "Upload", 6, 6, 84, 62, shown},
};

// The version line joins "Version " with VX20_VERSION at compile time, so that macro must expand
// to a string literal; field 1029 starts empty.
constexpr ControlRow aboutControls[] = {
    // About
    {1016, K::DefaultButton, "OK", 128, 91, 50, 14, shown},
    {noId, K::Text, "Version " VX20_VERSION, 7, 96, 75, 8, shown},
    {1029, K::CentredText, "", 17, 15, 153, 68, shown},
};

constexpr ControlRow setupControls[] = {
    // Setup
    {1009, K::DefaultButton, "OK", 92, 98, 50, 14, shown},
    {1010, K::PushButton, "Cancel", 150, 98, 50, 14, shown},
    {noId, K::Text, "Packet Length:", 9, 23, 50, 9, shown},
    {1008, K::Edit, "", 61, 20, 45, 12, shown},
    {noId, K::Text, "Bytes", 110, 23, 43, 9, shown},
    {noId, K::Text, "Serial Port:", 9, 43, 42, 9, shown},
    {1023, K::ComboBox, "", 61, 41, 112, 47, shown},
};

// Five progress bars (1007, 1008, 1015, 1009, 1010 at y 35, 50, 64, 79, 94) each sit beside a
// read-only field (1011, 1012, 1016, 1013, 1014) on the same row; the fields show from the start
// while the bars start hidden.
constexpr ControlRow receivingControls[] = {
    // the download's status dialog
    {1005, K::PushButton, "&Transfer", 86, 121, 53, 14, shown},
    {1004, K::PushButton, "&Cancel", 86, 141, 53, 14, shown},
    {1003, K::ReadOnlyEdit, "", 27, 16, 189, 14, shown},
    {1007, K::ProgressBar, "", 86, 35, 117, 11, hidden},
    {1008, K::ProgressBar, "", 86, 50, 117, 11, hidden},
    {1011, K::ReadOnlyEdit, "", 7, 36, 72, 12, shown},
    {1012, K::ReadOnlyEdit, "", 7, 51, 72, 12, shown},
    {1009, K::ProgressBar, "", 86, 79, 117, 11, hidden},
    {1010, K::ProgressBar, "", 86, 94, 117, 11, hidden},
    {1013, K::ReadOnlyEdit, "", 7, 80, 72, 12, shown},
    {1014, K::ReadOnlyEdit, "", 7, 95, 72, 12, shown},
    {1015, K::ProgressBar, "", 86, 64, 117, 11, hidden},
    {1016, K::ReadOnlyEdit, "", 8, 66, 72, 12, shown},
};

// Uses the same ids and nearly the same places as the download dialog's bars and fields, but here
// the fields start hidden too. The Send Options group box and its five check boxes cover that
// area, from x 16 to 201 and y 16 to 86.
constexpr ControlRow sendingSetControls[] = {
    // an image set upload's status dialog
    {1005, K::PushButton, "&Transfer", 86, 108, 53, 14, shown},
    {1004, K::PushButton, "&Cancel", 86, 127, 53, 14, shown},
    {1003, K::ReadOnlyEdit, "", 27, 16, 183, 12, hidden},
    {1017, K::CheckBox, "&Flash Database", 29, 30, 80, 11, shown},
    {1018, K::CheckBox, "&Receiver Database", 111, 30, 80, 11, shown},
    {1019, K::CheckBox, "&Eeprom Database", 29, 64, 80, 11, shown},
    {1020, K::CheckBox, "&Application Software", 111, 64, 80, 11, shown},
    {1021, K::GroupBox, "Send Options", 16, 16, 185, 70, shown},
    {1027, K::CheckBox, "Resource", 111, 48, 74, 9, shown},
    {1007, K::ProgressBar, "", 86, 35, 117, 11, hidden},
    {1008, K::ProgressBar, "", 86, 50, 117, 11, hidden},
    {1011, K::ReadOnlyEdit, "", 7, 36, 72, 12, hidden},
    {1012, K::ReadOnlyEdit, "", 7, 51, 72, 12, hidden},
    {1009, K::ProgressBar, "", 86, 78, 117, 11, hidden},
    {1010, K::ProgressBar, "", 86, 93, 117, 11, hidden},
    {1013, K::ReadOnlyEdit, "", 7, 79, 72, 12, hidden},
    {1014, K::ReadOnlyEdit, "", 7, 94, 72, 12, hidden},
    {1015, K::ProgressBar, "", 86, 64, 117, 11, hidden},
    {1016, K::ReadOnlyEdit, "", 7, 66, 72, 12, hidden},
};

// One hidden bar (1026) and two read-only fields; unlike the other status dialogs, Transfer here
// is the default button.
constexpr ControlRow sendingUrtControls[] = {
    // a .urt upload's status dialog
    {1005, K::DefaultButton, "Transfer", 16, 68, 50, 14, shown},
    {1004, K::PushButton, "Cancel", 119, 68, 50, 14, shown},
    {1026, K::ProgressBar, "", 33, 36, 117, 11, hidden},
    {1003, K::ReadOnlyEdit, "", 13, 50, 167, 12, shown},
    {1006, K::CentredReadOnlyEdit, "", 17, 16, 151, 12, shown},
};

}  // namespace

const DialogTable mainDialogTable{103, "VX20 Box Image Uploader/Downloader", 186,
                                  95,  DialogFrame::CloseAndMinimise,        mainControls};
const DialogTable aboutDialogTable{112, "About", 186, 122, DialogFrame::NoTitleBar, aboutControls};
const DialogTable setupDialogTable{114, "Setup", 207, 119, DialogFrame::CloseBox, setupControls};
const DialogTable receivingDialogTable{104, "Receiving Status",    223,
                                       162, DialogFrame::CloseBox, receivingControls};
const DialogTable sendingSetTable{115, "Sending Status",      223,
                                  148, DialogFrame::CloseBox, sendingSetControls};
const DialogTable sendingUrtTable{131, "Sending status",      187,
                                  95,  DialogFrame::CloseBox, sendingUrtControls};

}  // namespace vx20::ui
