// Placeholder until the terminal presenter is built.
#include "platform/terminal.h"

namespace platform {
struct TerminalDevice::State {};
TerminalDevice::TerminalDevice() = default;
TerminalDevice::~TerminalDevice() = default;
void TerminalDevice::present(const screen::Console&, bool) {}
std::string TerminalDevice::poll_key(int) { return {}; }
std::string TerminalDevice::wait_key() { return "\r"; }
void TerminalDevice::beep() {}
}  // namespace platform
