#pragma once
// A report screen that passes everything on to another and, when the
// transactions counter is first drawn (after the first run of records), calls
// a hook first: another program at work in the folder during the pass.

#include <functional>
#include <string_view>
#include <utility>

#include "engine/report_screen.h"

namespace test_support {

class FirstCounterHook : public engine::ReportScreen {
public:
    FirstCounterHook(engine::ReportScreen& screen, std::function<void()> hook)
        : screen_(screen), hook_(std::move(hook)) {}
    void clear_screen() override { screen_.clear_screen(); }
    void move_cursor(int row, int column) override {
        if (row == 12 && column == 38 && hook_) std::exchange(hook_, nullptr)();
        screen_.move_cursor(row, column);
    }
    void write_text(std::string_view cp437) override { screen_.write_text(cp437); }
    void end_line() override { screen_.end_line(); }
    void centre_text(int row, std::string_view cp437) override { screen_.centre_text(row, cp437); }

private:
    engine::ReportScreen& screen_;
    std::function<void()> hook_;
};

}  // namespace test_support
