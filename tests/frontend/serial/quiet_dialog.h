// What the receive dialogs' cases share: a view that shows nothing and is never aborted, and the
// settings of a text control on COM1 ("%" ends a program, DEL dropped, a time-out of 1 s).
#pragma once

#include <string>
#include <vector>

#include "frontend/serial/port_job.h"

namespace tarnivex::test {

class QuietView : public TransferView {
public:
    void ShowTransferLayout() override {}
    void SetStatusText(const std::string&) override {}
    void ShowCount(const std::string&) override {}
    bool AbortPressed() override { return false; }
};

inline const std::vector<std::string> kDialogCms = {
    "Protocol : Standard RS232", "Port : 1", "9600", "E", "7", "2", "Handshake : none", "Start : AUTO",
    "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :", "Never Send :",
    "Drop : 127", "Time Out : 1000"};

}  // namespace tarnivex::test
