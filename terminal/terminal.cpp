#include "terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "terminal/frame_clock.h"
#include "terminal/keys.h"
#include "terminal/terminal_restore.h"
#include "screen/console.h"
#include "values/cp437.h"

// Last, and without its macros, so that names like timeout and erase stay ours.
// Its private struct screen is renamed: the name is our namespace.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#define screen ncurses_screen
#include <curses.h>
#undef screen

namespace terminal {
namespace {

using Clock = std::chrono::steady_clock;
using screen::screen_columns;
using screen::screen_rows;

// A polling loop is shown at most this often; a blocking read or a beep always shows at once.
constexpr auto frame_interval = std::chrono::milliseconds(33);
// How long a lone Escape waits for the rest of a key's sequence.
constexpr int escape_delay_ms = 40;
// The pause after the bell, so that three beeps are heard as three.
constexpr auto beep_pause = std::chrono::milliseconds(120);

// The PC's sixteen text colours as red, green, blue.
constexpr std::array<std::uint32_t, 16> pc_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// PC colour 0-7 (bits: blue 1, green 2, red 4) as the terminal's colour 0-7 (red 1, green 2, blue 4).
constexpr std::array<short, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

// The entry of the 256-colour palette nearest to an RGB value. Only entries
// 16-255 count: their values are the same on every such terminal, while
// entries 0-15 are the user's own theme.
short nearest_palette_entry(std::uint32_t rgb) {
    constexpr int cube[] = {0, 95, 135, 175, 215, 255};
    const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    int best = 16;
    int best_distance = 1 << 30;
    for (int entry = 16; entry < 256; ++entry) {
        int er, eg, eb;
        if (entry < 232) {
            er = cube[(entry - 16) / 36];
            eg = cube[(entry - 16) / 6 % 6];
            eb = cube[(entry - 16) % 6];
        } else {
            er = eg = eb = 8 + 10 * (entry - 232);
        }
        const int distance = (r - er) * (r - er) + (g - eg) * (g - eg) + (b - eb) * (b - eb);
        if (distance < best_distance) {
            best = entry;
            best_distance = distance;
        }
    }
    return static_cast<short>(best);
}

enum class ColourDepth { none, eight, sixteen, full, direct };

// A direct-colour entry (xterm-direct and its kin) takes a colour as its RGB
// value, except that it keeps the lowest values (below 8, 16 or 256 by the
// entry) for the terminal's own palette. Black and blue would fall there; one
// step of red and green keeps them RGB and looks the same.
int direct_colour(std::uint32_t rgb) { return static_cast<int>(rgb < 256 ? rgb | 0x010100 : rgb); }

// Milliseconds on the steady clock, for the keyboard buffer.
long now_ms() {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// The xterm window operation that asks the terminal to make its text area
// rows x columns; most terminal emulators honour it, the rest ignore it.
std::string resize_request(int rows, int columns) {
    return "\033[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

// The words of a message in lines of at most `width` columns; a word longer
// than a line is cut.
std::vector<std::string> wrapped(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    const auto w = static_cast<std::size_t>(width > 0 ? width : 1);
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        while (word.size() > w) {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            lines.push_back(word.substr(0, w));
            word.erase(0, w);
        }
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > w) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// A terminal that cannot place the cursor (TERM=dumb) cannot show the screen.
bool can_address_cursor() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}

// The terminal library's key codes for the keys the program knows.
std::optional<TerminalKey> named_key(wint_t code) {
    if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(12)))
        return static_cast<TerminalKey>(static_cast<int>(TerminalKey::f1) + static_cast<int>(code - KEY_F(1)));
    switch (code) {
        case KEY_UP: return TerminalKey::up;
        case KEY_DOWN: return TerminalKey::down;
        case KEY_LEFT: return TerminalKey::left;
        case KEY_RIGHT: return TerminalKey::right;
        case KEY_HOME: case KEY_A1: case KEY_FIND: return TerminalKey::home;
        case KEY_END: case KEY_C1: case KEY_SELECT: return TerminalKey::end;
        case KEY_PPAGE: case KEY_A3: return TerminalKey::page_up;
        case KEY_NPAGE: case KEY_C3: return TerminalKey::page_down;
        case KEY_IC: return TerminalKey::insert;
        case KEY_DC: return TerminalKey::del;
        case KEY_BACKSPACE: return TerminalKey::backspace;
        case KEY_ENTER: return TerminalKey::enter;
        case KEY_BTAB: return TerminalKey::back_tab;
        default: return std::nullopt;
    }
}

// Sequences that common terminals send but their terminfo entry may not list:
// xterm's and the VT220's function keys, the Linux console's F1-F5, cursor
// and editing keys in both cursor modes.
void define_missing_keys() {
    static const struct {
        const char* sequence;
        int code;
    } extra[] = {
        {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
        {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},
        {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},
        {"\033[20~", KEY_F(9)},  {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
        {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},
        {"\033[[E", KEY_F(5)},   {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
        {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},
        {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},
        {"\033OF", KEY_END},     {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
        {"\033[8~", KEY_END},    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE},
        {"\033[6~", KEY_NPAGE},  {"\033[Z", KEY_BTAB},    {"\033OM", KEY_ENTER},
    };
    for (const auto& key : extra)
        if (key_defined(key.sequence) == 0) define_key(key.sequence, key.code);
}

// A terminfo string without its "$<n>" padding, which only a terminal library interprets.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

// Text is shown as UTF-8 whatever the locale says, without touching number
// formatting: only the character type follows the environment.
void use_utf8_characters() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A closed terminal makes every read fail at once; without this check a polling loop would spin.
void check_terminal_open() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        throw std::runtime_error("the terminal has closed");
}

}  // namespace

struct TerminalDevice::State {
    SCREEN* terminal = nullptr;
    ColourDepth depth = ColourDepth::none;
    std::array<int, 16> fg_colour{};
    std::array<int, 8> bg_colour{};
    std::array<std::array<short, 8>, 16> pair{};  // 0: not allocated yet
    int next_pair = 1;
    bool cursor_hidden = false;

    // What the console model asked for last, and what the terminal shows.
    std::array<screen::Cell, screen_rows * screen_columns> wanted{};
    std::array<screen::Cell, screen_rows * screen_columns> shown{};
    int wanted_border = 0;
    int wanted_row = 1, wanted_column = 1;
    bool shown_valid = false;  // false: everything is drawn afresh
    int shown_border = -1;
    int origin_row = 0, origin_column = 0;

    const screen::Console* seen_console = nullptr;
    std::uint64_t seen_generation = 0;
    Clock::time_point last_paint{};
    bool pending = false;  // the wanted screen has not been shown yet

    KeyBuffer keys;
    int failed_reads = 0;  // blocking reads in a row that gave nothing
    // The size the terminal had before it was asked to grow; rows 0 when it was not asked.
    int own_rows = 0, own_columns = 0;
    // Last: it shows frames through the members above, and stops before they go.
    std::unique_ptr<FrameClock> frame_clock;

    void show_pending() {
        paint();
        last_paint = Clock::now();
        pending = false;
        if (frame_clock) frame_clock->lower();
    }
    bool too_small() const { return getmaxy(stdscr) < screen_rows || getmaxx(stdscr) < screen_columns; }
    void take(const screen::Console& console);
    bool read_input(int timeout_ms);
    std::string next_key(std::optional<Clock::time_point> deadline);

    void choose_colours();
    cchar_t cell_look(unsigned char character, int fg, int bg);
    void paint();
    void paint_surround(int lines, int columns);
    void redraw_all();
    std::string take_input(int result, wint_t input);
};

void TerminalDevice::State::choose_colours() {
    if (!has_colors() || start_color() == ERR) return;
    if (tigetflag("RGB") > 0 || COLORS > 256) {
        depth = ColourDepth::direct;
        for (int c = 0; c < 16; ++c) fg_colour[c] = direct_colour(pc_rgb[c]);
    } else if (COLORS >= 256) {
        depth = ColourDepth::full;
        for (int c = 0; c < 16; ++c) fg_colour[c] = nearest_palette_entry(pc_rgb[c]);
    } else if (COLORS >= 16) {
        depth = ColourDepth::sixteen;
        for (int c = 0; c < 16; ++c) fg_colour[c] = pc_to_ansi[c & 7] + (c & 8);
    } else if (COLORS >= 8) {
        depth = ColourDepth::eight;
        for (int c = 0; c < 16; ++c) fg_colour[c] = pc_to_ansi[c & 7];
    } else {
        return;
    }
    for (int c = 0; c < 8; ++c) bg_colour[c] = fg_colour[c];
}

// The character and attributes of one cell; colour pairs are made as the screens need them.
cchar_t TerminalDevice::State::cell_look(unsigned char character, int fg, int bg) {
    attr_t attributes = A_NORMAL;
    short pair_number = 0;
    if (depth == ColourDepth::none) {
        // A monochrome terminal: light on dark is normal video, anything on a colour is inverse.
        if (bg != 0) attributes |= A_REVERSE;
        if (fg >= 8) attributes |= A_BOLD;
    } else {
        // Eight colours: the bright foregrounds are the dim ones in bold, as many terminals show them.
        if (depth == ColourDepth::eight && fg >= 8) attributes |= A_BOLD;
        short& known = pair[depth == ColourDepth::eight ? fg & 7 : fg][bg];
        if (known == 0 && next_pair < COLOR_PAIRS) {
            if (init_extended_pair(next_pair, fg_colour[fg], bg_colour[bg]) == OK)
                known = static_cast<short>(next_pair++);
        }
        pair_number = known;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(values::cp437_to_unicode(character)), L'\0'};
    cchar_t look{};
    setcchar(&look, text, attributes, pair_number, nullptr);
    return look;
}

void TerminalDevice::State::paint_surround(int lines, int columns) {
    // A monochrome terminal keeps its own background around the screen.
    const cchar_t blank = cell_look(' ', 7, depth == ColourDepth::none ? 0 : wanted_border);
    for (int y = 0; y < lines; ++y) {
        if (y < origin_row || y >= origin_row + screen_rows) {
            mvwhline_set(stdscr, y, 0, &blank, columns);
            continue;
        }
        if (origin_column > 0) mvwhline_set(stdscr, y, 0, &blank, origin_column);
        const int right = origin_column + screen_columns;
        if (right < columns) mvwhline_set(stdscr, y, right, &blank, columns - right);
    }
}

// Sends what differs between the wanted screen and the shown one.
void TerminalDevice::State::paint() {
    const int lines = getmaxy(stdscr), columns = getmaxx(stdscr);
    if (lines < screen_rows || columns < screen_columns) {
        const std::string message = "The terminal is " + std::to_string(columns) + "x" + std::to_string(lines) +
                                    "; please make it at least 80 columns by 25 rows.";
        werase(stdscr);
        wattrset(stdscr, A_NORMAL);
        int y = 0;
        for (const std::string& line : wrapped(message, columns))
            if (y < lines) mvwaddnstr(stdscr, y++, 0, line.c_str(), columns);
        wnoutrefresh(stdscr);
        doupdate();
        shown_valid = false;
        return;
    }
    // The 80x25 screen stands in the middle of a larger terminal.
    const int row0 = (lines - screen_rows) / 2, column0 = (columns - screen_columns) / 2;
    if (row0 != origin_row || column0 != origin_column) shown_valid = false;
    origin_row = row0;
    origin_column = column0;
    if (!shown_valid || shown_border != wanted_border) {
        if (lines > screen_rows || columns > screen_columns) paint_surround(lines, columns);
        shown_border = wanted_border;
    }
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const std::size_t i = static_cast<std::size_t>(row * screen_columns + column);
            const screen::Cell& cell = wanted[i];
            if (shown_valid && cell == shown[i]) continue;
            const cchar_t look = cell_look(cell.character, cell.fg, cell.bg);
            // In the bottom-right cell the library writes without scrolling the
            // terminal, and reports ERR only because the cursor cannot move on.
            mvwadd_wch(stdscr, origin_row + row, origin_column + column, &look);
        }
    }
    shown = wanted;
    shown_valid = true;
    if (!cursor_hidden) wmove(stdscr, origin_row + wanted_row - 1, origin_column + wanted_column - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

// After a resize, or whenever the terminal's contents are in doubt.
void TerminalDevice::State::redraw_all() {
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_valid = false;
    show_pending();
}

// One result of the library's key read as a key text; a resize redraws and gives no key.
std::string TerminalDevice::State::take_input(int result, wint_t input) {
    if (result == KEY_CODE_YES) {
        if (input == static_cast<wint_t>(KEY_RESIZE)) {
            redraw_all();
            return {};
        }
        const auto key = named_key(input);
        return key ? key_text(*key) : std::string{};
    }
    return key_text(static_cast<char32_t>(input));
}

// Copies the console into the wanted screen when it has changed since the last copy.
void TerminalDevice::State::take(const screen::Console& console) {
    const bool cursor_moved =
        !cursor_hidden && (console.cursor_row() != wanted_row || console.cursor_column() != wanted_column);
    if (&console == seen_console && console.generation() == seen_generation && !cursor_moved) return;
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column)
            wanted[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)] = console.cell(row, column);
    wanted_border = console.border();
    wanted_row = console.cursor_row();
    wanted_column = console.cursor_column();
    seen_console = &console;
    seen_generation = console.generation();
    pending = true;
}

// Reads one input from the terminal into the keyboard buffer, waiting at most
// timeout_ms (-1: until one comes). False when nothing came. A key beyond the
// buffer's fifteen, or one typed while the screen is too small to be seen, is
// dropped with the bell (without the beep's pause: work may be running).
bool TerminalDevice::State::read_input(int timeout_ms) {
    wtimeout(stdscr, timeout_ms);
    wint_t input = 0;
    const int result = wget_wch(stdscr, &input);
    if (result == ERR) {
        check_terminal_open();
        // A blocking read fails only when a signal interrupts it; many in a row mean a dead terminal.
        if (timeout_ms < 0 && ++failed_reads > 1000) throw std::runtime_error("the terminal gives no more keys");
        return false;
    }
    failed_reads = 0;
    std::string key = take_input(result, input);
    if (key.empty()) return true;
    if (too_small() || !keys.add(std::move(key), now_ms())) ::beep();
    return true;
}

// The next key from the buffer, reading the terminal as needed until the
// deadline (none: until a key comes). A frame held back is shown when it is
// due; an Escape waits its window for a digit.
std::string TerminalDevice::State::next_key(std::optional<Clock::time_point> deadline) {
    for (;;) {
        std::string key = keys.take(now_ms());
        if (!key.empty()) return key;
        auto now = Clock::now();
        const auto next_frame = last_paint + frame_interval;
        if (pending && now >= next_frame) {
            show_pending();
            now = Clock::now();
        }
        // Wait until the deadline, a held-back frame is due, or a held Escape's window ends.
        std::optional<Clock::time_point> until = deadline;
        if (pending && (!until || next_frame < *until)) until = next_frame;
        if (const long escape = keys.escape_wait_ms(now_ms()); escape > 0) {
            const auto escape_end = now + std::chrono::milliseconds(escape);
            if (!until || escape_end < *until) until = escape_end;
        }
        int timeout = -1;
        if (until) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        // A poll past its deadline still looks once; a held Escape then stays held for the next.
        if (!read_input(timeout) && deadline && Clock::now() >= *deadline) return keys.take(now_ms());
    }
}

TerminalDevice::TerminalDevice() : state_(std::make_unique<State>()) {
    use_utf8_characters();
    termios original{};
    const bool is_terminal = ::tcgetattr(STDIN_FILENO, &original) == 0;
    SCREEN* terminal = newterm(nullptr, stdout, stdin);
    if (terminal == nullptr) {
        const char* type = std::getenv("TERM");
        throw UnusableTerminal(std::string("cannot use the terminal type '") + (type ? type : "") + "'");
    }
    state_->terminal = terminal;
    set_term(terminal);
    if (!can_address_cursor()) {
        endwin();
        delscreen(terminal);
        const char* type = std::getenv("TERM");
        throw UnusableTerminal(std::string("the terminal type '") + (type ? type : "") +
                               "' cannot place the cursor; run quorvel in a full-screen terminal "
                               "(for instance TERM=xterm-256color), or use 'quorvel run'");
    }
    // Raw mode: Ctrl-C, Ctrl-S and the like arrive as keys, as on the PC.
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // Finish every update even while keys are waiting, so that the screen that asks is complete.
    typeahead(-1);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(escape_delay_ms);
    // The field editor marks its current position itself; a blinking cursor would only wander.
    state_->cursor_hidden = curs_set(0) != ERR;
    leaveok(stdscr, state_->cursor_hidden ? TRUE : FALSE);
    state_->choose_colours();
    define_missing_keys();

    // Cancel any half-sent sequence, then normal attributes and colours, the
    // cursor back, the keypad back, out of the alternate screen.
    std::string reset(1, '\x18');
    for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) reset += capability(name);
    // Too small: ask the terminal to grow to 80x25, and give it back its own size at the end.
    if (state_->too_small()) {
        state_->own_rows = getmaxy(stdscr);
        state_->own_columns = getmaxx(stdscr);
        const std::string request = resize_request(screen_rows, screen_columns);
        std::fwrite(request.data(), 1, request.size(), stdout);
        std::fflush(stdout);
        reset += resize_request(state_->own_rows, state_->own_columns);
    }
    terminal_restore::arm(STDIN_FILENO, fileno(stdout), is_terminal ? &original : nullptr, reset);
    State& s = *state_;
    s.frame_clock = std::make_unique<FrameClock>(frame_interval, [&s](const screen::Console& console) {
        s.take(console);
        if (s.pending) s.show_pending();
    });
}

TerminalDevice::~TerminalDevice() {
    state_->frame_clock.reset();
    endwin();
    if (state_->own_rows > 0) {
        const std::string request = resize_request(state_->own_rows, state_->own_columns);
        std::fwrite(request.data(), 1, request.size(), stdout);
        std::fflush(stdout);
    }
    terminal_restore::disarm();
    delscreen(state_->terminal);
}

void TerminalDevice::present(const screen::Console& console, bool urgent) {
    State& s = *state_;
    s.take(console);
    if (!s.pending) return;
    // Too soon after the last frame: a later present shows it, or poll_key while it waits.
    if (!urgent && Clock::now() - s.last_paint < frame_interval) return;
    s.show_pending();
}

std::string TerminalDevice::poll_key(int wait_ms) {
    return state_->next_key(Clock::now() + std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0));
}

std::string TerminalDevice::wait_key() {
    if (state_->pending) state_->show_pending();
    return state_->next_key(std::nullopt);
}

void TerminalDevice::beep() {
    ::beep();
    std::this_thread::sleep_for(beep_pause);
}

const std::atomic<bool>* TerminalDevice::frame_flag() const { return &state_->frame_clock->due(); }

void TerminalDevice::wait_begins(const screen::Console& console) { state_->frame_clock->wait_begins(console); }

void TerminalDevice::wait_ends() { state_->frame_clock->wait_ends(); }

// The keys typed since the last frame go into the keyboard buffer first, so
// that what the terminal holds never exceeds what the PC would have kept.
void TerminalDevice::frame_due(const screen::Console& console) {
    State& s = *state_;
    while (s.read_input(0)) {
    }
    s.take(console);
    s.show_pending();
}

}  // namespace terminal
