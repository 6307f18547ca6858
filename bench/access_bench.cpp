// Prints the time of one access decision on the generated table: granted and refused
// keys, local and remote pages, and the program's own commands.
#include "access_table_data.h"
#include "shell/core/access_authority.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One row of input for the timing loop in main. `name` is only printed; the other fields are
// handed to the authority unchanged on each round, so strings are built before the clock starts.
struct Case {
    const char* name;
    std::string key; // empty: a program command
    std::string label;
    shell::PageOrigin origin;
};

} // namespace

int main() {
    auto authority = shell::make_access_authority(generated::access_table);
    if (!authority) {
        std::fprintf(stderr, "%s\n", authority.error().c_str());
        return 1;
    }
    const std::string desk = std::string(generated::access_table.shapes[1].url_pattern);
    const std::string page =
        desk.substr(0, desk.size() - 1) + "app/sales-order/SO-0001?view=full#items";
    using K = shell::PageOrigin::Kind;
    const std::vector<Case> cases = {
        {"granted, local page",
         "plugin:window|outer_position",
         "zundrel_widget",
         {K::local, "app://localhost/widget.html"}},
        {"granted, remote page", "plugin:window|start_dragging", "brelun", {K::remote, page}},
        {"refused key", "plugin:window|create", "brelun", {K::remote, page}},
        {"refused label", "plugin:window|set_size", "other", {K::remote, page}},
        {"refused origin",
         "plugin:app|name",
         "brelun",
         {K::remote, "https://elsewhere.example/app"}},
        {"program command, remote", "", "brelun", {K::remote, page}},
    };
    constexpr int kRounds = 1'000'000;
    std::printf("%-26s %12s\n", "case", "ns/decision");
    for (const auto& c : cases) {
        // Adds up the answers of all rounds, which also gives the calls a result that is used. Any
        // non-zero sum prints "granted", so the last column shows which outcome was really timed.
        int granted = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            granted += c.key.empty() ? (*authority)->accepts_program_command(c.label, c.origin)
                                     : (*authority)->grants(c.key, c.label, c.origin);
        const auto elapsed =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start);
        std::printf("%-26s %12.1f   (%s)\n", c.name, elapsed.count() / kRounds,
                    granted ? "granted" : "refused");
    }
}
