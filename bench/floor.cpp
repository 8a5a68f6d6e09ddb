// floor: the least a program can do for the benchmark report, to measure the
// real one against. It maps the account and transaction files, parses the
// fixed-width fields by hand, sums whole cents per account in memory by the
// sign rules, adds the stored balances (year to date) and prints each of the
// 1000 accounts' name and balance. No scratch file, no screen, no report
// language, no checks: it assumes the generator's well-formed books (plain
// digits and amounts of two decimals) and is no reference for any result.
//
//   floor NAME      (reads NAME.ACC and NAME.TRN in the current directory)

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Mapped {
    const char* bytes = nullptr;
    std::size_t size = 0;
};

Mapped map_file(const std::string& name) {
    Mapped m;
    const int fd = open(name.c_str(), O_RDONLY);
    if (fd < 0) return m;
    struct stat st {};
    fstat(fd, &st);
    m.size = static_cast<std::size_t>(st.st_size);
    if (m.size > 0) {
        void* p = mmap(nullptr, m.size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            madvise(p, m.size, MADV_SEQUENTIAL);
            m.bytes = static_cast<const char*>(p);
        }
    }
    close(fd);
    return m;
}

// Digits with an optional "-" and point; the value in cents.
std::int64_t cents(const char* p, int width) {
    std::int64_t value = 0;
    bool negative = false;
    int decimals = -1;
    for (int i = 0; i < width; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (decimals >= 0) ++decimals;
        } else if (c == '-') {
            negative = true;
        } else if (c == '.') {
            decimals = 0;
        }
    }
    if (decimals <= 0) value *= 100;
    else if (decimals == 1) value *= 10;
    return negative ? -value : value;
}

int account(const char* p) {
    int value = 0;
    for (int i = 0; i < 5; ++i)
        if (p[i] >= '0' && p[i] <= '9') value = value * 10 + (p[i] - '0');
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor NAME\n");
        return 2;
    }
    const Mapped accounts = map_file(std::string(argv[1]) + ".ACC");
    const Mapped transactions = map_file(std::string(argv[1]) + ".TRN");
    char type[1001] = {};
    std::int64_t balance[1001] = {};
    const std::size_t account_count = accounts.size / 36 < 1000 ? accounts.size / 36 : 1000;
    for (std::size_t n = 1; n <= account_count; ++n) type[n] = accounts.bytes[(n - 1) * 36 + 25];
    const std::size_t count = transactions.size / 53;
    for (std::size_t i = 0; i < count; ++i) {
        const char* r = transactions.bytes + i * 53;
        if (r[0] == ' ') continue;
        const std::int64_t amount = cents(r + 18, 10);
        const int d = account(r + 8);
        const int c = account(r + 13);
        if (d > 0 && d <= 1000) balance[d] += (type[d] == 'E' || type[d] == 'A') ? amount : -amount;
        if (c > 0 && c <= 1000) balance[c] += (type[c] == 'I' || type[c] == 'C' || type[c] == 'L') ? amount : -amount;
    }
    std::string out;
    for (std::size_t n = 1; n <= 1000; ++n) {
        std::int64_t b = balance[n];
        if (n <= account_count && type[n] != 0 && std::strchr("ALCIEHSTG", type[n]) != nullptr) b += cents(accounts.bytes + (n - 1) * 36 + 26, 10);
        char line[64];
        const char* name = n <= account_count ? accounts.bytes + (n - 1) * 36 : "                         ";
        const std::int64_t m = b < 0 ? -b : b;
        const int length = std::snprintf(line, sizeof line, "%.25s %s%lld.%02lld\r\n", name, b < 0 ? "-" : " ",
                                         static_cast<long long>(m / 100), static_cast<long long>(m % 100));
        out.append(line, static_cast<std::size_t>(length));
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
