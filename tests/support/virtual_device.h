#pragma once
// A ConsoleDevice for tests: keys come from a script, beeps are counted, and a
// script that runs out ends the test with ScriptExhausted instead of a hang.
// An empty text in the script is one poll that finds no key; a blocking read
// passes over such entries.

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/console_device.h"
#include "screen/key_text.h"

namespace test_support {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the scripted keyboard ran out of keys") {}
};

class VirtualDevice : public screen::ConsoleDevice {
public:
    VirtualDevice() = default;
    explicit VirtualDevice(std::vector<std::string> keys) : keys_(keys.begin(), keys.end()) {}

    void add_keys(const std::vector<std::string>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    std::size_t keys_left() const { return keys_.size(); }

    void present(const screen::Console&, bool) override { ++presents_; }
    std::string poll_key(int) override {
        if (keys_.empty()) throw ScriptExhausted();
        std::string key = keys_.front();
        keys_.pop_front();
        ++polls_;
        return key;
    }
    std::string wait_key() override {
        while (!keys_.empty() && keys_.front().empty()) keys_.pop_front();
        if (keys_.empty()) throw ScriptExhausted();
        std::string key = keys_.front();
        keys_.pop_front();
        return key;
    }
    void beep() override { ++beeps_; }

    int beeps() const { return beeps_; }
    int polls() const { return polls_; }
    int presents() const { return presents_; }
    void reset_beeps() { beeps_ = 0; }

private:
    std::deque<std::string> keys_;
    int beeps_ = 0;
    int polls_ = 0;
    int presents_ = 0;
};

// keys("1", "2", screen::enter_key) builds a script.
template <typename... Keys>
std::vector<std::string> keys(const Keys&... k) {
    return std::vector<std::string>{std::string(k)...};
}

// Function keys F1-F12 as key texts.
inline std::string function_key(int n) {
    static const unsigned char codes[] = {0, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
    return screen::extended_key(codes[n]);
}

}  // namespace test_support
