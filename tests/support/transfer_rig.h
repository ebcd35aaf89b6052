#pragma once
// One transfer's surroundings for tests: the fake line with its virtual clock, a recording
// window, a counting message pump, priorities that record their changes, settings, state,
// and the context that hands them to a transfer. Fixtures derive from it or hold one per
// case; a scripted box goes on `link`.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "image/output_file.h"
#include "image/upload_file.h"
#include "platform/platform.h"
#include "port/priorities.h"
#include "settings/settings.h"
#include "support/fake_serial_link.h"
#include "support/recording_window.h"
#include "transfer/download.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_state.h"
#include "transfer/upload.h"

namespace vx20::test {

// Records each priority change with the number of bytes written on the line at that moment.
class RecordingPriorities : public Priorities {
  public:
    explicit RecordingPriorities(const FakeSerialLink& link) : link_(link) {}
    struct Change {
        std::string what;
        std::size_t bytesWritten;
        bool portOpen;
    };
    std::vector<Change> changes;
    void raiseProcessToRealtime() override { record("realtime"); }
    void setThreadTimeCritical() override { record("time-critical"); }
    void setThreadNormal() override { record("normal"); }

  private:
    void record(const char* what) {
        changes.push_back({what, link_.written().size(), link_.isOpen()});
    }
    const FakeSerialLink& link_;
};

struct TransferRig {
    TransferRig() {
        window.onMessage = [this](const RecordingWindow::Message&) {
            shownWith.push_back(
                std::string{link.isOpen() ? 'L' : '-', uploadFile->isOpen() ? 'F' : '-'});
        };
    }
    TransferRig(const TransferRig&) = delete;
    TransferRig& operator=(const TransferRig&) = delete;

    // The transfers, run on this rig's context as the programs start them, with the
    // platform's files (a path is UTF-8 on every system).
    TransferOutcome download(const std::string& path) {
        const platform::TransferFileSet files;
        return runTransfer(TransferKind::Download, context, path.c_str(), files.files());
    }
    TransferOutcome download(const std::string& path, OutputFile& file) {
        const platform::TransferFileSet files;
        return runTransfer(TransferKind::Download, context, path.c_str(),
                           {file, files.files().sent});
    }
    TransferOutcome upload(const std::string& path) {
        const platform::TransferFileSet files;
        return runTransfer(TransferKind::Upload, context, path.c_str(),
                           {files.files().written, *uploadFile});
    }

    FakeSerialLink link;
    RecordingWindow window;
    CountingPump pump;
    RecordingPriorities priorities{link};
    Settings settings;
    TransferState state;
    TransferContext context{link, window, pump, priorities, settings, state};
    // The file an upload sends from: the platform's, as the programs give it.
    const std::unique_ptr<UploadFile> uploadFile = platform::makeUploadFile();
    // For each message shown, what was open while it showed: "L" the link, then "F" the
    // upload's file; "-" in that place when not (a window.onMessage of a test replaces it).
    std::vector<std::string> shownWith;
};

// A rig of its own for one case of a table, with a scripted box (ScriptedUploadBox or
// ScriptedDownloadBox) on its line and the fixture's settings.
template <typename Box>
struct CaseRig : TransferRig {
    explicit CaseRig(const Settings& fixtureSettings) { settings = fixtureSettings; }
    Box box{link};
};

}  // namespace vx20::test
