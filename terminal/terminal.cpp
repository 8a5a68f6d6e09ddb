#include "terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "terminal/cell_writer.h"
#include "terminal/frame_clock.h"
#include "terminal/keys.h"
#include "terminal/terminal_restore.h"
#include "screen/console.h"
#include "screen/key_text.h"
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
// How long a lone Escape waits for the rest of a key's sequence. A lone Escape
// means nothing here by itself (only Escape-digit does, which waits a second
// anyway), so the wait is long enough for a function key split by a slow link.
constexpr int escape_delay_ms = 250;
// Unchanged blanks between two changes that are rewritten rather than moved
// over: about the bytes of a cursor move.
constexpr int short_gap_cells = 4;
// The fewest rows that show the screen: on 24 one row of the 25 is left out.
constexpr int least_rows = screen_rows - 1;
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

// The terminal's size as the system has it now: rows, columns (0, 0 unknown).
std::pair<int, int> window_size() {
    winsize size{};
    if (::ioctl(fileno(stdout), TIOCGWINSZ, &size) != 0) return {0, 0};
    return {size.ws_row, size.ws_col};
}

// A character that shows nothing but its background: its foreground is not seen.
bool shows_blank(unsigned char character) {
    const char32_t glyph = values::cp437_to_unicode(character);
    return glyph == U' ' || glyph == 0xA0;
}

// Two cells look the same: the same background, and the same character in the
// same foreground unless both are blank. On a monochrome terminal a coloured
// background is inverse video, whose background is the (bold or not) foreground.
bool looks_same(const screen::Cell& a, const screen::Cell& b, bool monochrome) {
    if (a.bg != b.bg) return false;
    if (shows_blank(a.character) && shows_blank(b.character))
        return !monochrome || a.bg == 0 || (a.fg >= 8) == (b.fg >= 8);
    return a.character == b.character && a.fg == b.fg;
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
    bool cursor_hidden = false;
    // The cells' bytes: the library sends only the too-small message and the
    // clear after a resize; the writer everything else.
    std::unique_ptr<CellWriter> writer;
    std::array<std::string, 256> glyph_utf8;  // each code page 437 code as UTF-8
    // Writing the bottom-right cell scrolls the terminal unless its automatic
    // margin is off meanwhile (both empty: the cell is not written).
    bool bottom_right_scrolls = false;
    std::string margin_off, margin_on;

    // What the console model asked for last, and what the terminal shows.
    std::array<screen::Cell, screen_rows * screen_columns> wanted{};
    std::array<screen::Cell, screen_rows * screen_columns> shown{};
    std::array<screen::Cell, screen_rows * screen_columns> shown_next{};  // paint's own
    int wanted_border = 0;
    int wanted_row = 1, wanted_column = 1;
    bool shown_valid = false;  // false: everything is drawn afresh
    int shown_border = -1;
    int origin_row = 0, origin_column = 0;
    // The screen rows the terminal shows (24 or 25), and which row of the 25
    // is left out on 24 (0-based; -1 none). `shown` is by terminal row.
    int view_rows = screen_rows;
    int omitted = -1;

    const screen::Console* seen_console = nullptr;
    std::uint64_t seen_generation = 0;
    Clock::time_point last_paint{};
    bool pending = false;  // the wanted screen has not been shown yet

    KeyBuffer keys;
    int failed_reads = 0;  // blocking reads in a row that gave nothing
    // Ctrl-C on the too-small screen: the next key read leaves the program.
    bool leave = false;
    // The size the terminal had before it was asked to grow to 80x25. It is
    // given back at the end only when the terminal took 80x25 and nobody has
    // resized it since.
    enum class SizeRequest { none, asked, taken, changed } size_request = SizeRequest::none;
    int own_rows = 0, own_columns = 0;
    // The size the clock already redrew at, whose echo from the library's key
    // read then redraws nothing; rows 0 when there is none.
    std::pair<int, int> resized_by_clock{0, 0};
    // Last: it shows frames through the members above, and stops before they go.
    std::unique_ptr<FrameClock> frame_clock;

    void show_pending() {
        paint();
        last_paint = Clock::now();
        pending = false;
        if (frame_clock) frame_clock->lower();
    }
    bool too_small() const { return getmaxy(stdscr) < least_rows || getmaxx(stdscr) < screen_columns; }
    void take(const screen::Console& console);
    bool read_input(int timeout_ms, bool key_read);
    void size_changed();
    void clock_frame(const screen::Console& console);
    int row_to_omit() const;
    std::string next_key(std::optional<Clock::time_point> deadline);

    void choose_colours();
    void make_writer();
    Look look_of(int fg, int bg) const;
    void send();
    void put(int row, int column, const screen::Cell& cell, int lines, int columns);
    int put_run(int row, int column, const screen::Cell& cell, int count, int lines, int columns);
    void library_writes();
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

// The terminal's codes for the cell writer. A terminal with colours but
// without the ANSI colour codes is shown as a monochrome one.
void TerminalDevice::State::make_writer() {
    TerminalCodes codes;
    const std::string cup = capability("cup"), cuf = capability("cuf"), setaf = capability("setaf"),
                      setab = capability("setab");
    if (setaf.empty() || setab.empty()) depth = ColourDepth::none;
    codes.move = [cup](int row, int column) { return std::string(tiparm(cup.c_str(), row, column)); };
    codes.right = [cuf](int columns) {
        return cuf.empty() ? std::string() : std::string(tiparm(cuf.c_str(), columns));
    };
    codes.foreground = [setaf](int colour) { return std::string(tiparm(setaf.c_str(), colour)); };
    codes.background = [setab](int colour) { return std::string(tiparm(setab.c_str(), colour)); };
    codes.normal = capability("sgr0") + capability("op");
    // Erasing fills with the colour set only on a terminal that says so (bce).
    if (const std::string ech = capability("ech"); !ech.empty() && tigetflag("bce") > 0)
        codes.erase = [ech](int count) { return std::string(tiparm(ech.c_str(), count)); };
    codes.bold = capability("bold");
    codes.reverse = capability("rev");
    writer = std::make_unique<CellWriter>(std::move(codes));
    for (int code = 0; code < 256; ++code)
        values::append_utf8(glyph_utf8[static_cast<std::size_t>(code)],
                            values::cp437_to_unicode(static_cast<unsigned char>(code)));
    bottom_right_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    margin_off = capability("rmam");
    margin_on = capability("smam");
    if (margin_off.empty() || margin_on.empty()) margin_off.clear(), margin_on.clear();
}

// The terminal's colours and attributes for a PC colour pair.
Look TerminalDevice::State::look_of(int fg, int bg) const {
    Look look;
    if (depth == ColourDepth::none) {
        // A monochrome terminal: light on dark is normal video, anything on a colour is inverse.
        look.reverse = bg != 0;
        look.bold = fg >= 8;
        return look;
    }
    // Eight colours: the bright foregrounds are the dim ones in bold, as many terminals show them.
    look.bold = depth == ColourDepth::eight && fg >= 8;
    look.fg = fg_colour[static_cast<std::size_t>(fg)];
    look.bg = bg_colour[static_cast<std::size_t>(bg)];
    return look;
}

// Sends the writer's bytes, straight to the terminal. A terminal left in
// non-blocking mode is waited for a second at a time; one that takes nothing
// for that long, or has gone (the next key read says so), loses the frame,
// and the next one is drawn whole.
void TerminalDevice::State::send() {
    const std::string bytes = writer->take();
    const int fd = fileno(stdout);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        pollfd out{fd, POLLOUT, 0};
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&out, 1, 1000) == 1) continue;
        writer->forget();
        shown_valid = false;
        return;
    }
}

// One cell at the terminal's (row, column).
void TerminalDevice::State::put(int row, int column, const screen::Cell& cell, int lines, int columns) {
    const bool last_column = column == columns - 1;
    const std::string& glyph = glyph_utf8[cell.character];
    if (last_column && row == lines - 1 && bottom_right_scrolls) {
        if (margin_off.empty()) return;
        writer->put(row, column, margin_off + glyph + margin_on, look_of(cell.fg, cell.bg), true);
        return;
    }
    writer->put(row, column, glyph, look_of(cell.fg, cell.bg), last_column);
}

// `count` cells alike from the terminal's (row, column) on: a long run of
// blanks is erased rather than written, short of the terminal's last column
// (which the cell then written after it moves the cursor past). Gives the
// number of cells done.
int TerminalDevice::State::put_run(int row, int column, const screen::Cell& cell, int count, int lines,
                                    int columns) {
    constexpr int erase_from = 8;  // the bytes of an erase and of a move past it
    const int erasable = std::min(count, columns - 1 - column);
    if (erasable >= erase_from && shows_blank(cell.character) &&
        writer->blank(row, column, erasable, look_of(cell.fg, cell.bg)))
        return erasable;
    for (int i = 0; i < count; ++i) put(row, column + i, cell, lines, columns);
    return count;
}

// The terminal library is about to send bytes of its own (it believes the
// terminal in its own look): after it, the writer knows nothing.
void TerminalDevice::State::library_writes() {
    writer->normal();
    send();
    writer->forget();
}

void TerminalDevice::State::paint_surround(int lines, int columns) {
    // A monochrome terminal keeps its own background around the screen.
    const screen::Cell blank{' ', 7, static_cast<std::uint8_t>(depth == ColourDepth::none ? 0 : wanted_border)};
    for (int y = 0; y < lines; ++y) {
        const bool beside = y >= origin_row && y < origin_row + view_rows;
        for (int x = 0; x < columns;) {
            const int end = beside && x < origin_column ? origin_column : columns;
            if (beside && x == origin_column) {
                x += screen_columns;
                continue;
            }
            x += put_run(y, x, blank, end - x, lines, columns);
        }
    }
}

// On 24 rows one row of the 25 is left out: the lowest that holds nothing
// (blanks in one background) and not the cursor, so the screen looks as on 25
// rows with one empty row less. A screen with no such row loses row 1, as a
// scrolling trace would, or row 25 while the cursor is on row 1.
int TerminalDevice::State::row_to_omit() const {
    const int cursor = wanted_row - 1;
    for (int row = screen_rows - 1; row >= 0; --row) {
        if (row == cursor) continue;
        const screen::Cell* cells = &wanted[static_cast<std::size_t>(row * screen_columns)];
        bool empty = true;
        for (int column = 0; column < screen_columns && empty; ++column)
            empty = shows_blank(cells[column].character) && cells[column].bg == cells[0].bg;
        if (empty) return row;
    }
    return cursor == 0 ? screen_rows - 1 : 0;
}

// Sends what differs between the wanted screen and the shown one.
void TerminalDevice::State::paint() {
    const int lines = getmaxy(stdscr), columns = getmaxx(stdscr);
    if (lines < least_rows || columns < screen_columns) {
        const std::string message = "The terminal is " + std::to_string(columns) + "x" + std::to_string(lines) +
                                    "; please make it at least 80 columns by 24 rows, or press Ctrl-C to leave.";
        // The library does not know what the writer left on the terminal: it clears first.
        library_writes();
        clearok(curscr, TRUE);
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
    const int rows = lines < screen_rows ? least_rows : screen_rows;
    omitted = rows < screen_rows ? row_to_omit() : -1;
    // The screen stands in the middle of a larger terminal.
    const int row0 = (lines - rows) / 2, column0 = (columns - screen_columns) / 2;
    if (row0 != origin_row || column0 != origin_column || rows != view_rows) shown_valid = false;
    origin_row = row0;
    origin_column = column0;
    view_rows = rows;
    if (!shown_valid || shown_border != wanted_border) {
        if (lines > rows || columns > screen_columns) paint_surround(lines, columns);
        shown_border = wanted_border;
    }
    const bool monochrome = depth == ColourDepth::none;
    for (int row = 0; row < view_rows; ++row) {
        const int source = omitted >= 0 && row >= omitted ? row + 1 : row;
        const std::size_t first = static_cast<std::size_t>(row * screen_columns);
        screen::Cell* next = &shown_next[first];
        const screen::Cell* now = &shown[first];
        std::array<bool, screen_columns> changed{};
        for (int column = 0; column < screen_columns; ++column) {
            next[column] = wanted[static_cast<std::size_t>(source * screen_columns + column)];
            changed[column] = !shown_valid || !looks_same(next[column], now[column], monochrome);
        }
        // A blank that looks as before stays as it is shown. One that changed,
        // or stands in a short gap between changes (rewriting it costs no more
        // than moving the cursor over it), takes the foreground of the cell
        // before it: it looks the same, and a space then changes no colours.
        for (int column = 0; column < screen_columns; ++column) {
            screen::Cell& cell = next[column];
            const bool blank = shows_blank(cell.character);
            if (!changed[column] && blank) {
                int end = column;
                while (end < screen_columns && !changed[end] && shows_blank(next[end].character)) ++end;
                const bool short_gap = column > 0 && changed[column - 1] && end < screen_columns && changed[end] &&
                                       end - column <= short_gap_cells;
                for (int c = column; c < end; ++c) next[c] = now[c];
                if (!short_gap) {
                    column = end - 1;
                    continue;
                }
                for (int c = column; c < end; ++c) changed[c] = true;
            }
            if (!changed[column]) continue;
            if (blank && column > 0) {
                const screen::Cell& left = next[column - 1];
                if (left.bg == cell.bg && looks_same(cell, {cell.character, left.fg, cell.bg}, monochrome))
                    cell.fg = left.fg;
            }
        }
        for (int column = 0; column < screen_columns; ++column) {
            if (shown_valid && next[column] == now[column]) continue;
            int run = 1;
            while (column + run < screen_columns && shows_blank(next[column].character) &&
                   next[column + run] == next[column] && (!shown_valid || next[column + run] != now[column + run]))
                ++run;
            column += put_run(origin_row + row, origin_column + column, next[column], run, lines, columns) - 1;
        }
    }
    shown = shown_next;
    shown_valid = true;
    if (!cursor_hidden) {
        const int cursor = wanted_row - 1;
        const int row = omitted >= 0 && cursor > omitted ? cursor - 1 : cursor;
        writer->move(origin_row + row, origin_column + wanted_column - 1);
    }
    send();
}

// After a resize, or whenever the terminal's contents are in doubt.
// The library clears the terminal first: after a resize it holds a screen of
// its own to send, which it would otherwise send at the next key read, over ours.
void TerminalDevice::State::redraw_all() {
    library_writes();
    werase(stdscr);
    clearok(curscr, TRUE);
    wrefresh(stdscr);
    shown_valid = false;
    show_pending();
}

// The terminal has a new size: note whether it is the one asked for at the
// start or one the user made.
void TerminalDevice::State::size_changed() {
    const bool asked_size = getmaxy(stdscr) == screen_rows && getmaxx(stdscr) == screen_columns;
    if (size_request == SizeRequest::asked && asked_size) {
        size_request = SizeRequest::taken;
    } else if (size_request == SizeRequest::asked || size_request == SizeRequest::taken) {
        size_request = SizeRequest::changed;
    }
    terminal_restore::restore_size(size_request == SizeRequest::taken);
}

// A frame of the clock while the work waits outside the console (a printer
// that keeps it waiting): a new size of the terminal is taken at once, the
// library's key read being out of reach until the wait ends.
void TerminalDevice::State::clock_frame(const screen::Console& console) {
    take(console);
    const auto [rows, columns] = window_size();
    if (rows > 0 && columns > 0 && (rows != getmaxy(stdscr) || columns != getmaxx(stdscr))) {
        resize_term(rows, columns);
        resized_by_clock = {rows, columns};
        size_changed();
        redraw_all();
        return;
    }
    if (pending) show_pending();
}

// One result of the library's key read as a key text; a resize redraws and gives no key.
std::string TerminalDevice::State::take_input(int result, wint_t input) {
    if (result == KEY_CODE_YES) {
        if (input == static_cast<wint_t>(KEY_RESIZE)) {
            const std::pair<int, int> size{getmaxy(stdscr), getmaxx(stdscr)};
            if (std::exchange(resized_by_clock, {0, 0}) != size) {
                size_changed();
                redraw_all();
            }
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
// dropped with the bell (without the beep's pause: work may be running);
// Ctrl-C on the too-small screen leaves the program at a key read (at once,
// or when the work running ends).
bool TerminalDevice::State::read_input(int timeout_ms, bool key_read) {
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
    if (too_small() && key == screen::ctrl_c_key) leave = true;
    if (leave && key_read) throw screen::LeaveProgram{};
    if (too_small() || !keys.add(std::move(key), now_ms())) ::beep();
    return true;
}

// The next key from the buffer, reading the terminal as needed until the
// deadline (none: until a key comes). A frame held back is shown when it is
// due; an Escape waits its window for a digit.
std::string TerminalDevice::State::next_key(std::optional<Clock::time_point> deadline) {
    for (;;) {
        if (leave) throw screen::LeaveProgram{};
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
        if (!read_input(timeout, true) && deadline && Clock::now() >= *deadline) return keys.take(now_ms());
    }
}

TerminalDevice::TerminalDevice() : state_(std::make_unique<State>()) {
    use_utf8_characters();
    termios original{};
    const bool is_terminal = ::tcgetattr(STDIN_FILENO, &original) == 0;
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0')
        throw UnusableTerminal("TERM is not set, so the terminal type is not known; set it to the terminal's "
                               "type (for instance TERM=xterm-256color), or use 'quorvel run'");
    SCREEN* terminal = newterm(nullptr, stdout, stdin);
    if (terminal == nullptr) throw UnusableTerminal(std::string("cannot use the terminal type '") + type + "'");
    state_->terminal = terminal;
    set_term(terminal);
    if (!can_address_cursor()) {
        endwin();
        delscreen(terminal);
        throw UnusableTerminal(std::string("the terminal type '") + type +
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
    state_->make_writer();
    define_missing_keys();
    // The library's first update (it clears the terminal) is made now, before any of the writer's.
    wrefresh(stdscr);

    // Cancel any half-sent sequence, then normal attributes and colours, the
    // cursor back, the keypad back, out of the alternate screen.
    std::string reset(1, '\x18');
    for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) reset += capability(name);
    // Smaller than 80x25: ask the terminal to grow to 80x25; should it do so,
    // its own size is given back at the end.
    std::string size_back;
    if (getmaxy(stdscr) < screen_rows || getmaxx(stdscr) < screen_columns) {
        state_->own_rows = getmaxy(stdscr);
        state_->own_columns = getmaxx(stdscr);
        state_->size_request = State::SizeRequest::asked;
        const std::string request = resize_request(screen_rows, screen_columns);
        std::fwrite(request.data(), 1, request.size(), stdout);
        std::fflush(stdout);
        size_back = resize_request(state_->own_rows, state_->own_columns);
    }
    terminal_restore::arm(STDIN_FILENO, fileno(stdout), is_terminal ? &original : nullptr, reset, size_back);
    State& s = *state_;
    s.frame_clock = std::make_unique<FrameClock>(frame_interval,
                                                 [&s](const screen::Console& console) { s.clock_frame(console); });
}

TerminalDevice::~TerminalDevice() {
    state_->frame_clock.reset();
    state_->library_writes();
    endwin();
    if (state_->size_request == State::SizeRequest::taken) {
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
    while (s.read_input(0, false)) {
    }
    s.take(console);
    s.show_pending();
}

}  // namespace terminal
